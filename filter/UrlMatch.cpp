#include "UrlMatch.h"

#include "Simd.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace lorvik::filter {

namespace {

// Appends text that is all ASCII; false when it is not.
bool appendAscii(AddressText &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
        *to++ = char(c.unicode());
    }
    return true;
}

// Characters that QUrl writes the same in a path or query whether decoded for display or fully
// encoded: letters, digits, "-._~!$&'()*+,;=:@/" and the '%' of the escapes it keeps; '?' in a query.
struct KeptCharacters
{
    bool path[128] = {};
    bool query[128] = {};
    constexpr KeptCharacters()
    {
        for (char c = 'a'; c <= 'z'; ++c)
            path[int(c)] = path[int(c - 'a' + 'A')] = true;
        for (char c = '0'; c <= '9'; ++c)
            path[int(c)] = true;
        for (const char c : std::string_view("-._~!$&'()*+,;=:@/%"))
            path[int(c)] = true;
        for (int c = 0; c < 128; ++c)
            query[c] = path[c] || c == '?';
    }
};
constexpr KeptCharacters kKept;

// Appends a path or query as QUrl writes it fully encoded: from its display form when that is the
// same text (which spares QUrl the encoding), else from the encoded form; false when that is not ASCII.
bool appendComponent(AddressText &out, const QUrl &url, bool query)
{
    const QString pretty = query ? url.query(QUrl::PrettyDecoded) : url.path(QUrl::PrettyDecoded);
    const qsizetype at = out.size();
    out.resize(at + pretty.size());
    char *to = out.data() + at;
    const bool *const kept = query ? kKept.query : kKept.path;
    bool same = true;
    for (const QChar c : pretty) {
        if (c.unicode() >= 128 || !kept[c.unicode()]) {
            same = false;
            break;
        }
        *to++ = char(c.unicode());
    }
    if (same)
        return true;
    out.resize(at);
    return appendAscii(out, query ? url.query(QUrl::FullyEncoded) : url.path(QUrl::FullyEncoded));
}

void appendBytes(AddressText &out, QByteArrayView bytes)
{
    out.append(bytes.data(), bytes.size());
}

void writeTheLongWay(const QUrl &url, AddressText &out)
{
    out.clear();
    appendBytes(out, url.toEncoded(QUrl::RemoveFragment));
}

} // namespace

void writeEncodedAddress(const QUrl &url, AddressText &out)
{
    out.clear();
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                     scheme == QLatin1String("wss") || scheme == QLatin1String("ws");
    // A user name or password (even an empty one, "http://@host/") is written before the host.
    if (!web || !url.userInfo().isNull())
        return writeTheLongWay(url, out);
    const QString host = url.host(QUrl::PrettyDecoded);
    // An international host is written in its ASCII form, an IPv6 address in brackets.
    if (host.isEmpty() || host.contains(u':'))
        return writeTheLongWay(url, out);
    appendAscii(out, scheme);
    appendBytes(out, "://");
    if (!appendAscii(out, host))
        return writeTheLongWay(url, out);
    if (const int port = url.port(); port != -1) {
        char digits[12];
        const int n = std::snprintf(digits, sizeof digits, ":%d", port);
        out.append(digits, n);
    }
    if (!appendComponent(out, url, false))
        return writeTheLongWay(url, out);
    if (url.hasQuery()) {
        out.append('?');
        if (!appendComponent(out, url, true))
            return writeTheLongWay(url, out);
    }
}

