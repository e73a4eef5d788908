/*
 * Tests ChildProcess with real shell scripts written to temporary folders. start launches an
 * executable file. end asks the program to stop with SIGTERM and kills it after a grace period if
 * it ignores that. The tests then check that the process is gone and reaped. The helpers poll the
 * file system and /proc instead of sleeping for fixed times, because the scripts run on their own
 * schedule.
 */
#include <ChildProcess.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using lorvik::ChildProcess;

namespace {

// The shebang makes /bin/sh run the file, and the owner's read, write and execute bits let start
// run it directly.
QString writeScript(const QTemporaryDir &dir, const char *name, const QByteArray &body)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Polls until the condition holds; false when it did not within the time (generous: a busy machine
// starts a shell slowly).
template <class Condition> bool waitUntil(Condition condition, int timeoutMs = 30000)
{
    // The condition is tested before the deadline, so one that already holds returns at once.
    // Otherwise it is polled every 10 ms.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool waitForFile(const QString &path)
{
    return waitUntil([&] { return QFile::exists(path); });
}

// True once the process has ended: it is gone, or a zombie that its parent has not waited for yet.
bool hasEnded(pid_t pid)
{
    // No /proc entry means no such process exists any more.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter sits two bytes after the last ')', because the command name in parentheses
    // may itself hold spaces or ')'. "Z" is a zombie.
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 || line.mid(nameEnd + 2, 1) == "Z";
}

} // namespace

TEST(ChildProcess, AbsentOrNonExecutableFileStartsNothing)
{
    QTemporaryDir dir;
    ChildProcess absent;
    // A path that does not exist makes start return false and leaves started() false.
    EXPECT_FALSE(absent.start(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(absent.started());
    absent.end(); // nothing to end: no effect

    QFile plain(dir.filePath(QStringLiteral("plain")));
    plain.open(QIODevice::WriteOnly);
    plain.write("not a program");
    plain.close();
    ChildProcess notExecutable;
    EXPECT_FALSE(notExecutable.start(plain.fileName()));
}

TEST(ChildProcess, EndAsksTheProgramToEndWithSigterm)
{
    QTemporaryDir dir;
    const QString marks = dir.filePath(QStringLiteral("marks"));
    const QString script = writeScript(
        dir, "splash",
        QByteArray("trap 'echo term >> ") + marks.toUtf8() + "; exit 0' TERM\necho start >> " + marks.toUtf8() +
            "\nwhile :; do sleep 0.05; done\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(script));
    // The script writes "start" only after setting its trap, so waiting for the file makes sure
    // SIGTERM reaches the handler.
    ASSERT_TRUE(waitForFile(marks));
    const pid_t pid = child.pid();
    child.end();
    EXPECT_FALSE(child.started());
    QFile f(marks);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("start\nterm\n"));
    // Signal 0 only tests whether the pid exists. A failure means it is gone even as a zombie, so
    // end waited for it.
    EXPECT_NE(::kill(pid, 0), 0) << "the child is gone and reaped";
}

TEST(ChildProcess, AProgramThatIgnoresSigtermIsKilledAfterTheGracePeriod)
{
    QTemporaryDir dir;
    const QString marks = dir.filePath(QStringLiteral("marks"));
    const QString script = writeScript(dir, "stubborn",
                                       QByteArray("trap '' TERM\necho start >> ") + marks.toUtf8() +
                                           "\nwhile :; do sleep 0.05; done\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(script));
    ASSERT_TRUE(waitForFile(marks));
    const pid_t pid = child.pid();
    // The script ignores TERM, so only the step after the 200 grace period given here can end it.
    child.end(200);
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ChildProcess, EndingAProgramThatAlreadyEndedIsHarmless)
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "quick", "exit 3\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(script));
    // The script has exited but is not reaped yet, so end meets a child that is already finished
    // and must still leave started() false.
    ASSERT_TRUE(waitUntil([&] { return hasEnded(child.pid()); })) << "the script never ended by itself";
    child.end();
    EXPECT_FALSE(child.started());
}
