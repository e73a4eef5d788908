/*
 * Tests InstanceLock, which tells whether another copy of the same executable is running by using
 * a lock file in a given folder. The lock path depends on the executable path, so copies from
 * different folders do not meet. Forked processes stand in for separate copies. The tests check
 * that a lock goes with a killed holder and that the holder's file is removed when it ends. They
 * check that planted links, folders, fifos and other users' files are left untouched. They also
 * check that repeated starts and exits never let two holders overlap.
 */
#include <InstanceLock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using lorvik::InstanceLock;

TEST(InstanceLock, FirstCopyRunsAndASecondOneIsRefused)
{
    QTemporaryDir dir;
    InstanceLock first(QStringLiteral("/opt/lorvik/lorvik"), dir.path());
    // The first call takes the lock, and asking again from the holder must not count itself as
    // another copy.
    EXPECT_FALSE(first.anotherRunning());
    EXPECT_FALSE(first.anotherRunning()) << "the holder asks again and is still the only copy";

    InstanceLock second(QStringLiteral("/opt/lorvik/lorvik"), dir.path());
    EXPECT_TRUE(second.anotherRunning());
    // The same executable path and folder give the same lock path, which is how the second copy
    // finds the first.
    EXPECT_EQ(first.lockPath(), second.lockPath());
}

TEST(InstanceLock, CopiesFromOtherFoldersAreIndependent)
{
    QTemporaryDir dir;
    InstanceLock a(QStringLiteral("/home/a/Lorvik/lorvik"), dir.path());
    InstanceLock b(QStringLiteral("/home/b/Lorvik/lorvik"), dir.path());
    // Different executable paths in the same folder give separate locks, so both run.
    EXPECT_FALSE(a.anotherRunning());
    EXPECT_FALSE(b.anotherRunning());
}

TEST(InstanceLock, IsReleasedWhenTheHolderDiesWithoutCleaningUp)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/lorvik/lorvik");
    int ready[2];
    // The pipe lets the parent wait until the child actually holds the lock. pause then keeps the
    // child holding it until it is killed.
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
    // SIGKILL runs no destructor, so only the release of a dead process's lock can let this copy
    // in. waitpid makes sure the child is gone first.
    InstanceLock third(exe, dir.path());
    EXPECT_FALSE(third.anotherRunning());
}

TEST(InstanceLock, TheLockFileGoesWhenTheHolderEnds)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/lorvik/lorvik");
    QString path;
    {
        InstanceLock held(exe, dir.path());
        ASSERT_FALSE(held.anotherRunning());
        path = held.lockPath();
        EXPECT_TRUE(QFileInfo(path).isFile());
        {
            // A copy that was refused leaves the holder's file alone.
            InstanceLock refused(exe, dir.path());
            EXPECT_TRUE(refused.anotherRunning());
        }
        // A refused copy's destructor must not remove the file the holder still uses.
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    // Once the holder ends, the folder is empty, so no lock file or other leftover remains.
    EXPECT_TRUE(
        QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// Something another user could put under the lock's name in a shared temp folder: it is neither
// followed, written, locked nor removed, and the program starts as the only copy.
TEST(InstanceLock, WhatStandsUnderTheNameIsNeverUsedUnlessItIsTheUsersOwnFile)
{
    struct Case
    {
        const char *what;
        std::function<bool(const QString &lockPath, const QString &victim)> plant;
    };
    // Each entry plants one thing at the lock path: a link to the victim, a link whose target was
    // just removed, a folder, a fifo, or a file given to uid and gid 65534. The last one needs
    // root.
    const Case cases[] = {
        {"a link to a file",
         [](const QString &lock, const QString &victim) { return QFile::link(victim, lock); }},
        {"a link to nothing yet",
         [](const QString &lock, const QString &victim) {
             return QFile::remove(victim) && QFile::link(victim, lock);
         }},
        {"a folder", [](const QString &lock, const QString &) { return QDir().mkdir(lock); }},
        {"a fifo", [](const QString &lock,
                      const QString &) { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
        {"another user's file",
         [](const QString &lock, const QString &) {
             QFile file(lock);
             return ::geteuid() == 0 && file.open(QIODevice::WriteOnly) && file.write("theirs") == 6 &&
                    ::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0;
         }},
    };
    const QString exe = QStringLiteral("/opt/lorvik/lorvik");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim"));
        {
            QFile file(victim);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("keep me") == 7);
        }
        // Only the path is wanted here; the temporary object ends with this statement.
        const QString lockPath = InstanceLock(exe, dir.path()).lockPath();
        if (!c.plant(lockPath, victim)) {
            // Any plant other than the chown case must succeed. That case is skipped when the test
            // does not run as root.
            ASSERT_STREQ(c.what, "another user's file") << "could not plant it";
            continue; // only root can give a file away
        }
        // For the dangling link the victim is already gone, so afterwards it must still be absent.
        const bool victimThere = QFileInfo::exists(victim);
        struct stat before = {};
        ASSERT_EQ(::lstat(QFile::encodeName(lockPath).constData(), &before), 0);
        {
            InstanceLock lock(exe, dir.path());
            EXPECT_FALSE(lock.anotherRunning());
            // Nothing it reaches is held: a lock on it would keep its owner's own copy from starting.
            const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the planted file was locked";
                ::close(fd);
            }
        }
        struct stat after = {};
        ASSERT_EQ(::lstat(QFile::encodeName(lockPath).constData(), &after), 0) << "the planted thing is gone";
        // The same inode, type, owner and size mean the planted object was neither replaced nor
        // written through.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_size, before.st_size);
        QFile file(victim);
        if (!victimThere) {
            EXPECT_FALSE(QFileInfo::exists(victim)) << "a file was made where the link points";
        } else {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("keep me"));
        }
    }
}

// Copies that start while others end, over and over: the file a leaving copy removes must never
// let two copies hold the lock at once. Each holder makes a marker file that only one can make.
TEST(InstanceLock, TwoCopiesNeverHoldItAroundARemoval)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/lorvik/lorvik");
    // Each holder creates this marker exclusively and removes it before releasing the lock, so a
    // creation that fails means another holder overlapped.
    const QByteArray marker = QFile::encodeName(dir.filePath(QStringLiteral("holder")));
    constexpr int Copies = 4;
    constexpr int Rounds = 400;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < Copies; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            for (int round = 0; round < Rounds; ++round) {
                // A new lock every round, destroyed at the end of the round, so releases and their
                // file removals keep racing with the other copies' starts.
                InstanceLock lock(exe, dir.path());
                if (lock.anotherRunning())
                    continue;
                // O_CREAT | O_EXCL fails if the marker already exists, so this is 'x' only when
                // two holders are inside at once.
                const int fd = ::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                const char what = fd >= 0 ? 'h' : 'x'; // held alone, or two at once
                (void)!::write(report[1], &what, 1);
                if (fd >= 0) {
                    ::close(fd);
                    ::unlink(marker.constData());
                }
            }
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    ::close(report[1]);
    int held = 0;
    int together = 0;
    char what = 0;
    // The parent closed its own write end above, so read returns 0 once every child has exited.
    while (::read(report[0], &what, 1) == 1)
        (what == 'h' ? held : together)++;
    ::close(report[0]);
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(together, 0) << "two copies held the lock at once, " << held << " held it alone";
    // At least one hold is needed, or the race was never exercised.
    EXPECT_GT(held, 0);
    // After all rounds, no lock file or marker may remain in the folder.
    EXPECT_TRUE(
        QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}
