// The real program started on files far beyond what it was made for: a 50 MB catalog, a catalog of
// binary noise, a config.ini that claims 32767 favourites and holds none, values of 10,000 bytes.
// It must start within a few seconds (the times are printed; only a generous bound is checked),
// close, and leave the config.ini its rules make of what it read.
#include "LargeInputs.h"
#include <ReliabilityKit.h>

#include <Favourites.h>
#include <Profile.h>

#include <QElapsedTimer>
#include <QTest>

using namespace lorvik;
using namespace lorvik::test;

namespace {

constexpr int Bound = 60000;

// What a close writes into the given config.ini for these favourites and the catalog view.
QByteArray closedWith(const QByteArray &config, const QStringList &favourites)
{
    return *applyProfileWrites(config, settingsWrites(Settings{favourites, true}));
}

} // namespace

class LargeInputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();
    void startsAndClosesWithinBounds_data();
    void startsAndClosesWithinBounds();

private:
    AutolaunchWatch m_buses;
};

void LargeInputTest::cleanupTestCase()
{
    // Every copy ran without a session bus (ProgramRun) and was ended: none was started for it.
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void LargeInputTest::startsAndClosesWithinBounds_data()
{
    QTest::addColumn<QByteArray>("catalog"); // empty: the staged sample catalog
    QTest::addColumn<QByteArray>("config");  // null: none
    QTest::addColumn<QByteArray>("closed");  // config.ini after the close

    QTest::newRow("50 MB catalog") << hugeCatalog() << QByteArray() << closedWith({}, {});
    QTest::newRow("16 MB of binary noise as catalog")
        << noise(16 * 1024 * 1024, 936) << QByteArray() << closedWith({}, {});
    QTest::newRow("num=32767 and no entries")
        << QByteArray() << configOfEmptyFavourites()
        << closedWith(configOfEmptyFavourites(), QStringList(32767, QString()));
    // The reader gives at most 299 bytes and leaves out a double-byte character that would straddle
    // the limit; the close writes back what the list holds; a view that is no 16-bit number is the
    // catalog view.
    QTest::newRow("values of 10,000 bytes")
        << catalogOfLongValues() << configOfLongValues()
        << closedWith(configOfLongValues(), {QString(299, QLatin1Char('x')), QString(149, QChar(0x7C7B))});
}

void LargeInputTest::startsAndClosesWithinBounds()
{
    QFETCH(QByteArray, catalog);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, closed);

    ProgramRun program;
    QVERIFY(program.copyProgram(catalog.isEmpty()));
    if (!catalog.isEmpty())
        QVERIFY(program.writeFile(QStringLiteral("lorvik.dll"), catalog));
    if (!config.isNull())
        QVERIFY(program.writeFile(QStringLiteral("config.ini"), config));

    QString window;
    qint64 started = 0;
    QProcess *lorvik = startShown(program, &window, Bound, &started);
    QVERIFY2(!window.isEmpty(), "no main window within the bound");
    QCOMPARE(lorvik->state(), QProcess::Running);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(endLikeShutdown(lorvik, Bound));
    const qint64 closed_ = clock.elapsed();
    qInfo("%s: main window after %lld ms, closed %lld ms after SIGTERM", QTest::currentDataTag(), started,
          closed_);

    QCOMPARE(readAll(program.folder() + QStringLiteral("/config.ini")), closed);
}

QTEST_GUILESS_MAIN(LargeInputTest)
#include "LargeInputTest.moc"
