#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The loops of the matching that read many bytes at a time, each beside its plain twin, which gives
// the same answer a byte at a time. The matching calls the unsuffixed name: the fast form where the
// processor has it, else the plain one. SimdTest runs both on the same bytes.
namespace lorvik::filter::simd {

// The lower case of n bytes of ASCII text into to; other bytes as they are.
inline void lowerCasePlain(const char *from, qsizetype n, char *to)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = from[i];
        to[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
}

// Of the sixteen places at, at + 1, ... at + 15: those where text holds first there and last
// lastOffset bytes further on, one bit each (bit k for at + k). Reads text[at .. at + lastOffset + 15].
inline unsigned pairPlacesPlain(const char *text, qsizetype at, qsizetype lastOffset, char first, char last)
{
    unsigned places = 0;
    for (unsigned k = 0; k < 16; ++k) {
        if (text[at + k] == first && text[at + k + lastOffset] == last)
            places |= 1u << k;
    }
    return places;
}

// Where the first '*' or '^' stands in the n bytes at chars; n when there is none.
inline qsizetype starOrCaretPlain(const char *chars, qsizetype n)
{
    qsizetype k = 0;
    while (k < n && chars[k] != '*' && chars[k] != '^')
        ++k;
    return k;
}

#if defined(__SSE2__)
inline void lowerCaseSse2(const char *from, qsizetype n, char *to)
{
    const __m128i beforeA = _mm_set1_epi8('A' - 1);
    const __m128i afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(c, beforeA), _mm_cmplt_epi8(c, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_or_si128(c, _mm_and_si128(upper, caseBit)));
    }
    lowerCasePlain(from + i, n - i, to + i);
}

inline unsigned pairPlacesSse2(const char *text, qsizetype at, qsizetype lastOffset, char first, char last)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + lastOffset));
    return unsigned(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(a, _mm_set1_epi8(first)), _mm_cmpeq_epi8(b, _mm_set1_epi8(last)))));
}
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Eight bytes at a time in a 64-bit word: a byte of w equal to c comes out of (w ^ c...c) as zero,
// and the lowest marked zero byte of the usual test is a true one.
inline qsizetype starOrCaretWords(const char *chars, qsizetype n)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    qsizetype k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, chars + k, 8);
        const std::uint64_t marks = zeroBytes(w ^ (kOnes * '*')) | zeroBytes(w ^ (kOnes * '^'));
        if (marks)
            return k + __builtin_ctzll(marks) / 8;
    }
    return k + starOrCaretPlain(chars + k, n - k);
}
#endif

inline void lowerCase(const char *from, qsizetype n, char *to)
{
#if defined(__SSE2__)
    lowerCaseSse2(from, n, to);
#else
    lowerCasePlain(from, n, to);
#endif
}

inline unsigned pairPlaces(const char *text, qsizetype at, qsizetype lastOffset, char first, char last)
{
#if defined(__SSE2__)
    return pairPlacesSse2(text, at, lastOffset, first, last);
#else
    return pairPlacesPlain(text, at, lastOffset, first, last);
#endif
}

inline qsizetype starOrCaret(const char *chars, qsizetype n)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return starOrCaretWords(chars, n);
#else
    return starOrCaretPlain(chars, n);
#endif
}

} // namespace lorvik::filter::simd
