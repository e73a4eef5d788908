/*
 * Converts between CP936 bytes and QString through glibc's iconv, keeping one converter per
 * direction and thread. Bytes that do not decode are carried as lone surrogates U+DC00 + byte, and
 * toCp936 turns them back into the same bytes, so decoding then encoding returns the input. ASCII
 * is copied without the converter, and cp936CharLength decides character boundaries throughout.
 * cp936Codes and appendCp936Code map characters to signed 16-bit codes and back.
 */
#include "CodePage936.h"

#include <cerrno>
#include <iconv.h>

namespace lorvik {

namespace {

// Byte b is carried as SurrogateBase + b, so byte surrogates span U+DC00..U+DCFF.
constexpr char16_t SurrogateBase = 0xDC00;

// One converter per direction and thread, opened on first use: opening one costs far more than a
// short conversion, and the tree converts thousands of names.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // iconv_open reports failure as (iconv_t)-1; callers check valid() and otherwise keep every
    // non-ASCII byte as a byte surrogate.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle()
    {
        // Resets the shift state, so a conversion left halfway by an earlier error does not affect
        // the next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    iconv_t m_cd;
};

Converter &decoder()
{
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}

Converter &encoder()
{
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}

bool isByteSurrogate(char16_t u)
{
    return u >= SurrogateBase && u <= SurrogateBase + 0xFF;
}

} // namespace

QString fromCp936(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    Converter &conv = decoder();
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        // ASCII needs no converter.
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            out.append(QChar(b));
            ++pos;
            continue;
        }
        qsizetype end = pos;
        // A run ends at the first byte below 0x80 that is not the trail of a double-byte
        // character: in 81 40 the 0x40 stays in the run, because cp936CharLength counts the pair.
        while (end < n && static_cast<unsigned char>(bytes[end]) >= 0x80)
            end += cp936CharLength(bytes, end);
        if (conv.valid()) {
            iconv_t cd = conv.handle();
            char *in = const_cast<char *>(bytes.constData()) + pos;
            size_t inLeft = static_cast<size_t>(end - pos);
            // Room for one UTF-16 unit per input byte plus two. Should iconv still report E2BIG,
            // what was produced is appended and the loop goes on with a fresh buffer.
            std::u16string buffer((end - pos) + 2, u'\0');
            while (inLeft > 0) {
                char *outPtr = reinterpret_cast<char *>(buffer.data());
                size_t outLeft = buffer.size() * sizeof(char16_t);
                const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
                const auto produced = (buffer.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
                out.append(QStringView(buffer.data(), static_cast<qsizetype>(produced)));
                if (r != static_cast<size_t>(-1))
                    break;
                if (errno == E2BIG)
                    continue;
                // A character the code page does not map: its bytes stand for themselves.
                const qsizetype at = in - bytes.constData();
                const qsizetype len = std::min<qsizetype>(cp936CharLength(bytes, at), end - at);
                for (qsizetype k = 0; k < len; ++k)
                    out.append(QChar(char16_t(SurrogateBase + static_cast<unsigned char>(bytes[at + k]))));
                in += len;
                inLeft -= static_cast<size_t>(len);
                // Clears the converter's state after the skipped bytes, before the rest of the run
                // is converted.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        } else {
            // Without a converter every byte of the run is kept as a byte surrogate, so encoding
            // still gives back the same bytes.
            for (qsizetype k = pos; k < end; ++k)
                out.append(QChar(char16_t(SurrogateBase + static_cast<unsigned char>(bytes[k]))));
        }
        pos = end;
    }
    return out;
}

QByteArray toCp936(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    Converter &conv = encoder();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const char16_t u = units[pos];
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            ++pos;
            continue;
        }
        if (isByteSurrogate(u)) {
            out.append(static_cast<char>(u - SurrogateBase));
            ++pos;
            continue;
        }
        // One character (a surrogate pair counts as one) through the converter.
        qsizetype len = 1;
        // An unpaired surrogate counts as one unit.
        if (QChar::isHighSurrogate(u) && pos + 1 < n && QChar::isLowSurrogate(units[pos + 1]))
            len = 2;
        char buffer[8];
        bool done = false;
        // Surrogates never reach the converter: a pair gives one "?" and pos moves past both of
        // its units.
        if (conv.valid() && !QChar::isSurrogate(u)) {
            char *in = const_cast<char *>(reinterpret_cast<const char *>(units + pos));
            size_t inLeft = static_cast<size_t>(len) * sizeof(char16_t);
            char *outPtr = buffer;
            size_t outLeft = sizeof buffer;
            iconv_t cd = conv.handle();
            // Success needs the whole character consumed, not just some output produced.
            if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) {
                out.append(buffer, outPtr - buffer);
                done = true;
            }
        }
        if (!done)
            out.append('?');
        pos += len;
    }
    return out;
}

bool isCp936Text(const QByteArray &bytes)
{
    // Any byte surrogate in the decoded text marks a byte the converter refused.
    const QString text = fromCp936(bytes);
    for (QChar c : text) {
        if (isByteSurrogate(c.unicode()))
            return false;
    }
    return true;
}

std::vector<qint16> cp936Codes(const QByteArray &bytes)
{
    std::vector<qint16> codes;
    codes.reserve(bytes.size());
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype len = cp936CharLength(bytes, pos);
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (len == 1)
            codes.push_back(static_cast<qint16>(lead));
        else
            codes.push_back(static_cast<qint16>(
                static_cast<quint16>(lead << 8 | static_cast<unsigned char>(bytes[pos + 1]))));
        pos += len;
    }
    return codes;
}

void appendCp936Code(QByteArray &bytes, qint16 code)
{
    // Negative codes, and also 256..32767, take two bytes: -10544 is 0xD6D0, giving D6 D0, and
    // 0x4142 gives "AB".
    if (code >= 0 && code <= 255) {
        bytes.append(static_cast<char>(code));
        return;
    }
    const auto value = static_cast<quint16>(code);
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    bytes.append(static_cast<char>(value & 0xFF));
}

} // namespace lorvik
