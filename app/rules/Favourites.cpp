#include "Favourites.h"

#include <CodePage936.h>
#include <NumberText.h>
#include <ReadIni.h>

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
    return name + EntrySeparator + QString::number(index);
}

QString favouriteName(const QString &entry)
{
    return trimSpaces(entry.section(QLatin1Char(','), 0, 0));
}

std::optional<qint16> favouriteIndex(const QString &entry)
{
    const QStringList elements = splitAtCommas(entry);
    if (elements.size() < 2)
        return std::nullopt;
    return roundToInt16(leadingNumber(elements[1]));
}

QStringList readFavourites(const QString &configPath)
{
    const auto count = integerTextToInt16(ReadIni(FavouritesSection, CountKey, "0", configPath));
    QStringList entries;
    for (qint16 k = 0; count && k < *count; ++k)
        entries.append(fromCp936(ReadIni(FavouritesSection, number(k), {}, configPath)));
    return entries;
}

bool readCatalogView(const QString &configPath)
{
    const auto view = integerTextToInt16(ReadIni(SystemSection, ViewKey, "0", configPath));
    return !view || *view == 0;
}

std::vector<ProfileWrite> settingsWrites(const Settings &settings)
{
    std::vector<ProfileWrite> writes;
    writes.reserve(settings.favourites.size() + 2);
    writes.push_back({FavouritesSection, CountKey, number(settings.favourites.size())});
    for (qsizetype k = 0; k < settings.favourites.size(); ++k)
        writes.push_back({FavouritesSection, number(k), toCp936(settings.favourites[k])});
    writes.push_back({SystemSection, ViewKey, settings.catalogView ? "0" : "1"});
    return writes;
}

} // namespace lorvik
