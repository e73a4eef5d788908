/*
 * Tests the favourites list of the main window: the startup view chosen by config.ini, opening
 * pages by click or keyboard, the delete and delete-all confirmations, what is written on close,
 * and closing when the folder is read-only. Window wraps a CatalogWindow and installs a
 * RequestRecorder as the web profile's request interceptor before the load begins. configWith
 * turns entries and a view number into config.ini bytes. Entries have the form name, 39 spaces, a
 * comma and the newspaper index.
 */
#include <CatalogWindow.h>
#include <Dialogs.h>
#include <ProgramRun.h>
#include <RequestRecorder.h>
#include <UiTestMain.h>

#include <Favourites.h>
#include <Profile.h>
#include <gethttp.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineProfile>

using lorvik::frmMain;
using namespace lorvik::test;

namespace {

const QString Spaces39 = QString(39, QLatin1Char(' '));
const QString Title = QStringLiteral("Pelmara软件工作室");

// A catalog of two newspapers whose addresses are pages of the test server, scrambled as the
// catalog tool scrambles them.
const TestCatalog Catalog{
    {QStringLiteral("News"), {{QStringLiteral("Daily"), "/daily"}, {QStringLiteral("Evening"), "/evening"}}}};

// Declaring log before loaded means it is built before the window and destroyed after it. The
// destructor body removes the interceptor while both members still exist.
struct Window
{
    RequestRecorder log; // before the window, which hands it every request of its load
    CatalogWindow loaded;
    TestHttpServer &server = loaded.server;

    explicit Window(const QByteArray &config = {})
        : loaded({.catalog = Catalog, .config = config, .beforeLoad = [this](LoadedWindow &w) {
                      w.wb()->page()->profile()->setUrlRequestInterceptor(&log);
                  }})
    {}
    ~Window() { wb()->page()->profile()->setUrlRequestInterceptor(nullptr); }

    frmMain *window() const { return loaded.window.get(); }
    const ProgramFolderFixture &folder() const { return loaded.folder; }
    // Index 0 is the catalog view button and index 1 the favourites view button.
    QPushButton *opt(int index) const { return loaded.widget<QPushButton>(names::opt.at(index)); }
    QListWidget *list() const { return loaded.widget<QListWidget>(names::lstSC); }
    QTreeWidget *tree() const { return loaded.widget<QTreeWidget>(names::TVList); }
    QWebEngineView *wb() const { return loaded.widget<QWebEngineView>(names::wb); }
    QString title() const { return loaded.widget<QLabel>(names::labcap)->text(); }

    QPoint itemCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }
    void click(int row, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(list()->viewport(), button, {}, itemCentre(row));
    }
    // Right click on the list and choose a menu item ("" dismisses the menu).
    void menu(const QString &choose, int row = 0) const
    {
        answerNextMenu(choose);
        // When the list has no such row, the click lands near the viewport's top left corner so
        // the menu still opens on an empty list.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, row < list()->count() ? itemCentre(row) : QPoint(5, 5));
    }
    QStringList entries() const { return loaded.entries(); }

    // A request that comes after everything the main pane has asked for so far: the ad pane opens
    // an address of the test server no one asked for before. True once the request arrived.
    bool requestFromTheAdPane()
    {
        // The counter makes each path new, for example /later-1/ then /later-2/, so an earlier
        // request cannot satisfy the wait.
        const QByteArray path = "/later-" + QByteArray::number(++m_laterRequests) + '/';
        loaded.webads()->setUrl(server.url(path));
        return QTest::qWaitFor([&] { return server.wasRequested(path); }, 15000);
    }
    int m_laterRequests = 0;
};

QByteArray configWith(const QStringList &entries, int view)
{
    // Produces [sc] with num and keys 0 to n-1, then [system] sc set to the view. If the writes
    // cannot be applied, it returns an empty config.
    std::vector<lorvik::ProfileWrite> writes{{"sc", "num", QByteArray::number(entries.size())}};
    for (int i = 0; i < entries.size(); ++i)
        writes.push_back({"sc", QByteArray::number(i), entries[i].toUtf8()});
    writes.push_back({"system", "sc", QByteArray::number(view)});
    return lorvik::applyProfileWrites({}, writes).value_or(QByteArray());
}

} // namespace

class FavouritesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartShowsTheCatalog();
    void storedFavouritesViewSelectsTheFirstEntryButRequestsNothing();
    void storedFavouritesViewWithoutEntriesSelectsNothing();
    void viewButtonsSwitchAndTheTreeKeepsItsState();
    void clickingAnEntryOpensItsNewspaper();
    void entriesThatOpenNothingStillTitleOrNot();
    void deletingOneAsksWithItsNameAndActsOnYesOnly();
    void deletingWithNothingSelectedAsksNothing();
    void deletingAllAsksEvenForAnEmptyList();
    void aCloseAndARestartKeepEveryEntry();
    void aReadOnlyFolderKeepsTheOldFileAndStillCloses();
};

void FavouritesTest::firstStartShowsTheCatalog()
{
    Window w;
    QVERIFY(w.tree()->isVisible());
    QVERIFY(!w.list()->isVisible());
    QVERIFY(w.opt(0)->isChecked());
    QVERIFY(!w.opt(1)->isChecked());
    QCOMPARE(w.title(), Title);
}

void FavouritesTest::storedFavouritesViewSelectsTheFirstEntryButRequestsNothing()
{
    const QStringList entries{QStringLiteral("Daily") + Spaces39 + QStringLiteral(",0"),
                              QStringLiteral("Evening") + Spaces39 + QStringLiteral(",1")};
    Window w(configWith(entries, 1));
    QVERIFY(w.list()->isVisible());
    QVERIFY(!w.tree()->isVisible());
    QVERIFY(w.opt(1)->isChecked());
    QCOMPARE(w.list()->currentRow(), 0);
    QCOMPARE(w.title(), Title);
    QCOMPARE(w.entries(), entries);

    // The load ends on the home page; no request went to the favourite, let alone to its still
    // scrambled text.
    QTRY_VERIFY_WITH_TIMEOUT(w.wb()->url().isValid() && !w.wb()->url().isEmpty(), 15000);
    // Waiting for a request made after the load gives the recorder time to see everything. Only
    // then does the absence of /daily prove that nothing was asked for.
    QVERIFY2(w.requestFromTheAdPane(), "a request after the load never arrived");
    QVERIFY(!w.server.wasRequested("/daily"));
    // Every recorded request must be to qrc, a data URL or the local test server.
    for (const QUrl &url : w.log.urls())
        QVERIFY2(url.scheme() == QLatin1String("qrc") || url.scheme() == QLatin1String("data") ||
                     url.host() == QLatin1String("127.0.0.1"),
                 qPrintable(url.toString()));

    // Once loaded, clicking the selected entry opens it.
    w.click(0);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/daily"), 15000);
    QCOMPARE(w.title(), QStringLiteral("Daily"));
}

void FavouritesTest::storedFavouritesViewWithoutEntriesSelectsNothing()
{
    // View 7 is neither 0 nor 1, yet the list is shown, empty and with no current row.
    Window w(configWith({}, 7));
    QVERIFY(w.list()->isVisible());
    QVERIFY(!w.tree()->isVisible());
    QCOMPARE(w.list()->count(), 0);
    QCOMPARE(w.list()->currentRow(), -1);
}

void FavouritesTest::viewButtonsSwitchAndTheTreeKeepsItsState()
{
    Window w;
    QTreeWidgetItem *category = w.tree()->topLevelItem(0);
    QVERIFY(category);
    category->setExpanded(true);
    w.tree()->setCurrentItem(category->child(1));

    QTest::mouseClick(w.opt(1), Qt::LeftButton);
    QVERIFY(w.list()->isVisible());
    QVERIFY(!w.tree()->isVisible());
    QTest::mouseClick(w.opt(0), Qt::LeftButton);
    QVERIFY(w.tree()->isVisible());
    QVERIFY(!w.list()->isVisible());
    QVERIFY(category->isExpanded());
    QCOMPARE(w.tree()->currentItem(), category->child(1));
}

