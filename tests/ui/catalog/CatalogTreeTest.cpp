/*
 * UI tests for the main window's catalog tree, driven by simulated mouse and key input. Each test
 * loads a catalog of categories and newspapers and checks which node, button and menu choice opens
 * a page, retitles the window or adds a favourite. The Window helper wraps a loaded CatalogWindow
 * and its local test HTTP server. Results are judged from the requests that server saw, the
 * caption label, the favourites list and the web view's URL. The last test writes its own catalog
 * and config, whose entries point at a script address and a local file, and checks that neither
 * opens from the tree or the favourites while a served page stays on screen.
 */
#include <CatalogWindow.h>
#include <Dialogs.h>
#include <UiTestMain.h>

#include <CatalogTree.h>
#include <Profile.h>
#include <gethttp.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace lorvik::test;

namespace {

// Padding that sits between a favourite's name and its ",index" suffix in the stored entries
// compared below.
const QString Spaces39 = QString(39, QLatin1Char(' '));
// The caption the window keeps while nothing has been opened, so a comparison with it shows that
// no newspaper was opened.
const QString Title = QStringLiteral("Pelmara软件工作室");
// Text of the one context-menu action; answerNextMenu picks the action by this text.
const QString AddFavourite = QStringLiteral("加入收藏");

// The catalog: category 0 "新闻" with newspapers 0 and 1, category 1 "空分类" without any (its tag, 0,
// is also newspaper 0's index), category 2 "体育" with newspaper 2. Built the way the catalog tool
// builds the program's own catalog.
const TestCatalog Catalog{
    {QStringLiteral("新闻"), {{QStringLiteral("日报"), "/daily"}, {QStringLiteral("晚报"), "/evening"}}},
    {QStringLiteral("空分类"), {}},
    {QStringLiteral("体育"), {{QStringLiteral("体育报"), "/sport"}}},
};

// Fixture for the tests that use the standard catalog, with every category expanded so each
// newspaper has a row to click.
struct Window
{
    CatalogWindow loaded;
    // A reference into loaded, so it stays valid only as long as this Window.
    TestHttpServer &server = loaded.server;

    // Passing false loads no catalog at all, which leaves the tree empty for the test without
    // nodes.
    explicit Window(bool withCatalog = true)
        : loaded({.catalog = withCatalog ? std::optional<TestCatalog>(Catalog) : std::nullopt})
    {
        // Children of a collapsed category have no visible row, so clicks on newspapers need this
        // to run first.
        tree()->expandAll();
    }

    QTreeWidget *tree() const { return loaded.widget<QTreeWidget>(names::TVList); }
    QListWidget *list() const { return loaded.widget<QListWidget>(names::lstSC); }
    QWebEngineView *wb() const { return loaded.widget<QWebEngineView>(names::wb); }
    QString title() const { return loaded.widget<QLabel>(names::labcap)->text(); }

    // Nodes are looked up by text, which works because every text in Catalog is distinct.
    QTreeWidgetItem *node(const QString &text) const { return loaded.node(text); }

