/*
 * Drives a real main window through a local test server to check how its two browser panes behave:
 * the silenced main pane and the advertisement pane, which keeps the engine's defaults. The test
 * server is filled with pages once for the whole run. Each test function, and each data row, then
 * gets a fresh window whose panes have finished loading the server's home and ad pages. Checks
 * start from known addresses and compare what the server received, which top-level widgets are on
 * screen and which modal dialog is active before and after an action.
 */
#include <BrowserTestKit.h>

#include <Dialogs.h>
#include <RequestRecorder.h>
#include <UiTestMain.h>

#include <QApplication>
#include <QSignalSpy>
#include <QWebEngineProfile>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Builds a minimal UTF-8 page whose title is the text that the checks compare with the pane's
// title, e.g. html("a", ...) gives a page titled "a".
QByteArray html(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
           body + "</body></html>";
}

// Opens the address in the pane and waits until the page is there and done loading.
bool openPage(BrowserPane *pane, const QUrl &url, const QString &title)
{
    // The wait checks the address, the title and the document state together, so that an earlier
    // page still finishing its load cannot satisfy it.
    pane->Navigate(url.toString());
    return QTest::qWaitFor(
        [&] {
            // When evaluate gives up it returns an invalid value, whose string is empty, so that
            // poll counts as not complete and qWaitFor tries again until its 15 s run out.
            return pane->url() == url && pane->title() == title &&
                   evaluate(pane, QStringLiteral("document.readyState")).toString() ==
                       QLatin1String("complete");
        },
        15000);
}

// Collects what reaches the program's log, so that a test can tell what a page wrote to it.
QStringList *g_log = nullptr;
// Only appends while g_log points at a list, and never passes the message on, so nothing reaches
// the usual output while this handler is installed.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_log)
        g_log->append(message);
}

} // namespace

// Server pages are registered once in initTestCase; init and cleanup build and destroy the window
// around every test function and every data row.
class BrowserPanesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newWindowRequestLoadsTheAddressInTheMainPane_data();
    void newWindowRequestLoadsTheAddressInTheMainPane();
    void newWindowRequestWithoutAPageLeavesTheMainPaneAlone_data();
    void newWindowRequestWithoutAPageLeavesTheMainPaneAlone();
    void mainPaneShowsNoDialogOnceSilent_data();
    void mainPaneShowsNoDialogOnceSilent();
    void mainPaneKeepsItsConsoleOutOfTheLog();
    void leavePageQuestionNeverHoldsANavigationBack();
    void adPaneKeepsTheEnginesOwnBehaviour();
    void emptyAddressRequestsNothing();
    void adPaneKeepsItsPlaceWhileTheMainPaneFollowsTheWindow_data();
    void adPaneKeepsItsPlaceWhileTheMainPaneFollowsTheWindow();
    void builtInStartPagesLoadWithoutTheNetwork();

private:
    // clear() is called before an action so that wasRequested and requests() see only what that
    // action caused; the registered pages stay served afterwards.
    TestHttpServer m_server;
    // Replaced in init and reset in cleanup; builtInStartPagesLoadWithoutTheNetwork also replaces
    // it itself.
    std::unique_ptr<LoadedWindow> m_w;
};

void BrowserPanesTest::initTestCase()
{
    // Every page below needs the listening server, so a failed listen stops the whole run here.
    QVERIFY(m_server.listen());
    m_server.page("/home", html("home", "<p>home</p>"));
    m_server.page("/ad", html("ad", "<p>ad</p>"));
    m_server.page("/target", html("target", "<p>target</p>"));
    m_server.page("/a", html("a", "<p>a</p>"));
    // The link is a 400 by 300 block at the top left of the body, so a click at (60, 60) in the
    // pane lands on it.
    m_server.page("/link", html("link", "<a id=\"x\" href=\"/target\" target=\"_blank\" "
                                        "style=\"display:block;width:400px;height:300px\">open</a>"));
    m_server.page("/opener", html("opener", "<script>function go() { window.open('/target'); }</script>"));
    // Posts the field secret=42 to a new window; the test then requires that only body-less GET
    // requests reach the server, so the main pane must open the address instead of sending the
    // form again.
    m_server.page("/form", html("form", "<form id=\"x\" action=\"/target\" method=\"post\" target=\"_blank\">"
                                        "<input name=\"secret\" value=\"42\"></form>"));
    // The block gives a place to click, which the leave test needs to count as user activation;
    // the handler asks the engine to question leaving the page.
    m_server.page("/leave", html("leave", "<div style=\"width:400px;height:300px\">stay</div><script>"
                                          "window.addEventListener('beforeunload', function (e) {"
                                          " e.preventDefault(); e.returnValue = 'stay'; return 'stay'; });"
                                          "</script>"));
}

