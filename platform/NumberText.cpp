/*
 * Parses and rounds the numbers read from profile text. It offers strict 16-bit decimal counts and
 * a lenient leading-number reader that passes a cleaned prefix to strtod_l in a C numeric locale.
 * It also rounds half to even into 16- and 32-bit ranges and provides two small string helpers.
 */
#include "NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace lorvik {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A C locale of our own: strtod must read "." as the decimal point whatever LC_NUMERIC says.
locale_t cNumericLocale()
{
    // Created once, on the first call, and shared by every later call.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::optional<double> roundHalfToEven(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double floor = std::floor(value);
    // For negatives the fraction is still measured from below: -2.5 has floor -3 and fraction 0.5.
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    // Ties go to the even neighbour: 2.5 gives 2, and -0.5 has floor -1, which is odd, so it gives
    // 0.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

} // namespace

std::optional<qint16> integerTextToInt16(const QByteArray &text)
{
    qsizetype pos = 0;
    const bool negative = text.startsWith('-');
    if (negative)
        pos = 1;
    if (pos == text.size())
        return std::nullopt;
    int value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value cannot overflow int. 32768 is let through so that
        // "-32768" can be read; the range check after negation then rejects "32768".
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 32767)
        return std::nullopt;
    return static_cast<qint16>(value);
}

double leadingNumber(const QString &text)
{
    // Gather the characters that count, then take the longest prefix that forms a number.
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        // Non-ASCII characters become 0x7f, which no rule below accepts, so they end the number.
        compact.append(u < 0x80 ? static_cast<char>(u) : '\x7f');
    }
    qsizetype pos = 0;
    const qsizetype n = compact.size();
    if (pos < n && (compact[pos] == '+' || compact[pos] == '-'))
        ++pos;
    qsizetype digits = 0;
    while (pos < n && isAsciiDigit(compact[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < n && compact[pos] == '.') {
        ++pos;
        while (pos < n && isAsciiDigit(compact[pos])) {
            ++pos;
            ++digits;
        }
    }
    // A sign or "." with no digits gives 0.
    if (digits == 0)
        return 0;
    qsizetype end = pos;
    // An exponent is taken only when a digit follows: "1e" and "1e+" read as 1, while "2E3" reads
    // as 2000.
    if (pos < n && (compact[pos] == 'E' || compact[pos] == 'e')) {
        qsizetype exp = pos + 1;
        if (exp < n && (compact[exp] == '+' || compact[exp] == '-'))
            ++exp;
        if (exp < n && isAsciiDigit(compact[exp])) {
            while (exp < n && isAsciiDigit(compact[exp]))
                ++exp;
            end = exp;
        }
    }
    const QByteArray number = compact.left(end);
    return strtod_l(number.constData(), nullptr, cNumericLocale());
}

std::optional<qint16> roundToInt16(double value)
{
    const std::optional<double> r = roundHalfToEven(value);
    // The range is tested after rounding: 32766.5 rounds to 32766 and fits, while 32767.5 rounds
    // to 32768 and does not.
    if (!r || *r < -32768.0 || *r > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(*r);
}

std::optional<qint32> roundToInt32(double value)
{
    const std::optional<double> r = roundHalfToEven(value);
    if (!r || *r < -2147483648.0 || *r > 2147483647.0)
        return std::nullopt;
    return static_cast<qint32>(*r);
}

QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QStringList splitAtCommas(const QString &text)
{
    // QString::split would give one empty element for empty text.
    if (text.isEmpty())
        return {};
    // Empty fields are kept: "a,,b" gives three elements.
    return text.split(u',');
}

} // namespace lorvik
