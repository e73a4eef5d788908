/*
 * Checks that writeFileAtomically and fillFileAtomically replace content as a whole, leave no
 * extra files and keep the old content when a write fails. A new file gets the access asked for,
 * filtered by the umask, while a replaced one keeps its own mode. Durable and scratch kinds treat
 * a symbolic link at the path differently. Failures come back as a WriteResult holding an errno
 * value, its system text and a text for the reader.
 */
#include <FileSizeLimit.h>

#include <AtomicFile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace lorvik;

namespace {

// A missing or unreadable file reads as "<missing>", so it can be told apart from an empty one.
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
    // Hidden is listed too, so a leftover temporary file would show up beside config.ini.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini"}));
}

// With the usual mask, which lets others read: a new file gets what the caller asked for, a replaced
// one whatever it had, for each kind of file and whichever way the content comes.
TEST(AtomicFile, ANewFileGetsTheAccessAskedForAReplacedOneKeepsItsOwn)
{
    // With mask 022, a usual new file gets 0666 & ~022 = 0644; the old mask is kept so it can be
    // restored at the end.
    const mode_t mask = ::umask(022);
    struct Case
    {
        FileKind kind;
        NewFileAccess access;
        mode_t created;
    };
    const Case cases[] = {
        {FileKind::Durable, NewFileAccess::Usual, 0644},
        {FileKind::Durable, NewFileAccess::OwnerOnly, 0600},
        {FileKind::Scratch, NewFileAccess::Usual, 0644},
        {FileKind::Scratch, NewFileAccess::OwnerOnly, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + int(c.access));
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        ASSERT_TRUE(writeFileAtomically(path, "new", c.kind, c.access));
        EXPECT_EQ(modeOf(path), c.created);
        // After the mode is changed to 0664, the rewrite must keep 0664 whatever access is asked,
        // since the asked access applies only to new files.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
        ASSERT_TRUE(writeFileAtomically(path, "again", c.kind, c.access));
        EXPECT_EQ(modeOf(path), mode_t(0664));
        const QString filled = dir.filePath("filled");
        ASSERT_TRUE(fillFileAtomically(
            filled, [](FileSink &sink) { return sink.write("piece"); }, c.kind, c.access));
        EXPECT_EQ(modeOf(filled), c.created);
    }
    // A stricter mask still wins.
    ::umask(077);
    QTemporaryDir dir;
    // Under mask 077 even the usual access yields 0666 & ~077 = 0600.
    ASSERT_TRUE(writeFileAtomically(dir.filePath("strict"), "x"));
    EXPECT_EQ(modeOf(dir.filePath("strict")), mode_t(0600));
    ::umask(mask);
}

TEST(AtomicFile, FollowsASymbolicLinkToTheRealFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.filePath("real.ini"), "old"));
    ASSERT_TRUE(QFile::link(dir.filePath("real.ini"), dir.filePath("link.ini")));
    ASSERT_TRUE(writeFileAtomically(dir.filePath("link.ini"), "new"));
    EXPECT_EQ(read(dir.filePath("real.ini")), "new");
    // The name itself stays a link; only the file it points at got the new content.
    EXPECT_EQ(QFileInfo(dir.filePath("link.ini")).isSymLink(), true);
}

TEST(AtomicFile, ADurableFileFollowsALinkAScratchFileReplacesIt)
{
    const struct
    {
        FileKind kind;
        bool dangling;
        bool linkStays;         // the name is still a link afterwards
        QByteArray targetAfter; // what the link pointed at holds afterwards
    } cases[] = {
        {FileKind::Durable, false, true, "new"},
        {FileKind::Durable, true, false, "<missing>"},
        {FileKind::Scratch, false, false, "old"},
        {FileKind::Scratch, true, false, "<missing>"},
    };
    // A durable write goes through a link to an existing file, while a dangling link is replaced
    // by a plain file and its target stays missing. A scratch write always replaces the link, so
    // an existing target keeps "old".
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind) * 2 + c.dangling);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        if (!c.dangling) {
            ASSERT_TRUE(writeFileAtomically(target, "old"));
        }
        ASSERT_TRUE(QFile::link(target, folder.filePath("file")));
        ASSERT_TRUE(writeFileAtomically(folder.filePath("file"), "new", c.kind));
        EXPECT_EQ(QFileInfo(folder.filePath("file")).isSymLink(), c.linkStays);
        EXPECT_EQ(read(folder.filePath("file")), "new");
        EXPECT_EQ(read(target), c.targetAfter);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"file"}));
    }
}

