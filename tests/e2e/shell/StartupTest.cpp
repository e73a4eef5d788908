#include <ProgramRun.h>

#include <QFile>
#include <QTest>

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
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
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
};

void StartupTest::splashRunsDuringTheLoadAndEndsBeforeTheWindowShows()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QVERIFY(program.writeFile(QStringLiteral("pelmarasplash.dll"), SplashScript, true));
    QProcess *lorvik = program.start();
    QVERIFY(waitFor([&] { return !windowOf(lorvik->processId(), MainWindowName).isEmpty(); }, 60000));

    QFile log(program.folder() + QStringLiteral("/splash.log"));
    QVERIFY(waitFor([&] { return log.exists() && log.size() > 0; }, 5000));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("start\nterm window-hidden\nexit 0\n"));
    QCOMPARE(lorvik->state(), QProcess::Running);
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

QTEST_GUILESS_MAIN(StartupTest)
#include "StartupTest.moc"
