/*
 * Parses the catalog's entries and walks it in load order. forEachCatalogEntry reads each
 * section's count through the given reader and hands every category to one callback. It then
 * splits each newspaper entry and resolves its first field against the category count just read,
 * so a newspaper can only name a category that the same walk reported.
 */
#include "CatalogFile.h"

#include <NumberText.h>

namespace lorvik {

std::optional<NewspaperEntry> splitNewspaperEntry(const QByteArray &entry)
{
    // Example: "3,Daily,abc,d" splits into "3", "Daily" and "abc,d"; "3,Daily" gives an empty
    // address; "Daily" gives nullopt.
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
    // Comparing with the number's own decimal text rejects any other spelling the parse may still
    // accept, such as "07", so the field must match a category key byte for byte. A number outside
    // 0 .. categoryCount - 1 names no reported category.
    if (!number || *number < 0 || *number >= categoryCount || QByteArray::number(*number) != field)
        return std::nullopt;
    return number;
}

qint16 catalogCount(const CatalogValueReader &read, const QByteArray &section)
{
    // An unparsable count falls back to 0 and a negative one is raised to 0, so the caller's loops
    // never run for that section.
    return std::max<qint16>(integerTextToInt16(read(section, CatalogCountKey, "0")).value_or(0), 0);
}

void forEachCatalogEntry(const CatalogValueReader &read,
                         const std::function<void(qint16 number, const QByteArray &name)> &category,
                         const std::function<void(const CatalogNewspaper &newspaper)> &newspaper)
{
    const qint16 categories = catalogCount(read, CatalogCategorySection);
    // A missing key is read with an empty default, so the category is still reported, with an
    // empty name.
    for (qint16 i = 0; i < categories; ++i)
        category(i, read(CatalogCategorySection, QByteArray::number(i), {}));

    const qint16 newspapers = catalogCount(read, CatalogNewspaperSection);
    for (qint16 j = 0; j < newspapers; ++j) {
        CatalogNewspaper paper;
        paper.index = j;
        paper.value = read(CatalogNewspaperSection, QByteArray::number(j), {});
        // fields stays nullopt for an entry without a comma, and category then stays nullopt too.
        paper.fields = splitNewspaperEntry(paper.value);
        // Only a category can take children: a first field that names anything else adds nothing.
        if (paper.fields)
            paper.category = categoryOfField(paper.fields->category, categories);
        // Every key 0 .. num - 1 reaches the callback, loaded or not; it is up to the callback to
        // skip those without a category.
        newspaper(paper);
    }
}

} // namespace lorvik