void BrowserPanesTest::init()
{
    m_w = std::make_unique<LoadedWindow>();
    // Home and ad pages come from the test server, so later checks can compare the panes'
    // addresses with m_server.url("/home") and "/ad".
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = m_server.url("/ad")}));
    // Both titles are awaited so that no test begins while a start page is still loading and could
    // change the pane's address under it.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("home"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_w->webads()->title(), QStringLiteral("ad"), 15000);
}

void BrowserPanesTest::cleanup()
{
    // Dialogs go first, while the window that may own them still exists.
    closeModals();
    m_w.reset();
}

// Four ways a page can ask for a new window: a real click, a scripted click, window.open and a
// form with a new-window target.
void BrowserPanesTest::newWindowRequestLoadsTheAddressInTheMainPane_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("script"); // empty: a real mouse click on the page

    QTest::newRow("link clicked with the mouse") << QByteArray("/link") << QString();
    QTest::newRow("link clicked by a script")
        << QByteArray("/link") << QStringLiteral("document.getElementById('x').click()");
    QTest::newRow("window.open") << QByteArray("/opener") << QStringLiteral("go()");
    QTest::newRow("form posting to a new window")
        << QByteArray("/form") << QStringLiteral("document.getElementById('x').submit()");
}

// A passing row leaves the requested address in the main pane, with no new window, no extra view
// inside the window and an unchanged ad pane.
void BrowserPanesTest::newWindowRequestLoadsTheAddressInTheMainPane()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, script);
    BrowserPane *wb = m_w->wb();
    // page.mid(1) drops the leading slash, so "/link" gives the title "link" that html() put into
    // that page.
    QVERIFY(openPage(wb, m_server.url(page), QString::fromLatin1(page.mid(1))));
    const QSet<QWidget *> windowsBefore = visibleTopLevels();
    // Counting the views inside the window catches a new pane added to it, which visibleTopLevels
    // would not show.
    const qsizetype viewsBefore = m_w->window->findChildren<QWebEngineView *>().size();
    // Clearing after the page has loaded leaves only the requests caused by the click or script
    // below.
    m_server.clear();

    // An empty script stands for a real mouse click, sent to the pane's focus proxy, which
    // receives the input.
    if (script.isEmpty())
        QTest::mouseClick(wb->focusProxy(), Qt::LeftButton, {}, QPoint(60, 60));
    else
        evaluate(wb, script);

    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), m_server.url("/target"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("target"), 15000);
    QVERIFY(m_server.wasRequested("/target"));
    // For the form row this shows the form data was dropped: a single POST carrying secret=42
    // would fail both checks.
    for (const TestHttpServer::Request &request : m_server.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.body.isEmpty());
    }
    QCOMPARE(visibleTopLevels(), windowsBefore);
    QCOMPARE(m_w->window->findChildren<QWebEngineView *>().size(), viewsBefore);
    QCOMPARE(m_w->webads()->title(), QStringLiteral("ad"));
}

// Addresses that are not ordinary server pages; none of them may reach the main pane or open a
// window.
void BrowserPanesTest::newWindowRequestWithoutAPageLeavesTheMainPaneAlone_data()
{
    QTest::addColumn<QString>("address");

    // The escaped quotes become \' inside the single-quoted argument built in the test, so the
    // whole address stays one script string.
    QTest::newRow("script address") << QStringLiteral("javascript:document.title = \\'hijacked\\'");
    QTest::newRow("no address") << QString();
    QTest::newRow("blank window") << QStringLiteral("about:blank");
    QTest::newRow("page-made document") << QStringLiteral("data:text/html,<title>hijacked</title>");
    // A page of the program's own resources, asked for by a web page, must not be loaded either.
    QTest::newRow("a page of the program's own") << QStringLiteral("qrc:/pages/home.html");
}