void FavouritesTest::clickingAnEntryOpensItsNewspaper()
{
    const QStringList entries{QStringLiteral("Daily") + Spaces39 + QStringLiteral(",0"),
                              QStringLiteral("Evening") + Spaces39 + QStringLiteral(",1")};
    Window w(configWith(entries, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!w.wb()->url().isEmpty(), 15000);

    w.click(1);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/evening"), 15000);
    QCOMPARE(w.title(), QStringLiteral("Evening"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url().path(), QStringLiteral("/evening"), 15000);

    // The keyboard moves the selection, and the newly selected entry opens.
    w.server.clear();
    QTest::keyClick(w.list(), Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(w.server.wasRequested("/daily"), 15000);
    QCOMPARE(w.title(), QStringLiteral("Daily"));
}

void FavouritesTest::entriesThatOpenNothingStillTitleOrNot()
{
    // A valid entry, text with no comma, an empty entry, and an index that is not a number.
    const QStringList entries{QStringLiteral("Daily") + Spaces39 + QStringLiteral(",0"),
                              QStringLiteral("  no comma here  "), QString(),
                              QStringLiteral("Hand edited,abc")};
    Window w(configWith(entries, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!w.wb()->url().isEmpty(), 15000);
    w.click(0);
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url().path(), QStringLiteral("/daily"), 15000);

    // No comma: the whole trimmed text as the title, the page stays.
    w.click(1);
    QCOMPARE(w.title(), QStringLiteral("no comma here"));
    // An empty item changes nothing.
    w.click(2);
    QCOMPARE(w.title(), QStringLiteral("no comma here"));
    // An index text that is no number opens the newspaper with index 0.
    w.click(0);
    // Moves the page to /evening first, so the later change to /daily shows that entry 3 opened
    // index 0.
    w.server.clear();
    w.wb()->setUrl(w.server.url("/evening"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url().path(), QStringLiteral("/evening"), 15000);
    w.click(3);
    QCOMPARE(w.title(), QStringLiteral("Hand edited"));
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url().path(), QStringLiteral("/daily"), 15000);
    // After a later request the page is still /daily.
    QVERIFY2(w.requestFromTheAdPane(), "a request after the opening never arrived");
    QCOMPARE(w.wb()->url().path(), QStringLiteral("/daily"));
}

void FavouritesTest::deletingOneAsksWithItsNameAndActsOnYesOnly()
{
    const QString daily = QStringLiteral("Daily") + Spaces39 + QStringLiteral(",0");
    // Two identical Daily entries plus Evening; clicking row 1 selects the second Daily.
    Window w(configWith({daily, daily, QStringLiteral("Evening") + Spaces39 + QStringLiteral(",1")}, 1));
    w.click(1);

    SeenMessageBox seen;
    answerNextMessageBox(QMessageBox::No, &seen);
    // The question names the selected entry's name without its padding and index. Answering No
    // leaves all three entries and the selection on row 1.
    w.menu(QStringLiteral("删除收藏"), 2); // the right click is on another row: the selected one counts
    QTRY_VERIFY(seen.seen);
    const QString differences =
        messageBoxDifferences(seen, {.title = QStringLiteral("提示"),
                                     .text = QStringLiteral("你确定要删除(Daily)吗?"),
                                     .icon = QMessageBox::NoIcon,
                                     .buttons = QMessageBox::Yes | QMessageBox::No,
                                     .defaultButton = QMessageBox::Yes,
                                     .buttonTexts = {{QStringLiteral("是"), QStringLiteral("是(&Y)")}}});
    QVERIFY2(differences.isEmpty(), qPrintable(differences));
    QCOMPARE(w.list()->count(), 3);
    QCOMPARE(w.list()->currentRow(), 1);

    answerNextMessageBox(QMessageBox::Yes);
    // Yes removes only row 1, so the first Daily entry stays.
    w.menu(QStringLiteral("删除收藏"), 1);
    QTRY_COMPARE(w.list()->count(), 2);
    // The other entry for the same newspaper stays; nothing is selected afterwards.
    QCOMPARE(w.list()->item(0)->text(), daily);
    QVERIFY(w.list()->selectedItems().isEmpty());

    // Dismissing the menu does nothing.
    w.menu(QString());
    QVERIFY(eventsHandled());
    QCOMPARE(w.list()->count(), 2);
}

void FavouritesTest::deletingWithNothingSelectedAsksNothing()
{
    Window w(configWith({QStringLiteral("Daily") + Spaces39 + QStringLiteral(",0")}, 1));
    // Both the selection and the current row are cleared, so the delete command has no entry to
    // act on.
    w.list()->clearSelection();
    w.list()->setCurrentRow(-1);
    // Records every dialog opened, so the test can verify that no question was asked.
    PopupWatch questions(PopupWatch::Dialogs);
    w.menu(QStringLiteral("删除收藏"));
    QCOMPARE(questions.opened(), QStringList());
    QCOMPARE(w.list()->count(), 1);
}

void FavouritesTest::deletingAllAsksEvenForAnEmptyList()
{
    // Entries need not match the catalog for delete-all to work.
    Window w(configWith({QStringLiteral("A,1"), QStringLiteral("B,2")}, 1));
    answerNextMessageBox(QMessageBox::No);
    w.menu(QStringLiteral("全部删除"));
    QVERIFY(eventsHandled());
    QCOMPARE(w.list()->count(), 2);

    SeenMessageBox seen;
    answerNextMessageBox(QMessageBox::Yes, &seen);
    w.menu(QStringLiteral("全部删除"));
    QTRY_COMPARE(w.list()->count(), 0);
    QCOMPARE(seen.text, QStringLiteral("你确定要删除全部收藏吗?"));

    SeenMessageBox again;
    answerNextMessageBox(QMessageBox::Yes, &again);
    // With the list already empty, delete-all still asks before doing nothing.
    w.menu(QStringLiteral("全部删除"));
    QTRY_VERIFY(again.seen);
    QCOMPARE(w.list()->count(), 0);
}

void FavouritesTest::aCloseAndARestartKeepEveryEntry()
{
    ProgramFolderFixture shared;
    QByteArray config;
    {
        // The config has a comment line, three entries and a section of its own, all of which the
        // rewrite must keep.
        Window w(QByteArray("; kept\r\n[sc]\r\nnum=3\r\n0=x,1\r\n1=y,2\r\n2=z,3\r\n[mine]\r\nk=v\r\n"));
        QCOMPARE(w.list()->count(), 3);
        // Add one from the tree, delete two, then close confirmed.
        QTreeWidgetItem *evening = w.tree()->topLevelItem(0)->child(1);
        w.tree()->expandAll();
        w.tree()->setCurrentItem(evening);
        answerNextMenu(QStringLiteral("加入收藏"));
        QTest::mouseClick(w.tree()->viewport(), Qt::RightButton, {}, w.tree()->visualItemRect(evening).center());
        QTRY_COMPARE(w.list()->count(), 4);
        w.click(0);
        answerNextMessageBox(QMessageBox::Yes);
        w.menu(QStringLiteral("删除收藏"));
        QTRY_COMPARE(w.list()->count(), 3);
        w.click(0);
        answerNextMessageBox(QMessageBox::Yes);
        w.menu(QStringLiteral("删除收藏"));
        QTRY_COMPARE(w.list()->count(), 2);
        // Answers the message box that the close shows.
        answerNextMessageBox(QMessageBox::Ok);
        QVERIFY(w.window()->close());
        config = w.folder().read(QStringLiteral("config.ini"));
    }
    // Only num and keys 0 to num-1 are rewritten, so key 2 keeps its old z,3. [system] sc=0 is
    // appended because the tree view was showing.
    const QByteArray expected = "; kept\r\n[sc]\r\nnum=2\r\n0=z,3\r\n1=Evening" + Spaces39.toLatin1() +
                                ",1\r\n2=z,3\r\n[mine]\r\nk=v\r\n[system]\r\nsc=0\r\n";
    QCOMPARE(config, expected);

    Window again(config);
    QCOMPARE(again.entries(), (QStringList{QStringLiteral("z,3"), QStringLiteral("Evening") + Spaces39 + QStringLiteral(",1")}));
    // View 0 in the rewritten config starts on the catalog tree.
    QVERIFY(again.tree()->isVisible());
}

void FavouritesTest::aReadOnlyFolderKeepsTheOldFileAndStillCloses()
{
    const QByteArray old = "[sc]\r\nnum=1\r\n0=A,1\r\n";
    Window w(old);
    // Adds an entry so the close has something new to write.
    w.list()->addItem(QStringLiteral("B,2"));

    // Read-only for everyone, root included: without write permission and, where the file system
    // allows it, immutable.
    const QString folder = w.folder().path();
    const ReadOnlyFolder readOnly(folder);
    // Where the user can still write despite the restriction, the test would prove nothing and is
    // skipped.
    if (!readOnly.effective())
        QSKIP("this file system lets the test's user write into a read-only folder");

    QSignalSpy unloaded(w.window(), &frmMain::unloaded);
    answerNextMessageBox(QMessageBox::Ok);
    QVERIFY(w.window()->close());
    // The window still closes and signals its unload once, even though saving failed.
    QCOMPARE(unloaded.count(), 1);
    QCOMPARE(w.folder().read(QStringLiteral("config.ini")), old);
    const QStringList files{QStringLiteral("config.ini"), QStringLiteral("lorvik.dll")};
    // The folder must hold only its two original files, so no partial or temporary file is left
    // behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
}

// Expands to the test program's entry point for this test class.
LORVIK_UI_TEST_MAIN(FavouritesTest)
#include "FavouritesTest.moc"
