#include "Menus.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace lorvik {

namespace {

// Builds the menu as a local object, so it is destroyed when the call returns. An item's id rides
// on its action's data, and id 0 becomes a separator instead of an action.
qint16 showMenu(QWidget *owner, std::span<const MenuItem> items, const QPoint &at, bool firstHighlighted)
{
    QMenu menu(owner);
    for (const MenuItem &item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
    }
    // Highlighted once the menu shows, so that screen readers hear of the item as the menu's focus.
    if (firstHighlighted && !menu.actions().isEmpty())
        QTimer::singleShot(0, &menu, [&menu] { menu.setActiveAction(menu.actions().constFirst()); });
    // Blocks until the menu closes.
    const QAction *chosen = menu.exec(at);
    // Dismissing the menu gives a null action, which becomes 0, so no real item may use id 0.
    return chosen ? static_cast<qint16>(chosen->data().toInt()) : qint16(0);
}

} // namespace

// Nothing is highlighted, as with a mouse-opened menu.
qint16 showMenuAtPointer(QWidget *owner, std::span<const MenuItem> items)
{
    return showMenu(owner, items, QCursor::pos(), false);
}

qint16 showMenuAt(QWidget *owner, std::span<const MenuItem> items, const QPoint &at)
{
    return showMenu(owner, items, at, true);
}

QPoint menuPlaceForRow(QAbstractItemView *view, const QModelIndex &row)
{
    QWidget *viewport = view->viewport();
    if (!row.isValid())
        return viewport->mapToGlobal(QPoint(0, 0));
    // Scrolled first, so visualRect measures the row where it is now shown.
    view->scrollTo(row);
    // Clipped to the viewport; a row still out of sight falls back to the viewport's top-left
    // corner.
    const QRect rect = view->visualRect(row).intersected(viewport->rect());
    return viewport->mapToGlobal(rect.isEmpty() ? QPoint(0, 0) : rect.bottomLeft());
}

} // namespace lorvik