void BrowserPanesTest::newWindowRequestWithoutAPageLeavesTheMainPaneAlone()
{
    QFETCH(QString, address);
    BrowserPane *wb = m_w->wb();
    QVERIFY(openPage(wb, m_server.url("/a"), QStringLiteral("a")));
    const QSet<QWidget *> windowsBefore = visibleTopLevels();
    // The spy starts after the page has loaded, so any load it records was started by the
    // window.open call.
    QSignalSpy started(wb, &QWebEngineView::loadStarted);

    // The trailing 1 gives the script a plain number as its value, so evaluate has something to
    // return once it has run.
    evaluate(wb, QStringLiteral("window.open('%1'); 1").arg(address));
    // A wrongly accepted address would have started loading before the page's next request.
    QVERIFY2(laterRequestArrives(wb, m_server), "the page's later request never arrived");

    // No load may have started at all, not even one that ended back at the same address.
    QCOMPARE(started.size(), 0);
    QCOMPARE(wb->url(), m_server.url("/a"));
    QCOMPARE(evaluate(wb, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
    QCOMPARE(visibleTopLevels(), windowsBefore);
}

// Each script sets the title only after its dialog call has returned, so the expected title shows
// that the call ended without anyone answering it.
void BrowserPanesTest::mainPaneShowsNoDialogOnceSilent_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("titleAfter");

    QTest::newRow("alert") << QStringLiteral("alert('a'); document.title = 'after alert';")
                           << QStringLiteral("after alert");
    // A cancelled confirm yields false, giving the title "confirm false".
    QTest::newRow("confirm, answered Cancel")
        << QStringLiteral("document.title = 'confirm ' + confirm('c');") << QStringLiteral("confirm false");
    // A cancelled prompt yields null, giving "prompt null" rather than the default text.
    QTest::newRow("prompt, answered Cancel")
        << QStringLiteral("document.title = 'prompt ' + prompt('p', 'default');")
        << QStringLiteral("prompt null");
    // The timer is set before the call that throws, so its callback still runs after the error has
    // stopped the rest of the script.
    QTest::newRow("script error")
        << QStringLiteral("setTimeout(function () { document.title = 'after error'; }, 0); noSuchFunction();")
        << QStringLiteral("after error");
}

void BrowserPanesTest::mainPaneShowsNoDialogOnceSilent()
{
    QFETCH(QString, script);
    QFETCH(QString, titleAfter);
    BrowserPane *wb = m_w->wb();
    // Only the silenced pane is expected to swallow these dialogs; the ad pane is checked for the
    // opposite.
    QVERIFY(wb->Silent());
    QVERIFY(openPage(wb, m_server.url("/a"), QStringLiteral("a")));
    const QSet<QWidget *> windowsBefore = visibleTopLevels();

    // runJavaScript is called without waiting for a result; the test waits on the title instead,
    // so it never waits on a script that a dialog might be holding.
    wb->page()->runJavaScript(script);

    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), titleAfter, 15000);
    // No active modal widget and no new top-level widget together show that no dialog was put up.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(visibleTopLevels(), windowsBefore);
}

// Only the advertisement pane's line may show up in the log; the main pane's console must stay out
// of it.
void BrowserPanesTest::mainPaneKeepsItsConsoleOutOfTheLog()
{
    QVERIFY(openPage(m_w->wb(), m_server.url("/a"), QStringLiteral("a")));
    QStringList log;
    // The handler goes in after the page has loaded, so only messages from the two scripts below
    // and later engine output are collected.
    g_log = &log;
    const QtMessageHandler previous = qInstallMessageHandler(recordLog);

    evaluate(m_w->wb(), QStringLiteral("console.error('from the main pane'); 1"));
    evaluate(m_w->webads(), QStringLiteral("console.error('from the advertisement pane'); 1"));
    // The advertisement pane keeps the engine's logging: once its line is there, the main pane's
    // would have been too.
    const bool adLogged = QTest::qWaitFor(
        [&] { return log.filter(QStringLiteral("from the advertisement pane")).size() == 1; }, 15000);

    // The earlier handler is restored and g_log cleared before any check, because a failing
    // QVERIFY returns at once and would leave the handler pointing at this function's local list.
    qInstallMessageHandler(previous);
    g_log = nullptr;
    QVERIFY(adLogged);
    // On failure the collected log is printed to show what did arrive.
    QVERIFY2(log.filter(QStringLiteral("from the main pane")).isEmpty(), qPrintable(log.join('\n')));
}

