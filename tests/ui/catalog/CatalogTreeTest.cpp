#include <CatalogWindow.h>
#include <Dialogs.h>
#include <UiTestMain.h>

#include <CatalogTree.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QWebEngineView>

using namespace lorvik::test;

namespace {

const QString Spaces39 = QString(39, QLatin1Char(' '));
const QString Title = QStringLiteral("Pelmara软件工作室");
const QString AddFavourite = QStringLiteral("加入收藏");

// The catalog: category 0 "新闻" with newspapers 0 and 1, category 1 "空分类" without any (its tag, 0,
// is also newspaper 0's index), category 2 "体育" with newspaper 2. Built the way the catalog tool
// builds the program's own catalog.
const TestCatalog Catalog{
    {QStringLiteral("新闻"), {{QStringLiteral("日报"), "/daily"}, {QStringLiteral("晚报"), "/evening"}}},
    {QStringLiteral("空分类"), {}},
    {QStringLiteral("体育"), {{QStringLiteral("体育报"), "/sport"}}},
};

struct Window
{
    CatalogWindow loaded;
    TestHttpServer &server = loaded.server;

    explicit Window(bool withCatalog = true)
        : loaded({.catalog = withCatalog ? std::optional<TestCatalog>(Catalog) : std::nullopt})
    {
        tree()->expandAll();
    }

    QTreeWidget *tree() const { return loaded.widget<QTreeWidget>(names::TVList); }
    QListWidget *list() const { return loaded.widget<QListWidget>(names::lstSC); }
    QWebEngineView *wb() const { return loaded.widget<QWebEngineView>(names::wb); }
    QString title() const { return loaded.widget<QLabel>(names::labcap)->text(); }

    QTreeWidgetItem *node(const QString &text) const { return loaded.node(text); }

    // A person's click: press and release on the node's row.
    void click(QTreeWidgetItem *item, Qt::MouseButton button) const
    {
        tree()->scrollToItem(item);
        const QPoint at = tree()->visualItemRect(item).center();
        QTest::mousePress(tree()->viewport(), button, {}, at);
        QTest::mouseRelease(tree()->viewport(), button, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks never make a double click
    }
    void click(const QString &text, Qt::MouseButton button) const { click(node(text), button); }

    QStringList entries() const { return loaded.entries(); }
};

} // namespace

class CatalogTreeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeShowsCategoriesWithTheirNewspapers();
    void leftReleaseOnANewspaperOpensItAndTitlesIt();
    void categoryWithNewspapersIgnoresBothButtons();
    void categoryWithoutNewspapersOpensNothingAndAddsNothing();
    void rightReleaseOffersAddingTheNewspaperToTheFavourites();
    void dismissingTheMenuOrAMiddleReleaseDoNothing();
    void keyboardSelectionOpensNothing();
    void withoutASelectedNodeOnlyTheMenuOpens();
};

void CatalogTreeTest::treeShowsCategoriesWithTheirNewspapers()
{
    Window w;
    QTreeWidget *tree = w.tree();
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("新闻"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("空分类"));
    QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("晚报"));
    QCOMPARE(tree->topLevelItem(2)->child(0)->text(0), QStringLiteral("体育报"));
    QCOMPARE(tree->topLevelItem(2)->child(0)->data(0, lorvik::CatalogTagRole).toInt(), 2);
    QCOMPARE(tree->topLevelItem(2)->data(0, lorvik::CatalogTagRole).toInt(), 1);
}

