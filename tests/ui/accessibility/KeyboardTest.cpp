#include "ReaderWindow.h"

#include <Dialogs.h>
#include <UiTestMain.h>

#include <HotSpot.h>
#include <Messages.h>
#include <frmPic.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>

using namespace lorvik::test;

namespace {

const QString Title = QStringLiteral("Pelmara软件工作室");
// A page asked for while another is still loading waits for that one to let go: generous on a busy machine.
constexpr int PageMs = 30000;
const QString AddFavourite = QStringLiteral("加入收藏");
const QString DeleteFavourite = QStringLiteral("删除收藏");

// How the keyboard asks for a context menu, as the window system delivers each to the focused widget.
enum class MenuKey { Menu, ShiftF10 };

} // namespace

Q_DECLARE_METATYPE(MenuKey)

namespace {

void requestMenu(QWidget *focused, MenuKey key)
{
    if (key == MenuKey::ShiftF10) {
        QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
        return;
    }
    // The Menu key comes as a context-menu event from the keyboard at the pointer, then as the key
    // itself: one press, one menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, focused->mapFromGlobal(QCursor::pos()),
                            QCursor::pos());
    QApplication::sendEvent(focused, &event);
    QTest::keyClick(focused, Qt::Key_Menu);
}

// The pointer far from the left column, so that a menu at the pointer would show.
void movePointerAway(const ReaderWindow &w)
{
    QCursor::setPos(w.window->mapToGlobal(QPoint(w.window->width() - 20, w.window->height() - 20)));
}

void selectWithKeys(const ReaderWindow &w, const QString &text)
{
    w.tree()->setFocus();
    w.tree()->expandAll();
    w.tree()->setCurrentIndex(w.tree()->model()->index(0, 0));
    QTreeWidgetItem *target = w.node(text);
    for (int steps = 0; steps < 20 && w.tree()->currentItem() != target; ++steps)
        QTest::keyClick(w.tree(), Qt::Key_Down);
}

// Presses the key where the focus is and waits for the focus to move: a page answers Tab in its own time.
// The focused widget afterwards.
QWidget *pressToMoveFocus(int key)
{
    QWidget *before = QApplication::focusWidget();
    QTest::keyClick(before, Qt::Key(key));
    if (!QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 5000))
        return before; // the key moved the focus inside a page
    return QApplication::focusWidget();
}

// The focused widget, named by the nearest named widget it lies in (a web view takes the focus through
// the widget it renders into).
QString focusedControl(const ReaderWindow &w)
{
    for (QWidget *f = QApplication::focusWidget(); f && f != w.window.get(); f = f->parentWidget())
        if (!f->objectName().isEmpty())
            return f->objectName();
    return QString();
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterOnANewspaperOpensItAsAClickDoes_data();
    void enterOnANewspaperOpensItAsAClickDoes();
    void enterOnACategoryOpensAndClosesIt();
    void keysActOnTheRowTheFocusIsOn();
    void arrowsStillOpenNothing();
    void menuKeysOfferTheTreeMenuAtTheSelectedRow_data();
    void menuKeysOfferTheTreeMenuAtTheSelectedRow();
    void menuKeysOnACategoryOrNothingSelectedActAsARightClick();
    void enterOnAFavouriteOpensIt();
    void menuKeysOfferTheFavouritesMenuAtTheSelectedRow_data();
    void menuKeysOfferTheFavouritesMenuAtTheSelectedRow();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void theFocusedControlShowsIt();
    void previewSavesAndClosesByKeys();
    void questionsAreAnsweredByKeys_data();
    void questionsAreAnsweredByKeys();
};

