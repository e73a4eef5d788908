#include "CatalogStage.h"

#include "ReadIni.h"

#include <NumberText.h>

#include <QSet>

namespace lorvik {

namespace {

const QByteArray CategorySection = QByteArrayLiteral("0");
const QByteArray NewspaperSection = QByteArrayLiteral("1");
const QByteArray CountKey = QByteArrayLiteral("num");

qint16 readCount(const QByteArray &section, const QString &path)
{
    return integerTextToInt16(ReadIni(section, CountKey, "0", path)).value_or(0);
}

} // namespace

std::vector<CatalogNode> loadCatalog(const QString &catalogPath)
{
    std::vector<CatalogNode> nodes;
    QSet<QByteArray> categoryKeys;

    const qint16 categories = readCount(CategorySection, catalogPath);
    for (qint16 i = 0; i < categories; ++i) {
        const QByteArray key = '_' + QByteArray::number(i);
        nodes.push_back({key,
                         {},
                         ReadIni(CategorySection, QByteArray::number(i), {}, catalogPath),
                         static_cast<qint16>(i - 1)});
        categoryKeys.insert(key);
    }

    const qint16 newspapers = readCount(NewspaperSection, catalogPath);
    nodes.reserve(nodes.size() + std::max<qint16>(newspapers, 0));
    for (qint16 j = 0; j < newspapers; ++j) {
        const QByteArray entry = ReadIni(NewspaperSection, QByteArray::number(j), {}, catalogPath);
        const qsizetype firstComma = entry.indexOf(',');
        if (firstComma < 0)
            continue;
        // Only a category can take children: a first field that names anything else adds nothing.
        const QByteArray parentKey = '_' + entry.left(firstComma);
        if (!categoryKeys.contains(parentKey))
            continue;
        const qsizetype secondComma = entry.indexOf(',', firstComma + 1);
        const QByteArray name =
            entry.mid(firstComma + 1, secondComma < 0 ? -1 : secondComma - firstComma - 1);
        nodes.push_back({parentKey + '_' + QByteArray::number(j), parentKey, name, j});
    }
    return nodes;
}

} // namespace lorvik
