#include "BmpFile.h"

#include "CaptureLog.h"

#include <AtomicFile.h>

#include <QImage>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <new>

namespace lorvik {

namespace {

constexpr qint64 FileHeaderSize = 14;
constexpr qint64 InfoHeaderSize = 40;
constexpr qint64 HeadersSize = FileHeaderSize + InfoHeaderSize;
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();

void put16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}
void put32(char *at, qint32 value)
{
    qToLittleEndian(value, at);
}

} // namespace

std::optional<qint32> bmpStride(qint32 width)
{
    if (width <= 0)
        return std::nullopt;
    const qint64 stride = (qint64(width) * 3 + 3) & ~qint64(3);
    if (stride > Int32Max)
        return std::nullopt;
    return qint32(stride);
}

std::optional<qint32> bmpPixelBytes(qint32 width, qint32 height)
{
    const std::optional<qint32> stride = bmpStride(width);
    if (!stride || height <= 0)
        return std::nullopt;
    const qint64 bytes = qint64(*stride) * height;
    if (bytes + HeadersSize > Int32Max)
        return std::nullopt;
    return qint32(bytes);
}

QByteArray bmpHeaders(qint32 width, qint32 height)
{
    const std::optional<qint32> pixelBytes = bmpPixelBytes(width, height);
    if (!pixelBytes)
        return {};
    QByteArray headers(HeadersSize, '\0');
    char *file = headers.data();
    file[0] = 'B';
    file[1] = 'M';
    put32(file + 2, *pixelBytes + qint32(HeadersSize)); // bfSize; the reserved words stay 0
    put32(file + 10, qint32(HeadersSize));              // bfOffBits
    char *info = file + FileHeaderSize;
    put32(info + 0, qint32(InfoHeaderSize)); // biSize
    put32(info + 4, width);
    put32(info + 8, height); // positive: the bottom row comes first
    put16(info + 12, 1);     // planes
    put16(info + 14, 24);    // bits per pixel; compression, image size, resolution, colours stay 0
    return headers;
}

CaptureResult writeBmp24(const QString &path, const QImage &image)
{
    const qint32 width = image.width();
    const qint32 height = image.height();
    const QByteArray headers = bmpHeaders(width, height);
    if (headers.isEmpty())
        return CaptureResult::NoBitmap;
    // Qt's 24-bit blue-green-red layout already pads its rows to 4 bytes, as the file does; only
    // the row order differs.
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull())
        return CaptureResult::NoBitmap;

    const qint32 stride = *bmpStride(width);
    const qint64 rowBytes = qint64(width) * 3;
    QByteArray file;
    try {
        file = QByteArray(HeadersSize + qint64(stride) * height, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return CaptureResult::NoBitmap; // no memory for the pixels: nothing is written
    }
    std::memcpy(file.data(), headers.constData(), HeadersSize);
    char *row = file.data() + HeadersSize;
    for (qint32 y = height - 1; y >= 0; --y, row += stride) {
        std::memcpy(row, bgr.constScanLine(y), rowBytes);
        std::memset(row + rowBytes, 0, stride - rowBytes);
    }

    // The capture file is scratch, redone at every capture, so it is not forced to disk; whatever
    // stands under its name is replaced, a link included, so a capture writes nothing elsewhere.
    const WriteResult written = writeFileAtomically(path, file, FileKind::Scratch, NewFileAccess::OwnerOnly);
    if (!written) {
        qCWarning(lcCapture).noquote()
            << QStringLiteral("%1：截图文件无法写入：%2").arg(path, written.reason());
        return CaptureResult::WriteFailed;
    }
    return CaptureResult::Written;
}

} // namespace lorvik
