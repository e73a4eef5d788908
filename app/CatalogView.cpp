#include "CatalogView.h"

#include "CatalogTree.h"
#include "Menus.h"
#include "NameTips.h"

#include <QMouseEvent>
#include <QTreeWidget>

namespace lorvik {

CatalogView::CatalogView(QWidget *host) : QObject(host), m_host(host)
{
    TVList = new QTreeWidget(host);
    TVList->setObjectName(QStringLiteral("TVList"));
    TVList->setHeaderHidden(true);
    TVList->setItemDelegate(new NameTipDelegate({}, TVList));
    TVList->setAccessibleName(QStringLiteral("报纸目录"));
    TVList->viewport()->installEventFilter(this);
}

void CatalogView::load(const QString &catalogPath)
{
    fillCatalogTree(TVList, loadCatalog(catalogPath));
}

qint16 CatalogView::ShowTreeMenu()
{
    return showMenuAtPointer(m_host, TreeMenu);
}

bool CatalogView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TVList->viewport() && event->type() == QEvent::MouseButtonRelease)
        handleTreeMouseUp(static_cast<QMouseEvent *>(event)->button());
    return QObject::eventFilter(watched, event);
}

void CatalogView::handleTreeMouseUp(Qt::MouseButton button)
{
    // The action concerns the selected node, which a press has already moved to the node under the
    // pointer; a node with newspapers under it is left alone.
    const QList<QTreeWidgetItem *> selected = TVList->selectedItems();
    const QTreeWidgetItem *item = selected.isEmpty() ? nullptr : selected.first();
    if (item && item->childCount() > 0)
        return;
    // A category never stands for a newspaper, even without newspapers: its tag is no index.
    if (item && !item->parent())
        return;

    // Read before the menu opens: nothing of the node is needed after it.
    const QString name = item ? item->text(0) : QString();
    const auto tag = static_cast<qint16>(item ? item->data(0, CatalogTagRole).toInt() : 0);

    if (button == Qt::LeftButton) {
        if (item)
            Q_EMIT newspaperChosen(tag, name);
    } else if (button == Qt::RightButton) {
        if (ShowTreeMenu() == AddFavourite && item)
            Q_EMIT favouriteRequested(name, tag);
    }
}

} // namespace lorvik