QByteArray encodedAddress(const QUrl &url)
{
    AddressText text;
    writeEncodedAddress(url, text);
    return QByteArray(text.constData(), text.size());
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
    std::uint32_t h = kHostHashStart;
    for (char c : s)
        h = hostHashStep(h, (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    return h;
}

QByteArray requiredLiteral(QByteArrayView re)
{
    // Alternatives, and "(?" (flags, look-arounds) that may change what the rest means.
    if (re.contains('|') || re.contains("(?"))
        return {};
    QByteArray best;
    QByteArray run;
    auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    auto quantifier = [](char c) { return c == '?' || c == '*' || c == '{' || c == '+'; };
    int depth = 0;
    const qsizetype n = re.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = re[i];
        char literal = 0;
        qsizetype next = i + 1;
        if (c == '\\') {
            if (i + 1 >= n)
                return {};
            const char e = re[i + 1];
            next = i + 2;
            const bool alnum = (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9');
            if (!alnum)
                literal = e;
            else if (!QByteArrayView("dDwWsSbB").contains(e))
                return {}; // \x41, \u, \p{}, back references...: not read here
        } else if (c == '[') {
            // A class: skipped whole, with a leading ']' or '^]' belonging to it.
            qsizetype k = i + 1;
            if (k < n && re[k] == '^')
                ++k;
            if (k < n && re[k] == ']')
                ++k;
            while (k < n && re[k] != ']')
                k += re[k] == '\\' ? 2 : 1;
            if (k >= n)
                return {};
            next = k + 1;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '{') {
            const qsizetype close = re.sliced(i).indexOf('}');
            if (close < 0)
                return {};
            next = i + close + 1;
        } else if (c != '.' && c != '^' && c != '$' && !quantifier(c)) {
            literal = c;
        }
        const bool quantified = next < n && quantifier(re[next]);
        if (literal && depth == 0 && !quantified) {
            run.append(literal);
        } else {
            // A character that may repeat still has to stand once, but what follows need not touch it.
            if (literal && depth == 0 && re[next] == '+')
                run.append(literal);
            endRun();
        }
        i = next;
    }
    endRun();
    return best;
}

std::uint32_t hostHash(QByteArrayView host)
{
    std::uint32_t h = kHostHashStart;
    for (qsizetype i = host.size() - 1; i >= 0; --i)
        h = hostHashStep(h, host[i]);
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

// Pattern from j on against text from i on; haveStar as if a '*' stood just before.
bool matchFrom(QByteArrayView p, QByteArrayView s, qsizetype i, qsizetype j, bool haveStar, bool rightAnchor)
{
    const qsizetype pn = p.size();
    const qsizetype sn = s.size();
    // Where to go on after a mismatch: the pattern just after the last '*', and the text position it
    // was tried at.
    qsizetype starJ = j;
    qsizetype starI = i;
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
        // Where the text after the '*' starts with a plain character, only its places can match.
        if (j < pn && p[j] != '^' && p[j] != '*') {
            const void *hit = std::memchr(s.data() + i, p[j], std::size_t(sn - i));
            if (!hit)
                return false;
            i = starI = static_cast<const char *>(hit) - s.data();
        }
    }
}

// How long the pattern's leading text is: up to its first '*' or '^'.
qsizetype leadingText(QByteArrayView p)
{
    return simd::starOrCaret(p.data(), p.size());
}

} // namespace

bool globMatch(QByteArrayView p, QByteArrayView s, qsizetype start, bool floating, bool rightAnchor)
{
    if (!floating)
        return matchFrom(p, s, start, 0, false, rightAnchor);
    const qsizetype fixed = leadingText(p);
    if (fixed == 0)
        return matchFrom(p, s, start, 0, true, rightAnchor);
    const char *const text = s.data();
    const char *const pat = p.data();
    const qsizetype last = s.size() - fixed;
    if (last < start)
        return false;
    const bool whole = fixed == p.size();
    if (whole && rightAnchor)
        return std::memcmp(text + last, pat, std::size_t(fixed)) == 0;
    // A place where the leading text may stand has its first and its last character: sixteen
    // places are told at once, and only those holding both are compared in full.
    const char first = pat[0];
    const char end = pat[fixed - 1];
    const auto tryAt = [&](qsizetype at) {
        return std::memcmp(text + at + 1, pat + 1, std::size_t(fixed - 1)) == 0 &&
               (whole || matchFrom(p, s, at + fixed, fixed, false, rightAnchor));
    };
    qsizetype at = start;
    if (last >= 15) {
        for (; at + 15 <= last; at += 16) {
            for (unsigned both = simd::pairPlaces(text, at, fixed - 1, first, end); both; both &= both - 1) {
                if (tryAt(at + __builtin_ctz(both)))
                    return true;
            }
        }
        // The last places fewer than sixteen: the sixteen that end there, less those already told.
        if (at <= last) {
            const qsizetype base = last - 15;
            for (unsigned both = simd::pairPlaces(text, base, fixed - 1, first, end) & (~0u << (at - base));
                 both; both &= both - 1) {
                if (tryAt(base + __builtin_ctz(both)))
                    return true;
            }
        }
        return false;
    }
    for (; at <= last; ++at) {
        if (text[at] == first && text[at + fixed - 1] == end && tryAt(at))
            return true;
    }
    return false;
}

} // namespace lorvik::filter
