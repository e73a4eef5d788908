/*
 * Tests the newspaper search field that sits over the catalog tree. Each test builds a
 * CatalogWindow on the same catalog, enters a query into the field named "paperSearch", and checks
 * several things: which newspapers stay visible, whether the "nothing found" label shows, where
 * the focus goes and which page opens. shownNewspapers reads visibility straight from the tree
 * items. type enters ASCII key by key and other text as one insertion. cleanup closes any modal
 * window left open, so a failed test cannot block the next one.
 */
#include <BrowserPane.h>
#include <BrowserTestKit.h>
#include <CatalogWindow.h>
#include <Dialogs.h>
#include <UiTestMain.h>
#include <frmMain.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTreeWidget>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Upper bound for waits on the web view reaching a test-server address, which takes longer than
// widget checks.
constexpr int PageTimeoutMs = 30000;

// Papers whose names are read by pinyin the way readers type them, several categories deep, and
// enough of them that the tree scrolls.
const TestCatalog &searchCatalog()
{
    // Built once on the first call and shared by every test. Categories in order: 0 中央媒体, 1 地方报刊,
    // 2 港澳台, 3 财经, 4 更多.
    static const TestCatalog catalog = [] {
        TestCatalog c{
            {QStringLiteral("中央媒体"),
             {{QStringLiteral("人民日报"), "/rmrb"}, {QStringLiteral("光明日报"), "/gmrb"}}},
            {QStringLiteral("地方报刊"),
             {{QStringLiteral("重庆日报"), "/cqrb"}, {QStringLiteral("长江日报"), "/cjrb"},
              {QStringLiteral("厦门日报"), "/xmrb"}}},
            {QStringLiteral("港澳台"), {{QStringLiteral("澳門日報 Macau"), "/macau"}}},
            {QStringLiteral("财经"), {{QStringLiteral("21世纪经济报道"), "/21"}}},
        };
        // Forty papers 晚报0 to 晚报39 at /more0 to /more39, so the tree holds 2 + 3 + 1 + 1 + 40 = 47
        // papers. That is the count the Escape test expects back.
        TestCategory more{QStringLiteral("更多"), {}};
        for (int i = 0; i < 40; ++i)
            more.newspapers.push_back({QStringLiteral("晚报%1").arg(i), "/more" + QByteArray::number(i)});
        c.push_back(more);
        return c;
    }();
    return catalog;
}

} // namespace

class NewspaperSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { closeModals(); }

    void typingFiltersTheTreeLiveByPinyinAndCharacters_data();
    void typingFiltersTheTreeLiveByPinyinAndCharacters();
    void ctrlKFromThePageThenEnterOpensTheOnlyResult();
    void escapeGivesTheTreeBackAsItWas();
    void aLetterTypedInTheTreeStartsTheSearchAndDownGoesToTheResults();
    void theFavouritesAreFilteredTheSameWay();
    void theFieldAndItsCountAreNamedForScreenReaders();
    void hostileQueriesGiveAResultOrNothing();

private:
    static QLineEdit *field(const LoadedWindow &w) { return w.widget<QLineEdit>("paperSearch"); }
    static QLabel *nothing(const LoadedWindow &w) { return w.widget<QLabel>("paperSearchNothing"); }
    // The newspapers the tree shows now, in its order.
    static QStringList shownNewspapers(const LoadedWindow &w);
    static void type(QLineEdit *into, const QString &text);
};

// Goes two levels deep, categories and their papers. A paper under a hidden category is not
// counted even if the paper itself is not hidden.
QStringList NewspaperSearchTest::shownNewspapers(const LoadedWindow &w)
{
    QStringList names;
    QTreeWidget *tree = w.tree();
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        const QTreeWidgetItem *category = tree->topLevelItem(c);
        if (category->isHidden())
            continue;
        for (int k = 0; k < category->childCount(); ++k) {
            if (!category->child(k)->isHidden())
                names.append(category->child(k)->text(0));
        }
    }
    return names;
}

// Typed key by key where the keys exist; Chinese text comes from an input method, as one insertion.
void NewspaperSearchTest::type(QLineEdit *into, const QString &text)
{
    into->setFocus();
    into->clear();
    // A single character at or above 128 sends the whole text through insert. For example "Ren M
    // rb" is key-clicked, while "日报" arrives at once as an input method would deliver it.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(into, text);
    else
        into->insert(text);
}

