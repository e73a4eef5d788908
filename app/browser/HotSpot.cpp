#include "HotSpot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace lorvik {

HotSpot::HotSpot(int index, QWidget *parent) : QAbstractButton(parent), m_index(index)
{
    setObjectName(QStringLiteral("img_%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, but a mouse click leaves the focus where it was (in the page).
    setFocusPolicy(Qt::TabFocus);
}

void HotSpot::setTip(const QString &tip)
{
    setToolTip(tip);
    setAccessibleName(tip);
}

QSize HotSpot::sizeHint() const
{
    return {25, 25};
}

void HotSpot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_framed || isDown()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// Every button frames the hot spot; QAbstractButton itself reacts to the left one only, so only a
// left click runs the action.
void HotSpot::mousePressEvent(QMouseEvent *event)
{
    setFramed(true);
    QAbstractButton::mousePressEvent(event);
    event->accept();
}

void HotSpot::mouseReleaseEvent(QMouseEvent *event)
{
    setFramed(false);
    QAbstractButton::mouseReleaseEvent(event);
    event->accept();
}

void HotSpot::setFramed(bool framed)
{
    m_framed = framed;
    update();
}

} // namespace lorvik
