/*
 * Draws list and tree rows through a delegate that shows the text nameOf takes from each row. It
 * caps each row's width at the viewport, so long names elide instead of widening the view. It
 * shows a tip with the full text only when the visible text area is too narrow for it.
 */
#include "NameTips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace lorvik {

NameTipDelegate::NameTipDelegate(NameOf nameOf, QObject *parent)
    : QStyledItemDelegate(parent), m_nameOf(std::move(nameOf))
{}

QString NameTipDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (!m_nameOf)
        return QStyledItemDelegate::displayText(value, locale);
    return m_nameOf(value.toString());
}

QSize NameTipDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows drawn for something other than an item view keep the base size.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        size.setWidth(qMin(size.width(), view->viewport()->width()));
    return size;
}

bool NameTipDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);

    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle *style = view->style() ? view->style() : QApplication::style();
    // The part of the row's text area that can be seen, less the margins the style keeps.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect textArea =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, view).intersected(view->viewport()->rect());
    // The full text's width is compared with the visible text rect less a margin on each side;
    // e.g. a 180-pixel area with a margin of 3 fits text up to 174 pixels.
    const bool fits = item.fontMetrics.horizontalAdvance(item.text) <= textArea.width() - 2 * margin;
    // A name that fits, or an empty row, hides any tip still shown from another row.
    if (fits || item.text.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // Passing the row's rect makes the tip close once the pointer leaves this row.
    QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
    return true;
}

} // namespace lorvik
