/*
 * Renders the toolbar's SVG artwork into a transparent pixmap of 249×31 logical pixels, sharp at
 * the given device pixel ratio or at the densest screen's.
 */
#include "ToolbarPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace lorvik {

namespace {

const QString ArtworkFile = QStringLiteral(":/toolbar/toolbar.svg");
constexpr QSizeF LogicalSize{249, 31};

} // namespace

QPixmap toolbarPicture(qreal devicePixelRatio)
{
    const qreal ratio = std::max<qreal>(devicePixelRatio, 1.0);
    // Rounded up so no device pixel is cut off: at ratio 1.5, 373.5×46.5 becomes 374×47.
    QImage image(int(std::ceil(LogicalSize.width() * ratio)), int(std::ceil(LogicalSize.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QSvgRenderer artwork(ArtworkFile);
    // Artwork that fails to load leaves a transparent picture of the same size.
    if (artwork.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        artwork.render(&painter, QRectF(QPointF(0, 0), LogicalSize));
    }
    return QPixmap::fromImage(image);
}

QPixmap toolbarPicture()
{
    // Starting at 1.0 keeps the ratio at 1 when there is no screen.
    qreal densest = 1.0;
    for (const QScreen *screen : QGuiApplication::screens())
        densest = std::max(densest, screen->devicePixelRatio());
    return toolbarPicture(densest);
}

} // namespace lorvik