// A page with a leave handler, once touched, must still let Navigate take the pane away without
// any question blocking it.
void BrowserPanesTest::leavePageQuestionNeverHoldsANavigationBack()
{
    BrowserPane *wb = m_w->wb();
    QVERIFY(openPage(wb, m_server.url("/leave"), QStringLiteral("leave")));
    // The engine asks before leaving only a page the user has touched.
    QTest::mouseClick(wb->focusProxy(), Qt::LeftButton, {}, QPoint(60, 60));
    // The click is delivered asynchronously, so the check polls the page's activation state until
    // the engine counts it.
    QVERIFY(QTest::qWaitFor(
        [&] { return evaluate(wb, QStringLiteral("navigator.userActivation.hasBeenActive")).toBool(); },
        15000));

    wb->Navigate(m_server.url("/target").toString());

    // Reaching the new title and address without an active modal widget shows that the leave
    // question neither held the navigation nor showed up.
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("target"), 15000);
    QCOMPARE(wb->url(), m_server.url("/target"));
    QVERIFY(!QApplication::activeModalWidget());
}

void BrowserPanesTest::adPaneKeepsTheEnginesOwnBehaviour()
{
    BrowserPane *webads = m_w->webads();
    // The ad pane must not be silenced; the checks below depend on its default behaviour.
    QVERIFY(!webads->Silent());
    QVERIFY(openPage(webads, m_server.url("/opener"), QStringLiteral("opener")));
    const QSet<QWidget *> windowsBefore = visibleTopLevels();
    // Clearing after the opener page has loaded lets the check below tell whether the /target
    // request was ever made.
    m_server.clear();

    // Its new-window requests go nowhere: no window, and neither pane takes the address.
    evaluate(webads, QStringLiteral("go()"));
    // The later request serves as a barrier: by the time it arrives, a window.open the engine
    // acted on would already have asked for /target.
    QVERIFY2(laterRequestArrives(webads, m_server), "the ad page's later request never arrived");
    QVERIFY(!m_server.wasRequested("/target"));
    QCOMPARE(webads->url(), m_server.url("/opener"));
    // The main pane still shows the home page that init loaded, so it did not take over the ad
    // pane's address.
    QCOMPARE(m_w->wb()->url(), m_server.url("/home"));
    QCOMPARE(visibleTopLevels(), windowsBefore);

    // Its dialogs are the engine's own.
    SeenMessageBox seen;
    // The answer is arranged before the alert runs, because the engine's alert is modal and would
    // otherwise block the test.
    answerNextMessageBox(QMessageBox::Ok, &seen);
    // The trailing 1 returns a plain value once the alert has been answered.
    evaluate(webads, QStringLiteral("alert('from the advertisement'); 1"));
    QTRY_VERIFY_WITH_TIMEOUT(seen.seen, 15000);
    QVERIFY(seen.text.contains(QStringLiteral("from the advertisement")));
}

// Empty addresses passed to both navigation calls must neither start a load nor send any request.
void BrowserPanesTest::emptyAddressRequestsNothing()
{
    BrowserPane *wb = m_w->wb();
    // The spy and the cleared request list start after init, so only effects of the two calls
    // below are counted.
    QSignalSpy started(wb, &QWebEngineView::loadStarted);
    m_server.clear();

    wb->Navigate(QString());
    wb->Navigate2(QString());
    QVERIFY2(laterRequestArrives(wb, m_server), "the page's later request never arrived");

    QCOMPARE(started.size(), 0);
    QCOMPARE(wb->url(), m_server.url("/home"));
    // An empty list means that apart from the barrier request nothing reached the server.
    QCOMPARE(requestsBesidesLater(m_server), QList<QByteArray>());
}

