#include "NewspaperFinder.h"

#include "Pinyin.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace lorvik {

namespace {

// The same character for upper and lower case, full-width and ASCII forms, ü and v.
char32_t folded(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    c = QChar::toCaseFolded(c);
    return c == 0xFC ? U'v' : c;
}

// Calls f with each character of the text but spaces, folded, until f returns false. A lone
// surrogate (a damaged file) counts as U+FFFD.
template <typename F> void forEachCharacter(const QString &text, F f)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype k = 0; k < size; ++k) {
        char32_t c = units[k];
        if (QChar::isHighSurrogate(c) && k + 1 < size && QChar::isLowSurrogate(units[k + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), units[++k]);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (QChar::isSpace(c))
            continue;
        if (!f(folded(c)))
            return;
    }
}

const std::vector<std::uint8_t> &syllableLengths()
{
    static const std::vector<std::uint8_t> lengths = [] {
        std::vector<std::uint8_t> l(static_cast<size_t>(pinyin::syllableCount()));
        for (int s = 0; s < pinyin::syllableCount(); ++s)
            l[size_t(s)] = std::uint8_t(pinyin::syllable(s).size());
        return l;
    }();
    return lengths;
}

// Query positions are bits 0 .. length of a bit set of a fixed number of words.
constexpr int MaxWords = (NewspaperFinder::MaxQueryCharacters + 1 + 63) / 64;
using Positions = std::array<std::uint64_t, MaxWords>;

} // namespace

NewspaperFinder::NewspaperFinder(const QStringList &names)
{
    const std::vector<std::uint8_t> &lengths = syllableLengths();
    m_longest.reserve(size_t(names.size()));
    m_start.reserve(size_t(names.size()) + 1);
    m_units.reserve(size_t(names.size()) * 8);
    for (const QString &name : names) {
        int count = 0;
        int longest = 0;
        forEachCharacter(name, [&](char32_t c) {
            const std::uint16_t set = pinyin::readingSet(c);
            int spelling = 1;
            for (const std::uint16_t s : pinyin::syllablesOf(set))
                spelling = std::max(spelling, int(lengths[s]));
            m_units.push_back({c, set});
            longest += spelling;
            return ++count < MaxNameCharacters;
        });
        m_start.push_back(std::uint32_t(m_units.size()));
        m_longest.push_back(std::uint16_t(longest));
        m_longestOfAll = std::max(m_longestOfAll, longest);
    }
}

QList<int> NewspaperFinder::find(const QString &query) const
{
    const int limit = std::min(m_longestOfAll, MaxQueryCharacters);
    std::vector<char32_t> q;
    bool tooLong = false;
    forEachCharacter(query, [&](char32_t c) {
        q.push_back(c);
        tooLong = int(q.size()) > limit;
        return !tooLong;
    });
    QList<int> found;
    if (tooLong)
        return found;
    if (q.empty()) {
        found.reserve(size());
        for (int k = 0; k < size(); ++k)
            found.append(k);
        return found;
    }

    // How many characters from each query position spell the start of each syllable.
    const int length = int(q.size());
    const int syllables = pinyin::syllableCount();
    std::vector<std::uint8_t> spelled(size_t(length) * size_t(syllables), 0);
    for (int p = 0; p < length; ++p) {
        if (q[size_t(p)] > 0x7F)
            continue;
        for (int s = 0; s < syllables; ++s) {
            const QLatin1String text = pinyin::syllable(s);
            int n = 0;
            while (n < text.size() && p + n < length) {
                const char32_t typed = q[size_t(p + n)];
                const char32_t wanted = char32_t(text[n].unicode());
                if (typed != wanted && !(wanted == U'v' && typed == U'u'))
                    break;
                ++n;
            }
            spelled[size_t(p) * size_t(syllables) + size_t(s)] = std::uint8_t(n);
        }
    }

    // Walks each name keeping the set of query positions spelled so far by runs of characters
    // ending at the current one; a new run may start at every character.
    const int words = (length + 1 + 63) / 64;
    const size_t endWord = size_t(length) / 64;
    const std::uint64_t endBit = std::uint64_t(1) << (length % 64);
    Positions current;
    Positions next;
    for (int k = 0; k < size(); ++k) {
        if (m_longest[size_t(k)] < length)
            continue;
        std::fill_n(current.begin(), words, 0);
        for (std::uint32_t u = m_start[size_t(k)]; u < m_start[size_t(k) + 1]; ++u) {
            const Unit unit = m_units[u];
            const std::span<const std::uint16_t> readings = pinyin::syllablesOf(unit.readings);
            current[0] |= 1;
            std::fill_n(next.begin(), words, 0);
            for (int w = 0; w < words; ++w) {
                for (std::uint64_t bits = current[size_t(w)]; bits != 0; bits &= bits - 1) {
                    const int p = w * 64 + std::countr_zero(bits);
                    if (q[size_t(p)] == unit.character)
                        next[size_t(p + 1) / 64] |= std::uint64_t(1) << ((p + 1) % 64);
                    const std::uint8_t *row = spelled.data() + size_t(p) * size_t(syllables);
                    for (const std::uint16_t s : readings)
                        for (int end = p + 1; end <= p + row[s]; ++end)
                            next[size_t(end) / 64] |= std::uint64_t(1) << (end % 64);
                }
            }
            if (next[endWord] & endBit) {
                found.append(k);
                break;
            }
            std::copy_n(next.begin(), words, current.begin());
        }
    }
    return found;
}

} // namespace lorvik