void NewspaperSearchTest::typingFiltersTheTreeLiveByPinyinAndCharacters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    const auto list = [](std::initializer_list<const char *> names) {
        QStringList l;
        for (const char *n : names)
            l.append(QString::fromUtf8(n));
        return l;
    };
    // Initials, full pinyin, or a mix with upper case and spaces, all match 人民日报 only.
    QTest::newRow("initials") << "rmrb" << list({"人民日报"});
    QTest::newRow("full pinyin") << "renmin" << list({"人民日报"});
    QTest::newRow("mixed, upper case, spaces") << "Ren M rb" << list({"人民日报"});
    // The simplified 日报 matches five papers but not 澳門日報 Macau, whose 報 is a different character.
    QTest::newRow("characters") << "日报" << list({"人民日报", "光明日报", "重庆日报", "长江日报", "厦门日报"});
    // 重 and 长 each have two readings, and either reading's initial must match: zqrb and cjrb.
    QTest::newRow("either reading of 重") << "zqrb" << list({"重庆日报"});
    QTest::newRow("either reading of 长") << "cjrb" << list({"长江日报"});
    QTest::newRow("厦 as xia") << "xmrb" << list({"厦门日报"});
    QTest::newRow("traditional characters") << "amrb" << list({"澳門日報 Macau"});
    QTest::newRow("Latin letters") << "macau" << list({"澳門日報 Macau"});
    QTest::newRow("digits and an initial") << "21s" << list({"21世纪经济报道"});
    // Results keep tree order: 财经 (category 3) comes before 更多 (category 4), so 21世纪经济报道 precedes
    // 晚报21.
    QTest::newRow("digits") << "21" << list({"21世纪经济报道", "晚报21"});
    // One letter beyond a full match gives an empty result, which also makes the "nothing" label
    // visible.
    QTest::newRow("a near miss") << "rmrbx" << QStringList();
}

void NewspaperSearchTest::typingFiltersTheTreeLiveByPinyinAndCharacters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    type(field(w), query);
    QCOMPARE(shownNewspapers(w), shown);
    // The label shows exactly when no paper matches.
    QCOMPARE(nothing(w)->isVisible(), shown.isEmpty());
    if (!shown.isEmpty()) {
        // The matching papers' categories are open; the others are hidden.
        for (int c = 0; c < w.tree()->topLevelItemCount(); ++c) {
            const QTreeWidgetItem *category = w.tree()->topLevelItem(c);
            if (!category->isHidden())
                QVERIFY2(category->isExpanded(), qPrintable(category->text(0)));
        }
    }
}

