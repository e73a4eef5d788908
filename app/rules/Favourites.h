#pragma once

#include <Profile.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lorvik {

// A favourite entry is the text of one favourites item: the newspaper's name, 39 spaces and a comma,
// then the newspaper's index in decimal ("人民日报" + 39 spaces + ",7").
QString favouriteEntry(const QString &name, qint16 index);

// The name an entry shows: the text before its first comma, without surrounding spaces.
QString favouriteName(const QString &entry);

// The index an entry opens: the number at the start of the text between its first and second
// comma, rounded half to even. Empty when the entry has no comma or the number lies outside the
// 16-bit range; then nothing is opened.
std::optional<qint16> favouriteIndex(const QString &entry);

// What config.ini holds: the favourites in list order and whether the catalog view was chosen.
struct Settings
{
    QStringList favourites;
    bool catalogView = true;
};

// The favourite entries of config.ini: "num" of section "sc", then keys "0".."num-1"; a missing key
// gives an empty entry. A "num" that is not a whole number of the 16-bit range counts as 0.
QStringList readFavourites(const ProfileSnapshot &config);
QStringList readFavourites(const QString &configPath);

// The stored view: "sc" of section "system"; 0 (or anything that is not a whole number) is the
// catalog, any other whole number the favourites.
bool readCatalogView(const ProfileSnapshot &config);
bool readCatalogView(const QString &configPath);

// The stored view as the number of a view of the left column: 0 the catalog, 1 the favourites, and a
// later view's own number (below views, how many the column has). Read as readCatalogView reads it:
// anything that is not a whole number is the catalog, any other whole number the favourites.
int readViewNumber(const ProfileSnapshot &config, int views);

// The values a close writes, in order: "num", each entry exactly as the list holds it, then the view.
std::vector<ProfileWrite> settingsWrites(const Settings &settings);
// The same with the view by its number (readViewNumber): the catalog's and the favourites' are the
// bytes settingsWrites(Settings) gives.
std::vector<ProfileWrite> settingsWrites(const QStringList &favourites, int view);

// The reader's favourites, in list order: what the favourites list shows and config.ini keeps.
// Entries are kept exactly as they were read or made, whatever they hold.
class FavouriteList
{
public:
    FavouriteList() = default;
    explicit FavouriteList(QStringList entries) : m_entries(std::move(entries)) {}

    const QStringList &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    const QString &at(qsizetype row) const { return m_entries.at(row); }

    // Appends the newspaper's entry; the same newspaper may be a favourite more than once.
    void add(const QString &name, qint16 index);
    // Removes the entry at row; false (and nothing changes) when there is no such row.
    bool remove(qsizetype row);
    void clear() { m_entries.clear(); }

    // What config.ini keeps: the entries, then the view choice.
    std::vector<ProfileWrite> writes(bool catalogView) const;
    std::vector<ProfileWrite> writesWithView(int view) const;

private:
    QStringList m_entries;
};

} // namespace lorvik
