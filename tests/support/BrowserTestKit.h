#pragma once

#include <BrowserPane.h>
#include <LoadedWindow.h>
#include <TestHttpServer.h>

#include <QSet>
#include <QVariant>

#include <functional>

// What the browser tests share besides the loaded window: a way to run a script in a pane and wait
// for its answer, and what a page may have opened on screen.
namespace lorvik::test {

// Runs a script in the pane's page and returns its value once it came back (invalid after 15 s).
QVariant evaluate(BrowserPane *pane, const QString &script);

// Waits until the condition holds, polling in short steps; false when it did not within the time.
// (QTest::qWaitFor hands the event loop the whole remaining time at once, and the engine's pages
// then load seconds later than they should.)
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);

// A request the page makes after everything the test set off before: the page fetches an address of
// the server no one asked for before, and this returns once the server has it (false after 15 s).
// What the test did earlier has reached the engine by then, so a request it has not caused by now
// it will not cause.
bool laterRequestArrives(BrowserPane *pane, const TestHttpServer &server);

// The paths the server was asked for, those of laterRequestArrives() left out.
QList<QByteArray> requestsBesidesLater(const TestHttpServer &server);

// The top-level widgets on screen now: a window or a dialog that a page opened shows up here.
QSet<QWidget *> visibleTopLevels();

// Closes any modal dialog left open by a failed check, so that the next test starts clean.
void closeModals();

} // namespace lorvik::test
