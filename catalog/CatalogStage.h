#pragma once

#include "CatalogFile.h"
#include "ReadIni.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lorvik {

// One node of the catalog tree, as the catalog stage adds it.
struct CatalogNode
{
    QByteArray key;       // "_i" for category i, "_c_j" for newspaper j of category c
    QByteArray parentKey; // empty for a category (top level), else the category's key
    QByteArray text;      // code page 936 bytes
    qint16 tag = 0;       // a category's key number minus 1; a newspaper's index

    bool operator==(const CatalogNode &) const = default;
};

// Reads the catalog file and returns its nodes in the order they are added to the tree: every
// category of section "0" (keys 0 .. num - 1, a missing name giving an empty text), then every
// newspaper of section "1" whose entry has a comma and whose first field is the exact key text of a
// loaded category (forEachCatalogEntry). A "num" that is absent, not a whole number or not above 0
// loads nothing for its section; a missing file gives no nodes, and a catalog without categories is
// logged (lcCatalog). The values are ReadIni's, from one look at the file (ProfileSnapshot): a
// catalog rewritten meanwhile gives the old nodes or the new ones, never a mix.
std::vector<CatalogNode> loadCatalog(const QString &catalogPath);

// The same with every value read through read, one call per value.
using IniReader = QByteArray (*)(const QByteArray &section, const QByteArray &key,
                                 const QByteArray &defaultValue, const QString &file);
std::vector<CatalogNode> loadCatalog(const QString &catalogPath, IniReader read);

} // namespace lorvik
