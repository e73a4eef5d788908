#pragma once

#include <BrowserPane.h>
#include <HotSpot.h>
#include <ProgramFolderFixture.h>
#include <TestHttpServer.h>
#include <frmMain.h>

#include <QSet>
#include <QVariant>

#include <memory>

// What the browser tests share: a loaded main window on a throw-away program folder, its controls
// by name, and a way to run a script in a pane and wait for its answer.
namespace lorvik::test {

struct LoadedWindow
{
    ProgramFolderFixture folder;
    std::unique_ptr<frmMain> window;

    BrowserPane *wb() const;
    BrowserPane *webads() const;
    HotSpot *img(int index) const;
};

// Builds the window with the given start pages (empty: the built-in ones), runs the load sequence
// and shows it. Returns null when the window never became visible.
std::unique_ptr<LoadedWindow> loadWindow(const QUrl &homePage, const QUrl &adPage);

// Runs a script in the pane's page and returns its value once it came back (invalid after 15 s).
QVariant evaluate(BrowserPane *pane, const QString &script);

// The top-level widgets on screen now: a window or a dialog that a page opened shows up here.
QSet<QWidget *> visibleTopLevels();

// Closes any modal dialog left open by a failed check, so that the next test starts clean.
void closeModals();

} // namespace lorvik::test
