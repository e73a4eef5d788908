/*
 * Tests PaneHost on its own, with a bare 600×400 window, a plain widget as the pane and a label as
 * the title row, and the host's area set to a fixed rectangle. Each test adds bars, overlays,
 * title row items, notices or focus-ordered bars through the host, then changes only the widgets
 * themselves, by showing, hiding or resizing, and checks the geometry, margins, text or order the
 * host gives back. init builds everything fresh, so nothing added in one test carries into the
 * next.
 */
#include <Geometry.h>
#include <PaneHost.h>
#include <UiTestMain.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace lorvik;

// The host alone, with plain widgets in place of the pane and the bars: what it does to them is
// what the window's parts rely on, whatever the pane shows.
class PaneHostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void barsTakeTheirRoomOnlyWhileShown_data();
    void barsTakeTheirRoomOnlyWhileShown();
    void overlaysFollowThePaneAndTakeNoRoom();
    void titleRowItemsSitAtItsRightEnd();
    void aNoticeShowsInItsPlaceReadsItsTextAndHidesByItself();
    void theTabOrderIsThePaneThenTopThenBottomBars();

private:
    // Parent of the pane, the title and every bar and overlay the tests create, so resetting it in
    // cleanup deletes them all together.
    std::unique_ptr<QWidget> m_window;
    QWidget *m_pane = nullptr;
    QLabel *m_title = nullptr;
    PaneHost *m_host = nullptr;
    // Every expected geometry is measured from this rectangle's edges: left 100, top 50, 400 wide
    // and 300 high, so its bottom() is 349.
    const QRect m_area{100, 50, 400, 300};
};

void PaneHostTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_pane = new QWidget(m_window.get());
    m_title = new QLabel(m_window.get());
    // A fixed 400×25 title lets the title row test compute where items must land from the label's
    // width.
    m_title->setGeometry(100, 20, 400, 25);
    // With no bars yet, setArea must give the pane the whole area, which the bar test checks
    // before showing anything.
    m_host = new PaneHost(m_pane, m_title);
    m_host->setArea(m_area);
}

void PaneHostTest::cleanup()
{
    m_window.reset();
}

void PaneHostTest::barsTakeTheirRoomOnlyWhileShown_data()
{
    QTest::addColumn<bool>("topShown");
    QTest::addColumn<bool>("bottomShown");
    QTest::addColumn<bool>("secondBottomShown");

    QTest::newRow("none") << false << false << false;
    QTest::newRow("top") << true << false << false;
    QTest::newRow("bottom") << false << true << false;
    QTest::newRow("both bottoms, stacked") << false << true << true;
    QTest::newRow("all") << true << true << true;
}

void PaneHostTest::barsTakeTheirRoomOnlyWhileShown()
{
    QFETCH(bool, topShown);
    QFETCH(bool, bottomShown);
    QFETCH(bool, secondBottomShown);
    // The expected heights go through the same twipsToPixels conversion, so the checks hold
    // whatever pixel count it returns.
    const int topTwips = 450, bottomTwips = 525, secondTwips = 300;
    auto *top = new QWidget(m_window.get());
    auto *bottom = new QWidget(m_window.get());
    auto *second = new QWidget(m_window.get());
    // Bars start hidden, so the next check proves a hidden bar takes no room even once it is
    // added.
    for (QWidget *bar : {top, bottom, second})
        bar->hide();
    m_host->addBar(top, PaneHost::Edge::Top, topTwips);
    m_host->addBar(bottom, PaneHost::Edge::Bottom, bottomTwips);
    m_host->addBar(second, PaneHost::Edge::Bottom, secondTwips);
    QCOMPARE(m_pane->geometry(), m_area);

    // The host is not called again after this, so the pane must follow the bars' visibility
    // changes on its own.
    top->setVisible(topShown);
    bottom->setVisible(bottomShown);
    second->setVisible(secondBottomShown);
    const int topHeight = topShown ? twipsToPixels(topTwips) : 0;
    const int bottomHeight = bottomShown ? twipsToPixels(bottomTwips) : 0;
    const int secondHeight = secondBottomShown ? twipsToPixels(secondTwips) : 0;
    // For the "top" row, for example, the pane starts at 50 + topHeight and is 300 − topHeight
    // high, keeping the area's left edge and width.
    QCOMPARE(m_pane->geometry(), QRect(m_area.left(), m_area.top() + topHeight, m_area.width(),
                                       m_area.height() - topHeight - bottomHeight - secondHeight));
    if (topShown)
        QCOMPARE(top->geometry(), QRect(m_area.left(), m_area.top(), m_area.width(), topHeight));
    // The first bottom bar sits flush with the area's bottom edge, 349.
    if (bottomShown)
        QCOMPARE(bottom->geometry().bottom(), m_area.bottom());
    // A later bottom bar stacks inward, above the first, so its bottom is 349 − bottomHeight when
    // the first is shown.
    if (secondBottomShown)
        QCOMPARE(second->geometry().bottom(), m_area.bottom() - bottomHeight);

    // A new area (the window resized) keeps the bars at its edges; hiding them gives the room back.
    const QRect wider(100, 50, 480, 320);
    // The bars are not re-added, so the host must lay out the same set again for the new size.
    m_host->setArea(wider);
    QCOMPARE(m_pane->geometry().width(), wider.width());
    QCOMPARE(m_pane->geometry().height(), wider.height() - topHeight - bottomHeight - secondHeight);
    for (QWidget *bar : {top, bottom, second})
        bar->hide();
    // With every bar hidden, the pane fills the whole new area again.
    QCOMPARE(m_pane->geometry(), wider);
}