    // A person's click: press and release on the node's row.
    void click(QTreeWidgetItem *item, Qt::MouseButton button) const
    {
        // Scrolling first keeps the row's centre inside the viewport, so the press lands on this
        // row.
        tree()->scrollToItem(item);
        const QPoint at = tree()->visualItemRect(item).center();
        QTest::mousePress(tree()->viewport(), button, {}, at);
        QTest::mouseRelease(tree()->viewport(), button, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks never make a double click
    }
    void click(const QString &text, Qt::MouseButton button) const { click(node(text), button); }

    // Favourites as stored strings: name, padding, then a comma and the newspaper's index.
    QStringList entries() const { return loaded.entries(); }
};

// A catalog made by hand, as the catalog tool would never build it: beside a newspaper of the test
// server, an entry whose address is a script that tells the server it ran (a synchronous request, so
// that it has arrived before anything the page does next) and one whose address is a local file.
// Favourites name the two by their indices.
const QByteArray ScriptAddress = "javascript:void(function(){var x=new XMLHttpRequest();"
                                 "x.open('GET','/beacon?'+document.cookie,false);x.send()}())";
const QByteArray FileAddress = "file:///etc/hostname";

// Builds catalog bytes by hand: section "0" holds one category, and section "1" holds three
// entries whose keys are the indices that favourites refer to.
QByteArray handMadeCatalog(const TestHttpServer &server)
{
    lorvik::KeyTable keys;
    keys.fill();
    auto entry = [&](const char *name, const QByteArray &address) {
        // The leading 0 is the category index and matches the single category written to section
        // "0"; each address goes through DecodeStr with a filled KeyTable before it is written.
        return QByteArray("0,") + name + ',' + lorvik::DecodeStr(address, keys);
    };
    const std::vector<lorvik::ProfileWrite> writes{
        {"0", "num", "1"},
        {"0", "0", "News"},
        {"1", "num", "3"},
        {"1", "0", entry("Daily", server.url("/daily").toEncoded())},
        {"1", "1", entry("Script", ScriptAddress)},
        {"1", "2", entry("File", FileAddress)},
    };
    // If applying the writes fails, an empty array is returned, the window loads no entries, and
    // the later row lookups find nothing.
    return lorvik::applyProfileWrites({}, writes).value_or(QByteArray());
}

} // namespace

// Each slot builds its own window and server, so no state carries from one test to the next.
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
    void onlyWebAddressesOpenFromTheCatalogAndTheFavourites();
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
    // Newspapers are numbered across the whole catalog, so the only newspaper of the third
    // category gets 2, after 日报 at 0 and 晚报 at 1.
    QCOMPARE(tree->topLevelItem(2)->child(0)->data(0, lorvik::CatalogTagRole).toInt(), 2);
    QCOMPARE(tree->topLevelItem(2)->data(0, lorvik::CatalogTagRole).toInt(), 1);
}

