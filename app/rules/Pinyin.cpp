/*
 * Looks up a character's readings in the generated tables in two steps: the character's block of
 * 256 gives a page, and the page gives a reading-set number. That set number then selects a slice
 * of syllable numbers.
 */
#include "Pinyin.h"

#include "PinyinData.h"

namespace lorvik {

namespace pinyin {

std::uint16_t readingSet(char32_t character)
{
    const std::uint32_t block = character >> 8;
    // Characters past the last block in the table have no readings.
    if (block >= std::uint32_t(pinyindata::PageCount))
        return 0;
    const std::uint16_t page = pinyindata::PageOf[block];
    // PageOf holds one more than the row, so 0 means the whole block has no readings. For example,
    // U+4EBA is block 0x4E, entry 0xBA.
    return page == 0 ? 0 : pinyindata::Pages[page - 1][character & 0xFF];
}

std::span<const std::uint16_t> syllablesOf(std::uint16_t set)
{
    // A set number outside the table gives an empty span instead of reading past SetStart.
    if (set >= pinyindata::SetCount)
        return {};
    return {pinyindata::SetSyllables + pinyindata::SetStart[set],
            pinyindata::SetSyllables + pinyindata::SetStart[set + 1]};
}

int syllableCount()
{
    return pinyindata::SyllableCount;
}

QLatin1String syllable(int number)
{
    // An out-of-range number gives an empty string.
    if (number < 0 || number >= pinyindata::SyllableCount)
        return {};
    return QLatin1String(pinyindata::Syllables[number]);
}

} // namespace pinyin

QList<QLatin1String> pinyinReadings(char32_t character)
{
    QList<QLatin1String> readings;
    for (const std::uint16_t number : pinyin::syllablesOf(pinyin::readingSet(character)))
        readings.append(pinyin::syllable(number));
    return readings;
}

} // namespace lorvik
