/*
 * Implements the reading tests' window and page probes. ReadingWindow::start builds, loads, shows
 * and activates the window, then waits for the home page, and end() closes the session. The free
 * functions send input or JavaScript to a pane and poll through waitUntil until the engine shows
 * the expected state.
 */
#include <ReadingKit.h>

#include <FindBar.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

namespace lorvik::test {

bool ReadingWindow::start(const QUrl &homePage, const QUrl &adPage)
{
    build({.homePage = homePage,
           .adPage = adPage,
           .trayIcon = false,
           .openInBrowser = [this](const QUrl &address) { openedInBrowser.append(address); }});
    QSignalSpy homeLoaded(wb(), &QWebEngineView::loadFinished);
    window->Load();
    if (!show())
        return false;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return false;
    // A loadFinished alone could belong to an earlier load while another is still running, so
    // isLoading must also be false.
    return waitUntil([&] { return !homeLoaded.isEmpty() && !wb()->isLoading(); });
}

void ReadingWindow::end()
{
    // Safe to call twice, or before start: the window is null after the first call, so endSession
    // runs at most once.
    if (window)
        window->endSession();
    window.reset();
}

FindBar *ReadingWindow::findBar() const
{
    return widget<FindBar>(names::findBar);
}

QLabel *ReadingWindow::zoomLevel() const
{
    return widget<QLabel>(names::zoomLevel);
}

QByteArray readingPage(const QByteArray &title, const QByteArray &body)
{
    // The listener is registered on document in the capture phase (third argument true), so it
    // records keys before any handler in the page can stop them. The title appears in both the
    // title and the h1.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><script>window.keys = [];"
           "document.addEventListener('keydown', e => {"
           " if (!['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) window.keys.push(e.key); }, "
           "true);</script>"
           "</head><body><h1>" +
           title + "</h1><p><input id=\"field\" value=\"\"> <a id=\"link\" href=\"/next\">next</a></p>" +
           body + "</body></html>";
}

QByteArray adPage()
{
    return "<!DOCTYPE html><title>ad</title><p>ad</p>";
}

QUrl otherHost(const QUrl &url)
{
    QUrl other = url;
    other.setHost(QStringLiteral("localhost"));
    return other;
}

QWidget *pageWidget(BrowserPane *pane)
{
    // Before the engine has made its own widget there is no focus proxy, and the pane itself is
    // used.
    return pane->focusProxy() ? pane->focusProxy() : pane;
}

bool pageHasKeyboard(BrowserPane *pane)
{
    return pageWidget(pane)->hasFocus() && evaluate(pane, QStringLiteral("document.hasFocus()")).toBool();
}

bool pageTakesMouse(BrowserPane *pane, QPoint at)
{
    // The flag is reset before each probe, so a move seen earlier does not count. The trailing "1"
    // gives the script a plain result.
    evaluate(pane, QStringLiteral("window.lorvikMouseSeen = false;"
                                  "addEventListener('mousemove', () => { window.lorvikMouseSeen = true; },"
                                  "                 {capture: true, once: true}); 1"));
    int moves = 0;
    return waitUntil([&] {
        // A pointer that stays where it was makes no move: each step goes a pixel aside and back.
        QTest::mouseMove(pageWidget(pane), at + QPoint(++moves % 2, 0));
        return evaluate(pane, QStringLiteral("window.lorvikMouseSeen === true")).toBool();
    });
}

bool loadsAfter(BrowserPane *pane, const QUrl &url, const std::function<void()> &cause)
{
    QSignalSpy finished(pane, &QWebEngineView::loadFinished);
    cause();
    return waitUntil([&] { return !finished.isEmpty() && !pane->isLoading() && pane->url() == url; });
}

bool opens(BrowserPane *pane, const QUrl &url)
{
    // Goes through the program's own Navigate with the address as text, not through the view's
    // load().
    return loadsAfter(pane, url, [&] { pane->Navigate(url.toString()); });
}

double pageZoom(BrowserPane *pane)
{
    return evaluate(pane, QStringLiteral("window.devicePixelRatio")).toDouble();
}

} // namespace lorvik::test
