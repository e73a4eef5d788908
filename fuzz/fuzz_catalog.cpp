// The catalog stage on random catalog files (lorvik.dll), and the address of every newspaper it
// loads.
//
// What must hold, whatever the file holds:
// - the categories come first: keys "_0" .. "_(num-1)" of section "0", each with its name (empty
//   when missing) and the tag i - 1; a "num" that is not a whole number above 0 loads none;
// - every newspaper hangs under a loaded category named exactly by its entry's first field, shows
//   the entry's second field, carries its own index as tag, and the indices ascend; every entry
//   that names a loaded category that way is there;
// - gethttp gives an address of as many bytes as the scrambled text it unscrambles, and none at all
//   while the key table is unfilled;
// - no crash, no hang (the runner's -timeout), no memory blow-up (-rss_limit_mb).
#include "FuzzSupport.h"

#include <CatalogStage.h>
#include <NumberText.h>
#include <Profile.h>
#include <ReadIni.h>
#include <gethttp.h>

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace lorvik;

namespace {

qint16 countOf(const QByteArray &section, const QString &path)
{
    return integerTextToInt16(ReadIni(section, CatalogCountKey, "0", path)).value_or(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fuzz::writeFreshFile(content);
    const std::vector<CatalogNode> nodes = loadCatalog(path);
    // The reader's view of the file, parsed once: what every ReadIni of the stage must have given.
    const ProfileIndex index = ProfileIndex::parse(content);
    const auto valueOf = [&](const QByteArray &section, const QByteArray &key, const QByteArray &fallback) {
        const ProfileIndex::Entry *entry = index.find(section, key);
        return cutToProfileLimit(entry ? entry->value : fallback);
    };

    const qint16 categories = std::max<qint16>(countOf(CatalogCategorySection, path), 0);
    FUZZ_CHECK(nodes.size() >= std::size_t(categories));
    QSet<QByteArray> categoryKeys;
    for (qint16 i = 0; i < categories; ++i) {
        const CatalogNode &node = nodes[std::size_t(i)];
        FUZZ_CHECK(node.key == '_' + QByteArray::number(i));
        FUZZ_CHECK(node.parentKey.isEmpty());
        FUZZ_CHECK(node.tag == i - 1);
        FUZZ_CHECK(node.text == valueOf(CatalogCategorySection, QByteArray::number(i), {}));
        categoryKeys.insert(node.key);
    }

    KeyTable unfilled;
    KeyTable table;
    FUZZ_CHECK(table.fill());
    const qint16 newspapers = std::max<qint16>(countOf(CatalogNewspaperSection, path), 0);
    FUZZ_CHECK(nodes.size() - std::size_t(categories) <= std::size_t(newspapers));
    int previous = -1;
    for (std::size_t n = std::size_t(categories); n < nodes.size(); ++n) {
        const CatalogNode &node = nodes[n];
        FUZZ_CHECK(node.tag > previous && node.tag < newspapers);
        previous = node.tag;
        FUZZ_CHECK(categoryKeys.contains(node.parentKey));
        FUZZ_CHECK(node.key == node.parentKey + '_' + QByteArray::number(node.tag));

        const QByteArray entry = valueOf(CatalogNewspaperSection, QByteArray::number(node.tag), {});
        const QByteArray field1 = node.parentKey.mid(1);
        FUZZ_CHECK(entry.startsWith(field1 + ','));
        const QByteArray rest = entry.mid(field1.size() + 1);
        FUZZ_CHECK(rest.startsWith(node.text));
        FUZZ_CHECK(!node.text.contains(','));
        FUZZ_CHECK(rest.size() == node.text.size() || rest[node.text.size()] == ',');

        FUZZ_CHECK(gethttp(node.tag, path, unfilled).isEmpty());
        const qsizetype second = entry.indexOf(',', field1.size() + 1);
        const QByteArray scrambled = second < 0 ? QByteArray() : entry.mid(second + 1);
        FUZZ_CHECK(gethttp(node.tag, path, table).size() == scrambled.size());
    }

    // And none is missing: every entry with a comma after the exact key text of a loaded category.
    std::size_t expected = 0;
    for (qint16 j = 0; j < newspapers; ++j) {
        const QByteArray entry = valueOf(CatalogNewspaperSection, QByteArray::number(j), {});
        const qsizetype comma = entry.indexOf(',');
        expected += comma >= 0 && categoryKeys.contains('_' + entry.left(comma));
    }
    FUZZ_CHECK(nodes.size() - std::size_t(categories) == expected);
    fuzz::removeFile(path);
    return 0;
}
