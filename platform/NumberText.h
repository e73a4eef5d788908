#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace lorvik {

// The number conversions the program's files rely on.

// A count read from a profile: decimal digits with an optional leading "-", within -32768..32767.
// Anything else (empty text, blanks, a "+", letters, a value out of range) gives nullopt, which the
// callers take as a count of 0.
std::optional<qint16> integerTextToInt16(const QByteArray &text);

// The number at the start of a text, as a favourite's index is read: spaces, tabs and line feeds
// anywhere are ignored; then an optional sign, digits, an optional "." and fraction, an optional
// exponent ("E" or "e", optional sign, digits). Reading stops at the first character that cannot
// continue the number; a text without a leading number gives 0. " 1 2x" gives 12.
double leadingNumber(const QString &text);

// Rounds half to even; nullopt when the result lies outside the type's range, or for NaN and
// infinities. 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 32767.5 -> nullopt.
std::optional<qint16> roundToInt16(double value);
std::optional<qint32> roundToInt32(double value);

// Removes spaces (U+0020) from both ends; tabs and other blanks stay.
QString trimSpaces(const QString &text);

// Splits at every comma: empty text gives no elements, any other text one more than it has commas.
QStringList splitAtCommas(const QString &text);

} // namespace lorvik
