/*
 * Converts the favourites and the view choice between list entries and config.ini's keys. An entry
 * is a name, padding and a comma, then the newspaper's index. favouriteName and favouriteIndex
 * take an entry apart again. The readers work on a ProfileSnapshot, and settingsWrites turns
 * entries and view back into writes, which FavouriteList also produces from the entries it keeps.
 */
#include "Favourites.h"

#include <CodePage936.h>
#include <NumberText.h>

namespace lorvik {

namespace {

const QByteArray FavouritesSection = "sc";
const QByteArray CountKey = "num";
const QByteArray SystemSection = "system";
const QByteArray ViewKey = "sc";

// 39 spaces and a comma: the comma is the 40th character after the name.
const QString EntrySeparator = QString(39, QLatin1Char(' ')) + QLatin1Char(',');

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

QString favouriteEntry(const QString &name, qint16 index)
{
    // For index 12 the entry is the name, 39 spaces, then ",12".
    return name + EntrySeparator + QString::number(index);
}

QString favouriteName(const QString &entry)
{
    // Text before the first comma, padding trimmed; an entry without a comma keeps its whole text.
    return trimSpaces(entry.section(QLatin1Char(','), 0, 0));
}

std::optional<qint16> favouriteIndex(const QString &entry)
{
    const QStringList elements = splitAtCommas(entry);
    // An entry with no comma has no index, so it opens nothing.
    if (elements.size() < 2)
        return std::nullopt;
    return roundToInt16(leadingNumber(elements[1]));
}

QStringList readFavourites(const ProfileSnapshot &config)
{
    // A count that is no integer reads no entries; a missing numbered key still adds an entry,
    // from the empty default.
    const auto count = integerTextToInt16(config.value(FavouritesSection, CountKey, "0"));
    QStringList entries;
    for (qint16 k = 0; count && k < *count; ++k)
        entries.append(fromCp936(config.value(FavouritesSection, number(k), {})));
    return entries;
}

QStringList readFavourites(const QString &configPath)
{
    return readFavourites(ProfileSnapshot::read(configPath));
}

int readViewNumber(const ProfileSnapshot &config, int views)
{
    const auto view = integerTextToInt16(config.value(SystemSection, ViewKey, "0"));
    // Unreadable or zero means view 0; a value from 2 to views-1 stands, any other becomes 1, so
    // with views 2 every nonzero value is 1.
    if (!view || *view == 0)
        return 0;
    return *view > 1 && *view < views ? *view : 1;
}

bool readCatalogView(const ProfileSnapshot &config)
{
    return readViewNumber(config, 2) == 0;
}

bool readCatalogView(const QString &configPath)
{
    return readCatalogView(ProfileSnapshot::read(configPath));
}



std::vector<ProfileWrite> settingsWrites(const Settings &settings)
{
    return settingsWrites(settings.favourites, settings.catalogView ? 0 : 1);
}

std::vector<ProfileWrite> settingsWrites(const QStringList &favourites, int view)
{
    std::vector<ProfileWrite> writes;
    // The count line, one line per entry, and the view line.
    writes.reserve(favourites.size() + 2);
    writes.push_back({FavouritesSection, CountKey, number(favourites.size())});
    for (qsizetype k = 0; k < favourites.size(); ++k)
        writes.push_back({FavouritesSection, number(k), toCp936(favourites[k])});
    writes.push_back({SystemSection, ViewKey, number(view)});
    return writes;
}

void FavouriteList::add(const QString &name, qint16 index)
{
    m_entries.append(favouriteEntry(name, index));
}

bool FavouriteList::remove(qsizetype row)
{
    // An out-of-range row changes nothing and reports false.
    if (row < 0 || row >= m_entries.size())
        return false;
    m_entries.removeAt(row);
    return true;
}

std::vector<ProfileWrite> FavouriteList::writes(bool catalogView) const
{
    return settingsWrites(m_entries, catalogView ? 0 : 1);
}

std::vector<ProfileWrite> FavouriteList::writesWithView(int view) const
{
    return settingsWrites(m_entries, view);
}

} // namespace lorvik
