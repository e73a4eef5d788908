/*
 * Exercises copyFileWhole, which copies a source file to a target path and returns a WriteResult
 * that tests false on failure and carries an errno-style error and a reason text. Each test works
 * in a fresh temporary folder through the SafeCopy fixture. Each test checks the copied bytes and,
 * through names(), that no other file is left beside the target. Failures covered are a missing
 * source, an unusable parent folder, a folder as target, a read-only target and a size limit hit
 * mid-copy, and in each an existing target keeps its old bytes.
 */
#include <FileSizeLimit.h>
#include <Files.h>

#include <SafeCopy.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using lorvik::copyFileWhole;
using lorvik::test::readAll;
using lorvik::test::writeAll;

namespace {

// Bytes of every value, NULs and line ends included, longer than one read of the copy.
QByteArray binaryBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the same bytes on every run, so a failing comparison can be reproduced.
    QRandomGenerator generator(7);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

class SafeCopy : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Lists only plain files, sorted by name; comparing it with an exact list catches any
    // temporary or partial file a copy leaves behind.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(SafeCopy, CopiesByteForByteUnderExactlyTheGivenName)
{
    const QByteArray source = binaryBytes(2'500'000);
    ASSERT_TRUE(writeAll(file("tmp.bmp"), source));
    // a name without an extension stays without one; a larger old file is replaced whole
    ASSERT_TRUE(writeAll(file("old copy.bmp"), QByteArray(3'000'000, 'x')));
    ASSERT_TRUE(copyFileWhole(file("tmp.bmp"), file("copy")));
    ASSERT_TRUE(copyFileWhole(file("tmp.bmp"), file("old copy.bmp")));
    EXPECT_EQ(readAll(file("copy")), source);
    EXPECT_EQ(readAll(file("old copy.bmp")), source);
    EXPECT_EQ(names(), (QStringList{"copy", "old copy.bmp", "tmp.bmp"}));
}

TEST_F(SafeCopy, AMissingSourceCopiesNothing)
{
    ASSERT_TRUE(writeAll(file("kept.bmp"), "kept"));
    EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), file("kept.bmp")));
    EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), file("new.bmp")));
    EXPECT_EQ(readAll(file("kept.bmp")), QByteArray("kept"));
    EXPECT_EQ(names(), QStringList{"kept.bmp"});
}

TEST_F(SafeCopy, AFolderThatCannotBeWrittenLeavesNoTarget)
{
    ASSERT_TRUE(writeAll(file("tmp.bmp"), "picture"));
    ASSERT_TRUE(writeAll(file("plain"), "not a folder"));
    for (const char *target : {"missing/copy.bmp", "plain/copy.bmp"}) {
        EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), file(target))) << target;
        EXPECT_FALSE(QFile::exists(file(target))) << target;
    }
    EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), dir.path())); // a folder as the target
    EXPECT_EQ(names(), (QStringList{"plain", "tmp.bmp"}));
}

TEST_F(SafeCopy, AFailedCopySaysWhy)
{
    ASSERT_TRUE(writeAll(file("tmp.bmp"), "picture"));
    ASSERT_TRUE(writeAll(file("plain"), "not a folder"));
    const struct
    {
        const char *source;
        QString target;
        int error;
    } cases[] = {
        {"absent.bmp", file("new.bmp"), ENOENT},
        {"tmp.bmp", file("missing/copy.bmp"), ENOENT},
        {"tmp.bmp", file("plain/copy.bmp"), ENOTDIR},
        {"tmp.bmp", dir.path(), EISDIR},
    };
    // The errors are the C errno values: ENOENT for a missing source or parent folder, ENOTDIR
    // when a path part is a plain file, EISDIR when the target is the folder itself.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const lorvik::WriteResult result = copyFileWhole(file(c.source), c.target);
        EXPECT_EQ(result.error, c.error) << result.reason().toStdString();
    }
    EXPECT_EQ(copyFileWhole(file("tmp.bmp"), file("copy.bmp")).error, 0);
    EXPECT_EQ(names(), (QStringList{"copy.bmp", "plain", "tmp.bmp"}));
}

TEST_F(SafeCopy, AReadOnlyTargetIsRefusedAndKept)
{
    // The superuser is not held back by permission bits, so the read-only target could be
    // overwritten and the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    ASSERT_TRUE(writeAll(file("tmp.bmp"), "picture"));
    ASSERT_TRUE(writeAll(file("kept.bmp"), "kept"));
    ASSERT_TRUE(QFile::setPermissions(file("kept.bmp"), QFileDevice::ReadOwner));
    EXPECT_EQ(copyFileWhole(file("tmp.bmp"), file("kept.bmp")).error, EACCES);
    EXPECT_EQ(readAll(file("kept.bmp")), QByteArray("kept"));
    EXPECT_EQ(names(), (QStringList{"kept.bmp", "tmp.bmp"}));
}

TEST_F(SafeCopy, AFullDiskLeavesNoPartialTargetAndKeepsAnOldOne)
{
    const QByteArray source = binaryBytes(200'000);
    ASSERT_TRUE(writeAll(file("tmp.bmp"), source));
    ASSERT_TRUE(writeAll(file("old.bmp"), "an older copy"));
    {
        // Caps how large a written file may grow while this object lives; 200,000 bytes exceed 64
        // * 1024 = 65,536, so each copy fails partway with EFBIG.
        FileSizeLimit fullAfter(64 * 1024);
        ASSERT_TRUE(fullAfter.active());
        EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), file("new.bmp")));
        EXPECT_FALSE(copyFileWhole(file("tmp.bmp"), file("old.bmp")));
        EXPECT_EQ(copyFileWhole(file("tmp.bmp"), file("old.bmp")).error, EFBIG);
    }
    EXPECT_EQ(readAll(file("old.bmp")), QByteArray("an older copy"));
    // new.bmp is not listed, so the failed copy left no partial file under that name or any other.
    EXPECT_EQ(names(), (QStringList{"old.bmp", "tmp.bmp"}));
}