void CatalogTreeTest::leftReleaseOnANewspaperOpensItAndTitlesIt()
{
    Window w;
    w.click(QStringLiteral("晚报"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/evening"), 15000);
    QCOMPARE(w.title(), QStringLiteral("晚报"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/evening"), 15000);
    QVERIFY(!w.server.wasRequested("/daily"));

    // While it stays selected, another left release opens it again.
    w.wb()->setUrl(w.server.url("/sport"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/sport"), 15000);
    w.server.clear();
    w.click(QStringLiteral("晚报"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/evening"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/evening"), 15000);

    w.click(QStringLiteral("体育报"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/sport"), 15000);
    QCOMPARE(w.title(), QStringLiteral("体育报"));
}

void CatalogTreeTest::categoryWithNewspapersIgnoresBothButtons()
{
    Window w;
    QTreeWidgetItem *category = w.node(QStringLiteral("新闻"));
    w.click(category, Qt::LeftButton);
    QCOMPARE(w.tree()->selectedItems(), QList<QTreeWidgetItem *>({category}));
    QCOMPARE(w.title(), Title);

    PopupWatch menus;
    w.click(category, Qt::RightButton);
    QCOMPARE(menus.opened(), QStringList());
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.title(), Title);
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::categoryWithoutNewspapersOpensNothingAndAddsNothing()
{
    // Its tag is 0, the index of "日报": the category must never stand in for that newspaper.
    Window w;
    QTreeWidgetItem *empty = w.node(QStringLiteral("空分类"));
    w.click(empty, Qt::LeftButton);
    QCOMPARE(w.tree()->selectedItems(), QList<QTreeWidgetItem *>({empty}));
    PopupWatch menus;
    w.click(empty, Qt::RightButton);
    QCOMPARE(menus.opened(), QStringList());
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.title(), Title);
    QVERIFY(!w.server.wasRequested("/daily"));
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::rightReleaseOffersAddingTheNewspaperToTheFavourites()
{
    Window w;
    QStringList items;
    answerNextMenu(AddFavourite, &items);
    w.click(QStringLiteral("体育报"), Qt::RightButton);
    QTRY_COMPARE(w.list()->count(), 1);
    QCOMPARE(items, QStringList({AddFavourite}));
    const QString entry = QStringLiteral("体育报") + Spaces39 + QStringLiteral(",2");
    QCOMPARE(w.entries(), QStringList({entry}));
    // Nothing opens, and the favourites stay hidden and unselected.
    QCOMPARE(w.title(), Title);
    QVERIFY(!w.list()->isVisible());
    QVERIFY(w.list()->selectedItems().isEmpty());

    // Twice gives two identical entries; the newspaper of index 0 gets ",0".
    answerNextMenu(AddFavourite);
    w.click(QStringLiteral("体育报"), Qt::RightButton);
    answerNextMenu(AddFavourite);
    w.click(QStringLiteral("日报"), Qt::RightButton);
    QTRY_COMPARE(w.list()->count(), 3);
    QCOMPARE(w.entries(),
             QStringList({entry, entry, QStringLiteral("日报") + Spaces39 + QStringLiteral(",0")}));
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::dismissingTheMenuOrAMiddleReleaseDoNothing()
{
    Window w;
    QStringList items;
    answerNextMenu(QString(), &items);
    w.click(QStringLiteral("日报"), Qt::RightButton);
    QTRY_COMPARE(items, QStringList({AddFavourite}));
    QVERIFY(eventsHandled());
    QCOMPARE(w.list()->count(), 0);

    PopupWatch menus;
    w.click(QStringLiteral("日报"), Qt::MiddleButton);
    QCOMPARE(menus.opened(), QStringList());
    QCOMPARE(w.title(), Title);
    QCOMPARE(w.list()->count(), 0);
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::keyboardSelectionOpensNothing()
{
    Window w;
    w.tree()->setFocus();
    w.tree()->setCurrentItem(w.node(QStringLiteral("新闻")));
    QTest::keyClick(w.tree(), Qt::Key_Down);
    QTest::keyClick(w.tree(), Qt::Key_Down);
    QCOMPARE(w.tree()->currentItem(), w.node(QStringLiteral("晚报")));
    QVERIFY(eventsHandled());
    QCOMPARE(w.title(), Title);
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::withoutASelectedNodeOnlyTheMenuOpens()
{
    Window w(false);
    QCOMPARE(w.tree()->topLevelItemCount(), 0);
    const QPoint inside(20, 20);
    QTest::mousePress(w.tree()->viewport(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(w.tree()->viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(w.title(), Title);

    QStringList items;
    answerNextMenu(AddFavourite, &items);
    QTest::mousePress(w.tree()->viewport(), Qt::RightButton, {}, inside);
    QTest::mouseRelease(w.tree()->viewport(), Qt::RightButton, {}, inside);
    QTRY_COMPARE(items, QStringList({AddFavourite}));
    QVERIFY(eventsHandled());
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.title(), Title);
}

LORVIK_UI_TEST_MAIN(CatalogTreeTest)
#include "CatalogTreeTest.moc"
