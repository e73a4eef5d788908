#pragma once

#include <CatalogStage.h>

#include <Qt>

#include <vector>

class QTreeWidget;

namespace lorvik {

// Where a catalog tree item keeps its node's tag (an int holding the 16-bit tag) and key.
constexpr int CatalogTagRole = Qt::UserRole;
constexpr int CatalogKeyRole = Qt::UserRole + 1;

// Adds the catalog's nodes to the tree: categories at the top level, each newspaper as the last child
// of its category, texts converted from code page 936.
void fillCatalogTree(QTreeWidget *tree, const std::vector<CatalogNode> &nodes);

} // namespace lorvik
