// What the main window makes of files far beyond what the program was made for (the files of
// LargeInputs.h): the tree loads what it can, the favourites are the entries as the reader gives
// them, empty ones included. The load time is printed.
#include "LargeInputs.h"

#include <LoadedWindow.h>
#include <ProgramRun.h>
#include <UiTestMain.h>

#include <CatalogStage.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace lorvik;
using namespace lorvik::test;

namespace {

struct Window : LoadedWindow
{
    qint64 loadMs = 0;

    Window(const QByteArray &catalog, const QByteArray &config)
    {
        if (!catalog.isNull())
            folder.write(QStringLiteral("lorvik.dll"), catalog);
        if (!config.isNull())
            folder.write(QStringLiteral("config.ini"), config);
        QElapsedTimer clock;
        clock.start();
        build().Load();
        loadMs = clock.elapsed();
        window->show();
    }
    int newspapers() const
    {
        int n = 0;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            n += tree()->topLevelItem(i)->childCount();
        return n;
    }
    QStringList favourites() const { return entries(); }
};

} // namespace

class LargeInputWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void hugeCatalogLoadsEveryNewspaperCutToTheReadLimit();
    void noiseLoadsWhatTheCatalogStageFindsInIt();
    void countWithoutEntriesGivesThatManyEmptyFavourites();
    void longValuesAreCutAtTheReadLimitWithoutSplittingACharacter();

private:
    AutolaunchWatch m_buses;
};

void LargeInputWindowTest::initTestCase()
{
    // The window and its browser engine run in this process: no session bus for them, and none
    // started for them.
    qputenv("DBUS_SESSION_BUS_ADDRESS", NoSessionBus);
}

void LargeInputWindowTest::cleanupTestCase()
{
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void LargeInputWindowTest::hugeCatalogLoadsEveryNewspaperCutToTheReadLimit()
{
    Window w(hugeCatalog(), {});
    qInfo("50 MB catalog: load %lld ms", w.loadMs);
    QCOMPARE(w.tree()->topLevelItemCount(), HugeCategories);
    QCOMPARE(w.newspapers(), HugeNewspapers);
    // Newspaper j stands under category j mod 9, in ascending order.
    QCOMPARE(w.tree()->topLevelItem(1)->text(0), QStringLiteral("类别1"));
    QCOMPARE(w.tree()->topLevelItem(1)->child(11)->text(0), QStringLiteral("报纸100"));
    QCOMPARE(w.tree()->topLevelItem(0)->child(3640)->text(0), QStringLiteral("报纸32760"));
}

void LargeInputWindowTest::noiseLoadsWhatTheCatalogStageFindsInIt()
{
    const QByteArray catalog = noise(16 * 1024 * 1024, 936);
    Window w(catalog, {});
    qInfo("16 MB of noise: load %lld ms", w.loadMs);
    int nodes = w.tree()->topLevelItemCount() + w.newspapers();
    QCOMPARE(std::size_t(nodes), loadCatalog(w.folder.file(QStringLiteral("lorvik.dll"))).size());
    QCOMPARE(w.list()->count(), 0);
}

void LargeInputWindowTest::countWithoutEntriesGivesThatManyEmptyFavourites()
{
    Window w({}, configOfEmptyFavourites());
    qInfo("num=32767 without entries: load %lld ms", w.loadMs);
    QCOMPARE(w.favourites(), QStringList(32767, QString()));
    QVERIFY(w.window->findChild<QPushButton *>(QStringLiteral("opt_0"))->isChecked());
    QVERIFY(w.tree()->isVisible());
}

void LargeInputWindowTest::longValuesAreCutAtTheReadLimitWithoutSplittingACharacter()
{
    Window w(catalogOfLongValues(), configOfLongValues());
    qInfo("values of 10,000 bytes: load %lld ms", w.loadMs);
    // 149 double-byte characters are 298 bytes: the 150th would straddle the 299-byte limit.
    QCOMPARE(w.tree()->topLevelItemCount(), 1);
    QCOMPARE(w.tree()->topLevelItem(0)->text(0), QString(149, QChar(0x7C7B)));
    // "0," and 297 of the name's bytes reach the program; without a second comma all of it is the name.
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 1);
    QCOMPARE(w.tree()->topLevelItem(0)->child(0)->text(0), QString(297, QLatin1Char('N')));
    QCOMPARE(w.favourites(), (QStringList{QString(299, QLatin1Char('x')), QString(149, QChar(0x7C7B))}));
    // A view of 10,000 digits is no 16-bit number: the catalog view.
    QVERIFY(w.window->findChild<QPushButton *>(QStringLiteral("opt_0"))->isChecked());
}

LORVIK_UI_TEST_MAIN(LargeInputWindowTest)
#include "LargeInputWindowTest.moc"
