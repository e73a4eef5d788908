#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace lorvik {

// How the rows of the left column show a newspaper's name. A row is never wider than the column,
// so the column never scrolls sideways; a name that does not fit ends in "…" and shows in full in
// a tip when the pointer rests on it. The row shows the name that nameOf takes from the row's
// text: the favourites show only the name of a favourite entry, never the spaces and the index
// that follow it.
class NameTipDelegate : public QStyledItemDelegate
{
public:
    using NameOf = std::function<QString(const QString &text)>;

    // An empty nameOf shows the row's text as it is.
    explicit NameTipDelegate(NameOf nameOf, QObject *parent);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    NameOf m_nameOf;
};

} // namespace lorvik
