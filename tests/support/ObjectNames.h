#pragma once

#include <array>

// The object names the program gives its widgets, spelled once as the program spells them: the
// tests find the widgets by these, whatever part of the window holds them.
namespace lorvik::test::names {

// The main window (frmMain).
inline constexpr const char *webads = "webads";
inline constexpr const char *picBar = "picBar";
inline constexpr std::array<const char *, 6> img{"img_0", "img_1", "img_2",
                                                 "img_3", "img_4", "img_5"}; // the toolbar's hot spots
inline constexpr const char *labcap = "labcap";
inline constexpr const char *wb = "wb";
inline constexpr const char *Frame1 = "Frame1";
inline constexpr std::array<const char *, 2> opt{"opt_0", "opt_1"}; // "所有", "收藏"
inline constexpr const char *TVList = "TVList";
inline constexpr const char *lstSC = "lstSC";
inline constexpr const char *Picture1 = "Picture1";
inline constexpr const char *findBar = "findBar";     // find in page, under the main pane
inline constexpr const char *zoomLevel = "zoomLevel"; // the zoom level shown over the main pane
inline constexpr const char *readerMode = "readerMode";       // the reader mode part
inline constexpr const char *readerMessage = "readerMessage"; // "此页面无法进入阅读模式"

// The capture preview (frmPic).
inline constexpr const char *cmdSave = "cmdSave";
inline constexpr const char *picture = "picture";

// Qt's own file dialog: the line the file name is typed into.
inline constexpr const char *fileNameEdit = "fileNameEdit";

} // namespace lorvik::test::names
