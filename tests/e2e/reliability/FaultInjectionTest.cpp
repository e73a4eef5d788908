// What the disk and the file system can do to the program's files, tried on the real program: a
// read-only program folder, files that are folders or dangling links, a full disk, a kill in the
// middle of a write. Whatever happens, the program keeps working and the files it wrote before stay
// whole.
#include <ReliabilityKit.h>
#include "WriteSetStates.h"

#include <Profile.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>

using namespace lorvik;
using namespace lorvik::test;

namespace {

const QString Config = QStringLiteral("config.ini");
const QString Capture = QStringLiteral("tmp.bmp");
const QString Catalog = QStringLiteral("lorvik.dll");
const QString Program = QStringLiteral("lorvik");
// The browser's cookies, site storage and cache, which the program keeps in its folder.
const QString WebData = QStringLiteral("webdata");
// The name a finished config.ini has for an instant before it is renamed into place.
const QString Pending = QStringLiteral(".config.ini.new");

// A config.ini with a comment, one favourite and the catalog view: what an earlier run left.
const QByteArray Entry = "A" + QByteArray(39, ' ') + ",0";
const QByteArray OldConfig = "; kept by hand\r\n[sc]\r\nnum=1\r\n0=" + Entry + "\r\n[system]\r\nsc=0\r\n";
// What a close after choosing "收藏" makes of it.
const QByteArray NewConfig = "; kept by hand\r\n[sc]\r\nnum=1\r\n0=" + Entry + "\r\n[system]\r\nsc=1\r\n";

QString helperPath()
{
    return qEnvironmentVariable("LORVIK_TOOLS_DIR") + QStringLiteral("/reliability_writeset_loop");
}

} // namespace

class FaultInjectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();

    void readOnlyFolderStartsWorksAndClosesWithTheOldFilesUntouched();
    void filesThatAreFoldersStayFoldersAndTheProgramWorksOn();
    void danglingLinksAreReplacedInTheFolderNeverWrittenThrough();
    void linksToFilesElsewhere();
    void fullDiskDuringWriteSetKeepsTheOldConfig();
    void fullDiskDuringCaptureKeepsTheOldCapture();
    void killedDuringWriteSetLeavesTheOldOrTheNewFileNeverAMix();

private:
    AutolaunchWatch m_buses;
};

void FaultInjectionTest::cleanupTestCase()
{
    // Every copy ran without a session bus (ProgramRun) and was ended: none was started for it.
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void FaultInjectionTest::readOnlyFolderStartsWorksAndClosesWithTheOldFilesUntouched()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const QByteArray oldCapture = onePixelBmp(1, 2, 3);
    QVERIFY(program.writeFile(Config, OldConfig));
    QVERIFY(program.writeFile(Capture, oldCapture));
    const QStringList files = QDir(program.folder()).entryList(QDir::Files | QDir::Hidden);

    ReadOnlyFolder readOnly(program.folder());
    if (!readOnly.effective())
        QSKIP("this file system lets root write into a read-only folder");

    QString window;
    qint64 shownAfter = 0;
    QProcess *lorvik = startShown(program, &window, 60000, &shownAfter);
    QVERIFY2(!window.isEmpty(), "the program did not show its window in a read-only folder");
    qInfo("main window after %lld ms", shownAfter);

    clickIn(window, FavouritesOption);
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QCOMPARE(lorvik->state(), QProcess::Running);
    QVERIFY(endLikeShutdown(lorvik));

    QCOMPARE(readAll(program.folder() + QLatin1Char('/') + Config), OldConfig);
    QCOMPARE(readAll(program.folder() + QLatin1Char('/') + Capture), oldCapture);
    QCOMPARE(QDir(program.folder()).entryList(QDir::Files | QDir::Hidden), files);
}

