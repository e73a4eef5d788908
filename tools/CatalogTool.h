#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lorvik {

// The catalog authoring tool's work, apart from its command line.
//
// The source is UTF-8 text: "#" starts a comment line, blank lines are ignored, "[name]" opens a
// category and each "name = address" line under it is a newspaper (split at the first "=", both
// sides trimmed). Names hold no comma and no "="; addresses are http or https addresses.

struct CatalogProblem
{
    int line = 0; // counted from 1
    QString message;
};

struct SourceNewspaper
{
    QString name;
    QString address;
    int line = 0;
};

struct SourceCategory
{
    QString name;
    int line = 0;
    std::vector<SourceNewspaper> newspapers;
};

struct SourceCatalog
{
    std::vector<SourceCategory> categories;
};

// Reads the source text. Every line that cannot be read adds a problem.
SourceCatalog parseCatalogSource(const QByteArray &utf8, std::vector<CatalogProblem> *problems);

// The catalog file for the source: code page 936, CRLF line ends, sections "0" (categories) and "1"
// (newspapers, "category,name,scrambled address"), each with "num". Adds a problem, and gives
// nullopt, for every entry the program could not read back whole: text code page 936 cannot hold,
// an entry over 299 bytes, a scrambled address that would break the line or lose a character to the
// reader's trimming.
std::optional<QByteArray> buildCatalogFile(const SourceCatalog &source,
                                           std::vector<CatalogProblem> *problems);

// The newspapers of a catalog file that the program loads, with their addresses unscrambled.
struct CatalogListing
{
    struct Newspaper
    {
        qint16 index = 0;    // the key in section "1": what favourites remember
        qint16 category = 0; // its category's number
        QString name;
        QString address;
    };
    std::vector<QString> categories;   // by number
    std::vector<Newspaper> newspapers; // by index
    qint16 newspaperCount = 0;         // "num" of section "1": every index below it is used or retired
};
CatalogListing listCatalogFile(const QByteArray &catalogFile);

// The catalog as the program shows it, with the addresses unscrambled, in the source format.
QString dumpCatalogFile(const QByteArray &catalogFile);

// Every entry of the catalog file that the program would skip or cut, and every line that does not
// read the way it was meant to.
std::vector<CatalogProblem> checkCatalogFile(const QByteArray &catalogFile);

} // namespace lorvik
