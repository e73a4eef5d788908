#include "NewspaperFinder.h"

#include "Pinyin.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <utility>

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

// A character among the letters of a name or a query: a Latin letter or digit is a bit of its own,
// any other character shares one of the other bits with others.
std::uint64_t letterBit(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return std::uint64_t(1) << (c - U'a');
    if (c >= U'0' && c <= U'9')
        return std::uint64_t(1) << (26 + c - U'0');
    return std::uint64_t(1) << (36 + c % 28);
}

struct Syllable
{
    std::uint8_t length;
    std::uint64_t letters; // the letters a query may spell it with: "u" too where it has "v"
};

const std::vector<Syllable> &syllables()
{
    static const std::vector<Syllable> all = [] {
        std::vector<Syllable> list(static_cast<size_t>(pinyin::syllableCount()));
        for (int s = 0; s < pinyin::syllableCount(); ++s) {
            const QLatin1String text = pinyin::syllable(s);
            std::uint64_t letters = 0;
            for (const char c : text)
                letters |= letterBit(char32_t(c)) | (c == 'v' ? letterBit(U'u') : 0);
            list[size_t(s)] = {std::uint8_t(text.size()), letters};
        }
        return list;
    }();
    return all;
}

// Sets of query positions, bits 0 .. length, as words of 64 bits.
using Word = std::uint64_t;
constexpr int MaxWords = (NewspaperFinder::MaxQueryCharacters + 1 + 63) / 64;
// A syllable of pinyin has six letters at the most (zhuang); a longer one in the table is spelled by
// its first six.
constexpr int MaxSyllableLetters = 6;

// What the query can spell, as sets of its positions, made when a character of a name first needs
// them: the positions where each character of the query stands, and for a set of readings and n
// the positions p + n where the query's letters from p on spell the first n letters of one of the
// readings.
class QuerySpelling
{
public:
    QuerySpelling(const std::vector<char32_t> &query, int words, std::uint32_t sets)
        : m_query(query), m_wordCount(words), m_words(1, 0), m_setStart(size_t(sets), Unknown),
          m_syllableStart(size_t(pinyin::syllableCount()), Unknown)
    {
        m_ascii.fill(Unknown);
        for (size_t p = 0; p < query.size(); ++p) {
            const char32_t c = query[p];
            std::uint32_t *start = nullptr;
            if (c < 0x80) {
                start = &m_ascii[c];
            } else {
                auto at = std::find_if(m_others.begin(), m_others.end(),
                                       [c](const auto &o) { return o.first == c; });
                if (at == m_others.end())
                    at = m_others.insert(m_others.end(), {c, Unknown});
                start = &at->second;
            }
            if (*start == Unknown)
                *start = addZeros(1);
            m_words[*start + p / 64] |= Word(1) << (p % 64);
        }
        std::sort(m_others.begin(), m_others.end());
    }

    // The positions where the character stands in the query, or nullptr where it does not.
    const Word *at(char32_t c) const
    {
        std::uint32_t start = Unknown;
        if (c < 0x80) {
            start = m_ascii[c];
        } else if (!m_others.empty()) {
            const auto found =
                std::lower_bound(m_others.begin(), m_others.end(), std::pair(c, std::uint32_t(0)));
            if (found != m_others.end() && found->first == c)
                start = found->second;
        }
        return start == Unknown ? nullptr : m_words.data() + start;
    }

    // For the set of readings, the positions for n = 1 .. longest one after another; longest is
    // the most letters any of its readings lets the query spell from one position (0: none).
    const Word *endsOf(std::uint16_t set, int *longest)
    {
        std::uint32_t &start = m_setStart[set];
        if (start == Unknown)
            start = makeSet(set);
        *longest = int(m_words[start]);
        return m_words.data() + start + 1;
    }

private:
    static constexpr std::uint32_t Unknown = UINT32_MAX;

    std::uint32_t addZeros(int masks)
    {
        const auto start = std::uint32_t(m_words.size());
        m_words.resize(m_words.size() + size_t(masks) * size_t(m_wordCount), 0);
        return start;
    }

