#include <CatalogWindow.h>
#include <Dialogs.h>
#include <UiTestMain.h>

#include <Favourites.h>

#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>

using namespace lorvik::test;

namespace {

// Far wider than the left column in any font; the short one fits in any.
const QString LongName = QStringLiteral("South China Morning Post International Weekly Edition");
const QString ShortName = QStringLiteral("人民网");

// One category with the two newspapers, indices 0 and 1, and both of them as favourites. The pages
// are never opened.
const TestCatalog Catalog{{QStringLiteral("英文版"), {{ShortName, "/a"}, {LongName, "/b"}}}};

struct Window
{
    CatalogWindow loaded{{.catalog = Catalog,
                          .config = configFor({entryOf(ShortName, Catalog), entryOf(LongName, Catalog)}),
                          .window = {.homePage = QUrl(QStringLiteral("about:blank")),
                                     .adPage = QUrl(QStringLiteral("about:blank"))}}};

    QTreeWidget *tree() const { return loaded.widget<QTreeWidget>(names::TVList); }
    QListWidget *favourites() const { return loaded.widget<QListWidget>(names::lstSC); }
    QPushButton *opt(int i) const { return loaded.widget<QPushButton>(names::opt.at(i)); }
};

// The pointer rests on a row: the view gets the tool-tip request a resting pointer raises.
void restOn(QAbstractItemView *view, const QRect &row)
{
    QToolTip::hideText();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 15000);
    const QPoint at(row.left() + 20, row.center().y());
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
}

} // namespace

class NameTipsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNameWiderThanTheColumnShowsInFullInATip_data();
    void aNameWiderThanTheColumnShowsInFullInATip();
    void favouritesShowTheNameOnlyAndNeverScrollSideways();
};

void NameTipsTest::aNameWiderThanTheColumnShowsInFullInATip_data()
{
    QTest::addColumn<bool>("favouritesView");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tip");
    QTest::newRow("tree, long name") << false << LongName << true;
    QTest::newRow("tree, short name") << false << ShortName << false;
    QTest::newRow("favourites, long name") << true << LongName << true;
    QTest::newRow("favourites, short name") << true << ShortName << false;
}

void NameTipsTest::aNameWiderThanTheColumnShowsInFullInATip()
{
    QFETCH(bool, favouritesView);
    QFETCH(QString, name);
    QFETCH(bool, tip);
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.loaded.window.get()));

    QAbstractItemView *view = nullptr;
    QRect row;
    if (favouritesView) {
        w.opt(1)->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.favourites()->isVisible(), 15000);
        const int k = name == LongName ? 1 : 0;
        QCOMPARE(lorvik::favouriteName(w.favourites()->item(k)->text()), name);
        view = w.favourites();
        row = w.favourites()->visualItemRect(w.favourites()->item(k));
    } else {
        w.tree()->expandAll();
        const QList<QTreeWidgetItem *> found =
            w.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        view = w.tree();
        row = w.tree()->visualItemRect(found.first());
    }
    QVERIFY(row.isValid());

    restOn(view, row);
    if (tip) {
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 15000);
        QCOMPARE(QToolTip::text(), name); // the name alone, never the favourite entry's index
    } else {
        QVERIFY(eventsHandled());
        QVERIFY(!QToolTip::isVisible());
    }
}

void NameTipsTest::favouritesShowTheNameOnlyAndNeverScrollSideways()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.loaded.window.get()));
    w.opt(1)->click();
    QListWidget *list = w.favourites();
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 15000);
    QCOMPARE(list->count(), 2);

    // Even the entry of the short name is far wider than the column (39 spaces and the index), yet
    // no row is wider than the column and there is nothing to scroll to.
    for (int k = 0; k < list->count(); ++k)
        QVERIFY2(list->visualItemRect(list->item(k)).width() <= list->viewport()->width(),
                 qPrintable(QString::number(k)));
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);

    // A row shows the name; the item keeps the whole entry, which is what config.ini stores.
    const QModelIndex first = list->model()->index(0, 0);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(list->itemDelegateForIndex(first));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(first.data(), QLocale()), ShortName);
    QCOMPARE(list->item(0)->text(), lorvik::favouriteEntry(ShortName, 0));
}

LORVIK_UI_TEST_MAIN(NameTipsTest)
#include "NameTipsTest.moc"
