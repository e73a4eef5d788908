#pragma once

#include "BmpFile.h"

#include <QString>

class QWidget;

namespace lorvik::modCap {

// Copies a rectangle of the source window's client area, as the window shows it on screen (web
// content included), into path as an uncompressed 24-bit BMP, replacing the file whole.
// x, y, width and height are in logical pixels. Where a logical pixel spans several device
// pixels, the picture keeps every device pixel: it is width x ratio by height x ratio pixels.
// NoBitmap (nothing written, the file as it was) when the rectangle has no area, its picture would
// not fit the format's 32-bit sizes, or there is no source; WriteFailed when the file cannot be
// opened or written (an existing file then keeps its content). Either is logged (lcCapture).
[[nodiscard]] CaptureResult CaptureToBmp(const QString &path, QWidget *source, qint32 x, qint32 y,
                                         qint32 width, qint32 height);

} // namespace lorvik::modCap
