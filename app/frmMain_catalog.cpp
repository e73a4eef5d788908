#include "frmMain.h"

#include "CatalogTree.h"
#include "Favourites.h"
#include "gethttp.h"

#include <CodePage936.h>
#include <modMain.h>

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include <map>

namespace lorvik {

namespace {

enum TreeMenuItem : qint16 { AddFavourite = 1 };

} // namespace

void fillCatalogTree(QTreeWidget *tree, const std::vector<CatalogNode> &nodes)
{
    // The items are built apart from the tree and go in with one call: adding thousands of nodes one
    // by one to a tree costs far more.
    QList<QTreeWidgetItem *> categories;
    std::map<QByteArray, QTreeWidgetItem *> byKey; // the categories; a handful, so no hashing
    for (const CatalogNode &node : nodes) {
        auto *item = new QTreeWidgetItem(QStringList(fromCp936(node.text)));
        item->setData(0, CatalogTagRole, int(node.tag));
        item->setData(0, CatalogKeyRole, QString::fromLatin1(node.key));
        if (node.parentKey.isEmpty()) {
            categories.append(item);
            byKey.emplace(node.key, item);
        } else if (const auto parent = byKey.find(node.parentKey); parent != byKey.end()) {
            parent->second->addChild(item);
        } else {
            delete item;
        }
    }
    tree->addTopLevelItems(categories);
}

void frmMain::loadCatalogStage()
{
    fillCatalogTree(TVList, loadCatalog(modMain::CatalogPath));
}

void frmMain::keyTableStage()
{
    m_keyTable.fill();
}

void frmMain::handleTreeMouseUp(Qt::MouseButton button)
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
        if (!item)
            return;
        wb->Navigate2(fromCp936(gethttp(tag, modMain::CatalogPath, m_keyTable)));
        labcap->setText(name);
    } else if (button == Qt::RightButton) {
        if (ShowTreeMenu() == AddFavourite && item)
            lstSC->addItem(favouriteEntry(name, tag));
    }
}

} // namespace lorvik
