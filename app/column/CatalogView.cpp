#include "CatalogView.h"

#include "Geometry.h"
#include "NewspaperSearch.h"
#include "UnderSearchField.h"

#include "CatalogTree.h"
#include "Keys.h"
#include "Menus.h"
#include "NameTips.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace lorvik {

namespace {

// The one column's heading: hidden on screen, but screen readers name the column by it.
const QString ColumnHeading = QStringLiteral("报纸");

// A node that stands for a newspaper: one under a category. A category never does, not even one
// without newspapers: its tag is no newspaper's index.
bool isNewspaper(const QTreeWidgetItem *item)
{
    return item && item->parent() && item->childCount() == 0;
}

qint16 tagOf(const QTreeWidgetItem *item)
{
    return static_cast<qint16>(item->data(0, CatalogTagRole).toInt());
}

} // namespace

CatalogView::CatalogView(QWidget *host) : QObject(host), m_host(host)
{
    auto *tree = new UnderSearchField<QTreeWidget>(host);
    tree->setFieldHeight(twipsToPixels(NewspaperSearch::HeightTwips));
    TVList = tree;
    TVList->setObjectName(QStringLiteral("TVList"));
    TVList->setHeaderLabel(ColumnHeading);
    TVList->setHeaderHidden(true);
    TVList->setItemDelegate(new NameTipDelegate({}, TVList));
    // Every row is one line in one font: the tree measures one row, not each row's name as it is
    // first shown.
    TVList->setUniformRowHeights(true);
    TVList->setAccessibleName(QStringLiteral("报纸目录"));
    TVList->viewport()->installEventFilter(this);
    TVList->installEventFilter(this);
}

QAbstractItemView *CatalogView::widget() const
{
    return TVList;
}

void CatalogView::load(const QString &catalogPath)
{
    fillCatalogTree(TVList, loadCatalog(catalogPath));
    m_newspapers.clear();
    QStringList names;
    for (int c = 0; c < TVList->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = TVList->topLevelItem(c);
        for (int k = 0; k < category->childCount(); ++k) {
            QTreeWidgetItem *item = category->child(k);
            if (!isNewspaper(item))
                continue;
            m_newspapers.append(item);
            names.append(item->text(0));
        }
    }
    m_finder = NewspaperFinder(names);
}

void CatalogView::keepState()
{
    m_kept = {};
    for (int c = 0; c < TVList->topLevelItemCount(); ++c) {
        if (TVList->topLevelItem(c)->isExpanded())
            m_kept.expanded.insert(c);
    }
    m_kept.current = TVList->currentItem();
    m_kept.scroll = TVList->verticalScrollBar()->value();
}

int CatalogView::showMatches(const QString &query)
{
    const QList<int> found = m_finder.find(query);
    QSet<QTreeWidgetItem *> shown;
    for (int k : found)
        shown.insert(m_newspapers[k]);
    TVList->setUpdatesEnabled(false);
    for (int c = 0; c < TVList->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = TVList->topLevelItem(c);
        bool any = false;
        for (int k = 0; k < category->childCount(); ++k) {
            QTreeWidgetItem *item = category->child(k);
            const bool match = shown.contains(item);
            item->setHidden(!match);
            any = any || match;
        }
        category->setHidden(!any);
        if (any)
            category->setExpanded(true);
    }
    TVList->setUpdatesEnabled(true);
    return int(found.size());
}

void CatalogView::restoreState()
{
    TVList->setUpdatesEnabled(false);
    for (int c = 0; c < TVList->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = TVList->topLevelItem(c);
        category->setHidden(false);
        for (int k = 0; k < category->childCount(); ++k)
            category->child(k)->setHidden(false);
        category->setExpanded(m_kept.expanded.contains(c));
    }
    if (m_kept.current) {
        const QSignalBlocker quiet(TVList);
        TVList->setCurrentItem(m_kept.current);
    }
    TVList->setUpdatesEnabled(true);
    TVList->verticalScrollBar()->setValue(m_kept.scroll);
}

