#pragma once

#include <ObjectNames.h>
#include <ProgramFolderFixture.h>
#include <WidgetLookup.h>

#include <BrowserPane.h>
#include <HotSpot.h>
#include <frmMain.h>

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QUrl>

#include <functional>
#include <memory>

namespace lorvik::test {

// How the window under test starts: its start pages (empty: the built-in ones) and whether it may
// put an icon into the notification area (by default it never touches the desktop's tray).
struct WindowSetup
{
    QUrl homePage{};
    QUrl adPage{};
    bool trayIcon = false;
    std::function<void(const QUrl &)> openInBrowser{}; // empty: the desktop's browser
};

// The main window on a throw-away program folder, built, loaded and shown as the program does it.
// What the load reads (lorvik.dll, config.ini) goes into folder before open(). A test that has to
// reach the window between its construction and its load takes the steps one by one: build(),
// then window->Load(), then show().
class LoadedWindow
{
public:
    ProgramFolderFixture folder;
    std::unique_ptr<frmMain> window; // after the folder, so that the window goes first

    // Builds the window on the folder (its constructor: the single-instance check, the splash).
    frmMain &build(const WindowSetup &setup = {});
    // Shows the built window and waits until it is on screen; false when it never got there.
    [[nodiscard]] bool show();
    // build(), Load() and show(): the window as the program starts it.
    [[nodiscard]] bool open(const WindowSetup &setup = {});

    // A control by its object name (names::...); a missing one ends the test with its name.
    template <class W = QWidget> W *widget(const char *name) const
    {
        return test::widget<W>(window.get(), name);
    }
    BrowserPane *wb() const { return widget<BrowserPane>(names::wb); }
    BrowserPane *webads() const { return widget<BrowserPane>(names::webads); }
    HotSpot *img(int index) const { return widget<HotSpot>(names::img.at(index)); }
    QTreeWidget *tree() const { return widget<QTreeWidget>(names::TVList); }
    QListWidget *list() const { return widget<QListWidget>(names::lstSC); }
    QLabel *labcap() const { return widget<QLabel>(names::labcap); }

    // The tree's item with that text, at any depth; null when there is none.
    QTreeWidgetItem *node(const QString &text) const;
    // The texts of the favourites list, top to bottom.
    QStringList entries() const;
};

} // namespace lorvik::test
