#include "ScopedVariable.h"

#include <InstanceLock.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using lorvik::InstanceLock;

// Paths in test failures as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Where the single-instance lock lives when the program does not say: a folder that no one but the
// user can write, so that no one else can put a file under the lock's name and let two copies run.

namespace {

const QString Exe = QStringLiteral("/opt/lorvik-folder-test/lorvik");

struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool giveAway(const QString &path)
{
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

// A home of its own with the usual mask; the runtime folder as given.
class LockFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkdir(home()));
        m_mask = ::umask(022);
    }
    void TearDown() override { ::umask(m_mask); }

    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString ownFolder() const { return home() + QStringLiteral("/.cache/lorvik/lock"); }
    QString path(const char *name) const { return m_root.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_root;
    ScopedVariable m_home{"HOME", std::nullopt};
    ScopedVariable m_cache{"XDG_CACHE_HOME", std::nullopt};
    ScopedVariable m_runtime{"XDG_RUNTIME_DIR", std::nullopt};
    mode_t m_mask = 022;

    void setHome() { qputenv("HOME", QFile::encodeName(home())); }
};

} // namespace

TEST_F(LockFolders, WithoutARuntimeFolderTheLockIsInAFolderOfTheUsersOwn)
{
    setHome();
    InstanceLock first(Exe);
    EXPECT_EQ(QFileInfo(first.lockPath()).path(), ownFolder());
    ASSERT_FALSE(first.anotherRunning());
    EXPECT_TRUE(QFileInfo(first.lockPath()).isFile());
    const struct stat folder = statOf(ownFolder());
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, mode_t(0700)) << "made for the user alone";

    InstanceLock second(Exe);
    EXPECT_TRUE(second.anotherRunning());

    // The cache folder the user chose, when it is an absolute path.
    const QString cache = path("cache");
    ScopedVariable chosen("XDG_CACHE_HOME", QFile::encodeName(cache));
    EXPECT_EQ(QFileInfo(InstanceLock(Exe).lockPath()).path(), cache + QStringLiteral("/lorvik/lock"));
}

// What another user does in the shared temp folder changes nothing for a copy without a runtime
// folder: a file planted under the lock's old name there, open to all, is never the lock.
TEST_F(LockFolders, AFilePlantedInTheTempFolderLetsNoSecondCopyRun)
{
    setHome();
    const QString planted =
        QDir(QDir::tempPath()).filePath(QFileInfo(InstanceLock(Exe).lockPath()).fileName());
    {
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto removePlanted = qScopeGuard([&] { QFile::remove(planted); });
    ASSERT_TRUE(setMode(planted, 0666));
    if (::geteuid() == 0) {
        ASSERT_TRUE(giveAway(planted));
    }

    InstanceLock first(Exe);
    ASSERT_FALSE(first.anotherRunning());
    InstanceLock second(Exe);
    EXPECT_TRUE(second.anotherRunning()) << "both copies run: the lock is " << first.lockPath().toStdString();
}

TEST_F(LockFolders, TheRuntimeFolderHoldsTheLockOnlyWhenNoOneElseCanWriteIt)
{
    struct Case
    {
        const char *what;
        std::function<bool(const QString &runtime)> make; // makes the folder, or something, there
        const char *suffix;                               // after the folder in the variable
        bool used;
    };
    const Case cases[] = {
        {"the user's own private folder", [](const QString &runtime) { return QDir().mkdir(runtime); }, "",
         true},
        {"the same with a trailing separator", [](const QString &runtime) { return QDir().mkdir(runtime); },
         "/", true},
        {"one the user's group can write",
         [](const QString &runtime) { return QDir().mkdir(runtime) && setMode(runtime, 0770); }, "", false},
        {"one everyone can write, like the temp folder",
         [](const QString &runtime) { return QDir().mkdir(runtime) && setMode(runtime, 01777); }, "", false},
        {"a link to a private folder",
         [](const QString &runtime) {
             const QString target = runtime + QStringLiteral("-target");
             return QDir().mkdir(target) && QFile::link(target, runtime);
         },
         "", false},
        {"another user's folder",
         [](const QString &runtime) { return QDir().mkdir(runtime) && giveAway(runtime); }, "", false},
        {"a file", [](const QString &runtime) { return QFile(runtime).open(QIODevice::WriteOnly); }, "",
         false},
        {"nothing", [](const QString &) { return true; }, "", false},
    };
    setHome();
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString runtime = path("runtime") + QString::number(index++);
        if (!c.make(runtime)) {
            ASSERT_NE(::geteuid(), 0u) << "could not make it";
            continue; // only root can give a folder away
        }
        ScopedVariable set("XDG_RUNTIME_DIR", QFile::encodeName(runtime) + c.suffix);
        InstanceLock lock(Exe);
        EXPECT_EQ(QFileInfo(lock.lockPath()).path(), c.used ? runtime : ownFolder());
        EXPECT_FALSE(lock.anotherRunning());
        EXPECT_TRUE(QFileInfo(lock.lockPath()).isFile());
    }
    // A relative runtime folder is no runtime folder, even where it would name a private one.
    ASSERT_TRUE(QDir::setCurrent(m_root.path()));
    ScopedVariable relative("XDG_RUNTIME_DIR", QByteArray("runtime0"));
    EXPECT_EQ(QFileInfo(InstanceLock(Exe).lockPath()).path(), ownFolder());
}