    // Positions p from which the query's next n letters are the syllable's first n, for n = 1 ..
    // its length; the count in front.
    std::uint32_t makeSyllable(int number)
    {
        const QLatin1String text = pinyin::syllable(number).left(MaxSyllableLetters);
        const auto start = std::uint32_t(m_words.size());
        m_words.push_back(0);
        addZeros(int(text.size()));
        int longest = 0;
        const int length = int(m_query.size());
        for (int p = 0; p < length; ++p) {
            int n = 0;
            while (n < text.size() && p + n < length) {
                const char32_t typed = m_query[size_t(p + n)];
                const char32_t wanted = char32_t(text[n].unicode());
                if (typed != wanted && !(wanted == U'v' && typed == U'u'))
                    break;
                ++n;
                m_words[start + 1 + size_t(n - 1) * size_t(m_wordCount) + size_t(p) / 64] |= Word(1)
                                                                                             << (p % 64);
            }
            longest = std::max(longest, n);
        }
        m_words[start] = Word(longest);
        return start;
    }

    std::uint32_t makeSet(std::uint16_t set)
    {
        int longest = 0;
        for (const std::uint16_t s : pinyin::syllablesOf(set)) {
            std::uint32_t &syllable = m_syllableStart[s];
            if (syllable == Unknown)
                syllable = makeSyllable(s);
            longest = std::max(longest, int(m_words[syllable]));
        }
        const auto start = std::uint32_t(m_words.size());
        m_words.push_back(Word(longest));
        addZeros(longest);
        for (const std::uint16_t s : pinyin::syllablesOf(set)) {
            const std::uint32_t syllable = m_syllableStart[s];
            const size_t masks = size_t(m_words[syllable]) * size_t(m_wordCount);
            for (size_t k = 0; k < masks; ++k)
                m_words[start + 1 + k] |= m_words[syllable + 1 + k];
        }
        // From the positions where n letters start to those where they end.
        for (int n = 1; n <= longest; ++n) {
            Word *level = m_words.data() + start + 1 + size_t(n - 1) * size_t(m_wordCount);
            for (int w = m_wordCount - 1; w >= 0; --w)
                level[w] = (level[w] << n) | (w > 0 ? level[w - 1] >> (64 - n) : 0);
        }
        return start;
    }

    const std::vector<char32_t> &m_query;
    int m_wordCount;
    // Every set of positions, one after another, after a word of nothing: the word before a set is
    // read with position 0's word, where it meets nothing.
    std::vector<Word> m_words;
    std::array<std::uint32_t, 0x80> m_ascii;
    std::vector<std::pair<char32_t, std::uint32_t>> m_others;
    std::vector<std::uint32_t> m_setStart;
    std::vector<std::uint32_t> m_syllableStart;
};

// One character's step over the words low .. top of the positions (those below low are zero): each
// live position p of current from which the character spells n letters goes to p + n in next. By
// its readings letter by letter: what went n - 1 letters goes one further where a spelling of n
// letters ends (ends: those positions for n = 1 .. Levels, stride words apart); by the character
// itself one letter, where it stands in the query (standing). Levels is a constant, so that each
// word takes a fixed run of operations.
template <int Levels>
void step(const Word *current, Word *next, int low, int top, const Word *ends, size_t stride,
          const Word *standing)
{
    const auto levels = std::make_index_sequence<Levels>{};
    if (top == 0) { // a query of up to 63 letters: one word, nothing carried into another
        const Word here = current[0];
        Word going = here; // what went N letters
        Word moved = 0;
        [&]<size_t... N>(std::index_sequence<N...>)
        {
            ((going = (going << 1) & ends[N * stride], moved |= going), ...);
        }
        (levels);
        if (standing)
            moved |= (here & standing[0]) << 1;
        next[0] = moved;
        return;
    }
    std::array<Word, Levels> below = {}; // what went N letters in the word below
    for (int w = low; w <= top; ++w) {
        const Word here = current[w];
        Word going = here;
        Word shifted = 0;
        Word moved = 0;
        [&]<size_t... N>(std::index_sequence<N...>)
        {
            ((shifted = (going << 1) | (below[N] >> 63), below[N] = going,
              going = shifted & ends[N * stride + size_t(w)], moved |= going),
             ...);
        }
        (levels);
        if (standing)
            moved |= ((here & standing[w]) << 1) | ((current[w - 1] & standing[w - 1]) >> 63);
        next[w] = moved;
    }
}

