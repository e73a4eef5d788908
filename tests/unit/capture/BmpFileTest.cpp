/*
 * Checks writeBmp24 and its size helpers byte by byte. The expected file is a 14-byte file header,
 * a 40-byte info header, then rows bottom-up in blue-green-red order, each padded with zeros to a
 * multiple of four bytes. bmpStride and bmpPixelBytes return nullopt for sizes that are zero,
 * negative or too large for the 32-bit header fields. writeBmp24 returns Written, NoBitmap or
 * WriteFailed, and the tests expect it to leave any existing file untouched unless it returns
 * Written. Each test writes into its own temporary folder from the fixture.
 */
#include <FileSizeLimit.h>
#include <Files.h>

#include <BmpFile.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

using lorvik::bmpPixelBytes;
using lorvik::bmpStride;
using lorvik::CaptureResult;
using lorvik::writeBmp24;
using lorvik::test::readAll;
using lorvik::test::writeAll;

namespace {

qint32 field32(const QByteArray &file, int offset)
{
    // Offsets 2, 18 and 22 hold the file size, the width and the height of a BMP file.
    return qFromLittleEndian<qint32>(file.constData() + offset);
}

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class BmpFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The same file name every time, inside the fixture's own QTemporaryDir, which removes the
    // folder when the test ends.
    QString path() const { return dir.filePath(QStringLiteral("tmp.bmp")); }
};

} // namespace

TEST_F(BmpFile, OnePixelFileHasBothHeadersAndAPaddedRow)
{
    // qRgb(0x30, 0x20, 0x10) must come out as the bytes 10 20 30: blue first.
    ASSERT_EQ(writeBmp24(path(), filled(1, 1, qRgb(0x30, 0x20, 0x10))), CaptureResult::Written);
    const QByteArray file = readAll(path());
    const QByteArray expected = QByteArray::fromHex(
        // file header: BM, 58 bytes, two reserved zeros, pixels at 54
        "424D"
        "3A000000"
        "0000"
        "0000"
        "36000000"
        // info header: 40 bytes, 1 x 1 bottom-up, 1 plane, 24 bits, no compression, rest 0
        "28000000"
        "01000000"
        "01000000"
        "0100"
        "1800"
        "00000000"
        "00000000"
        "00000000"
        "00000000"
        "00000000"
        "00000000"
        // blue, green, red, one byte of padding
        "10203000");
    EXPECT_EQ(file.toHex(' '), expected.toHex(' '));
}

TEST_F(BmpFile, StrideAndFileSizeFollowTheWidth)
{
    struct Case
    {
        int width, height;
        qint32 stride;
        qint64 fileSize;
    };
    // The stride is width * 3 rounded up to a multiple of four, and the file size is 54 + stride *
    // height. For example, 613 * 3 = 1839 rounds up to 1840, and 54 + 1840 * 459 = 844614.
    const Case cases[] = {
        {1, 1, 4, 58},
        {4, 3, 12, 90},  // 12 bytes of pixels: no padding
        {5, 3, 16, 102}, // 15 bytes of pixels and one of padding
        {6, 2, 20, 94},  // two bytes of padding
        {613, 459, 1840, 844614},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(bmpStride(c.width), c.stride);
        // a source whose every channel is set shows any padding byte that is not 0
        ASSERT_EQ(writeBmp24(path(), filled(c.width, c.height, qRgb(0xFF, 0xFF, 0xFF))),
                  CaptureResult::Written);
        const QByteArray file = readAll(path());
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(field32(file, 2), c.fileSize);
        EXPECT_EQ(field32(file, 18), c.width);
        EXPECT_EQ(field32(file, 22), c.height);
        for (int row = 0; row < c.height; ++row) {
            const QByteArray bytes = file.mid(54 + row * c.stride, c.stride);
            ASSERT_EQ(bytes.left(c.width * 3), QByteArray(c.width * 3, '\xFF')) << "row " << row;
            ASSERT_EQ(bytes.mid(c.width * 3), QByteArray(c.stride - c.width * 3, '\0')) << "row " << row;
        }
    }
}

TEST_F(BmpFile, RowsRunBottomUpWithPixelsInBlueGreenRed)
{
    // top row: red, green; bottom row: blue, a mixed colour
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                  QImage::Format_RGB888, QImage::Format_RGBA8888}) {
        SCOPED_TRACE(testing::Message() << "source format " << format);
        QImage image(2, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(0xFF, 0x00, 0x00));
        image.setPixel(1, 0, qRgb(0x00, 0xFF, 0x00));
        image.setPixel(0, 1, qRgb(0x00, 0x00, 0xFF));
        image.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
        ASSERT_EQ(writeBmp24(path(), image.convertToFormat(format)), CaptureResult::Written);
        const QByteArray pixels = readAll(path()).mid(54);
        EXPECT_EQ(pixels.toHex(' '), QByteArray::fromHex("FF0000"
                                                         "563412"
                                                         "0000"
                                                         "0000FF"
                                                         "00FF00"
                                                         "0000")
                                         .toHex(' '));
    }
}

