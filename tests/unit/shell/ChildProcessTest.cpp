#include <ChildProcess.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using lorvik::ChildProcess;

namespace {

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

bool waitForFile(const QString &path)
{
    for (int i = 0; i < 500 && !QFile::exists(path); ++i)
        QThread::msleep(10);
    return QFile::exists(path);
}

} // namespace

TEST(ChildProcess, AbsentOrNonExecutableFileStartsNothing)
{
    QTemporaryDir dir;
    ChildProcess absent;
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
    ASSERT_TRUE(waitForFile(marks));
    const pid_t pid = child.pid();
    child.end();
    EXPECT_FALSE(child.started());
    QFile f(marks);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("start\nterm\n"));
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
    child.end(200);
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ChildProcess, EndingAProgramThatAlreadyEndedIsHarmless)
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "quick", "exit 3\n");
    ChildProcess child;
    ASSERT_TRUE(child.start(script));
    QThread::msleep(200);
    child.end();
    EXPECT_FALSE(child.started());
}
