#include "modCap.h"

#include "CaptureLog.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <limits>

namespace lorvik::modCap {

CaptureResult CaptureToBmp(const QString &path, QWidget *source, qint32 x, qint32 y, qint32 width,
                           qint32 height)
{
    const auto noBitmap = [&](const char *why) {
        qCWarning(lcCapture).noquote() << QStringLiteral("%1：没有截图（%2 × %3，%4）")
                                              .arg(path)
                                              .arg(width)
                                              .arg(height)
                                              .arg(QString::fromUtf8(why));
        return CaptureResult::NoBitmap;
    };
    if (!source)
        return noBitmap("没有窗口");
    if (width <= 0 || height <= 0)
        return noBitmap("矩形没有面积");
    const qreal ratio = source->devicePixelRatioF();
    const double pixelsAcross = std::round(width * ratio);
    const double pixelsDown = std::round(height * ratio);
    if (pixelsAcross > double(std::numeric_limits<qint32>::max()) ||
        pixelsDown > double(std::numeric_limits<qint32>::max()) ||
        !bmpPixelBytes(qint32(pixelsAcross), qint32(pixelsDown)))
        return noBitmap("超出 BMP 文件的大小上限");

    // Parts of the rectangle that lie outside the window come out black. The window paints straight
    // into the file's own pixel layout (blue, green, red, rows padded to 4 bytes), so writing it
    // needs no conversion afterwards.
    QImage picture(qint32(pixelsAcross), qint32(pixelsDown), QImage::Format_BGR888);
    if (picture.isNull())
        return noBitmap("内存不足");
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::black);
    source->render(&picture, QPoint(), QRegion(x, y, width, height),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return writeBmp24(path, picture);
}

} // namespace lorvik::modCap
