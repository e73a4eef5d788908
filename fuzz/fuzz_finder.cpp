// The newspaper search on random names and queries.
//
// Input: UTF-16 code units (lone surrogates included). The text before the last U+0000 holds the
// names, one per line; the text after it is the query, newlines and all.
//
// What must hold:
// - every search returns positions of the list, each once, in increasing order, in bounded time;
// - a query of nothing but spaces finds every name, and spaces added to a query change nothing;
// - a name finds itself, and so does its spelling by the first reading of each character (the
//   character itself where it has none), when both are within the limits of names and queries.
#include "FuzzSupport.h"

#include <NewspaperFinder.h>
#include <Pinyin.h>

#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace lorvik;

namespace {

void checkPositions(const QList<int> &found, qsizetype size)
{
    for (qsizetype k = 0; k < found.size(); ++k) {
        FUZZ_CHECK(found[k] >= 0 && found[k] < size);
        FUZZ_CHECK(k == 0 || found[k - 1] < found[k]);
    }
}

QString spelled(const QString &name)
{
    QString out;
    for (const char32_t c : name.toUcs4()) {
        const QList<QLatin1String> readings = pinyinReadings(c);
        // Not QString::fromUcs4: it would take a U+FEFF for a byte order mark and drop it.
        if (!readings.isEmpty()) {
            out += readings.first();
        } else if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(char16_t(c));
        }
    }
    return out;
}

qsizetype charactersBesidesSpaces(const QString &text)
{
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4())
        count += QChar::isSpace(c) ? 0 : 1;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const qsizetype split = text.lastIndexOf(QChar(0));
    const QStringList names = split < 0 ? QStringList() : text.left(split).split(QLatin1Char('\n'));
    const QString query = split < 0 ? text : text.mid(split + 1);

    const NewspaperFinder finder(names);
    FUZZ_CHECK(finder.size() == names.size());
    const QList<int> found = finder.find(query);
    checkPositions(found, names.size());
    FUZZ_CHECK(finder.find(QLatin1Char(' ') + query + QStringLiteral("\n")) == found);
    if (charactersBesidesSpaces(query) == 0)
        FUZZ_CHECK(found.size() == names.size());

    for (qsizetype k = 0; k < names.size() && k < 8; ++k) {
        const QString &name = names[k];
        if (charactersBesidesSpaces(name) > NewspaperFinder::MaxNameCharacters)
            continue;
        for (const QString &own : {name, spelled(name)}) {
            if (charactersBesidesSpaces(own) > NewspaperFinder::MaxQueryCharacters)
                continue;
            const QList<int> self = finder.find(own);
            checkPositions(self, names.size());
            FUZZ_CHECK(self.contains(int(k)));
        }
    }
    return 0;
}
