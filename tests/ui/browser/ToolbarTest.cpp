/*
 * Drives the main window's six toolbar hot spots against a local test server. It checks their
 * tips, the frame drawn while pressed, back, forward, refresh, stop and home, keyboard focus, and
 * the bar picture drawn beneath them. initTestCase serves five small pages once, holding /slow
 * back for a minute so stop and home can be tried mid-load. init opens a fresh window on /home and
 * /ad, waits for the home title and clears the server's request log, so request counts in a test
 * cover only its own actions. cleanup hides tips, closes leftover dialogs and drops the window.
 */
#include <BrowserTestKit.h>

#include <ToolbarPicture.h>
#include <UiTestMain.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolTip>
#include <QWebEngineHistory>

#include <array>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Title and body both carry the name, so wb()->title() tells which page is shown.
QByteArray html(const QByteArray &title)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><p>" +
           title + "</p></body></html>";
}

// The hot spots' places on the bar, in logical pixels.
constexpr std::array<int, 6> HotSpotLefts{0, 30, 70, 102, 140, 168};
// Each hot spot is a 25 by 25 logical-pixel square starting 4 pixels down; with the lefts above,
// the last one spans x 168 to 193.
constexpr int HotSpotTop = 4;
constexpr int HotSpotSize = 25;

// Counts the server's requests for path since its last clear.
int requestsFor(const TestHttpServer &server, const QByteArray &path)
{
    return int(server.pathsRequested().count(path));
}

} // namespace

class ToolbarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void eachHotSpotShowsItsOwnTip_data();
    void eachHotSpotShowsItsOwnTip();
    void anyButtonFramesTheHotSpotUntilItsRelease_data();
    void anyButtonFramesTheHotSpotUntilItsRelease();
    void backOnTheFirstPageAndForwardOnTheLastChangeNothing();
    void buttonsDriveTheMainPane();
    void stopEndsTheLoadingUnderWay();
    void homeOpensTheHomePageWhileAPageIsStillLoading();
    void hotSpotsAreReachableWithTheKeyboard();
    void barPictureHasAFaceUnderEachHotSpot_data();
    void barPictureHasAFaceUnderEachHotSpot();

private:
    void click(int index);

    TestHttpServer m_server;
    // Rebuilt in init for every test and destroyed in cleanup.
    std::unique_ptr<LoadedWindow> m_w;
};

void ToolbarTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // Each name becomes a page at /name whose title is the name.
    for (const QByteArray name : {"home", "ad", "a", "b", "slow"})
        m_server.page("/" + name, html(name));
    // A minute's delay outlasts every 15-second wait below, so /slow is still loading whenever
    // stop or home is clicked.
    m_server.delay("/slow", 60000);
}

void ToolbarTest::init()
{
    m_w = std::make_unique<LoadedWindow>();
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = m_server.url("/ad")}));
    // The window is only usable once home has its title; 15 s leaves room for the engine's first
    // start.
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("home"), 15000);
    // Drops the home page's own requests so the tests count only what their clicks cause.
    m_server.clear();
}

void ToolbarTest::cleanup()
{
    QToolTip::hideText();
    closeModals();
    m_w.reset();
}

void ToolbarTest::click(int index)
{
    // (12, 12) is the centre of a 25 by 25 hot spot.
    QTest::mouseClick(m_w->img(index), Qt::LeftButton, {}, QPoint(12, 12));
}

void ToolbarTest::eachHotSpotShowsItsOwnTip_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("tip");
    const QStringList tips{QStringLiteral("后退"), QStringLiteral("前进"), QStringLiteral("刷新"),
                           QStringLiteral("停止"), QStringLiteral("主页"), QStringLiteral("保存图片")};
    // Row i pairs img(i) with tips[i], so the tip order must follow the hot spots from left to
    // right.
    for (int i = 0; i < 6; ++i)
        QTest::addRow("img(%d)", i) << i << tips[i];
}

void ToolbarTest::eachHotSpotShowsItsOwnTip()
{
    QFETCH(int, index);
    QFETCH(QString, tip);
    HotSpot *spot = m_w->img(index);
    // Tips show in the active window only.
    m_w->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w->window.get()));

    // The tip appears only after the hover delay, hence the retrying wait below.
    QTest::mouseMove(spot, QPoint(12, 12));

    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 15000);
    QCOMPARE(QToolTip::text(), tip);
    // The tip text doubles as the accessible name.
    QCOMPARE(spot->accessibleName(), tip);
}

