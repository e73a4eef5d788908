#include "UrlMatch.h"

namespace lorvik::filter {

std::uint32_t hash32(QByteArrayView s)
{
    std::uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::uint64_t hash64(QByteArrayView s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::uint32_t tokenHash(QByteArrayView s)
{
    std::uint32_t h = 2166136261u;
    for (char c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

namespace {

bool charMatches(char p, char c)
{
    return p == '^' ? isSeparatorChar(c) : p == c;
}

bool onlyStarsAndSeparators(QByteArrayView p, qsizetype from)
{
    for (qsizetype k = from; k < p.size(); ++k) {
        if (p[k] != '*' && p[k] != '^')
            return false;
    }
    return true;
}

} // namespace

bool globMatch(QByteArrayView p, QByteArrayView s, qsizetype start, bool floating, bool rightAnchor)
{
    const qsizetype pn = p.size();
    const qsizetype sn = s.size();
    qsizetype i = start;
    qsizetype j = 0;
    // Where to go on after a mismatch: the pattern just after the last '*', and the text position it
    // was tried at.
    bool haveStar = floating;
    qsizetype starJ = 0;
    qsizetype starI = start;
    while (true) {
        if (j < pn && p[j] == '*') {
            haveStar = true;
            starJ = ++j;
            starI = i;
            continue;
        }
        if (j == pn) {
            if (!rightAnchor || i == sn)
                return true;
        } else if (i < sn && charMatches(p[j], s[i])) {
            ++i;
            ++j;
            continue;
        } else if (i == sn && onlyStarsAndSeparators(p, j)) {
            return true;
        }
        if (!haveStar)
            return false;
        j = starJ;
        i = ++starI;
        if (i > sn)
            return false;
    }
}

} // namespace lorvik::filter

#include <cstring>

namespace lorvik::filter {

std::uint64_t fileChecksum(const unsigned char *data, std::size_t size)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    for (; i < size; ++i) {
        h = (h ^ data[i]) * 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 29;
    }
    return h;
}

void appendHidingRule(QByteArray &css, QByteArrayView selector)
{
    css.append(selector);
    css.append("{display:none!important}\n");
}

} // namespace lorvik::filter
