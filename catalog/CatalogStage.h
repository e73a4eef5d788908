#pragma once

#include "ReadIni.h"

#include <QByteArray>
#include <QString>

#include <optional>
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

// A newspaper entry of section "1" split at its first two commas: "category,name,scrambled address".
// Further commas belong to the scrambled address, which is empty when the entry has one comma only.
struct NewspaperEntry
{
    QByteArray category;
    QByteArray name;
    QByteArray scrambledAddress;
};
// nullopt when the entry holds no comma at all.
std::optional<NewspaperEntry> splitNewspaperEntry(const QByteArray &entry);

// The category that a first field names: its number when the field is the key text of one of the
// categories 0 .. count - 1 (decimal digits, no sign, no leading zero, no blank), else nullopt.
std::optional<qint16> categoryOfField(const QByteArray &field, qint16 categoryCount);

// Reads the catalog file and returns its nodes in the order they are added to the tree: every
// category of section "0" (keys 0 .. num - 1, a missing name giving an empty text), then every
// newspaper of section "1" whose entry has a comma and whose first field is the exact key text of a
// loaded category. A "num" that is absent, not a whole number or not above 0 loads nothing for its
// section; a missing file gives no nodes. Every value is read through read (ReadIni unless told).
using IniReader = QByteArray (*)(const QByteArray &section, const QByteArray &key,
                                 const QByteArray &defaultValue, const QString &file);
std::vector<CatalogNode> loadCatalog(const QString &catalogPath, IniReader read = ReadIni);

} // namespace lorvik
