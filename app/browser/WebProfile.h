#pragma once

#include <modMain.h>

#include <QString>

#include <memory>

class QWebEngineProfile;

namespace lorvik {

// The most the page cache in webdata may hold; the engine drops the oldest entries beyond it.
constexpr int HttpCacheLimitBytes = 100 * 1024 * 1024;

// Why the folder cannot hold the browser's data, or empty text when it can. A missing folder is made
// (readable by its owner only: it holds the reader's logins); a folder is usable when a file of
// 64 KiB can be written in it and removed again, which a read-only folder, a file in its place or
// a full disk refuses. The text is for the log.
[[nodiscard]] QString webDataProblem(const QString &folder);

// The browser profile for both panes, kept in the webdata folder (ProgramFiles::webData): persistent
// cookies as the engine keeps them (a session cookie ends with the run), site storage and a disk
// cache of at most HttpCacheLimitBytes. When webdata cannot be used, an off-the-record profile that
// keeps nothing on disk, after one line in the log saying why. Nothing is written outside webdata.
// Make it before any page, and delete it after every page and view that uses it: the engine then
// writes out what it kept.
std::unique_ptr<QWebEngineProfile> openWebProfile(const QString &webData);

} // namespace lorvik