TEST(AtomicFile, RefusesWhatItCannotReplace)
{
    QTemporaryDir dir;
    // Each of these is refused before anything is created, as the empty listing below checks.
    EXPECT_FALSE(writeFileAtomically(dir.filePath("missing/folder/x"), "x"));
    EXPECT_FALSE(writeFileAtomically(dir.path(), "x")); // a folder is not a file
    EXPECT_FALSE(writeFileAtomically(QString(), "x"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(AtomicFile, AFailureSaysWhy)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct
    {
        QString path;
        int error;
    } cases[] = {
        {dir.filePath("missing/folder/x"), ENOENT},
        {dir.filePath("plain/x"), ENOTDIR},
        {dir.path(), EISDIR},
        {QString(), ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Each failure carries its errno: ENOENT for a missing parent or an empty path, ENOTDIR
        // when a part of the path is a plain file, and EISDIR for a folder.
        const WriteResult result = writeFileAtomically(c.path, "x");
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error, c.error);
        // reason() is the system's strerror text for that errno, in the local encoding.
        EXPECT_EQ(result.reason(), QString::fromLocal8Bit(std::strerror(c.error)));
    }
    const WriteResult done = writeFileAtomically(dir.filePath("done"), "x");
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(done.error, 0);
    EXPECT_TRUE(done.reason().isEmpty());
    // A failure built from 0 becomes EIO, so a failed result never carries the success value 0.
    EXPECT_EQ(WriteResult::failed(0).error, EIO);
}

// The reader is told why a save or a download failed in words of their own; what has none keeps the
// system's.
TEST(AtomicFile, AFailureIsToldInTheReadersWords)
{
    const struct
    {
        int error;
        const char *words;
    } cases[] = {
        {ENOSPC, "磁盘空间不足"},
        {EDQUOT, "磁盘空间不足"},
        {EFBIG, "文件超出了系统允许的大小"},
        {EACCES, "没有写入这个文件夹的权限"},
        {EPERM, "没有写入这个文件夹的权限"},
        {EROFS, "磁盘是只读的"},
        {ENOENT, "文件夹不存在"},
        {ENOTDIR, "文件夹不存在"},
        {ENAMETOOLONG, "文件名太长"},
        {EISDIR, "已有同名的文件夹"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        // Each errno in the table gets a fixed reader text, and two values can share one text.
        EXPECT_EQ(WriteResult::failed(c.error).readerReason(), QString::fromUtf8(c.words));
    }
    // An errno without its own text falls back to the system's strerror text, and a default result
    // has no text at all.
    EXPECT_EQ(WriteResult::failed(EIO).readerReason(), QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_TRUE(WriteResult{}.readerReason().isEmpty());
}

TEST(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    for (const FileKind kind : {FileKind::Durable, FileKind::Scratch}) {
        // A fresh limit is set for each kind, and active() is asserted first so that a missing
        // limit fails the test instead of letting the 10000-byte write succeed.
        FileSizeLimit fullAfter(4096);
        ASSERT_TRUE(fullAfter.active());
        const WriteResult result = writeFileAtomically(path, QByteArray(10000, 'n'), kind);
        EXPECT_EQ(result.error, EFBIG);
    }
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"config.ini"}));
}

TEST(AtomicFile, ContentInPiecesAndScratchFilesAreWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tmp.bmp");
    ASSERT_TRUE(writeFileAtomically(path, "scratch", FileKind::Scratch));
    EXPECT_EQ(read(path), "scratch");
    // The filler returns 0 after all the pieces, or the first nonzero error from write, which
    // becomes the result.
    const WriteResult pieces = fillFileAtomically(path, [](FileSink &sink) {
        for (const char *piece : {"one ", "two ", "three"}) {
            if (const int error = sink.write(piece))
                return error;
        }
        return 0;
    });
    ASSERT_TRUE(pieces.ok());
    EXPECT_EQ(read(path), "one two three");
    // A piece that fails is the reason, and the file stays as it was.
    const WriteResult refused =
        fillFileAtomically(path, [](FileSink &sink) { return sink.write("half") ? EIO : ENOSPC; });
    EXPECT_EQ(refused.error, ENOSPC);
    EXPECT_EQ(read(path), "one two three");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"tmp.bmp"}));
}
