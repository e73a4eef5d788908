/*
 * Turns the catalog walk into tree nodes. Both loadCatalog overloads wrap their value source in a
 * reader and pass it to one shared builder. The builder adds the categories and the resolved
 * newspapers and, when nothing loads, logs why.
 */
#include "CatalogStage.h"

#include "CatalogLog.h"

#include <PlatformLog.h>
#include <Profile.h>

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace lorvik {

namespace {

std::vector<CatalogNode> loadCatalogWith(const QString &catalogPath, const CatalogValueReader &read)
{
    std::vector<CatalogNode> nodes;
    forEachCatalogEntry(
        read,
        [&](qint16 i, const QByteArray &name) {
            // Category i gets key "_i" and tag i - 1, so category 0 has tag -1 and category 5 has
            // tag 4.
            nodes.push_back({'_' + QByteArray::number(i), {}, name, static_cast<qint16>(i - 1)});
        },
        [&](const CatalogNewspaper &paper) {
            if (!paper.category)
                return;
            // The first field already matched a category key exactly, so prefixing '_' yields that
            // category node's own key; newspaper 12 under "3" becomes "_3_12".
            const QByteArray parentKey = '_' + paper.fields->category;
            nodes.push_back({parentKey + '_' + QByteArray::number(paper.index), parentKey, paper.fields->name,
                             paper.index});
        });
    // Newspapers load only under categories, so an empty result means no category loaded.
    if (nodes.empty()) {
        // access runs before errno is read, so the text describes the error that access set. A
        // readable file means the count, not the file, was at fault.
        const QString reason = ::access(QFile::encodeName(catalogPath).constData(), R_OK) != 0
                                   ? systemErrorText(errno)
                                   : QStringLiteral("节 [0] 的 num 不是大于 0 的整数");
        qCWarning(lcCatalog).noquote()
            << QStringLiteral("%1：目录中没有载入任何分类：%2").arg(catalogPath, reason);
    }
    return nodes;
}

} // namespace

std::vector<CatalogNode> loadCatalog(const QString &catalogPath)
{
    // The lambda captures the snapshot by reference, which holds because it is used only until
    // loadCatalogWith returns.
    const ProfileSnapshot catalog(catalogPath);
    return loadCatalogWith(
        catalogPath, [&](const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue) {
            return catalog.value(section, key, defaultValue);
        });
}

std::vector<CatalogNode> loadCatalog(const QString &catalogPath, IniReader read)
{
    return loadCatalogWith(
        catalogPath, [&](const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue) {
            // The path goes with every call, so read is asked once per value, in the walk's order.
            return read(section, key, defaultValue, catalogPath);
        });
}

} // namespace lorvik
