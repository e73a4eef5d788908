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

// How the source's addresses are judged: Checked makes any that is not an http or https address (or
// holds a blank) a problem; AsWritten keeps every address as written, for the probe to judge.
enum class SourceAddresses { Checked, AsWritten };

// Reads the source text. Every line that cannot be read adds a problem.
SourceCatalog parseCatalogSource(const QByteArray &utf8, std::vector<CatalogProblem> *problems,
                                 SourceAddresses addresses = SourceAddresses::Checked);

struct CatalogListing;

// The catalog file for the source: code page 936, CRLF line ends, sections "0" (categories) and "1"
// (newspapers, "category,name,scrambled address"), each with "num". Adds a problem, and gives
// nullopt, for every entry the program could not read back whole: text code page 936 cannot hold,
// an entry over 299 bytes, a scrambled address that would break the line or lose a character to the
// reader's trimming.
//
// Without keepFrom the newspapers are numbered 0, 1, ... in source order. With keepFrom, the older
// catalog's listing, every newspaper it had (matchNewspapers) keeps its index; the others get
// indices after the highest the older catalog used ("num" included), in source order; the index of
// a newspaper no longer there stays, as an empty entry ("7="), which the program skips, so a
// favourite of it opens nothing rather than another newspaper. The program shows a category's
// newspapers in index order, so a newspaper added to a category shows at its end.
std::optional<QByteArray> buildCatalogFile(const SourceCatalog &source, std::vector<CatalogProblem> *problems,
                                           const CatalogListing *keepFrom = nullptr);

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

// A newspaper as two catalogs are matched by.
struct NewspaperIdentity
{
    QString name;
    QString address;
};

// For each of the newer newspapers, the index of the older catalog's newspaper it is: the one with
// the same address, else the one with the same name; nullopt for a newspaper the older catalog did
// not have. Each older newspaper is matched at most once (the lowest index first).
std::vector<std::optional<qint16>> matchNewspapers(const CatalogListing &older,
                                                   const std::vector<NewspaperIdentity> &newer);

// The catalog as the program shows it, with the addresses unscrambled, in the source format.
QString dumpCatalogFile(const QByteArray &catalogFile);

// Every entry of the catalog file that the program would skip or cut, and every line that does not
// read the way it was meant to.
std::vector<CatalogProblem> checkCatalogFile(const QByteArray &catalogFile);

// What changed from an older catalog file to a newer one, newspaper by newspaper, the two matched as
// matchNewspapers matches them. Each list is in index order.
struct CatalogDiff
{
    struct Change
    {
        std::optional<CatalogListing::Newspaper> before; // empty: the index was unused before
        CatalogListing::Newspaper after;
    };
    std::vector<CatalogListing::Newspaper> added;   // only in the newer one
    std::vector<CatalogListing::Newspaper> removed; // only in the older one
    std::vector<Change> moved;                      // in both, under another index
    std::vector<Change> changed;                    // in both, same index, other name, category or address
    // Indices the older catalog had given out ("num") that now name a newspaper other than the one
    // they named: a favourite of such an index opens another newspaper.
    std::vector<Change> misdirected;

    // Whether a favourite made with the older catalog would open another newspaper, or nothing
    // although its newspaper is still there.
    bool favouritesMove() const { return !moved.empty() || !misdirected.empty(); }
};
CatalogDiff diffCatalogs(const CatalogListing &older, const CatalogListing &newer);

// The difference as the tool prints it: a section per kind of change, then what it means for the
// favourites.
QString formatCatalogDiff(const CatalogDiff &diff, const CatalogListing &older, const CatalogListing &newer);

} // namespace lorvik