void NewspaperSearchTest::ctrlKFromThePageThenEnterOpensTheOnlyResult()
{
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    w.wb()->setFocus();
    // The web view may pass its focus to a focus proxy child, so either one having focus counts.
    QTRY_VERIFY(w.wb()->hasFocus() || (w.wb()->focusProxy() && w.wb()->focusProxy()->hasFocus()));
    // Ctrl+K goes to the main window, not the field, to show that the shortcut works from the
    // page.
    QTest::keyClick(w.window.get(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(field(w)->hasFocus());
    QTest::keyClicks(field(w), QStringLiteral("rmrb"));
    QCOMPARE(shownNewspapers(w), QStringList{QStringLiteral("人民日报")});
    QTest::keyClick(field(w), Qt::Key_Return);
    // With a single result, Return opens that paper. Its address and its title in the caption
    // label both change.
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/rmrb"), PageTimeoutMs);
    QCOMPARE(w.widget<QLabel>(names::labcap)->text(), QStringLiteral("人民日报"));
}

void NewspaperSearchTest::escapeGivesTheTreeBackAsItWas()
{
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    const QUrl before = w.wb()->url();
    QTreeWidget *tree = w.tree();
    // Sets a state for the search to disturb: categories 1 and 4 expanded, 晚报30 current and
    // scrolled into view.
    tree->topLevelItem(1)->setExpanded(true);
    tree->topLevelItem(4)->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(4)->child(30));
    tree->scrollToItem(tree->topLevelItem(4)->child(30));
    const int scroll = tree->verticalScrollBar()->value();
    // The scroll must be away from the top, or the later scroll comparison would pass without
    // anything being restored.
    QVERIFY(scroll > 0);

    type(field(w), QStringLiteral("cq"));
    QCOMPARE(shownNewspapers(w), QStringList{QStringLiteral("重庆日报")});
    QTest::keyClick(field(w), Qt::Key_Escape);
    QCOMPARE(field(w)->text(), QString());

    // All 47 papers are shown again after Escape.
    QCOMPARE(shownNewspapers(w).size(), 47);
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        QCOMPARE(tree->topLevelItem(c)->isExpanded(), c == 1 || c == 4);
    QCOMPARE(tree->currentItem(), tree->topLevelItem(4)->child(30));
    QCOMPARE(tree->verticalScrollBar()->value(), scroll);
    QVERIFY(!nothing(w)->isVisible());
    // Nothing was opened on the way.
    QCOMPARE(w.wb()->url(), before);
}

void NewspaperSearchTest::aLetterTypedInTheTreeStartsTheSearchAndDownGoesToTheResults()
{
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    w.tree()->setFocus();
    // Letters typed into the tree are handed to the search field together with the focus.
    QTest::keyClicks(w.tree(), QStringLiteral("cj"));
    QTRY_VERIFY(field(w)->hasFocus());
    QCOMPARE(field(w)->text(), QStringLiteral("cj"));
    QCOMPARE(shownNewspapers(w), QStringList{QStringLiteral("长江日报")});

    // Down in the field moves focus to the tree, with the first result as the current item, and
    // Return there opens it.
    QTest::keyClick(field(w), Qt::Key_Down);
    QTRY_VERIFY(w.tree()->hasFocus());
    QCOMPARE(w.tree()->currentItem()->text(0), QStringLiteral("长江日报"));
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/cjrb"), PageTimeoutMs);
}

void NewspaperSearchTest::theFavouritesAreFilteredTheSameWay()
{
    const QStringList favourites{entryOf(QStringLiteral("人民日报"), searchCatalog()),
                                 entryOf(QStringLiteral("长江日报"), searchCatalog()),
                                 entryOf(QStringLiteral("晚报7"), searchCatalog())};
    // With favourites in the config, the favourites list is what the field filters.
    CatalogWindow w({.catalog = searchCatalog(), .config = configFor(favourites, false), .activate = true});
    QListWidget *list = w.list();
    QTRY_VERIFY(list->isVisible());
    const QUrl opened = w.wb()->url();

    // zjrb uses the zhang reading of 长 and must leave only 长江日报 among the three favourites.
    type(field(w), QStringLiteral("zjrb"));
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->isHidden())
            shown.append(list->item(row)->data(Qt::AccessibleTextRole).toString());
    }
    QCOMPARE(shown, QStringList{QStringLiteral("长江日报")});
    // The count of matches is also given as the field's accessible description, "找到 1 份报纸" here
    // and "没有找到" for no match.
    QCOMPARE(field(w)->accessibleDescription(), QStringLiteral("找到 1 份报纸"));

    type(field(w), QStringLiteral("qqq"));
    QVERIFY(nothing(w)->isVisible());
    QCOMPARE(field(w)->accessibleDescription(), QStringLiteral("没有找到"));

    // Among the favourites, wb matches only 晚报7, so Return opens /more7.
    type(field(w), QStringLiteral("wb"));
    QTest::keyClick(field(w), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(w.wb()->url(), w.server.url("/more7"), PageTimeoutMs);
    QVERIFY(w.wb()->url() != opened);

    // Esc: every favourite again, and config.ini keeps all three at the close.
    QTest::keyClick(field(w), Qt::Key_Escape);
    for (int row = 0; row < list->count(); ++row)
        QVERIFY(!list->item(row)->isHidden());
}

void NewspaperSearchTest::theFieldAndItsCountAreNamedForScreenReaders()
{
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    QCOMPARE(field(w)->accessibleName(), QStringLiteral("查找报纸"));
    QCOMPARE(field(w)->placeholderText(), QStringLiteral("查找报纸（可输入拼音或首字母）"));
    type(field(w), QStringLiteral("rb"));
    // rb matches six papers: the five simplified 日报 and 澳門日報, whose 報 also reads bao. 21世纪经济报道 and
    // the 晚报 papers do not match.
    QCOMPARE(field(w)->accessibleDescription(), QStringLiteral("找到 6 份报纸")); // 澳門日報 too
    QCOMPARE(nothing(w)->text(), QStringLiteral("没有找到"));
    // The field lies over the tree's top without moving the tree: its rows begin below the field.
    QVERIFY(field(w)->geometry().bottom() <= w.tree()->viewport()->mapTo(w.window.get(), QPoint(0, 0)).y());
}

void NewspaperSearchTest::hostileQueriesGiveAResultOrNothing()
{
    CatalogWindow w({.catalog = searchCatalog(), .activate = true});
    // setText bypasses key events. Each query only has to give some result or none: a very long
    // string and text with a lone surrogate or an emoji give none, while a newline inside rm rb
    // and blank text still give papers.
    const QList<std::pair<QString, bool>> queries{
        {QString(10000, QLatin1Char('r')), false},
        {QStringLiteral("rm\nrb"), true},
        {QString(QChar(0xD800)) + QStringLiteral("rb"), false},
        {QStringLiteral("😀"), false},
        {QStringLiteral("   "), true},
    };
    for (const auto &[query, found] : queries) {
        field(w)->setText(query);
        QCOMPARE(!shownNewspapers(w).isEmpty(), found);
    }
}

// Expands to the test program's entry point for this test class.
LORVIK_UI_TEST_MAIN(NewspaperSearchTest)
#include "NewspaperSearchTest.moc"
