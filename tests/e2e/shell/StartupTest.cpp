#include <ProgramRun.h>

#include <QFile>
#include <QTest>

#include <csignal>

using namespace lorvik::test;

namespace {

const QString MainWindowName = QStringLiteral("^Lorvik$");

// A splash program that notes its start and, when asked to end, whether the main window was
// already on screen at that moment; it honours SIGTERM by exiting 0.
const QByteArray SplashScript = R"(#!/bin/sh
log="$(dirname "$0")/splash.log"
echo start >> "$log"
trap 'if xdotool search --onlyvisible --name "^Lorvik$" >/dev/null 2>&1; then echo "term window-shown" >> "$log"; else echo "term window-hidden" >> "$log"; fi; echo "exit 0" >> "$log"; exit 0' TERM
while :; do sleep 0.05; done
)";

QString windowOf(qint64 pid, const QString &name)
{
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--pid"), QString::number(pid),
                                                      QStringLiteral("--name"), name});
    return out.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splashRunsDuringTheLoadAndEndsBeforeTheWindowShows();
    void withoutASplashFileTheProgramStartsQuietly();
    void aSecondCopySaysSoAndEndsWhileTheFirstRunsOn();
    void sigtermSavesWhatTheRunChangedWithoutAsking();
};

void StartupTest::splashRunsDuringTheLoadAndEndsBeforeTheWindowShows()
{
    // On a busy machine the load can end before the splash's shell has run its first line; it then
    // dies of the SIGTERM without a word, and the run tells nothing. Such a run is tried again.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ProgramRun program;
        QVERIFY(program.copyProgram());
        QVERIFY(program.writeFile(QStringLiteral("pelmarasplash.dll"), SplashScript, true));
        QProcess *lorvik = program.start();
        QVERIFY(waitFor([&] { return !windowOf(lorvik->processId(), MainWindowName).isEmpty(); }, 60000));

        QFile log(program.folder() + QStringLiteral("/splash.log"));
        if (!waitFor([&] { return log.exists() && log.size() > 0; }, 5000)) {
            qInfo("attempt %d: the splash was ended before it ran its first line; trying again", attempt);
            continue;
        }
        QVERIFY(waitFor([&] { return log.size() >= qint64(sizeof "start\nterm window-hidden\nexit 0\n") - 1; }, 5000));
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
    QProcess *lorvik = program.start();
    QVERIFY(waitFor([&] { return !windowOf(lorvik->processId(), MainWindowName).isEmpty(); }, 60000));
    QTest::qWait(1500);
    QVERIFY(windowOf(lorvik->processId(), QStringLiteral("^提示$")).isEmpty());
    QCOMPARE(lorvik->state(), QProcess::Running);
}

void StartupTest::aSecondCopySaysSoAndEndsWhileTheFirstRunsOn()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QProcess *first = program.start();
    QVERIFY(waitFor([&] { return !windowOf(first->processId(), MainWindowName).isEmpty(); }, 60000));
    const QString firstWindow = windowOf(first->processId(), MainWindowName);

    QProcess *second = program.start();
    QString notice;
    QVERIFY(waitFor([&] { return !(notice = windowOf(second->processId(), QStringLiteral("^提示$"))).isEmpty(); },
                    30000));
    // The second copy shows nothing else: no main window of its own.
    QVERIFY(windowOf(second->processId(), MainWindowName).isEmpty());
    // The notice carries the program's icon, like every window of the program.
    QVERIFY(run(QStringLiteral("xprop"), {QStringLiteral("-id"), notice, QStringLiteral("_NET_WM_ICON")})
                .contains(QStringLiteral("Icon (")));
    QCOMPARE(second->state(), QProcess::Running);

    // Answer as a person would: the notice has a single OK button, which has the focus.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), notice});
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), notice,
                                    QStringLiteral("Return")});
    QVERIFY(second->waitForFinished(20000));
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
    QProcess *lorvik = program.start();
    QString window;
    QVERIFY(waitFor([&] { return !(window = windowOf(lorvik->processId(), MainWindowName)).isEmpty(); }, 60000));

    // Switch to the favourites view with the mouse: "收藏" lies at 80..137, 96..121 inside the window.
    const QStringList geometry =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
            .split(QLatin1Char('\n'));
    int x = 0, y = 0;
    for (const QString &line : geometry) {
        if (line.startsWith(QLatin1String("X=")))
            x = line.mid(2).toInt();
        if (line.startsWith(QLatin1String("Y=")))
            y = line.mid(2).toInt();
    }
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x + 108), QString::number(y + 108),
                                    QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(500);

    ::kill(static_cast<pid_t>(lorvik->processId()), SIGTERM);
    QVERIFY(lorvik->waitForFinished(20000));
    QCOMPARE(lorvik->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lorvik->exitCode(), 0);
    QFile config(program.folder() + QStringLiteral("/config.ini"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    QCOMPARE(config.readAll(), QByteArray("; mine\r\n[sc]\r\nnum=1\r\n0=A,1\r\n[system]\r\nsc=1\r\n"));
    // No question was left on screen.
    QVERIFY(windowOf(lorvik->processId(), QStringLiteral("^提示$")).isEmpty());
}

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
