/*
 * Paints a hot spot as nothing but a frame, shown from a press to its release, so the button is
 * otherwise invisible over the toolbar picture.
 */
#include "HotSpot.h"

#include <QMouseEvent>
#include <QPainter>

namespace lorvik {

HotSpot::HotSpot(int index, QWidget *parent) : QAbstractButton(parent), m_index(index)
{
    setObjectName(QStringLiteral("img_%1").arg(index));
    setCursor(Qt::PointingHandCursor);
}

void HotSpot::paintEvent(QPaintEvent *)
{
    // Unframed, nothing is drawn and the picture beneath shows through.
    if (!m_framed)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void HotSpot::mousePressEvent(QMouseEvent *event)
{
    m_framed = true;
    update();
    QAbstractButton::mousePressEvent(event);
    // Accepted whatever the base class decided, so the press stops here instead of reaching the
    // toolbar beneath.
    event->accept();
}

void HotSpot::mouseReleaseEvent(QMouseEvent *event)
{
    m_framed = false;
    update();
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}

} // namespace lorvik
