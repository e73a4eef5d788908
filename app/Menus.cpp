/*
 * Builds a one-shot popup menu from an item table and returns the id of the chosen item.
 */
#include "Menus.h"

#include <QCursor>
#include <QMenu>

namespace lorvik {

qint16 showMenuAtPointer(QWidget *owner, std::span<const MenuItem> items)
{
    const QPoint at = QCursor::pos();
    QMenu menu(owner);
    for (const MenuItem &item : items) {
        // An id of 0 marks a separator, which lets 0 also mean that nothing was chosen.
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
    }
    const QAction *chosen = menu.exec(at);
    // Closing the menu without a choice gives 0.
    return chosen ? static_cast<qint16>(chosen->data().toInt()) : qint16(0);
}

} // namespace lorvik