void CatalogView::stepIntoResults(bool down)
{
    QTreeWidgetItem *target = nullptr;
    for (QTreeWidgetItem *item : m_newspapers) {
        if (item->isHidden())
            continue;
        if (!target || !down)
            target = item;
        if (down)
            break;
    }
    if (target)
        TVList->setCurrentItem(target);
}

void CatalogView::openResult()
{
    if (QTreeWidgetItem *item = onlyOrCurrentNewspaper())
        openNewspaper(item);
}

QTreeWidgetItem *CatalogView::onlyOrCurrentNewspaper() const
{
    QTreeWidgetItem *current = TVList->currentItem();
    if (isNewspaper(current) && !current->isHidden())
        return current;
    QTreeWidgetItem *only = nullptr;
    for (QTreeWidgetItem *item : m_newspapers) {
        if (item->isHidden())
            continue;
        if (only)
            return nullptr;
        only = item;
    }
    return only;
}

void CatalogView::openNewspaper(QTreeWidgetItem *item)
{
    TVList->setCurrentItem(item);
    openSelectedNewspaper();
}

qint16 CatalogView::ShowTreeMenu()
{
    return showMenuAtPointer(m_host, TreeMenu);
}

qint16 CatalogView::ShowTreeMenu(const QPoint &at)
{
    return showMenuAt(m_host, TreeMenu, at);
}

bool CatalogView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TVList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        handleTreeMouseUp(static_cast<QMouseEvent *>(event)->button());
    } else if (watched == TVList && isEnterPress(event)) {
        handleTreeEnter();
        return true;
    } else if (watched == TVList && isMenuRequest(event)) {
        handleTreeMenuKey();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CatalogView::handleTreeMouseUp(Qt::MouseButton button)
{
    // The action concerns the selected node, which a press has already moved to the node under the
    // pointer.
    if (button == Qt::LeftButton)
        openSelectedNewspaper();
    else if (button == Qt::RightButton)
        offerSelectedNewspaper(std::nullopt);
}

// The keys act on the row the focus is on, and make it the selected one first, as a press of a mouse
// button does with the row under the pointer. (Qt gives a tree that gets the focus a current row that
// it leaves unselected.)
void CatalogView::selectFocusedRow()
{
    if (QTreeWidgetItem *focused = TVList->currentItem(); focused && !focused->isSelected())
        TVList->setCurrentItem(focused);
}

// Enter opens the newspaper as a left click does, and opens or closes a category.
void CatalogView::handleTreeEnter()
{
    selectFocusedRow();
    QTreeWidgetItem *item = selectedNode();
    if (item && !item->parent())
        item->setExpanded(!item->isExpanded());
    else
        openSelectedNewspaper();
}

// The Menu key and Shift+F10 offer the menu a right click would, next to the row.
void CatalogView::handleTreeMenuKey()
{
    selectFocusedRow();
    const QTreeWidgetItem *item = selectedNode();
    const QModelIndex row = item ? TVList->indexFromItem(item) : QModelIndex();
    offerSelectedNewspaper(menuPlaceForRow(TVList, row));
}

QTreeWidgetItem *CatalogView::selectedNode() const
{
    const QList<QTreeWidgetItem *> selected = TVList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void CatalogView::openSelectedNewspaper()
{
    const QTreeWidgetItem *item = selectedNode();
    if (isNewspaper(item))
        Q_EMIT newspaperChosen(tagOf(item), item->text(0));
}

void CatalogView::offerSelectedNewspaper(const std::optional<QPoint> &menuAt)
{
    // A category is left alone; with nothing selected the menu still opens, and its choice adds nothing.
    const QTreeWidgetItem *item = selectedNode();
    if (item && !isNewspaper(item))
        return;
    // Read before the menu opens: nothing of the node is needed after it.
    const QString name = item ? item->text(0) : QString();
    const qint16 tag = item ? tagOf(item) : qint16(0);
    const qint16 chosen = menuAt ? ShowTreeMenu(*menuAt) : ShowTreeMenu();
    if (chosen == AddFavourite && item)
        Q_EMIT favouriteRequested(name, tag);
}

} // namespace lorvik
