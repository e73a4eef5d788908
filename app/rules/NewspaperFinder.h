#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace lorvik {

// Finds newspapers by what the reader types into the search field. A query matches a name when it
// spells a run of the name's consecutive characters, starting at any character ("rb" finds every
// 日报): each character is spelled by itself or, for a Chinese character, by the start of any of its
// readings (a whole syllable or its first letters: 人民日报 by "人民日报", "日报", "renminribao",
// "renminr", "rmrb", "renmrb", "rm"; 长江 by "cj" and "zj"). Case, spaces (in names and queries alike)
// and full-width forms do not count; "u" and "ü" may stand for "v" (绿 by "lv" and "lu").
class NewspaperFinder
{
public:
    // Names beyond this many characters are matched on their first ones; longer queries match
    // nothing. A query is a name or a part of one, and a newspaper's name is short: this many
    // letters spell 60 characters in full even at six letters a syllable (zhuang), more than any
    // name needs. A search costs in proportion to the query's length in words of 64 letters, and
    // this many keep the worst keystroke (every name as long as a name is matched on, each
    // character's readings alive at every letter) within a few tens of milliseconds.
    static constexpr int MaxNameCharacters = 160;
    static constexpr int MaxQueryCharacters = 360;

    NewspaperFinder() = default;
    // Indexes the names once; positions in find() are positions in this list.
    explicit NewspaperFinder(const QStringList &names);

    // The positions of the names the query matches, in the order of the list. A query of nothing
    // but spaces matches every name. The time it takes grows with the characters of the names
    // and with the query's length in words of 64 letters, never with how many ways a name can be
    // spelled.
    QList<int> find(const QString &query) const;

    qsizetype size() const { return qsizetype(m_longest.size()); }

private:
    struct Unit
    {
        char32_t character;
        std::uint16_t readings;
        // The longest query the rest of the name could spell, from this character on.
        std::uint16_t rest;
    };

    // Each name's characters without spaces, folded, one after another; name k is the range
    // m_start[k] .. m_start[k + 1].
    std::vector<Unit> m_units;
    std::vector<std::uint32_t> m_start{0};
    // The longest query that could match each name, and over all names.
    std::vector<std::uint16_t> m_longest;
    // The letters each name could spell, in the bits of letterBit().
    std::vector<std::uint64_t> m_letters;
    int m_longestOfAll = 0;
    // One more than the highest number of a set of readings in any name.
    std::uint32_t m_readingSets = 0;
};

} // namespace lorvik
