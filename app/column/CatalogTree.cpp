#include "CatalogTree.h"

#include <CodePage936.h>

#include <QTreeWidget>

#include <map>

namespace lorvik {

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

} // namespace lorvik
