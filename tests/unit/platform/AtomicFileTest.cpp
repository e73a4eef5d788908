#include <AtomicFile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace lorvik;

namespace {

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(AtomicFile, ReplacesTheContentAndKeepsThePermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    ASSERT_TRUE(writeFileAtomically(path, "one"));
    EXPECT_EQ(read(path), "one");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path, "two"));
    EXPECT_EQ(read(path), "two");
    EXPECT_EQ(modeOf(path), mode_t(0640));
    ASSERT_TRUE(writeFileAtomically(path, {}));
    EXPECT_EQ(read(path), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini"}));
}

TEST(AtomicFile, FollowsASymbolicLinkToTheRealFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.filePath("real.ini"), "old"));
    ASSERT_TRUE(QFile::link(dir.filePath("real.ini"), dir.filePath("link.ini")));
    ASSERT_TRUE(writeFileAtomically(dir.filePath("link.ini"), "new"));
    EXPECT_EQ(read(dir.filePath("real.ini")), "new");
    EXPECT_EQ(QFileInfo(dir.filePath("link.ini")).isSymLink(), true);
}

TEST(AtomicFile, RefusesWhatItCannotReplace)
{
    QTemporaryDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.filePath("missing/folder/x"), "x"));
    EXPECT_FALSE(writeFileAtomically(dir.path(), "x")); // a folder is not a file
    EXPECT_FALSE(writeFileAtomically(QString(), "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