void PaneHostTest::overlaysFollowThePaneAndTakeNoRoom()
{
    auto *line = new QWidget(m_window.get());
    auto *bar = new QWidget(m_window.get());
    bar->hide();
    // The overlay is added before the bar, so the check at 450 shows it follows the pane and is
    // not placed at a fixed edge.
    m_host->addOverlay(line, PaneHost::Edge::Top, 3);
    m_host->addBar(bar, PaneHost::Edge::Top, 450);
    // The 3-pixel overlay sits on the pane's top edge without taking that room away from the pane.
    QCOMPARE(m_pane->geometry(), m_area);
    QCOMPARE(line->geometry(), QRect(m_area.left(), m_area.top(), m_area.width(), 3));
    bar->show();
    QCOMPARE(line->geometry().top(), m_pane->geometry().top());
    // Showing the top bar pushed the pane down, and the overlay moved down with it.
    QVERIFY(m_pane->geometry().top() > m_area.top());
}

void PaneHostTest::titleRowItemsSitAtItsRightEnd()
{
    // The item has no parent; addTitleRowItem reparents it into the title label, as the check at
    // 462 shows.
    auto *first = new QWidget;
    first->resize(60, 10);
    auto *second = new QWidget;
    second->resize(40, 10);
    m_host->addTitleRowItem(first);
    m_host->addTitleRowItem(second);
    QCOMPARE(first->parentWidget(), m_title);
    // Items pack from the right in the order added: the first spans x 340–399 (400 − 60), the
    // second 300–339 (400 − 100), each as tall as the title.
    QCOMPARE(first->geometry(), QRect(m_title->width() - 60, 0, 60, m_title->height()));
    QCOMPARE(second->geometry(), QRect(m_title->width() - 100, 0, 40, m_title->height()));
    // The right margin equals the items' total width, 60 + 40, so the title's own text stops short
    // of them.
    QCOMPARE(m_title->contentsMargins().right(), 100);
    first->hide();
    QCOMPARE(second->geometry().right(), m_title->width() - 1);
    // With the first item hidden, the second slides to the right end (right() 399) and the margin
    // shrinks to its 40.
    QCOMPARE(m_title->contentsMargins().right(), 40);
}

void PaneHostTest::aNoticeShowsInItsPlaceReadsItsTextAndHidesByItself()
{
    // isVisible needs every ancestor shown, so the window must be on screen for the notice checks.
    m_window->show();
    // The 200 notice must hide within the 10-second wait at 488, while the 60000 one must still
    // show after it.
    QLabel *level = m_host->addNotice(QStringLiteral("level"), PaneHost::NoticePlace::TopRight, 200);
    QLabel *message = m_host->addNotice(QStringLiteral("message"), PaneHost::NoticePlace::UpperMiddle, 60000);
    QVERIFY(level->isHidden());
    m_host->showNotice(level, QStringLiteral("125%"));
    m_host->showNotice(message, QStringLiteral("没有找到文章"));
    QVERIFY(level->isVisible());
    // The shown text also goes into the accessible name, the property that assistive tools read.
    QCOMPARE(level->accessibleName(), QStringLiteral("125%"));
    QCOMPARE(message->accessibleName(), QStringLiteral("没有找到文章"));
    QVERIFY(m_pane->geometry().contains(level->geometry()));
    // The level sits in the pane's top right corner, a few pixels in from both edges.
    const QRect pane = m_pane->geometry();
    // The level's right and top edges must each sit 8–12 pixels inside the pane's.
    QVERIFY(pane.right() - level->geometry().right() >= 8 && pane.right() - level->geometry().right() <= 12);
    QVERIFY(level->geometry().top() - pane.top() >= 8 && level->geometry().top() - pane.top() <= 12);
    // The message is centred horizontally on the pane, within one pixel.
    QVERIFY(std::abs(message->geometry().center().x() - pane.center().x()) <= 1);
    QTRY_VERIFY2_WITH_TIMEOUT(level->isHidden(), "the level notice never hid by itself", 10000);
    QVERIFY(message->isVisible());
}

void PaneHostTest::theTabOrderIsThePaneThenTopThenBottomBars()
{
    auto *bottom = new QWidget(m_window.get());
    auto *top = new QWidget(m_window.get());
    auto *secondTop = new QWidget(m_window.get());
    // The bars are added bottom first, yet focusOrder must list the pane, then top bars in the
    // order added, then bottom bars.
    m_host->addBar(bottom, PaneHost::Edge::Bottom, 300);
    m_host->addBar(top, PaneHost::Edge::Top, 300);
    m_host->addBar(secondTop, PaneHost::Edge::Top, 300);
    const std::vector<QWidget *> expected{m_pane, top, secondTop, bottom};
    QCOMPARE(m_host->focusOrder(), expected);
}

LORVIK_UI_TEST_MAIN(PaneHostTest)
#include "PaneHostTest.moc"