void ToolbarTest::anyButtonFramesTheHotSpotUntilItsRelease_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseOnIt"); // false: the pointer leaves the hot spot before the release
    QTest::addColumn<int>("clicks");

    for (int i = 0; i < 6; ++i) {
        // Right and middle presses frame the spot but never count as clicks, so their rows expect
        // 0.
        QTest::addRow("img(%d), right button", i) << i << Qt::RightButton << true << 0;
        QTest::addRow("img(%d), middle button", i) << i << Qt::MiddleButton << true << 0;
        // A left release on img(5) would start a capture: release it elsewhere there.
        QTest::addRow("img(%d), left button", i) << i << Qt::LeftButton << (i != 5) << (i != 5 ? 1 : 0);
    }
}

void ToolbarTest::anyButtonFramesTheHotSpotUntilItsRelease()
{
    QFETCH(int, index);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseOnIt);
    QFETCH(int, clicks);
    HotSpot *spot = m_w->img(index);
    QSignalSpy clicked(spot, &HotSpot::clicked);
    // The frame is a line in the text colour along the hot spot's edge.
    const QColor ink = spot->palette().color(QPalette::WindowText);
    // Samples two points on the top edge, one on the left edge and the bottom-right corner, so a
    // frame along only part of the edge fails.
    const auto frameDrawn = [spot, ink] {
        const QImage drawn = spot->grab().toImage();
        return drawn.pixelColor(0, 0) == ink && drawn.pixelColor(12, 0) == ink &&
               drawn.pixelColor(0, 12) == ink && drawn.pixelColor(24, 24) == ink;
    };
    // No frame before the press, so the next checks prove that the press drew it.
    QVERIFY(!frameDrawn());

    QTest::mousePress(spot, button, {}, QPoint(12, 12));
    QVERIFY(spot->framed());
    QVERIFY(frameDrawn());

    // (200, 200) lies far outside the 25-pixel spot, so that release happens off it.
    QTest::mouseRelease(spot, button, {}, releaseOnIt ? QPoint(12, 12) : QPoint(200, 200));
    QVERIFY(!spot->framed());
    QVERIFY(!frameDrawn());
    // Only a left press released on the spot emits clicked.
    QCOMPARE(clicked.size(), clicks);
}

void ToolbarTest::backOnTheFirstPageAndForwardOnTheLastChangeNothing()
{
    BrowserPane *wb = m_w->wb();
    QWebEngineHistory *history = wb->history();
    // History holds only home, so there is nowhere to go back or forward to.
    QCOMPARE(history->count(), 1);

    click(0);
    click(1);
    // Waiting for the page's later request gives the two clicks time to act before the checks that
    // they did nothing.
    QVERIFY2(laterRequestArrives(wb, m_server), "the page's later request never arrived");

    QCOMPARE(wb->url(), m_server.url("/home"));
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->currentItemIndex(), 0);
    // Nothing but the later request: neither click navigated or reloaded.
    QCOMPARE(requestsBesidesLater(m_server), QList<QByteArray>());
    QVERIFY(!QApplication::activeModalWidget());

    wb->Navigate(m_server.url("/a").toString());
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("a"), 15000);
    m_server.clear();
    // History is now home then a, with a current, so forward is again at the end.
    click(1);
    QVERIFY2(laterRequestArrives(wb, m_server), "the page's later request never arrived");

    QCOMPARE(wb->url(), m_server.url("/a"));
    QCOMPARE(history->currentItemIndex(), 1);
    QCOMPARE(requestsBesidesLater(m_server), QList<QByteArray>());
    QVERIFY(!QApplication::activeModalWidget());
}

void ToolbarTest::buttonsDriveTheMainPane()
{
    BrowserPane *wb = m_w->wb();
    wb->Navigate(m_server.url("/a").toString());
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("a"), 15000);
    wb->Navigate(m_server.url("/b").toString());
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("b"), 15000);

    // History is home, a, b with b current; back goes to a and forward returns to b.
    click(0);
    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), m_server.url("/a"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("a"), 15000);

    click(1);
    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), m_server.url("/b"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("b"), 15000);

    // Refresh keeps the same address, so it shows only as one more request for /b.
    const int before = requestsFor(m_server, "/b");
    click(2);
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor(m_server, "/b"), before + 1, 15000);
    QCOMPARE(wb->url(), m_server.url("/b"));

    click(4);
    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), m_server.url("/home"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("home"), 15000);
    // Home reloads the main pane only; the ad pane stays on /ad.
    QCOMPARE(m_w->webads()->url(), m_server.url("/ad"));
}

