#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>
#include <QVarLengthArray>

#include <cstdint>

// The pieces of request matching that work on the address text: hashes, tokens and the pattern
// language ('*' any run, '^' a separator or the end, anchors).
namespace lorvik::filter {

constexpr bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '%';
}

// Anything but a letter, a digit or one of "_-.%".
constexpr bool isSeparatorChar(char c)
{
    return !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' ||
             c == '-' || c == '.' || c == '%');
}

// The address as QUrl::toEncoded(QUrl::RemoveFragment) writes it, byte for byte. A web address
// without user name, port oddities or international host is put together from its parts, which
// is about three times faster; any other takes the long way.
QByteArray encodedAddress(const QUrl &url);
// The same into a buffer that holds the usual address without allocating.
using AddressText = QVarLengthArray<char, 1024>;
void writeEncodedAddress(const QUrl &url, AddressText &out);

std::uint64_t hash64(QByteArrayView s);
// The hash of a token, the same whatever its case.
std::uint32_t tokenHash(QByteArrayView s);
// The hash of a host name, taken from its last character to its first, so that the hashes of all
// the parent domains of a host come out of one pass over it.
std::uint32_t hostHash(QByteArrayView host);
inline std::uint32_t hostHashStep(std::uint32_t h, char c)
{
    return (h ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr std::uint32_t kHostHashStart = 2166136261u;

// Whether pattern matches text starting exactly at start (or anywhere from start on when floating),
// running to the text's end when rightAnchor is set. Worst case time: pattern length times text
// length.
bool globMatch(QByteArrayView pattern, QByteArrayView text, qsizetype start, bool floating, bool rightAnchor);

// Text that every match of a regular expression holds as it stands, in its own case: the longest
// run of plain characters outside groups, classes and quantifiers. Empty when there is none or the
// expression is beyond this simple reading (alternatives, escapes other than punctuation and the
// usual classes).
QByteArray requiredLiteral(QByteArrayView regex);

// The text's tokens: runs of letters, digits and '%', each passed to f as (begin, length).
template <typename F> void forEachToken(QByteArrayView text, F &&f)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && !isTokenChar(text[i]))
            ++i;
        const qsizetype begin = i;
        while (i < n && isTokenChar(text[i]))
            ++i;
        if (i > begin)
            f(begin, i - begin);
    }
}

// The hash of each token of text already in lower case, the one tokenHash gives, made as the token
// is read.
template <typename F> void forEachTokenHash(QByteArrayView lowerText, F &&f)
{
    const char *const chars = lowerText.data();
    for (qsizetype i = 0, n = lowerText.size(); i < n;) {
        if (!isTokenChar(chars[i])) {
            ++i;
            continue;
        }
        std::uint32_t token = kHostHashStart;
        do
            token = hostHashStep(token, chars[i++]);
        while (i < n && isTokenChar(chars[i]));
        f(token);
    }
}

} // namespace lorvik::filter