void KeyboardTest::enterOnANewspaperOpensItAsAClickDoes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void KeyboardTest::enterOnANewspaperOpensItAsAClickDoes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    ReaderWindow w;
    selectWithKeys(w, QStringLiteral("晚报"));
    QVERIFY(eventsHandled());
    QVERIFY2(w.server.requests().isEmpty(), "moving the selection opened something");

    QTest::keyClick(w.tree(), Qt::Key(key), modifiers);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/evening"), "the newspaper's page was never asked for",
                              PageMs);
    QCOMPARE(w.labcap()->text(), QStringLiteral("晚报"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/evening"), PageMs);

    // Again while it stays selected, as another click would; the focus stays in the tree.
    w.server.clear();
    QTest::keyClick(w.tree(), Qt::Key(key), modifiers);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/evening"), "a second Enter opened nothing", PageMs);
    QCOMPARE(QApplication::focusWidget(), w.tree());
}

void KeyboardTest::enterOnACategoryOpensAndClosesIt()
{
    ReaderWindow w;
    w.tree()->collapseAll();
    w.tree()->setFocus();
    QTreeWidgetItem *news = w.node(QStringLiteral("新闻"));
    w.tree()->setCurrentItem(news);
    QVERIFY(!news->isExpanded());
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QVERIFY(news->isExpanded());
    QTest::keyClick(w.tree(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!news->isExpanded());

    // A category without newspapers opens nothing either: its tag is no newspaper's index.
    w.tree()->setCurrentItem(w.node(QStringLiteral("空分类")));
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QVERIFY(eventsHandled());
    QCOMPARE(w.labcap()->text(), Title);
    QVERIFY(w.server.requests().isEmpty());
}

void KeyboardTest::keysActOnTheRowTheFocusIsOn()
{
    // A tree or list that gets the focus has a current row that nothing selects yet: Enter acts on that
    // row, as a screen reader announced it, and selects it as a click would.
    ReaderWindow w({entryOf(QStringLiteral("日报")), entryOf(QStringLiteral("晚报"))});
    w.tree()->collapseAll();
    w.tree()->setFocus(Qt::TabFocusReason);
    QTreeWidgetItem *news = w.node(QStringLiteral("新闻"));
    QTRY_COMPARE(w.tree()->currentItem(), news);
    QVERIFY(!news->isSelected());
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QVERIFY(news->isExpanded());
    QVERIFY(news->isSelected());

    // The focus on another row than the selected one, as a tree's focus can be.
    const auto focusOnly = [&w](const QString &text) {
        w.tree()->selectionModel()->setCurrentIndex(w.tree()->indexFromItem(w.node(text)),
                                                    QItemSelectionModel::NoUpdate);
    };
    QTreeWidgetItem *daily = w.node(QStringLiteral("日报"));
    focusOnly(QStringLiteral("日报"));
    QVERIFY(!daily->isSelected());
    onNextMenu(nullptr, {Qt::Key_Return});
    requestMenu(w.tree(), MenuKey::ShiftF10);
    QTRY_COMPARE(w.entries().size(), 3);
    QCOMPARE(w.entries().last(), entryOf(QStringLiteral("日报")));
    QVERIFY(daily->isSelected());
    focusOnly(QStringLiteral("晚报"));
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/evening"), "Enter did not open the focused newspaper",
                              PageMs);
    QVERIFY(w.node(QStringLiteral("晚报"))->isSelected());
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/evening"), PageMs);

    // The favourites: the list shown by its button has nothing selected; Enter opens the focused one.
    w.widget<QPushButton>(names::opt[1])->click();
    QVERIFY(w.list()->selectedItems().isEmpty());
    w.list()->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(w.list()->currentRow(), 0);
    QVERIFY(w.list()->selectedItems().isEmpty());
    w.server.clear();
    QTest::keyClick(w.list(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/daily"), "Enter did not open the focused favourite",
                              PageMs);
    QCOMPARE(w.labcap()->text(), QStringLiteral("日报"));
    QVERIFY(w.list()->item(0)->isSelected());
}

void KeyboardTest::arrowsStillOpenNothing()
{
    ReaderWindow w;
    selectWithKeys(w, QStringLiteral("体育报"));
    QTest::keyClick(w.tree(), Qt::Key_Up);
    QTest::keyClick(w.tree(), Qt::Key_Home);
    QTest::keyClick(w.tree(), Qt::Key_End);
    QVERIFY(eventsHandled());
    QCOMPARE(w.labcap()->text(), Title);
    QVERIFY(w.server.requests().isEmpty());
}

void KeyboardTest::menuKeysOfferTheTreeMenuAtTheSelectedRow_data()
{
    QTest::addColumn<MenuKey>("key");
    QTest::newRow("Menu") << MenuKey::Menu;
    QTest::newRow("Shift+F10") << MenuKey::ShiftF10;
}

void KeyboardTest::menuKeysOfferTheTreeMenuAtTheSelectedRow()
{
    QFETCH(MenuKey, key);
    ReaderWindow w;
    selectWithKeys(w, QStringLiteral("体育报"));
    movePointerAway(w);
    const QRect row = w.tree()->visualItemRect(w.node(QStringLiteral("体育报")));
    const QPoint rowBottomLeft = w.tree()->viewport()->mapToGlobal(row.bottomLeft());

    SeenMenu seen;
    onNextMenu(&seen, {Qt::Key_Return});
    requestMenu(w.tree(), key);
    QTRY_VERIFY2(seen.seen, "no menu opened");
    QCOMPARE(seen.items, QStringList({AddFavourite}));
    QCOMPARE(seen.highlighted, AddFavourite);
    QVERIFY2((seen.topLeft - rowBottomLeft).manhattanLength() <= 2,
             qPrintable(QStringLiteral("the menu opened at %1,%2, not below the row at %3,%4")
                            .arg(seen.topLeft.x())
                            .arg(seen.topLeft.y())
                            .arg(rowBottomLeft.x())
                            .arg(rowBottomLeft.y())));
    QTRY_COMPARE(w.entries(), QStringList({entryOf(QStringLiteral("体育报"))}));
    // One press, one menu; nothing opens, and the focus is back in the tree.
    QCOMPARE(PopupWatch().opened(), QStringList());
    QCOMPARE(w.entries().size(), 1);
    QCOMPARE(w.labcap()->text(), Title);
    QVERIFY(w.server.requests().isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.tree());

    // Escape dismisses it and adds nothing.
    onNextMenu(nullptr, {Qt::Key_Escape});
    requestMenu(w.tree(), key);
    QCOMPARE(PopupWatch().opened(), QStringList());
    QCOMPARE(w.entries().size(), 1);
}

void KeyboardTest::menuKeysOnACategoryOrNothingSelectedActAsARightClick()
{
    ReaderWindow w;
    w.tree()->setFocus();
    w.tree()->setCurrentItem(w.node(QStringLiteral("新闻")));
    {
        PopupWatch menus;
        requestMenu(w.tree(), MenuKey::ShiftF10);
        QVERIFY2(menus.opened().isEmpty(), "a category offered the menu");
        requestMenu(w.tree(), MenuKey::Menu);
        QVERIFY2(menus.opened().isEmpty(), "a category offered the menu");
    }

    // Nothing selected: the menu opens at the tree's corner, and its choice adds nothing.
    w.tree()->clearSelection();
    w.tree()->setCurrentItem(nullptr);
    SeenMenu seen;
    onNextMenu(&seen, {Qt::Key_Return});
    requestMenu(w.tree(), MenuKey::ShiftF10);
    QTRY_VERIFY2(seen.seen, "no menu opened");
    QCOMPARE(seen.topLeft, w.tree()->viewport()->mapToGlobal(QPoint(0, 0)));
    // Once the menu is gone its choice has been acted on.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(w.entries().isEmpty());
}

void KeyboardTest::enterOnAFavouriteOpensIt()
{
    ReaderWindow w({entryOf(QStringLiteral("日报")), entryOf(QStringLiteral("晚报"))}, false);
    QVERIFY(w.list()->isVisible());
    w.list()->setFocus();
    // The load selected (and opened) the first; the home page came after it.
    QCOMPARE(w.list()->currentRow(), 0);
    w.server.clear();
    QTest::keyClick(w.list(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/daily"), "Enter opened nothing", PageMs);
    QCOMPARE(w.labcap()->text(), QStringLiteral("日报"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/daily"), PageMs);

    // Down selects the next one, which opens as a selection does; Enter opens it again.
    QTest::keyClick(w.list(), Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/evening"), PageMs);
    w.server.clear();
    QTest::keyClick(w.list(), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_VERIFY2_WITH_TIMEOUT(w.server.wasRequested("/evening"), "keypad Enter opened nothing", PageMs);
    QCOMPARE(w.labcap()->text(), QStringLiteral("晚报"));
}

void KeyboardTest::menuKeysOfferTheFavouritesMenuAtTheSelectedRow_data()
{
    QTest::addColumn<MenuKey>("key");
    QTest::newRow("Menu") << MenuKey::Menu;
    QTest::newRow("Shift+F10") << MenuKey::ShiftF10;
}

void KeyboardTest::menuKeysOfferTheFavouritesMenuAtTheSelectedRow()
{
    QFETCH(MenuKey, key);
    const QString daily = entryOf(QStringLiteral("日报"));
    const QString evening = entryOf(QStringLiteral("晚报"));
    ReaderWindow w({daily, evening, daily}, false);
    w.list()->setFocus();
    QTest::keyClick(w.list(), Qt::Key_Down);
    QCOMPARE(w.list()->currentRow(), 1);
    movePointerAway(w);
    const QPoint rowBottomLeft =
        w.list()->viewport()->mapToGlobal(w.list()->visualItemRect(w.list()->item(1)).bottomLeft());

    // "删除收藏" is highlighted first; the question's default answer is Yes.
    SeenMenu seen;
    SeenMessageBox box;
    onNextMenu(&seen, {Qt::Key_Return});
    onNextModal([&box](QWidget *modal) {
        auto *question = qobject_cast<QMessageBox *>(modal);
        if (!question)
            return;
        box.seen = true;
        box.text = question->text();
        QTest::keyClick(question, Qt::Key_Return);
    });
    requestMenu(w.list(), key);
    QTRY_VERIFY2(seen.seen, "no menu opened");
    QCOMPARE(seen.items, QStringList({DeleteFavourite, QStringLiteral("全部删除")}));
    QCOMPARE(seen.highlighted, DeleteFavourite);
    QVERIFY((seen.topLeft - rowBottomLeft).manhattanLength() <= 2);
    QTRY_VERIFY2(box.seen, "no question was asked");
    QCOMPARE(box.text, QStringLiteral("你确定要删除(晚报)吗?"));
    QTRY_COMPARE(w.entries(), QStringList({daily, daily}));
    QCOMPARE(PopupWatch().opened(), QStringList());

    // Down to "全部删除", then Escape on the question: No, and nothing goes.
    onNextMenu(nullptr, {Qt::Key_Down, Qt::Key_Return});
    bool answered = false;
    onNextModal([&answered](QWidget *modal) {
        answered = true;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    requestMenu(w.list(), key);
    QTRY_VERIFY2_WITH_TIMEOUT(answered && !QApplication::activeModalWidget(),
                              "the question was not asked and answered", 30000);
    QCOMPARE(w.entries(), QStringList({daily, daily}));
}

void KeyboardTest::tabReachesEveryControl_data()
{
    QTest::addColumn<bool>("catalogView");
    QTest::addColumn<QStringList>("order");
    // The two view buttons are one stop, as a group of radio buttons is: the arrow keys move between them.
    const QStringList rest{QStringLiteral("opt_1"), QStringLiteral("wb"),    QStringLiteral("webads"),
                           QStringLiteral("img_0"), QStringLiteral("img_1"), QStringLiteral("img_2"),
                           QStringLiteral("img_3"), QStringLiteral("img_4"), QStringLiteral("img_5"),
                           QStringLiteral("paperSearch")};
    QTest::newRow("catalog") << true << QStringList(QStringLiteral("TVList")) + rest;
    QTest::newRow("favourites") << false << QStringList(QStringLiteral("lstSC")) + rest;
}

void KeyboardTest::tabReachesEveryControl()
{
    QFETCH(bool, catalogView);
    QFETCH(QStringList, order);
    ReaderWindow w({entryOf(QStringLiteral("日报"))}, catalogView);
    QWidget *first = catalogView ? static_cast<QWidget *>(w.tree()) : w.list();
    first->setFocus();
    QTRY_COMPARE(focusedControl(w), order.first());

    // Tab goes through the controls in their order and comes round to the first again. Inside a page
    // Tab first walks the page's own links: it leaves the page after them.
    QStringList seen{order.first()};
    for (int presses = 0; presses < 30 && seen.size() <= order.size(); ++presses) {
        pressToMoveFocus(Qt::Key_Tab);
        const QString now = focusedControl(w);
        if (now != seen.last())
            seen.append(now);
    }
    QCOMPARE(seen, order + QStringList(order.first()));

    // Within the view buttons the arrow keys move; Space chooses.
    auto *all = w.widget<QPushButton>(names::opt[0]);
    auto *favourites = w.widget<QPushButton>(names::opt[1]);
    favourites->setFocus(Qt::TabFocusReason);
    QTest::keyClick(favourites, Qt::Key_Left);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(all));
    QTest::keyClick(all, Qt::Key_Space);
    QVERIFY(all->isChecked());
    QVERIFY(w.tree()->isVisible());
    QTest::keyClick(all, Qt::Key_Right);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(favourites));
    QTest::keyClick(favourites, Qt::Key_Space);
    QVERIFY(favourites->isChecked());
    QVERIFY(w.list()->isVisible());
    QVERIFY(!w.tree()->isVisible());
}

void KeyboardTest::theFocusedControlShowsIt()
{
    ReaderWindow w({entryOf(QStringLiteral("日报"))});
    w.tree()->setCurrentItem(w.node(QStringLiteral("新闻")));
    QList<QWidget *> controls{w.tree(), w.widget(names::opt[1]), w.widget(names::opt[0])};
    for (int i = 0; i < 6; ++i)
        controls.append(w.widget(names::img.at(i)));
    // Every control drawn without the focus, then reached by the keys (Tab, and an arrow between the view
    // buttons): each must look different when it has the focus.
    w.wb()->setFocus();
    QTRY_VERIFY(w.wb()->hasFocus() || w.wb()->focusProxy()->hasFocus());
    QHash<QWidget *, QImage> without;
    for (QWidget *control : controls)
        without.insert(control, control->grab().toImage());
    QList<QWidget *> reached;
    for (int presses = 0; presses < 40 && reached.size() < controls.size(); ++presses) {
        const bool inGroup = QApplication::focusWidget() == w.widget(names::opt[1]);
        QWidget *now =
            pressToMoveFocus(inGroup && !reached.contains(w.widget(names::opt[0])) ? Qt::Key_Left : Qt::Key_Tab);
        if (!controls.contains(now) || reached.contains(now))
            continue;
        reached.append(now);
        QTRY_VERIFY2(now->grab().toImage() != without.value(now),
                     qPrintable(now->objectName() + QStringLiteral(" looks the same with the focus")));
    }
    QCOMPARE(reached.size(), controls.size());
}

void KeyboardTest::previewSavesAndClosesByKeys()
{
    int asked = 0;
    lorvik::frmPic preview([&asked](QWidget *) {
        ++asked;
        return QString();
    });
    preview.setOuterSize({400, 300});
    bool closedByEscape = false;
    QTimer::singleShot(0, &preview, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() == &preview);
        // The save button has the focus as the window opens: Space presses it, and the window stays.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(preview.cmdSave));
        QTest::keyClick(preview.cmdSave, Qt::Key_Space);
        QTRY_COMPARE(asked, 1);
        QVERIFY(preview.isVisible());
        closedByEscape = true;
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    preview.exec();
    QVERIFY(closedByEscape);
    QCOMPARE(asked, 1);
}

void KeyboardTest::questionsAreAnsweredByKeys_data()
{
    QTest::addColumn<bool>("exitQuestion");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("exit, Return: OK") << true << int(Qt::Key_Return) << true;
    QTest::newRow("exit, Escape: Cancel") << true << int(Qt::Key_Escape) << false;
    QTest::newRow("delete, Return: Yes") << false << int(Qt::Key_Return) << true;
    QTest::newRow("delete, Escape: No") << false << int(Qt::Key_Escape) << false;
    QTest::newRow("delete, N: No") << false << int(Qt::Key_N) << false;
}

void KeyboardTest::questionsAreAnsweredByKeys()
{
    QFETCH(bool, exitQuestion);
    QFETCH(int, key);
    QFETCH(bool, answer);
    QWidget parent;
    parent.show();
    bool pressed = false;
    onNextModal([&pressed, key](QWidget *box) {
        pressed = true;
        QTest::keyClick(box, Qt::Key(key));
    });
    const bool got = exitQuestion ? lorvik::askExit(&parent) : lorvik::askYesNo(&parent, QStringLiteral("?"));
    QVERIFY(pressed);
    QCOMPARE(got, answer);
}

LORVIK_UI_TEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