// step with as many levels as given, 0 .. MaxSyllableLetters: no spelling is longer than a
// syllable, which is cut to that many letters. Chosen by comparison, so that each is inlined.
template <size_t... Levels>
void stepWith(int levels, std::index_sequence<Levels...>, const Word *current, Word *next, int low, int top,
              const Word *ends, size_t stride, const Word *standing)
{
    (void)((levels == int(Levels) &&
            (step<int(Levels)>(current, next, low, top, ends, stride, standing), true)) ||
           ...);
}

} // namespace

NewspaperFinder::NewspaperFinder(const QStringList &names)
{
    const std::vector<Syllable> &facts = syllables();
    m_longest.reserve(size_t(names.size()));
    m_letters.reserve(size_t(names.size()));
    m_start.reserve(size_t(names.size()) + 1);
    m_units.reserve(size_t(names.size()) * 8);
    for (const QString &name : names) {
        int count = 0;
        int longest = 0;
        std::uint64_t letters = 0;
        forEachCharacter(name, [&](char32_t c) {
            const std::uint16_t set = pinyin::readingSet(c);
            int spelling = 1;
            letters |= letterBit(c);
            for (const std::uint16_t s : pinyin::syllablesOf(set)) {
                spelling = std::max(spelling, int(facts[s].length));
                letters |= facts[s].letters;
            }
            m_units.push_back({c, set, std::uint16_t(spelling)});
            m_readingSets = std::max(m_readingSets, std::uint32_t(set) + 1);
            longest += spelling;
            return ++count < MaxNameCharacters;
        });
        for (size_t u = m_units.size() - 1; count > 1; --u, --count)
            m_units[u - 1].rest += m_units[u].rest;
        m_start.push_back(std::uint32_t(m_units.size()));
        m_longest.push_back(std::uint16_t(longest));
        m_letters.push_back(letters);
        m_longestOfAll = std::max(m_longestOfAll, longest);
    }
}

QList<int> NewspaperFinder::find(const QString &query) const
{
    const int limit = std::min(m_longestOfAll, MaxQueryCharacters);
    std::vector<char32_t> q;
    std::uint64_t letters = 0;
    bool tooLong = false;
    forEachCharacter(query, [&](char32_t c) {
        q.push_back(c);
        letters |= letterBit(c);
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

    // Walks each name keeping the set of query positions spelled so far by runs of characters
    // ending at the current one; a new run may start at every character. A character moves all
    // the positions at once, a few operations on each word of them, however many are alive.
    const int length = int(q.size());
    const int words = (length + 1 + 63) / 64;
    const size_t endWord = size_t(length) / 64;
    const Word endBit = Word(1) << (length % 64);
    QuerySpelling spelling(q, words, m_readingSets);
    // Each with a word of nothing before position 0.
    std::array<Word, MaxWords + 1> first = {};
    std::array<Word, MaxWords + 1> second = {};
    for (int k = 0; k < size(); ++k) {
        // Names too short to spell the query, or without a letter of it, are passed over at once.
        if (m_longest[size_t(k)] < length || (letters & ~m_letters[size_t(k)]) != 0)
            continue;
        Word *current = first.data() + 1;
        Word *next = second.data() + 1;
        // Only the words low .. high of the sets can hold live positions: below low they are zero,
        // for a position p there needs more letters (length - p) than the rest of the name can
        // spell, and so does every position it leads to; above high nothing has been reached.
        int low = 0;
        int high = 0;
        for (std::uint32_t u = m_start[size_t(k)]; u < m_start[size_t(k) + 1]; ++u) {
            const Unit unit = m_units[u];
            const int alive = std::max(0, length - int(unit.rest));
            for (; low < alive / 64; ++low)
                current[low] = next[low] = 0;
            if (alive == 0)
                current[0] |= 1;
            int longest = 0;
            const Word *ends = unit.readings == 0 ? nullptr : spelling.endsOf(unit.readings, &longest);
            // After endsOf, which may add to the sets and move them.
            const Word *standing = spelling.at(unit.character);
            const int top = std::min(high + 1, words - 1);
            if (low > top)
                break; // nothing alive, and a run that starts here is too short
            stepWith(longest, std::make_index_sequence<MaxSyllableLetters + 1>{}, current, next, low, top,
                     ends, size_t(words), standing);
            if (next[top] != 0)
                high = top;
            if (next[endWord] & endBit) {
                found.append(k);
                break;
            }
            std::swap(current, next);
        }
        std::fill_n(first.begin() + 1, high + 1, 0);
        std::fill_n(second.begin() + 1, high + 1, 0);
    }
    return found;
}

} // namespace lorvik