// The folder of the user's own that others could write, or that is not the user's, is not used
// and not changed: no lock file appears in it or where a link leads, and the copy runs as the only one.
TEST_F(LockFolders, AnOwnFolderThatIsNotPrivateIsNeitherUsedNorChanged)
{
    struct Case
    {
        const char *what;
        std::function<bool(const QString &folder, const QString &elsewhere)> make;
    };
    const Case cases[] = {
        {"a link to a private folder",
         [](const QString &folder, const QString &elsewhere) {
             return QDir().mkdir(elsewhere) && QFile::link(elsewhere, folder);
         }},
        {"a link to nothing yet",
         [](const QString &folder, const QString &elsewhere) { return QFile::link(elsewhere, folder); }},
        {"one the group can write",
         [](const QString &folder, const QString &) {
             return QDir().mkdir(folder) && setMode(folder, 0770);
         }},
        {"one everyone can write",
         [](const QString &folder, const QString &) {
             return QDir().mkdir(folder) && setMode(folder, 0777);
         }},
        {"another user's folder",
         [](const QString &folder, const QString &) { return QDir().mkdir(folder) && giveAway(folder); }},
        {"a file",
         [](const QString &folder, const QString &) { return QFile(folder).open(QIODevice::WriteOnly); }},
    };
    setHome();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ownFolder()).path()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString elsewhere = path("elsewhere");
        QFile::remove(ownFolder());
        QDir(ownFolder()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        if (!c.make(ownFolder(), elsewhere)) {
            ASSERT_NE(::geteuid(), 0u) << "could not make it";
            continue;
        }
        const struct stat before = statOf(ownFolder());
        {
            InstanceLock first(Exe);
            EXPECT_FALSE(first.anotherRunning());
            InstanceLock second(Exe);
            EXPECT_FALSE(second.anotherRunning()) << "no lock, so no other copy is seen";
        }
        const struct stat after = statOf(ownFolder());
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        if (S_ISDIR(before.st_mode)) {
            EXPECT_TRUE(QDir(ownFolder())
                            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        EXPECT_TRUE(
            !QFileInfo::exists(elsewhere) ||
            QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            << "something was made where the link leads";
    }
}

// A folder the program is given is held to the same rule.
TEST_F(LockFolders, AGivenFolderOthersCanWriteIsNotUsed)
{
    const QString shared = path("shared");
    ASSERT_TRUE(QDir().mkdir(shared) && setMode(shared, 01777));
    InstanceLock first(Exe, shared);
    EXPECT_FALSE(first.anotherRunning());
    EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    const QString own = path("own");
    ASSERT_TRUE(QDir().mkdir(own));
    InstanceLock held(Exe, own);
    EXPECT_FALSE(held.anotherRunning());
    EXPECT_TRUE(InstanceLock(Exe, own).anotherRunning());
}