TEST_F(BmpFile, ReplacesALargerFileWhole)
{
    ASSERT_TRUE(writeAll(path(), QByteArray(100000, 'x')));
    ASSERT_EQ(writeBmp24(path(), filled(5, 2, qRgb(1, 2, 3))), CaptureResult::Written);
    const QByteArray file = readAll(path());
    // A width of 5 gives a stride of 16, and two rows make 54 + 32 = 86 bytes. The old 100000
    // bytes are gone entirely.
    EXPECT_EQ(file.size(), 54 + 16 * 2);
    EXPECT_FALSE(file.contains('x'));
}

TEST_F(BmpFile, NoPictureWritesNothingAndKeepsTheOldFile)
{
    const QByteArray old("an earlier capture");
    ASSERT_TRUE(writeAll(path(), old));
    // A null QImage returns NoBitmap before any file is opened: the old file keeps its bytes, and
    // no new file appears.
    EXPECT_EQ(writeBmp24(path(), QImage()), CaptureResult::NoBitmap);
    EXPECT_EQ(readAll(path()), old);

    const QString fresh = dir.filePath(QStringLiteral("fresh.bmp"));
    EXPECT_EQ(writeBmp24(fresh, QImage()), CaptureResult::NoBitmap);
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST_F(BmpFile, SizesBeyondThirtyTwoBitsSetUpNoPicture)
{
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    // 715827881 * 3 = 2147483643 rounds up to 2147483644, which fits in qint32. 715827882 * 3 =
    // 2147483646 would round up to 2147483648, which does not.
    EXPECT_EQ(bmpStride(715827881), 2147483644);
    EXPECT_EQ(bmpStride(715827882), std::nullopt);
    EXPECT_EQ(bmpStride(Max), std::nullopt);
    EXPECT_EQ(bmpStride(0), std::nullopt);
    EXPECT_EQ(bmpStride(-1), std::nullopt);
    // the file size, 54 + n, must fit as well
    EXPECT_EQ(bmpPixelBytes(1, 536870898), 2147483592);
    EXPECT_EQ(bmpPixelBytes(1, 536870899), std::nullopt);
    EXPECT_EQ(bmpPixelBytes(613, 459), 844560);
    EXPECT_EQ(bmpPixelBytes(613, 0), std::nullopt);
    EXPECT_EQ(bmpPixelBytes(0, 459), std::nullopt);
    EXPECT_EQ(bmpPixelBytes(Max, Max), std::nullopt);
}

TEST_F(BmpFile, AFolderThatCannotBeWrittenFailsToTheCallerAndLeavesNoFile)
{
    // "plain" is a regular file, so "plain/tmp.bmp" cannot be created, and "missing" does not
    // exist. writeBmp24 creates no folders.
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("plain")), "not a folder"));
    const QString paths[] = {
        dir.filePath(QStringLiteral("missing/tmp.bmp")),
        dir.filePath(QStringLiteral("plain/tmp.bmp")),
    };
    for (const QString &target : paths) {
        EXPECT_EQ(writeBmp24(target, filled(3, 3, qRgb(9, 9, 9))), CaptureResult::WriteFailed)
            << target.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << target.toStdString();
    }
}

TEST_F(BmpFile, AFullDiskFailsToTheCallerAndKeepsTheOldFile)
{
    const QByteArray old("an earlier capture");
    ASSERT_TRUE(writeAll(path(), old));
    {
        // Within this scope no file may grow past 4096 bytes. A 100 x 100 picture needs 54 + 300 *
        // 100 = 30054 bytes.
        FileSizeLimit fullAfter(4096);
        ASSERT_TRUE(fullAfter.active());
        EXPECT_EQ(writeBmp24(path(), filled(100, 100, qRgb(9, 9, 9))), CaptureResult::WriteFailed);
    }
    EXPECT_EQ(readAll(path()), old);
    // The folder holds only the old tmp.bmp: nothing written along the way is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tmp.bmp")});
}

// tmp.bmp is a picture of whatever page was on screen: made for the user alone, even where the mask
// lets others read new files; one the user opened up keeps its permissions.
TEST_F(BmpFile, ANewPictureIsTheUsersAloneAndAnOldOneKeepsItsPermissions)
{
    // Under a 022 mask a new file would normally get 0644, yet a new picture must come out 0600.
    // After the chmod, rewriting keeps 0644. The old mask is put back at the end.
    const mode_t mask = ::umask(022);
    const auto modeOf = [](const QString &file) {
        struct stat st = {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st.st_mode & 07777;
    };
    ASSERT_EQ(writeBmp24(path(), filled(3, 2, qRgb(1, 2, 3))), CaptureResult::Written);
    EXPECT_EQ(modeOf(path()), mode_t(0600));
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    ASSERT_EQ(writeBmp24(path(), filled(2, 2, qRgb(1, 2, 3))), CaptureResult::Written);
    EXPECT_EQ(modeOf(path()), mode_t(0644));
    ::umask(mask);
}
