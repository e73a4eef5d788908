#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace lorvik {

// Text in the ANSI code page 936, the code page of both profile files. Everything below the widgets
// works on the bytes; these functions are used only where text reaches the screen or leaves it.

// Bytes to text. Bytes the code page does not map (a lone lead byte, a pair that glibc's CP936
// refuses) become one lone surrogate U+DC00 + byte each, so that toCp936(fromCp936(b)) == b for
// every byte string b.
QString fromCp936(const QByteArray &bytes);

// Text to bytes. A lone surrogate U+DC00..U+DCFF becomes its byte again; a character the code page
// cannot hold becomes "?".
QByteArray toCp936(const QString &text);

// True when every character of the bytes has a character of its own in the code page.
bool isCp936Text(const QByteArray &bytes);

// True for a byte that can begin a double-byte character (0x81..0xFE).
constexpr bool isCp936LeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// True for a byte that can end a double-byte character (0x40..0x7E, 0x80..0xFE).
constexpr bool isCp936TrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// The length in bytes (1 or 2) of the character that starts at pos: a lead byte followed by a trail
// byte is one double-byte character, every other byte a character of its own.
inline qsizetype cp936CharLength(const QByteArray &bytes, qsizetype pos)
{
    if (pos + 1 < bytes.size() && isCp936LeadByte(static_cast<unsigned char>(bytes[pos])) &&
        isCp936TrailByte(static_cast<unsigned char>(bytes[pos + 1])))
        return 2;
    return 1;
}

// The character codes of the bytes, one per character: a single byte gives 0..255, a double-byte
// character lead * 256 + trail read as a signed 16-bit number (D6 D0 gives -10544).
std::vector<qint16> cp936Codes(const QByteArray &bytes);

// Appends the character with the given code: 0..255 is one byte, any other value the two bytes
// (code >> 8) & 0xFF and code & 0xFF.
void appendCp936Code(QByteArray &bytes, qint16 code);

} // namespace lorvik
