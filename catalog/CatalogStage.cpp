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
        const QByteArray entry = read(NewspaperSection, QByteArray::number(j), {}, catalogPath);
        const qsizetype firstComma = entry.indexOf(',');
        if (firstComma < 0)
            continue;
        // Only a category can take children: a first field that is not the key text of a loaded
        // category (the decimal text of 0 .. count - 1, no sign, no leading zero) adds nothing.
        const QByteArray field1 = entry.left(firstComma);
        const std::optional<qint16> category = integerTextToInt16(field1);
        if (!category || *category < 0 || *category >= categories || QByteArray::number(*category) != field1)
            continue;
        const QByteArray parentKey = '_' + field1;
        const qsizetype secondComma = entry.indexOf(',', firstComma + 1);
        const QByteArray name =
            entry.mid(firstComma + 1, secondComma < 0 ? -1 : secondComma - firstComma - 1);
        nodes.push_back({parentKey + '_' + QByteArray::number(j), parentKey, name, j});
    }
    return nodes;
}

} // namespace lorvik
