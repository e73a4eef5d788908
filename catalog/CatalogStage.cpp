#include "CatalogStage.h"

#include <NumberText.h>

namespace lorvik {

namespace {

const QByteArray CategorySection = QByteArrayLiteral("0");
const QByteArray NewspaperSection = QByteArrayLiteral("1");
const QByteArray CountKey = QByteArrayLiteral("num");

qint16 readCount(IniReader read, const QByteArray &section, const QString &path)
{
    return integerTextToInt16(read(section, CountKey, "0", path)).value_or(0);
}

} // namespace

std::optional<NewspaperEntry> splitNewspaperEntry(const QByteArray &entry)
{
    const qsizetype first = entry.indexOf(',');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = entry.indexOf(',', first + 1);
    if (second < 0)
        return NewspaperEntry{entry.left(first), entry.mid(first + 1), {}};
    return NewspaperEntry{entry.left(first), entry.mid(first + 1, second - first - 1), entry.mid(second + 1)};
}

std::optional<qint16> categoryOfField(const QByteArray &field, qint16 categoryCount)
{
    // The node keys of the categories are "_" and the decimal text of their numbers: only that exact
    // text finds one.
    const std::optional<qint16> number = integerTextToInt16(field);
    if (!number || *number < 0 || *number >= categoryCount || QByteArray::number(*number) != field)
        return std::nullopt;
    return number;
}

std::vector<CatalogNode> loadCatalog(const QString &catalogPath, IniReader read)
{
    std::vector<CatalogNode> nodes;

    const qint16 categories = readCount(read, CategorySection, catalogPath);
    for (qint16 i = 0; i < categories; ++i) {
        nodes.push_back({'_' + QByteArray::number(i),
                         {},
                         read(CategorySection, QByteArray::number(i), {}, catalogPath),
                         static_cast<qint16>(i - 1)});
    }

    const qint16 newspapers = readCount(read, NewspaperSection, catalogPath);
    nodes.reserve(nodes.size() + std::max<qint16>(newspapers, 0));
    for (qint16 j = 0; j < newspapers; ++j) {
        const std::optional<NewspaperEntry> entry =
            splitNewspaperEntry(read(NewspaperSection, QByteArray::number(j), {}, catalogPath));
        // Only a category can take children: a first field that names anything else adds nothing.
        if (!entry || !categoryOfField(entry->category, categories))
            continue;
        const QByteArray parentKey = '_' + entry->category;
        nodes.push_back({parentKey + '_' + QByteArray::number(j), parentKey, entry->name, j});
    }
    return nodes;
}

} // namespace lorvik