void FaultInjectionTest::filesThatAreFoldersStayFoldersAndTheProgramWorksOn()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const QDir folder(program.folder());
    QVERIFY(folder.mkdir(Config));
    QVERIFY(folder.mkdir(Capture));
    QVERIFY(program.writeFile(Config + QStringLiteral("/inside"), "mine"));
    QVERIFY(program.writeFile(Capture + QStringLiteral("/inside"), "mine too"));

    QString window;
    QProcess *lorvik = startShown(program, &window);
    QVERIFY(!window.isEmpty());
    clickIn(window, FavouritesOption);
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QCOMPARE(lorvik->state(), QProcess::Running);
    QVERIFY(endLikeShutdown(lorvik));

    for (const QString &name : {Config, Capture}) {
        QVERIFY2(QFileInfo(folder.filePath(name)).isDir(), qPrintable(name));
        QCOMPARE(QDir(folder.filePath(name)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("inside")});
    }
    QCOMPARE(readAll(folder.filePath(Config + QStringLiteral("/inside"))), QByteArray("mine"));
    QCOMPARE(readAll(folder.filePath(Capture + QStringLiteral("/inside"))), QByteArray("mine too"));
    QCOMPARE(strayFiles(folder.path(), {Program, Catalog, Config, Capture, WebData}), QStringList());
}

void FaultInjectionTest::danglingLinksAreReplacedInTheFolderNeverWrittenThrough()
{
    // The links point into a folder outside the program folder, at names that do not exist. A write
    // through them would create files there; the program instead puts its own files in its folder
    // where the links were, as if there had been no file.
    QTemporaryDir elsewhere;
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const QDir folder(program.folder());
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("config-target.ini")), folder.filePath(Config)));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("capture-target.bmp")), folder.filePath(Capture)));

    QString window;
    QProcess *lorvik = startShown(program, &window);
    QVERIFY(!window.isEmpty());
    clickIn(window, FavouritesOption);
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QVERIFY(endLikeShutdown(lorvik));

    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    const QFileInfo config(folder.filePath(Config));
    const QFileInfo capture(folder.filePath(Capture));
    QVERIFY(!config.isSymLink() && config.isFile());
    QVERIFY(!capture.isSymLink() && capture.isFile());
    QCOMPARE(readAll(config.filePath()), QByteArray("[sc]\r\nnum=0\r\n[system]\r\nsc=1\r\n"));
    QVERIFY(readAll(capture.filePath()).startsWith("BM"));
    QCOMPARE(strayFiles(folder.path(), {Program, Catalog, Config, Capture, WebData}), QStringList());
}

void FaultInjectionTest::linksToFilesElsewhere()
{
    // A link from config.ini to an existing file is the user's way of keeping the settings elsewhere:
    // the file it names is replaced and the link stays. tmp.bmp is the program's scratch file: a new
    // capture replaces whatever stands under that name in the program folder, a link included, and
    // writes nothing outside the folder.
    QTemporaryDir elsewhere;
    const QString configTarget = elsewhere.filePath(QStringLiteral("config-target.ini"));
    const QString captureTarget = elsewhere.filePath(QStringLiteral("capture-target.bmp"));
    const QByteArray oldCapture = onePixelBmp(1, 2, 3);
    {
        QFile config(configTarget);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(OldConfig);
        QFile capture(captureTarget);
        QVERIFY(capture.open(QIODevice::WriteOnly));
        capture.write(oldCapture);
    }
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const QDir folder(program.folder());
    QVERIFY(QFile::link(configTarget, folder.filePath(Config)));
    QVERIFY(QFile::link(captureTarget, folder.filePath(Capture)));

    QString window;
    QProcess *lorvik = startShown(program, &window);
    QVERIFY(!window.isEmpty());
    clickIn(window, FavouritesOption);
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QVERIFY(endLikeShutdown(lorvik));

    QVERIFY(QFileInfo(folder.filePath(Config)).isSymLink());
    QCOMPARE(readAll(configTarget), NewConfig);
    const QFileInfo capture(folder.filePath(Capture));
    QVERIFY(!capture.isSymLink() && capture.isFile());
    QVERIFY(readAll(capture.filePath()).size() > oldCapture.size());
    QCOMPARE(readAll(captureTarget), oldCapture);
    QCOMPARE(strayFiles(folder.path(), {Program, Catalog, Config, Capture, WebData}), QStringList());
    QCOMPARE(strayFiles(elsewhere.path(),
                        {QStringLiteral("config-target.ini"), QStringLiteral("capture-target.bmp")}),
             QStringList());
}

void FaultInjectionTest::fullDiskDuringWriteSetKeepsTheOldConfig()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QVERIFY(program.writeFile(Config, OldConfig));
    QString window;
    QProcess *lorvik = startShown(program, &window);
    QVERIFY(!window.isEmpty());
    clickIn(window, FavouritesOption);

    // The disk fills up halfway through the new config.ini.
    QVERIFY(limitFileSize(lorvik->processId(), rlim_t(NewConfig.size() / 2)));
    QVERIFY2(endLikeShutdown(lorvik), "the program did not end normally when the disk was full");
    QCOMPARE(readAll(program.folder() + QLatin1Char('/') + Config), OldConfig);
    QCOMPARE(strayFiles(program.folder(), {Program, Catalog, Config, WebData}), QStringList());
}

