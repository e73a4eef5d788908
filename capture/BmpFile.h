#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class QImage;

namespace lorvik {

// What became of one capture file.
enum class CaptureResult {
    Written,     // the file holds the new picture, exactly 54 + n bytes
    NoBitmap,    // no picture could be set up (no area, sizes beyond 32 bits): nothing was written
    WriteFailed, // the file could not be opened or written: the old file, if any, is as it was
};

// The bytes of one 24-bit pixel row: 3 x width, rounded up to a multiple of 4. Empty when the width
// is not positive or the result does not fit a 32-bit signed number.
std::optional<qint32> bmpStride(qint32 width);

// The pixel bytes of the whole picture (stride x height). Empty when either size is not positive or
// the byte count, or the file size 54 + n, does not fit a 32-bit signed number.
std::optional<qint32> bmpPixelBytes(qint32 width, qint32 height);

// The 14-byte file header and the 40-byte info header of an uncompressed, bottom-up 24-bit BMP.
// Empty when bmpPixelBytes() is.
QByteArray bmpHeaders(qint32 width, qint32 height);

// Writes the image as an uncompressed 24-bit BMP: the two headers, then the rows bottom row first,
// blue-green-red, each padded with zeros to its stride. The file is replaced whole, as a scratch file
// (writeFileAtomically with FileKind::Scratch: not forced to disk, a link in its place replaced
// rather than written through), so a failed write leaves the old file untouched and no temporary
// file behind; the failure is logged with the system's reason. A new file, a picture of whatever
// the reader was reading, is the user's alone (0600).
[[nodiscard]] CaptureResult writeBmp24(const QString &path, const QImage &image);

} // namespace lorvik
