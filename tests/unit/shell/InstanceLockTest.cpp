#include <InstanceLock.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using lorvik::InstanceLock;

TEST(InstanceLock, FirstCopyRunsAndASecondOneIsRefused)
{
    QTemporaryDir dir;
    InstanceLock first(QStringLiteral("/opt/lorvik/lorvik"), dir.path());
    EXPECT_FALSE(first.anotherRunning());
    EXPECT_FALSE(first.anotherRunning()) << "the holder asks again and is still the only copy";

    InstanceLock second(QStringLiteral("/opt/lorvik/lorvik"), dir.path());
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_EQ(first.lockPath(), second.lockPath());
}

TEST(InstanceLock, CopiesFromOtherFoldersAreIndependent)
{
    QTemporaryDir dir;
    InstanceLock a(QStringLiteral("/home/a/Lorvik/lorvik"), dir.path());
    InstanceLock b(QStringLiteral("/home/b/Lorvik/lorvik"), dir.path());
    EXPECT_FALSE(a.anotherRunning());
    EXPECT_FALSE(b.anotherRunning());
}

TEST(InstanceLock, IsReleasedWhenTheHolderDiesWithoutCleaningUp)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/lorvik/lorvik");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock held(exe, dir.path());
        const char ok = held.anotherRunning() ? 'n' : 'y';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    InstanceLock second(exe, dir.path());
    EXPECT_TRUE(second.anotherRunning());

    ::kill(child, SIGKILL); // a crash: no destructor runs
    ::waitpid(child, nullptr, 0);
    InstanceLock third(exe, dir.path());
    EXPECT_FALSE(third.anotherRunning());
}
