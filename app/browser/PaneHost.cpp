/*
 * Lays out the main pane inside the area the window sets. placeBars stacks visible bars inward
 * from the top and bottom edges, gives the pane what is left, then lays overlays over the pane's
 * new rectangle. Title row items are packed from the row's right end, and the label's right margin
 * reserves their width. Show, hide and resize events of everything placed here rerun the matching
 * layout, so owners only toggle visibility. Notices are labels with their own single-shot timers,
 * looked up by pointer in showNotice.
 */
#include "PaneHost.h"

#include "Geometry.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace lorvik {

namespace {

constexpr int NoticeMargin = 8; // pixels from the pane's edges

// A notice's look by its place: the level is small, the message reads from across the room.
QString noticeStyle(PaneHost::NoticePlace place)
{
    if (place == PaneHost::NoticePlace::TopRight)
        return QStringLiteral("QLabel { background: rgba(31, 45, 61, 215); color: white;"
                              " border-radius: 4px; padding: 4px 10px; }");
    return QStringLiteral("QLabel { background: rgba(40, 40, 40, 215); color: white; "
                          "border-radius: 6px; padding: 10px 22px; font-size: 15px; }");
}

} // namespace

PaneHost::PaneHost(QWidget *pane, QLabel *titleRow) : QObject(pane), m_pane(pane), m_titleRow(titleRow)
{
    m_titleRow->installEventFilter(this);
}

void PaneHost::setArea(const QRect &area)
{
    m_area = area;
    placeBars();
}

void PaneHost::addBar(QWidget *bar, Edge edge, int heightTwips)
{
    m_bars.push_back({bar, edge, heightTwips});
    // Shown and hidden by their owners; the events to the parent come whether or not the window
    // shows yet.
    bar->installEventFilter(this);
    placeBars();
}

void PaneHost::placeBars()
{
    int top = m_area.top();
    // QRect::bottom() is inclusive, so one is added: an area at y 0 with height 600 gives 600.
    // Bars that come to 20 pixels on top and 30 at the bottom then leave the pane at y 20 with
    // height 550.
    int bottom = m_area.bottom() + 1;
    for (const Bar &bar : m_bars) {
        if (bar.widget->isHidden())
            continue;
        const int height = twipsToPixels(bar.height);
        if (bar.edge == Edge::Top) {
            bar.widget->setGeometry(m_area.left(), top, m_area.width(), height);
            top += height;
        } else {
            bottom -= height;
            bar.widget->setGeometry(m_area.left(), bottom, m_area.width(), height);
        }
        bar.widget->raise();
    }
    // When visible bars need more than the area, the height is clamped to zero rather than going
    // negative.
    m_pane->setGeometry(m_area.left(), top, m_area.width(), std::max(0, bottom - top));
    placeOverlays();
}

void PaneHost::addOverlay(QWidget *overlay, Edge edge, int heightPixels)
{
    m_overlays.push_back({overlay, edge, heightPixels});
    overlay->installEventFilter(this);
    placeOverlays();
}

void PaneHost::placeOverlays()
{
    const QRect pane = m_pane->geometry();
    for (const Bar &overlay : m_overlays) {
        // A bottom overlay ends on the pane's last row: a 600-pixel pane at y 0 and a 3-pixel line
        // put it at y 597.
        const int top = overlay.edge == Edge::Top ? pane.top() : pane.bottom() + 1 - overlay.height;
        overlay.widget->setGeometry(pane.left(), top, pane.width(), overlay.height);
        overlay.widget->raise();
    }
}

void PaneHost::addTitleRowItem(QWidget *item)
{
    m_titleItems.push_back(item);
    item->setParent(m_titleRow);
    item->installEventFilter(this);
    placeTitleRow();
}

void PaneHost::placeTitleRow()
{
    // The first item added sits rightmost: in a 400-pixel row, items 60 and 40 wide go to x 340
    // and 300, and the right margin becomes 100, leaving 300 for the title.
    int right = m_titleRow->width();
    for (QWidget *item : m_titleItems) {
        if (item->isHidden())
            continue;
        right -= item->width();
        item->setGeometry(right, 0, item->width(), m_titleRow->height());
    }
    m_titleRow->setContentsMargins(0, 0, m_titleRow->width() - right, 0);
}

QLabel *PaneHost::addNotice(const QString &objectName, NoticePlace place, int showsMs)
{
    // The label is a sibling of the pane rather than its child, so raise() can put it above the
    // pane.
    auto *label = new QLabel(m_pane->parentWidget());
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(noticeStyle(place));
    // Clicks pass through to the page beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(showsMs);
    connect(timer, &QTimer::timeout, label, &QWidget::hide);
    m_notices.push_back({label, place, timer});
    return label;
}

void PaneHost::showNotice(QLabel *notice, const QString &text)
{
    const auto it = std::find_if(m_notices.begin(), m_notices.end(),
                                 [notice](const Notice &n) { return n.label == notice; });
    // A label that addNotice did not make is ignored.
    if (it == m_notices.end())
        return;
    notice->setText(text);
    // A label's own name would hide its text from screen readers: the name follows the text.
    notice->setAccessibleName(text);
    // Sized to the new text first, since both placements use its width.
    notice->adjustSize();
    const QRect pane = m_pane->geometry();
    if (it->place == NoticePlace::TopRight)
        notice->move(pane.right() - notice->width() - NoticeMargin, pane.top() + NoticeMargin);
    else
        notice->move(pane.x() + (pane.width() - notice->width()) / 2, pane.y() + pane.height() / 3);
    notice->raise();
    notice->show();
    // start() restarts a running timer, so showing the notice again keeps it up for the full time
    // from now.
    it->timer->start();
}

bool PaneHost::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_titleRow) {
        if (type == QEvent::Resize)
            placeTitleRow();
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::ShowToParent && type != QEvent::HideToParent)
        return QObject::eventFilter(watched, event);
    const auto isIn = [watched](const std::vector<Bar> &list) {
        return std::any_of(list.begin(), list.end(), [watched](const Bar &b) { return b.widget == watched; });
    };
    // placeBars also places overlays; anything else filtered here is a title row item.
    if (isIn(m_bars) || isIn(m_overlays))
        placeBars();
    else
        placeTitleRow();
    return QObject::eventFilter(watched, event);
}

std::vector<QWidget *> PaneHost::focusOrder() const
{
    std::vector<QWidget *> order{m_pane};
    for (const Edge edge : {Edge::Top, Edge::Bottom}) {
        for (const Bar &bar : m_bars) {
            if (bar.edge == edge)
                order.push_back(bar.widget);
        }
    }
    return order;
}

} // namespace lorvik
