#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace lorvik::unihan {

// The fields of Unihan_Readings.txt that give Mandarin readings: the usual reading, the readings of
// the three dictionaries and the readings counted in the frequency list. A character matches by any.
inline constexpr const char *MandarinFields[] = {"kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013",
                                                 "kHanyuPinlu"};

// The whole text of a Unihan data file, as installed (bzip2-compressed when the name ends in .bz2) or
// plain; nothing when the file cannot be read or does not decompress.
std::optional<QByteArray> readUnihanFile(const QString &path);

// A reading as the user types it: no tone marks, lower case, ü written v ("lǜ" → "lv", "m̀" → "m",
// "ế" → "e"). Empty when the text holds anything but Latin letters and tone marks.
std::string tonelessReading(const QString &reading);

// The readings of one field's value: "0117.100:chán 0207.100:dān", "10654.060:dān,dǎn",
// "dōu dū", "zhǎng(1879) cháng(1179)" each give their readings in order, with tones.
QStringList readingsOfValue(const QByteArray &value);

// Every character with a Mandarin reading and its toneless readings, from the text of
// Unihan_Readings.txt. A line that does not parse is counted in *badLines and skipped.
std::map<char32_t, std::set<std::string>> mandarinReadings(const QByteArray &text, int *badLines);

} // namespace lorvik::unihan
