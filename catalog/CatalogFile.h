#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace lorvik {

// The catalog file (lorvik.dll) is a profile file in code page 936 with two sections: "0" holds the
// categories, "1" the newspapers. Each has its count under "num" and its entries under the decimal
// keys 0 .. num - 1: a category's value is its name, a newspaper's is
// "category,name,scrambled address", the category given by its key in section "0".
inline const QByteArray CatalogCategorySection = QByteArrayLiteral("0");
inline const QByteArray CatalogNewspaperSection = QByteArrayLiteral("1");
inline const QByteArray CatalogCountKey = QByteArrayLiteral("num");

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

// How the walk reads one value of the file: the value of key in section, or defaultValue when the
// key is absent, as ReadIni gives it.
using CatalogValueReader = std::function<QByteArray(const QByteArray &section, const QByteArray &key,
                                                    const QByteArray &defaultValue)>;

// The number of entries of a section as the program reads its "num": a 16-bit whole number above 0,
// else 0 (absent, not a whole number, 0 or below).
qint16 catalogCount(const CatalogValueReader &read, const QByteArray &section);

// One newspaper key of section "1" as the walk meets it.
struct CatalogNewspaper
{
    qint16 index = 0;                     // its key, the number favourites remember it by
    QByteArray value;                     // the entry as read; empty when the key is missing
    std::optional<NewspaperEntry> fields; // nullopt when the entry has no comma
    std::optional<qint16> category;       // the category it loads under; nullopt: it is not loaded
};

// Walks the catalog the way the program loads it: first every category 0 .. num - 1 of section "0"
// (a missing name read as empty text), then every newspaper key 0 .. num - 1 of section "1", loaded
// or not. Every value is read once, in that order, through read. A missing key is no end: the walk
// goes on to the next, so a catalog may leave indices unused.
void forEachCatalogEntry(const CatalogValueReader &read,
                         const std::function<void(qint16 number, const QByteArray &name)> &category,
                         const std::function<void(const CatalogNewspaper &newspaper)> &newspaper);

} // namespace lorvik
