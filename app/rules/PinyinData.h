#pragma once

#include <cstdint>

// The reading table, generated at build time from the installed Unihan database (unihan/
// PinyinTableGen.cpp). Readers go through Pinyin.h.
namespace lorvik::pinyindata {

// The toneless syllables in byte order, each NUL-terminated.
inline constexpr int SyllableWidth = 8;
extern const char Syllables[][SyllableWidth];
extern const int SyllableCount;

// A character's reading set: PageOf[c >> 8] is 0 for a block of 256 characters without readings,
// else 1 + the row of Pages that holds the set of each of its characters (0: none).
extern const std::uint16_t PageOf[];
extern const int PageCount;
extern const std::uint16_t Pages[][256];

// Set s holds the syllables SetSyllables[SetStart[s]] up to SetSyllables[SetStart[s + 1]], by
// number in increasing order; set 0 is empty.
extern const std::uint32_t SetStart[];
extern const std::uint16_t SetSyllables[];
extern const int SetCount;

} // namespace lorvik::pinyindata
