/*
 * Gives UI tests a main window built on a temporary program folder with given home and ad pages,
 * lookups of its named child widgets, and polling helpers for the asynchronous web engine. start
 * builds the window, shows and activates it, then waits for the home page's first load to settle.
 * Links meant for an outside browser are collected in openedInBrowser instead. end closes the
 * session before dropping the window. waitUntil underlies every wait here, so run and loadsAfter
 * give up after its timeout instead of blocking.
 */
#include "ReadingKit.h"

#include <FindBar.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>

namespace lorvik::test {

// Polls condition, letting events run for 20 ms between tries so signals and page callbacks can
// arrive. The condition is tried before the deadline is checked, so even a zero timeout tries it
// once; only a false result past the deadline returns false.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

bool ReadingWindow::start(const QUrl &homePage, const QUrl &adPage)
{
    window = std::make_unique<frmMain>(frmMain::Options{
        .programFolder = folder.path(),
        .homePage = homePage,
        .adPage = adPage,
        .trayIcon = false,
        .openInBrowser = [this](const QUrl &address) { openedInBrowser.append(address); },
    });
    // The spy exists before Load starts the home page, so its loadFinished cannot be missed.
    QSignalSpy homeLoaded(wb(), &QWebEngineView::loadFinished);
    window->Load();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return false;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return false;
    // A finished signal alone is not enough while another load may already be running; isLoading
    // being false shows the pane has settled.
    return waitUntil([&] { return !homeLoaded.isEmpty() && !wb()->isLoading(); });
}

void ReadingWindow::end()
{
    // endSession runs only when start built a window, so end may be called after a start that
    // never got that far.
    if (window)
        window->endSession();
    window.reset();
}

// Each lookup finds a child by object name and returns null when none matches. wb and webads share
// a type, so only the name tells them apart.
BrowserPane *ReadingWindow::wb() const
{
    return window->findChild<BrowserPane *>(QStringLiteral("wb"));
}

BrowserPane *ReadingWindow::webads() const
{
    return window->findChild<BrowserPane *>(QStringLiteral("webads"));
}

QTreeWidget *ReadingWindow::tree() const
{
    return window->findChild<QTreeWidget *>(QStringLiteral("TVList"));
}

QListWidget *ReadingWindow::list() const
{
    return window->findChild<QListWidget *>(QStringLiteral("lstSC"));
}

FindBar *ReadingWindow::findBar() const
{
    return window->findChild<FindBar *>(QStringLiteral("findBar"));
}

QLabel *ReadingWindow::zoomLevel() const
{
    return window->findChild<QLabel *>(QStringLiteral("zoomLevel"));
}

// The inline script pushes every keydown key except bare modifiers into window.keys. It listens in
// the capture phase, ahead of the page's own handlers. The field and link ids give tests a focus
// target and a navigation to /next.
QByteArray readingPage(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><script>window.keys = [];"
           "document.addEventListener('keydown', e => {"
           " if (!['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) window.keys.push(e.key); }, "
           "true);</script>"
           "</head><body><h1>" +
           title + "</h1><p><input id=\"field\" value=\"\"> <a id=\"link\" href=\"/next\">next</a></p>" +
           body + "</body></html>";
}

// Keeps scheme, port and path, so the same server is reached as a different origin. A url already
// on localhost comes back unchanged.
QUrl otherHost(const QUrl &url)
{
    QUrl other = url;
    other.setHost(QStringLiteral("localhost"));
    return other;
}

QVariant run(BrowserPane *pane, const QString &script)
{
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    // The answer is shared with the callback, so a callback that fires after waitUntil gives up
    // writes into live memory and not into a finished stack frame.
    auto answer = std::make_shared<Answer>();
    pane->page()->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    // On timeout an invalid QVariant is returned.
    if (!waitUntil([answer] { return answer->done; }))
        return {};
    return answer->value;
}

QWidget *pageWidget(BrowserPane *pane)
{
    // Input for page content goes to the pane's focus proxy when one is set, else to the pane
    // itself.
    return pane->focusProxy() ? pane->focusProxy() : pane;
}

bool loadsAfter(BrowserPane *pane, const QUrl &url, const std::function<void()> &cause)
{
    // Created before cause runs, so a load that cause starts at once is still recorded.
    QSignalSpy finished(pane, &QWebEngineView::loadFinished);
    cause();
    // Success needs a finished load, nothing still loading and the pane at url, so ending on any
    // other address counts as failure.
    return waitUntil([&] { return !finished.isEmpty() && !pane->isLoading() && pane->url() == url; });
}

double pageZoom(BrowserPane *pane)
{
    return run(pane, QStringLiteral("window.devicePixelRatio")).toDouble();
}

} // namespace lorvik::test