void FaultInjectionTest::fullDiskDuringCaptureKeepsTheOldCapture()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const QByteArray oldCapture = onePixelBmp(10, 20, 30);
    QVERIFY(program.writeFile(Capture, oldCapture));
    QString window;
    QProcess *lorvik = startShown(program, &window);
    QVERIFY(!window.isEmpty());

    // Room for 64 KB: the capture of the pane is about 0.8 MB.
    QVERIFY(limitFileSize(lorvik->processId(), 64 * 1024));
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QCOMPARE(lorvik->state(), QProcess::Running);
    QCOMPARE(readAll(program.folder() + QLatin1Char('/') + Capture), oldCapture);

    // With room again the program captures as before: it was not left in a broken state.
    QVERIFY(limitFileSize(lorvik->processId(), RLIM_INFINITY));
    QVERIFY(captureAndClosePreview(lorvik->processId(), window));
    QVERIFY(readAll(program.folder() + QLatin1Char('/') + Capture).size() > 64 * 1024);
    QVERIFY(endLikeShutdown(lorvik));
    QCOMPARE(strayFiles(program.folder(), {Program, Catalog, Config, Capture, WebData}), QStringList());
}

void FaultInjectionTest::killedDuringWriteSetLeavesTheOldOrTheNewFileNeverAMix()
{
    QTemporaryDir folder;
    const QString config = folder.filePath(Config);
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(OldConfig);
    }
    // The only contents a write may leave: the old file, or the old file after either list.
    const QByteArray afterFirst = *applyProfileWrites(OldConfig, settingsWrites(writeSetState(0)));
    const QByteArray afterSecond = *applyProfileWrites(afterFirst, settingsWrites(writeSetState(1)));
    QCOMPARE(*applyProfileWrites(afterSecond, settingsWrites(writeSetState(0))), afterFirst);
    const std::map<QByteArray, const char *> allowed{
        {OldConfig, "old"}, {afterFirst, "first"}, {afterSecond, "second"}};

    const int kills = qEnvironmentVariableIntValue("LORVIK_RELIABILITY_KILLS") > 0
                          ? qEnvironmentVariableIntValue("LORVIK_RELIABILITY_KILLS")
                          : 300;
    std::map<QString, int> seen;
    int leftovers = 0;
    QRandomGenerator random(20261213);
    for (int k = 0; k < kills; ++k) {
        QProcess helper;
        helper.start(helperPath(), {config});
        QVERIFY2(helper.waitForStarted(10000), qPrintable(helperPath()));
        // Past the start-up most of the time, then anywhere in the writes.
        QTest::qSleep(int(random.bounded(5, 120)));
        QCOMPARE(helper.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(10000));

        const QByteArray now = readAll(config);
        const auto state = allowed.find(now);
        QVERIFY2(state != allowed.end(),
                 qPrintable(QStringLiteral("kill %1 left a config.ini of %2 bytes that is "
                                           "neither the old nor a new content")
                                .arg(k)
                                .arg(now.size())));
        ++seen[QString::fromLatin1(state->second)];
        // A kill in the instant between naming the finished file and renaming it leaves that file
        // under its one name, which the next write takes over; a kill anywhere else leaves nothing.
        const QStringList stray = strayFiles(folder.path(), {Config});
        QVERIFY2(stray.isEmpty() || stray == QStringList{Pending}, qPrintable(stray.join(QLatin1Char(' '))));
        leftovers += int(stray.size());
    }
    qInfo("%d kills: config.ini was old %d, first list %d, second list %d times; a finished but unrenamed "
          "file was left after %d of them",
          kills, seen[QStringLiteral("old")], seen[QStringLiteral("first")], seen[QStringLiteral("second")],
          leftovers);
    // Both lists were caught, so the kills fell among the writes and not only before them.
    QVERIFY(seen[QStringLiteral("first")] > 0 && seen[QStringLiteral("second")] > 0);
}

QTEST_GUILESS_MAIN(FaultInjectionTest)
#include "FaultInjectionTest.moc"