void ToolbarTest::stopEndsTheLoadingUnderWay()
{
    BrowserPane *wb = m_w->wb();
    wb->Navigate(m_server.url("/a").toString());
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("a"), 15000);
    // The spy starts after /a has finished, so the only loadFinished it can record is the one for
    // /slow.
    QSignalSpy finished(wb, &QWebEngineView::loadFinished);
    wb->Navigate(m_server.url("/slow").toString());
    // Stop is clicked only once the server has the request, so there is a load under way to end.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested("/slow"), 15000);

    click(3);

    // The slow page would answer only after a minute: the load ends now, unfinished.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The title stays a's, since /slow never answered.
    QCOMPARE(wb->title(), QStringLiteral("a"));
}

void ToolbarTest::homeOpensTheHomePageWhileAPageIsStillLoading()
{
    BrowserPane *wb = m_w->wb();
    wb->Navigate(m_server.url("/a").toString());
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("a"), 15000);
    wb->Navigate(m_server.url("/slow").toString());
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested("/slow"), 15000);

    click(4);

    // Home must win over the still-pending /slow.
    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), m_server.url("/home"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(wb->title(), QStringLiteral("home"), 15000);
}

void ToolbarTest::hotSpotsAreReachableWithTheKeyboard()
{
    HotSpot *refresh = m_w->img(2);
    // Tab focus must be in the policy, or Tab would never reach the spot.
    QVERIFY(refresh->focusPolicy() & Qt::TabFocus);
    m_w->window->activateWindow();
    refresh->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(refresh->hasFocus());

    // Space on the focused refresh spot reloads home, seen as the one request for /home since
    // init's clear.
    QTest::keyClick(refresh, Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor(m_server, "/home"), 1, 15000);

    // Tab moves on to the next hot spot, stop.
    QTest::keyClick(refresh, Qt::Key_Tab);
    QTRY_VERIFY(m_w->img(3)->hasFocus());
}

void ToolbarTest::barPictureHasAFaceUnderEachHotSpot_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ordinary display") << 1.0;
    QTest::newRow("dense display") << 2.0;
    QTest::newRow("fractional scale") << 1.5;
}

void ToolbarTest::barPictureHasAFaceUnderEachHotSpot()
{
    QFETCH(qreal, ratio);
    // The label on screen shows the bar at 249 by 31 logical pixels.
    const QPixmap shown = m_w->widget<QLabel>(names::picBar)->pixmap();
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(249, 31));

    // The picture is drawn anew for each ratio, including 1.5, where logical edges fall between
    // device pixels.
    const QPixmap picture = toolbarPicture(ratio);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(249, 31));
    const QImage image = picture.toImage();

    // Share of the pixels in a logical rectangle that stand out from the bar's plain background
    // (read on the same row, right of the last face, where the bar is empty).
    const auto inked = [&](int left, int width) {
        int marked = 0, all = 0;
        // Logical bounds are scaled and truncated to device rows: at ratio 1.5 the rows run from 6
        // (4 × 1.5) up to but not including 43 (29 × 1.5 = 43.5).
        for (int y = int(HotSpotTop * ratio); y < int((HotSpotTop + HotSpotSize) * ratio); ++y) {
            // The background is read on each row at logical x 240, past the last face, which ends
            // at 193.
            const QColor plain = image.pixelColor(int(240 * ratio), y);
            for (int x = int(left * ratio); x < int((left + width) * ratio); ++x, ++all) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as marked when its summed RGB difference from the background
                // exceeds 60, which lets slight shading pass.
                if (std::abs(c.red() - plain.red()) + std::abs(c.green() - plain.green()) +
                        std::abs(c.blue() - plain.blue()) >
                    60)
                    ++marked;
            }
        }
        // The widths are all positive, so all is never zero; 0.0 means the rectangle matches the
        // background throughout.
        return double(marked) / all;
    };
    for (int i = 0; i < 6; ++i)
        QVERIFY2(inked(HotSpotLefts[i], HotSpotSize) > 0.2, qPrintable(QStringLiteral("face %1").arg(i)));
    // Between the faces the bar is bare: each face lies under its own hot spot, not beside it.
    QCOMPARE(inked(25, 5), 0.0);
    // The gaps checked are x 25 to 30 between faces 0 and 1, x 95 to 102 between faces 2 and 3,
    // and x 193 to 249, from the last face to the bar's end.
    QCOMPARE(inked(95, 7), 0.0);
    QCOMPARE(inked(193, 56), 0.0);
}

LORVIK_UI_TEST_MAIN(ToolbarTest)
#include "ToolbarTest.moc"