void BrowserPanesTest::adPaneKeepsItsPlaceWhileTheMainPaneFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("small") << QSize(500, 400);
    QTest::newRow("medium") << QSize(1000, 700);
    // The rows span sizes smaller and larger than the ad pane's width.
    QTest::newRow("wider than the banner") << QSize(1600, 1000);
    QTest::newRow("back to small") << QSize(640, 480);
}

void BrowserPanesTest::adPaneKeepsItsPlaceWhileTheMainPaneFollowsTheWindow()
{
    QFETCH(QSize, windowSize);
    frmMain *window = m_w->window.get();
    // The main pane's position is taken before the resize so that the check can show it did not
    // move.
    const QPoint wbPlace = m_w->wb()->pos();

    // Each row starts from a fresh window, so every size is reached from the window's starting
    // size.
    window->resize(windowSize);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), windowSize, 15000);

    // The ad pane keeps the same rectangle at the top left for every window size.
    QCOMPARE(m_w->webads()->geometry(), QRect(0, 0, 1287, 60));
    QCOMPARE(m_w->wb()->pos(), wbPlace);
    // The main pane follows the outer size: 2610 twips narrower, 1950 twips lower.
    const QRect outer = window->frameGeometry();
    // The expected size is taken from the window's frame, which includes the decorations; for an
    // outer frame of 1010 by 730 the main pane must become 836 by 600. QTRY allows for the layout
    // following the resize later.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->size(), QSize(outer.width() - 174, outer.height() - 130), 15000);
}

void BrowserPanesTest::builtInStartPagesLoadWithoutTheNetwork()
{
    // cleanup drops the window that init built from server pages, so this test can build one with
    // the built-in start pages.
    cleanup();
    RequestRecorder recorder;
    // The recorder goes on the default profile before the window exists, so it sees the very first
    // requests of both panes.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&recorder);
    m_w = std::make_unique<LoadedWindow>();
    // Opened without addresses, the window falls back to the built-in pages, which the two
    // comparisons below confirm.
    QVERIFY(m_w->open());
    BrowserPane *wb = m_w->wb();
    BrowserPane *webads = m_w->webads();

    QCOMPARE(m_w->window->homePage(), QUrl(QStringLiteral("qrc:/pages/home.html")));
    QCOMPARE(m_w->window->adPage(), QUrl(QStringLiteral("qrc:/pages/ad.html")));
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("欢迎使用 Lorvik"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(webads->title(), QStringLiteral("Pelmara软件工作室"), 15000);
    QCOMPARE(wb->url(), m_w->window->homePage());
    QCOMPARE(webads->url(), m_w->window->adPage());
    for (BrowserPane *pane : {wb, webads})
        QVERIFY(QTest::qWaitFor(
            [&] {
                return evaluate(pane, QStringLiteral("document.readyState")).toString() ==
                       QLatin1String("complete");
            },
            15000));
    // The home page shows the toolbar's own faces: its picture is part of the program too.
    QVERIFY(evaluate(wb, QStringLiteral("getComputedStyle(document.querySelector('.face')).backgroundImage"))
                .toString()
                .contains(QLatin1String("qrc:/toolbar/toolbar.svg")));
    // Each page asks for one picture more; once the recorder has both, it has every request the
    // pages made before them.
    for (BrowserPane *pane : {wb, webads}) {
        // The pane's object name in the query makes each pane's extra request distinct, so each
        // wait matches only its own pane.
        const QUrl later(QStringLiteral("qrc:/toolbar/toolbar.svg?later=") + pane->objectName());
        evaluate(pane, QStringLiteral("new Image().src = '%1'; 1").arg(later.toString()));
        QVERIFY2(
            waitUntil([&] { return recorder.urls().contains(later); }),
            qPrintable(QStringLiteral("%1 never asked for %2").arg(pane->objectName(), later.toString())));
    }

    // The interceptor is removed before the local recorder goes out of scope, so the profile is
    // not left holding it.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    const QList<QUrl> asked = recorder.urls();
    QVERIFY(!asked.isEmpty());
    // Every recorded request must use the qrc scheme; any network request fails here and prints
    // its address.
    for (const QUrl &url : asked)
        QVERIFY2(url.scheme() == QLatin1String("qrc"), qPrintable(url.toString()));
}

LORVIK_UI_TEST_MAIN(BrowserPanesTest)
#include "BrowserPanesTest.moc"
