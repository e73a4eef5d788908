#pragma once

#include <QLatin1String>
#include <QList>

#include <cstdint>
#include <span>

namespace lorvik {

// The Mandarin readings of a character, as the Unihan database of the build gives them: every
// reading any of its dictionaries lists, without tones, lower case, ü written v (长 → chang, zhang;
// 绿 → lu, lv). None for a character it lists no reading for (a Latin letter, an emoji, a rare
// ideograph). Traditional characters have readings of their own (長 → chang, zhang).
QList<QLatin1String> pinyinReadings(char32_t character);

namespace pinyin {

// A character's readings as a number shared by every character with the same ones (0: none), and
// the syllables of such a set by number, for code that looks up many characters.
std::uint16_t readingSet(char32_t character);
std::span<const std::uint16_t> syllablesOf(std::uint16_t set);

// Syllables are numbered 0 .. syllableCount() - 1 in byte order of their text.
int syllableCount();
QLatin1String syllable(int number);

} // namespace pinyin

} // namespace lorvik