void CatalogTreeTest::leftReleaseOnANewspaperOpensItAndTitlesIt()
{
    Window w;
    w.click(QStringLiteral("晚报"), Qt::LeftButton);
    // Waiting on the server's request log proves the page was really fetched; the 15 s timeout
    // leaves room for the web engine to start.
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/evening"), 15000);
    QCOMPARE(w.title(), QStringLiteral("晚报"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/evening"), 15000);
    QVERIFY(!w.server.wasRequested("/daily"));

    // While it stays selected, another left release opens it again.
    w.wb()->setUrl(w.server.url("/sport"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/sport"), 15000);
    // Clearing the log makes sure the request awaited next comes from the second click and not the
    // first.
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
    // A left click still selects the category; it just opens nothing and leaves the caption
    // unchanged.
    QCOMPARE(w.tree()->selectedItems(), QList<QTreeWidgetItem *>({category}));
    QCOMPARE(w.title(), Title);

    // PopupWatch is created after the left click, so it records only menus opened by the right
    // click.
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
    // This tag would have named 日报, so a /daily request here would mean the tag had been taken as
    // a newspaper index.
    QVERIFY(!w.server.wasRequested("/daily"));
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::rightReleaseOffersAddingTheNewspaperToTheFavourites()
{
    Window w;
    QStringList items;
    // Chooses AddFavourite in the next popup and records that popup's item texts in items.
    answerNextMenu(AddFavourite, &items);
    w.click(QStringLiteral("体育报"), Qt::RightButton);
    QTRY_COMPARE(w.list()->count(), 1);
    QCOMPARE(items, QStringList({AddFavourite}));
    // For 体育报 the entry is its name, 39 spaces and ",2", its index in the catalog.
    const QString entry = QStringLiteral("体育报") + Spaces39 + QStringLiteral(",2");
    QCOMPARE(w.entries(), QStringList({entry}));
    // Nothing opens, and the favourites stay hidden and unselected.
    QCOMPARE(w.title(), Title);
    // Adding a favourite neither switches to the favourites view nor selects the new entry.
    QVERIFY(!w.list()->isVisible());
    QVERIFY(w.list()->selectedItems().isEmpty());

    // Twice gives two identical entries; the newspaper of index 0 gets ",0".
    answerNextMenu(AddFavourite);
    w.click(QStringLiteral("体育报"), Qt::RightButton);
    answerNextMenu(AddFavourite);
    w.click(QStringLiteral("日报"), Qt::RightButton);
    // Duplicates are not merged, so the second 体育报 and 日报 bring the count to 3.
    QTRY_COMPARE(w.list()->count(), 3);
    QCOMPARE(w.entries(),
             QStringList({entry, entry, QStringLiteral("日报") + Spaces39 + QStringLiteral(",0")}));
    QVERIFY(w.server.requests().isEmpty());
}

void CatalogTreeTest::dismissingTheMenuOrAMiddleReleaseDoNothing()
{
    Window w;
    QStringList items;
    // An empty action text dismisses the menu without choosing anything; the item texts are still
    // recorded.
    answerNextMenu(QString(), &items);
    w.click(QStringLiteral("日报"), Qt::RightButton);
    QTRY_COMPARE(items, QStringList({AddFavourite}));
    // Pending events are handled before the count is checked, so a late addition would still show
    // up in it.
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
    // Starting from 新闻, two Down presses move past 日报 to 晚报; moving the current item by keyboard
    // must not open it.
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
    // With no catalog this point hits no row, so the press selects nothing.
    const QPoint inside(20, 20);
    QTest::mousePress(w.tree()->viewport(), Qt::LeftButton, {}, inside);
    QTest::mouseRelease(w.tree()->viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(w.title(), Title);

    QStringList items;
    answerNextMenu(AddFavourite, &items);
    QTest::mousePress(w.tree()->viewport(), Qt::RightButton, {}, inside);
    QTest::mouseRelease(w.tree()->viewport(), Qt::RightButton, {}, inside);
    // The menu still opens over empty space, but choosing its action adds nothing because no
    // newspaper is selected.
    QTRY_COMPARE(items, QStringList({AddFavourite}));
    QVERIFY(eventsHandled());
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.title(), Title);
}

void CatalogTreeTest::onlyWebAddressesOpenFromTheCatalogAndTheFavourites()
{
    // Uses its own server and LoadedWindow rather than Window, because both the catalog and the
    // config are written by hand.
    TestHttpServer server;
    QVERIFY(server.listen());
    server.page("/daily", "<html><body>daily</body></html>");
    server.page("/beacon", "ran");
    server.page("/barrier", "later");
    LoadedWindow loaded;
    loaded.folder.write(QStringLiteral("lorvik.dll"), handMadeCatalog(server));
    const QString spaces(39, u' ');
    // The [sc] section holds two favourites with CRLF line ends: Script names entry 1 and File
    // names entry 2, padded like the stored entries above.
    loaded.folder.write(
        QStringLiteral("config.ini"),
        ("[sc]\r\nnum=2\r\n0=Script" + spaces + ",1\r\n1=File" + spaces + ",2\r\n").toLatin1());
    QVERIFY(loaded.open());
    loaded.tree()->expandAll();
    lorvik::BrowserPane *wb = loaded.wb();
    // What the page on screen holds, asked of the page itself.
    auto bodyText = [wb] {
        QString text;
        bool answered = false;
        wb->page()->runJavaScript(QStringLiteral("document.body ? document.body.textContent : ''"),
                                  [&](const QVariant &v) {
                                      text = v.toString();
                                      answered = true;
                                  });
        // runJavaScript answers asynchronously; qWaitFor runs the event loop until the callback
        // fires, and on timeout a placeholder text makes the comparison fail visibly.
        return QTest::qWaitFor([&] { return answered; }, 15000) ? text
                                                                : QStringLiteral("<the page never answered>");
    };

    // The site on screen, with a cookie a script run in it could read.
    auto click = [&](QWidget *viewport, const QRect &row) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
        QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks never make a double click
    };
    auto treeRow = [&](const char *name) {
        const QList<QTreeWidgetItem *> found =
            loaded.tree()->findItems(QString::fromLatin1(name), Qt::MatchExactly | Qt::MatchRecursive);
        // Returns an empty rect when no row has that name.
        return found.isEmpty() ? QRect() : loaded.tree()->visualItemRect(found.first());
    };
    click(loaded.tree()->viewport(), treeRow("Daily"));
    QTRY_COMPARE_WITH_TIMEOUT(wb->url(), server.url("/daily"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(bodyText(), QStringLiteral("daily"), 15000);
    bool cookieSet = false;
    // The cookie is set from inside the page, so a script entry run in that page could read it and
    // send it in the beacon's query.
    wb->page()->runJavaScript(QStringLiteral("document.cookie='session=secret';document.cookie"),
                              [&cookieSet](const QVariant &v) { cookieSet = v.toString().contains(u'='); });
    QTRY_VERIFY2_WITH_TIMEOUT(cookieSet, "the page's cookie was not set", 15000);

    // A request the page makes after the clicks have been handled: a script run by any of them has
    // made its own request before it.
    int barriers = 0;
    auto barrier = [&] {
        // Each barrier gets a fresh path, so a request left over from an earlier round can never
        // satisfy a later wait.
        const QByteArray path = "/barrier" + QByteArray::number(++barriers);
        server.page(path, "later");
        wb->page()->runJavaScript(QStringLiteral("fetch('%1')").arg(QString::fromLatin1(path)));
        // The fetch queues behind anything a click made the page run, so once it arrives any
        // beacon request would already have been logged.
        return QTest::qWaitFor([&] { return server.wasRequested(path); }, 30000);
    };
    const QRegularExpression refused(QStringLiteral("not opened: not an http or https address"));
    // Any load started from here on would mean an entry navigated the view away from the daily
    // page.
    QSignalSpy loadsStarted(wb->page(), &QWebEnginePage::loadStarted);
    auto showView = [&](int view) {
        // View 0 is the tree and view 1 the favourites; the wait ends once the matching widget is
        // visible.
        QTest::mouseClick(loaded.widget<QPushButton>(names::opt.at(view)), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] { return view == 1 ? loaded.list()->isVisible() : loaded.tree()->isVisible(); }, 15000);
    };
    auto favouriteRow = [&](int row) { return loaded.list()->visualItemRect(loaded.list()->item(row)); };

    // Each entry, from the tree and from the favourites.
    for (int entry = 0; entry < 2; ++entry) {
        // The refusal warning is expected twice per round, once for the tree click and once for
        // the favourites click; QTest fails the test if an expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, refused);
        QTest::ignoreMessage(QtWarningMsg, refused);
        QVERIFY(showView(0));
        click(loaded.tree()->viewport(), treeRow(entry == 0 ? "Script" : "File"));
        QVERIFY(showView(1));
        QCOMPARE(loaded.list()->count(), 2);
        // Favourite row 0 is Script and row 1 is File, the same entry that this round clicked in
        // the tree.
        click(loaded.list()->viewport(), favouriteRow(entry));
        QVERIFY2(barrier(),
                 qPrintable(QStringLiteral("the page never asked for the barrier; the pane shows ") +
                            wb->url().toString()));
        // A /beacon request could come only from the script address running inside the page.
        QVERIFY2(!server.wasRequested("/beacon"), "a catalog entry ran a script in the page on screen");
    }
    // After all four clicks no load has started, and the page still shows the daily page with its
    // text.
    QCOMPARE(loadsStarted.size(), 0);
    QCOMPARE(wb->url(), server.url("/daily"));
    QCOMPARE(bodyText(), QStringLiteral("daily"));
}

LORVIK_UI_TEST_MAIN(CatalogTreeTest)
#include "CatalogTreeTest.moc"
