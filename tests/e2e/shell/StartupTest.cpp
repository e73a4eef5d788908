#include <ProgramRun.h>
#include <ReliabilityKit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace lorvik::test;

namespace {

// Limits of the waits, generous for a busy machine: the browser engine starts slowly there.
constexpr int StartMs = 90000;
constexpr int ActMs = 30000;

// A splash program that notes its start and, when asked to end, whether the main window was
// already on screen at that moment; it honours SIGTERM by exiting 0.
const QByteArray SplashScript = R"(#!/bin/sh
log="$(dirname "$0")/splash.log"
echo start >> "$log"
trap 'if xdotool search --onlyvisible --name "^Lorvik$" >/dev/null 2>&1; then echo "term window-shown" >> "$log"; else echo "term window-hidden" >> "$log"; fi; echo "exit 0" >> "$log"; exit 0' TERM
while :; do sleep 0.05; done
)";

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();

    void splashRunsDuringTheLoadAndEndsBeforeTheWindowShows();
    void withoutASplashFileTheProgramStartsQuietly();
    void aSecondCopySaysSoAndEndsWhileTheFirstRunsOn();
    void sigtermSavesWhatTheRunChangedWithoutAsking();
    void whatTheRunLeavesIsTheUsersAloneAndItsLockGoes();

private:
    AutolaunchWatch m_buses;
};

void StartupTest::cleanupTestCase()
{
    // Every copy ran without a session bus and was ended: none was started for it on the display.
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void StartupTest::splashRunsDuringTheLoadAndEndsBeforeTheWindowShows()
{
    // On a busy machine the load can end before the splash's shell has run its first line; it then
    // dies of the SIGTERM without a word, and the run tells nothing. Such a run is tried again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ProgramRun program;
        QVERIFY(program.copyProgram());
        QVERIFY(program.writeFile(QStringLiteral("pelmarasplash.dll"), SplashScript, true));
        QProcess *lorvik = program.start();
        QVERIFY(waitFor([&] { return !windowOf(lorvik->processId(), MainWindowName).isEmpty(); }, StartMs,
                        "the main window"));

        QFile log(program.folder() + QStringLiteral("/splash.log"));
        if (!waitFor([&] { return log.exists() && log.size() > 0; }, 5000)) {
            qInfo("attempt %d: the splash was ended before it ran its first line; trying again", attempt);
            continue;
        }
        QVERIFY(
            waitFor([&] { return log.size() >= qint64(sizeof "start\nterm window-hidden\nexit 0\n") - 1; },
                    5000, "the splash's last lines"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("start\nterm window-hidden\nexit 0\n"));
        QCOMPARE(lorvik->state(), QProcess::Running);
        return;
    }
    QFAIL("the splash never got to run in three starts");
}

void StartupTest::withoutASplashFileTheProgramStartsQuietly()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    // A copy that cannot reach the display of a busy machine is started again.
    QString window;
    QProcess *lorvik = startShown(program, &window, StartMs);
    QVERIFY2(!window.isEmpty(), "the main window");
    QTest::qWait(1500); // a while in which nothing else must show
    QVERIFY(windowOf(lorvik->processId(), MessageBoxName).isEmpty());
    QCOMPARE(lorvik->state(), QProcess::Running);
}

void StartupTest::aSecondCopySaysSoAndEndsWhileTheFirstRunsOn()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QString firstWindow;
    QProcess *first = startShown(program, &firstWindow, StartMs);
    QVERIFY2(!firstWindow.isEmpty(), "the first copy's main window");

    QProcess *second = program.start();
    QString notice;
    QVERIFY(waitFor([&] { return !(notice = windowOf(second->processId(), MessageBoxName)).isEmpty(); },
                    StartMs, "the second copy's notice"));
    // The second copy shows nothing else: no main window of its own.
    QVERIFY(windowOf(second->processId(), MainWindowName).isEmpty());
    // The notice carries the program's icon, like every window of the program.
    QVERIFY(run(QStringLiteral("xprop"), {QStringLiteral("-id"), notice, QStringLiteral("_NET_WM_ICON")})
                .contains(QStringLiteral("Icon (")));
    QCOMPARE(second->state(), QProcess::Running);

    // Answer as a person would: the notice has a single OK button, which has the focus.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), notice});
    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--window"), notice, QStringLiteral("Return")});
    QVERIFY2(second->waitForFinished(ActMs), "the second copy did not end after its notice was answered");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(windowOf(first->processId(), MainWindowName), firstWindow);
}

void StartupTest::sigtermSavesWhatTheRunChangedWithoutAsking()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QVERIFY(program.writeFile(QStringLiteral("config.ini"), "; mine\r\n[sc]\r\nnum=1\r\n0=A,1\r\n"));
    QString window;
    QProcess *lorvik = startShown(program, &window, StartMs);
    QVERIFY2(!window.isEmpty(), "the main window");

    // Switch to the favourites view with the mouse: "收藏" lies at 80..137, 96..121 inside the window.
    // The program handles its input in order: once a capture started after the click has shown its
    // preview, the click has been handled, however busy the machine.
    clickIn(window, FavouritesOption);
    QVERIFY2(captureAndClosePreview(lorvik->processId(), window), "the click was never seen to be handled");

    ::kill(static_cast<pid_t>(lorvik->processId()), SIGTERM);
    QVERIFY2(lorvik->waitForFinished(StartMs), "the program did not end after SIGTERM");
    QCOMPARE(lorvik->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lorvik->exitCode(), 0);
    QFile config(program.folder() + QStringLiteral("/config.ini"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), QByteArray("; mine\r\n[sc]\r\nnum=1\r\n0=A,1\r\n[system]\r\nsc=1\r\n"));
    // No question was left on screen.
    QVERIFY(windowOf(lorvik->processId(), MessageBoxName).isEmpty());
}

void StartupTest::whatTheRunLeavesIsTheUsersAloneAndItsLockGoes()
{
    // The usual mask, which lets others read new files: the settings and a picture of the page
    // shown are made for the user alone all the same.
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // The lock's folder, as the session gives it; the copy takes it from the environment.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restoreRuntime = qScopeGuard([&] {
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
    ProgramRun program;
    QVERIFY(program.copyProgram());
    const auto lockFiles = [&runtime] {
        return QDir(runtime.path())
            .entryList({QStringLiteral("lorvik-*.lock")}, QDir::AllEntries | QDir::System);
    };

    QString window;
    QProcess *lorvik = startShown(program, &window, StartMs);
    QVERIFY2(!window.isEmpty(), "the main window");
    QCOMPARE(lockFiles().size(), 1);
    clickIn(window, FavouritesOption);
    QVERIFY2(captureAndClosePreview(lorvik->processId(), window), "no capture was previewed");
    ::kill(static_cast<pid_t>(lorvik->processId()), SIGTERM);
    QVERIFY2(lorvik->waitForFinished(StartMs), "the program did not end after SIGTERM");
    QCOMPARE(lorvik->exitCode(), 0);

    for (const char *name : {"config.ini", "tmp.bmp"}) {
        const QFileInfo file(program.folder() + u'/' + QLatin1String(name));
        QVERIFY2(file.isFile(), name);
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
    QVERIFY2(lockFiles().isEmpty(), qPrintable(lockFiles().join(u' ')));
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
