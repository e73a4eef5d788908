#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace lorvik {

// The program's key digit text. Its first 22 digits give the key table, two digits an entry; the
// addresses in the catalog file are scrambled with that table. Entries 0 to 8, the ones the
// descrambler reads, are 2, 28 or 30: below 32, so printable ASCII stays printable (never a line
// break or a NUL), and the only characters they turn into a blank are '"', '<' and '>', which no
// address holds, so no scrambled address loses its last character to the reader's trimming.
inline constexpr char KeyDigitText[] = "280230280230022830574193648501726";
static_assert(sizeof(KeyDigitText) - 1 == 33);

// The descrambler's table: 11 two-digit entries, all 0 until filled.
class KeyTable
{
public:
    std::array<qint16, 11> entries{};
    bool filled = false;

    // Entry i is the number written by the digits at positions 2i + 1 and 2i + 2 (from 1). False,
    // and the table left as it was, when the text does not start with 22 digits.
    bool fill(QByteArrayView digits = KeyDigitText);
};

// Unscrambles text: the character at position p (from 1) has its code page 936 code combined by
// exclusive or with entry p mod 9 of the table, and the result is turned back into a character. On
// ASCII text it is its own inverse, so it also makes the scrambled form of an address.
QByteArray DecodeStr(const QByteArray &text, const KeyTable &keyTable);

// The address of the newspaper with the given index: its entry of section "1" of the catalog file,
// read afresh, with the scrambled part unscrambled. Empty text when the entry is missing or has no
// address, and while the key table is not yet filled: the still scrambled text is no address.
QByteArray gethttp(qint16 index, const QString &catalogPath, const KeyTable &keyTable);

} // namespace lorvik
