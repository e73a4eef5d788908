/*
 * Compiles filter lists into one binary image. addList is called once per list: it splits the text
 * into lines, parses each, counts skipped lines, drops repeated rules and sets badfilter
 * cancellations aside. build then uses everything gathered, so a cancellation applies across lists
 * whatever their order. build indexes each request rule by host, by its rarest token or not at
 * all, and renumbers rules so that a bucket's rules lie together. It lays out hashed bucket
 * tables, presence bits and element-hiding data, and writes all sections after a header holding
 * their offsets, sizes and a checksum.
 */
#include "FilterCompiler.h"

#include "FilterFormat.h"
#include "ResourceType.h"
#include "UrlMatch.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace lorvik::filter {

namespace fmt = format;

qint64 CompileReport::skippedTotal() const
{
    // Sums the counters of all skip reasons.
    qint64 n = 0;
    for (qint64 v : skipped)
        n += v;
    return n;
}

namespace {

// The rule as written without its badfilter option: the text of the rule it cancels.
QString withoutBadfilter(const QString &text)
{
    // The last '$' starts the options. Example: "||ads.example^$script,badfilter" gives
    // "||ads.example^$script", and "||ads.example^$badfilter" loses the '$' too. Each option is
    // trimmed and lowercased, so " BadFilter" also matches.
    const qsizetype dollar = text.lastIndexOf(u'$');
    if (dollar < 0)
        return text;
    QStringList options = text.mid(dollar + 1).split(u',');
    options.removeIf([](const QString &o) { return o.trimmed().toLower() == QLatin1String("badfilter"); });
    QString base = text.left(dollar);
    if (!options.isEmpty())
        base += u'$' + options.join(u',');
    return base;
}

struct TokenSpan
{
    qsizetype begin;
    qsizetype length;
};

// Tokens of a pattern that stand whole in every address it matches: bounded on both sides by a
// separator, an anchor or a fixed character that cannot belong to a token.
std::vector<TokenSpan> patternTokens(const NetworkRule &r)
{
    std::vector<TokenSpan> out;
    const QByteArray &p = r.pattern;
    const qsizetype n = p.size();
    forEachToken(p, [&](qsizetype b, qsizetype len) {
        // A token at the pattern's start counts as whole only when an anchor fixes what precedes
        // it; elsewhere any neighbour but '*' bounds it. At the end only a right anchor closes it,
        // so in an unanchored "banner*" the token "banner" fails on both sides.
        const bool leftOk = b == 0 ? (r.hostAnchor || r.leftAnchor) : p[b - 1] != '*';
        const bool rightOk = b + len == n ? r.rightAnchor : p[b + len] != '*';
        if (leftOk && rightOk)
            out.push_back({b, len});
    });
    return out;
}

// Literal tokens of a regular expression that any match holds whole: runs of letters and digits
// outside groups and classes, with a fixed non-token character (or the start anchor) before and a
// fixed non-token character after, none of them made optional. Empty when in doubt.
std::vector<QByteArray> regexTokens(const QByteArray &re)
{
    std::vector<QByteArray> out;
    // With an alternation no single literal is sure to appear in every match, so no token is
    // offered.
    if (re.contains('|'))
        return out;
    const qsizetype n = re.size();
    // What stood just before the current run: a fixed non-token char, or something else.
    bool boundedBefore = false;
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = re[i];
        if (c == '\\') {
            // An escaped non-token character such as "\." is a fixed literal; "\d" or "\w" is not,
            // because its letter is a token character.
            const char e = i + 1 < n ? re[i + 1] : '\0';
            const bool literal = e != '\0' && !isTokenChar(e) && e != '_';
            i += 2;
            // A following '?', '*' or '{' makes the literal optional or repeated, so it bounds
            // nothing, and inside a group it is never trusted.
            boundedBefore =
                literal && depth == 0 && (i >= n || (re[i] != '?' && re[i] != '*' && re[i] != '{'));
            continue;
        }
        if (c == '(') {
            ++depth;
            ++i;
            boundedBefore = false;
            continue;
        }
        if (c == ')') {
            depth = std::max(0, depth - 1);
            ++i;
            boundedBefore = false;
            continue;
        }
        // A class matches one of several characters, so it is skipped whole and bounds nothing;
        // escaped characters inside are stepped over in pairs.
        if (c == '[') {
            while (i < n && re[i] != ']')
                i += re[i] == '\\' ? 2 : 1;
            ++i;
            boundedBefore = false;
            continue;
        }
        if (isTokenChar(c)) {
            const qsizetype b = i;
            while (i < n && isTokenChar(re[i]))
                ++i;
            const bool before = boundedBefore;
            bool after = false;
            if (i < n) {
                const char a = re[i];
                if (a == '\\' && i + 1 < n) {
                    const char e = re[i + 1];
                    after = !isTokenChar(e) && e != '_' &&
                            (i + 2 >= n || (re[i + 2] != '?' && re[i + 2] != '*' && re[i + 2] != '{'));
                } else {
                    // Example: in "/banner/" the leading '/' sets boundedBefore and the trailing
                    // '/' closes the run, so "banner" is returned; in "/banner?" the '?' fails
                    // this test and nothing is.
                    after =
                        (a == '/' || a == '-' || a == '=' || a == '&' || a == ':' || a == ',' || a == ';' ||
                         a == '_' || a == '~' || a == '!' || a == '@' || a == '#' || a == '\'' || a == '"') &&
                        (i + 1 >= n || (re[i + 1] != '?' && re[i + 1] != '*' && re[i + 1] != '{'));
                }
            }
            // A quantifier right after the run makes its last character optional or repeated.
            if (depth == 0 && before && after)
                out.push_back(re.mid(b, i - b));
            // The run just read ends in a token character, so whatever follows it is not bounded
            // by a fixed punctuation mark.
            boundedBefore = false;
            continue;
        }
        // Any other character: fixed only when it is plain punctuation with no quantifier after it.
        const bool plain = c == '/' || c == '-' || c == '=' || c == '&' || c == ':' || c == ',' || c == ';' ||
                           c == '_' || c == '~' || c == '!' || c == '@' || c == '#' || c == '\'' || c == '"';
        ++i;
        boundedBefore = plain && depth == 0 && (i >= n || (re[i] != '?' && re[i] != '*' && re[i] != '{'));
    }
    return out;
}

// The host a "||host^" rule is written for, when the rule can be found by the request's host alone.
QByteArray indexHost(const NetworkRule &r)
{
    // Only a host-anchored rule that is not a regex can be indexed by host.
    if (!r.hostAnchor || r.regex)
        return {};
    const QByteArray &p = r.pattern;
    qsizetype end = 0;
    while (end < p.size()) {
        const char c = p[end];
        const bool hostChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '.' || c == '_';
        if (!hostChar)
            break;
        ++end;
    }
    // Example: "||ads.example.com^" gives "ads.example.com". "||ads.*" stops at '*' right after a
    // '.', and "||.example^" starts with one, so both give nothing and fall back to token
    // indexing.
    if (end == 0 || p[end - 1] == '.' || p[0] == '.')
        return {};
    // The host must end here: at the pattern's end only with a right anchor, otherwise only before
    // '^', '/' or ':'; a '*' right after the host leaves it open.
    const bool closed = end == p.size() ? r.rightAnchor : (p[end] == '^' || p[end] == '/' || p[end] == ':');
    if (!closed)
        return {};
    return p.left(end).toLower();
}

// Tokens nearly every address holds: a rule is found by one of them only when it has no other.
bool isCommonToken(QByteArrayView t)
{
    // Compared case-insensitively, so "WWW" counts too.
    static const char *const kCommon[] = {"http", "https", "www", "com",  "cn",
                                          "net",  "org",   "js",  "html", "php"};
    for (const char *c : kCommon) {
        if (t.compare(QByteArrayView(c), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Gathers every string of the file in one byte buffer and hands back offset-and-length references
// into it. string always appends, while uniqueString returns the earlier reference for bytes it
// has already stored.
class Writer
{
public:
    fmt::Str string(QByteArrayView s)
    {
        // The offset is taken before appending, so it points at the first byte of s.
        const fmt::Str r{quint32(m_strings.size()), quint32(s.size())};
        m_strings.append(s.data(), s.size());
        return r;
    }
    fmt::Str uniqueString(const QByteArray &s)
    {
        auto it = m_unique.constFind(s);
        if (it != m_unique.constEnd())
            return *it;
        // Remembers the first reference for these bytes, so later calls with the same bytes add
        // nothing.
        const fmt::Str r = string(s);
        m_unique.insert(s, r);
        return r;
    }
    QByteArray &strings() { return m_strings; }

private:
    QByteArray m_strings;
    QHash<QByteArray, fmt::Str> m_unique;
};

std::uint32_t tableSize(std::size_t keys)
{
    // Gives the smallest power of two at least twice the key count, so a table is at most half
    // full and a mask replaces the modulo: 5 keys give 16, 0 keys give 1.
    std::uint32_t size = 1;
    while (size < keys * 2)
        size <<= 1;
    return size;
}

template <typename T> QByteArray bytesOf(const std::vector<T> &v)
{
    // Copies the elements' bytes as they lie in memory, so the format structures are written in
    // the host's layout and byte order.
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(T)));
}

// Buckets over a map from hash to rule numbers, and the postings they point into.
std::vector<fmt::Bucket> buildBuckets(const std::map<std::uint32_t, std::vector<std::uint32_t>> &keys,
                                      const std::vector<fmt::Rule> &ruleRecords,
                                      std::vector<std::uint32_t> &postings)
{
    // Every slot starts with count 0, which marks it free.
    std::vector<fmt::Bucket> table(tableSize(keys.size()), fmt::Bucket{0, 0, 0});
    const std::uint32_t mask = std::uint32_t(table.size() - 1);
    for (const auto &[hash, rules] : keys) {
        std::uint32_t slot = hash & mask;
        // Linear probing always finds a free slot, since the table is at least twice the key
        // count. Every stored group is non-empty, so a filled slot's count is never 0.
        while (table[slot].count != 0)
            slot = (slot + 1) & mask;
        std::uint32_t count = std::uint32_t(rules.size());
        for (std::uint32_t r : rules) {
            // ruleRecords is indexed by the rules' new numbers, so this must run after
            // renumbering. The flags let a lookup know from the bucket alone whether any of its
            // rules is an exception or important.
            if (ruleRecords[r].flags & fmt::Exception)
                count |= fmt::kBucketHasException;
            if (ruleRecords[r].flags & fmt::Important)
                count |= fmt::kBucketHasImportant;
        }
        table[slot] = {hash, std::uint32_t(postings.size()), count};
        // Token and host tables share one postings vector, so each bucket's offset points into the
        // combined array.
        postings.insert(postings.end(), rules.begin(), rules.end());
    }
    return table;
}

// The presence table of a bucket table (see presenceBit).
std::vector<std::uint64_t> presenceOf(const std::map<std::uint32_t, std::vector<std::uint32_t>> &keys,
                                      std::size_t buckets)
{
    const unsigned log2Bits = fmt::presenceLog2Bits(buckets);
    // Each 64-bit word holds 64 presence bits, so 2^log2Bits bits need 2^(log2Bits - 6) words.
    std::vector<std::uint64_t> words(std::size_t(1) << (log2Bits - 6), 0);
    for (const auto &[hash, rules] : keys) {
        // Each key sets the one bit that presenceBit picks for its hash.
        const std::uint32_t bit = fmt::presenceBit(hash, log2Bits);
        words[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }
    return words;
}

} // namespace

void FilterCompiler::addList(const QString &name, QByteArrayView text)
{
    // Lists past 0xffff all get number 0xffff, while their names are still stored.
    const quint16 list = quint16(std::min<qsizetype>(m_lists.size(), 0xffff));
    m_lists.append(name);
    qint64 lineNo = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // A last line without '\n' runs to the end of the text. Text that ends in '\n' yields no
        // extra empty line, because pos then equals the size.
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(pos, end - pos);
        pos = end + 1;
        // Line numbers count from 1 and go into problem reports.
        ++lineNo;
        // Drops the '\r' of CRLF line ends.
        if (line.endsWith('\r'))
            line.chop(1);
        ++m_report.linesRead;
        ParsedLine parsed = parseFilterLine(line);
        switch (parsed.kind) {
        case ParsedLine::Empty:
            break;
        case ParsedLine::Comment:
            ++m_report.comments;
            break;
        case ParsedLine::Skipped:
            ++m_report.skipped[parsed.skipReason];
            // Problem entries stop at kMaxProblems, while the per-reason counts keep going.
            if (m_report.problems.size() < CompileReport::kMaxProblems)
                m_report.problems.append({name, lineNo, parsed.skipReason});
            break;
        case ParsedLine::Network: {
            if (parsed.network.badfilter) {
                // Stored as the text of the rule it cancels and applied only in build, so it
                // cancels a matching rule from any list, earlier or later. The badfilter rule
                // itself is never added.
                m_badfilters.insert(withoutBadfilter(parsed.network.text));
                break;
            }
            // Repeats are recognised by the parsed rule text across all lists, and the first copy
            // keeps its list number.
            if (m_seen.contains(parsed.network.text)) {
                ++m_report.duplicates;
                break;
            }
            m_seen.insert(parsed.network.text);
            m_network.append({std::move(parsed.network), list});
            break;
        }
        case ParsedLine::Cosmetic: {
            // A cosmetic rule is keyed by its trimmed line, in the same set as network rules.
            const QString key = QString::fromUtf8(line.trimmed());
            if (m_seen.contains(key)) {
                ++m_report.duplicates;
                break;
            }
            m_seen.insert(key);
            m_cosmetic.append(std::move(parsed.cosmetic));
            break;
        }
        }
    }
}

QByteArray FilterCompiler::build()
{
    Writer w;
    // Only these three counts are reset, so a second build recounts them while the counts made by
    // addList stay.
    m_report.cancelled = 0;
    m_report.networkRules = 0;
    m_report.cosmeticRules = 0;

    std::vector<fmt::Str> lists;
    // List names go into the strings buffer first; a rule's list number indexes this array.
    for (const QString &name : std::as_const(m_lists))
        lists.push_back(w.string(name.toUtf8()));

    // Request rules and their indexes.
    std::vector<const StoredNetwork *> kept;
    // kept points into m_network, which must stay unchanged until build returns.
    for (const StoredNetwork &s : std::as_const(m_network)) {
        if (m_badfilters.contains(s.rule.text)) {
            ++m_report.cancelled;
            continue;
        }
        kept.push_back(&s);
    }
    m_report.networkRules = qint64(kept.size());

    // Each rule goes under its host, or under its rarest token, or to the few tried every time.
    std::vector<std::vector<QByteArray>> candidates(kept.size());
    std::vector<QByteArray> hosts(kept.size());
    QHash<std::uint32_t, std::uint32_t> frequency;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const NetworkRule &r = kept[i]->rule;
        // A rule indexed by host needs no token, and its tokens are not counted, so frequency
        // covers only rules that may be indexed by token.
        hosts[i] = indexHost(r);
        if (!hosts[i].isEmpty())
            continue;
        if (r.regex) {
            candidates[i] = regexTokens(r.pattern);
        } else {
            for (const TokenSpan &t : patternTokens(r))
                candidates[i].push_back(r.pattern.mid(t.begin, t.length));
        }
        for (const QByteArray &t : candidates[i])
            ++frequency[tokenHash(t)];
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> byToken;
    std::map<std::uint32_t, std::vector<std::uint32_t>> byHost;
    std::vector<std::uint32_t> untokenized;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!hosts[i].isEmpty()) {
            byHost[hostHash(hosts[i])].push_back(std::uint32_t(i));
            continue;
        }
        const QByteArray *best = nullptr;
        quint64 bestScore = 0;
        for (const QByteArray &t : candidates[i]) {
            // Lower is better: the number of rules sharing the token, plus a million for a common
            // token, times 64, plus 63 minus the length. Two tokens each in 3 rules: "banner"
            // scores 3*64 + 57 = 249 and "ads" 252, so the longer wins. A common "www" scores over
            // 64 million and loses to any other token.
            const quint64 score =
                (quint64(frequency.value(tokenHash(t))) + (isCommonToken(t) ? 1000000 : 0)) * 64 +
                quint64(std::max<qsizetype>(0, 63 - t.size()));
            // The strict comparison keeps the first of equal scores.
            if (!best || score < bestScore) {
                best = &t;
                bestScore = score;
            }
        }
        // A rule with no usable token goes to the untokenized rules.
        if (best)
            byToken[tokenHash(*best)].push_back(std::uint32_t(i));
        else
            untokenized.push_back(std::uint32_t(i));
    }

    // Rules are numbered bucket by bucket, in list order within each, so that the rules a request
    // tries, their text and their domains lie side by side in the file. A bucket's rules are tried
    // in the same order as before, and the same rule answers.
    std::vector<std::uint32_t> order; // the kept rules by their new number
    order.reserve(kept.size());
    // Each group's entries are overwritten with new numbers. byToken, byHost and untokenized then
    // hold new numbers, as buildBuckets and the document check need, while order maps a new number
    // back to kept.
    auto renumber = [&](std::vector<std::uint32_t> &group) {
        for (std::uint32_t &i : group) {
            order.push_back(i);
            i = std::uint32_t(order.size() - 1);
        }
    };
    // Token groups come first in ascending hash order, then host groups, then the untokenized
    // rules; rule 0 is the first rule under the smallest token hash.
    for (auto &[hash, group] : byToken)
        renumber(group);
    for (auto &[hash, group] : byHost)
        renumber(group);
    renumber(untokenized);

    std::vector<fmt::Rule> rules;
    std::vector<std::uint64_t> domains;
    for (std::uint32_t i : order) {
        const NetworkRule &r = kept[i]->rule;
        fmt::Rule out{};
        // The pattern is most often written inside the rule's text as it is: it is kept once.
        const QByteArray text = r.text.toUtf8();
        out.text = w.string(text);
        // When the pattern appears in the text, its reference points inside the text's copy and
        // adds no bytes; otherwise it is stored on its own.
        const qsizetype within = text.indexOf(r.pattern);
        out.pattern = within >= 0 ? fmt::Str{out.text.offset + quint32(within), quint32(r.pattern.size())}
                                  : w.string(r.pattern);
        // The rule's domains start at this index of the domains array: includeCount hashes, then
        // excludeCount hashes.
        out.domains = std::uint32_t(domains.size());
        out.includeCount = quint16(std::min<qsizetype>(r.includeDomains.size(), 0xffff));
        out.excludeCount = quint16(std::min<qsizetype>(r.excludeDomains.size(), 0xffff));
        // Each part sorted, so that a page's domains are looked up by bisection.
        const std::size_t first = domains.size();
        // Only the capped count is written, so includeCount always matches the hashes stored.
        for (qsizetype k = 0; k < out.includeCount; ++k)
            domains.push_back(hash64(r.includeDomains[k]));
        std::sort(domains.begin() + qsizetype(first), domains.end());
        const std::size_t excluded = domains.size();
        for (qsizetype k = 0; k < out.excludeCount; ++k)
            domains.push_back(hash64(r.excludeDomains[k]));
        std::sort(domains.begin() + qsizetype(excluded), domains.end());
        out.types = r.types;
        out.flags = (r.exception ? fmt::Exception : 0) | (r.important ? fmt::Important : 0) |
                    (r.matchCase ? fmt::MatchCase : 0) | (r.hostAnchor ? fmt::HostAnchor : 0) |
                    (r.leftAnchor ? fmt::LeftAnchor : 0) | (r.rightAnchor ? fmt::RightAnchor : 0) |
                    (r.regex ? fmt::Regex : 0) |
                    (r.party == NetworkRule::ThirdPartyOnly ? fmt::ThirdPartyOnly : 0) |
                    (r.party == NetworkRule::FirstPartyOnly ? fmt::FirstPartyOnly : 0);
        out.list = kept[i]->list;
        rules.push_back(out);
    }
    std::vector<std::uint32_t> postings;
    const std::vector<fmt::Bucket> tokenBuckets = buildBuckets(byToken, rules, postings);
    const std::vector<fmt::Bucket> hostBuckets = buildBuckets(byHost, rules, postings);
    const std::vector<std::uint64_t> tokenPresence = presenceOf(byToken, tokenBuckets.size());
    const std::vector<std::uint64_t> hostPresence = presenceOf(byHost, hostBuckets.size());
    // The exceptions that let a page through whole: when all are under host buckets, a page whose
    // host and parent domains are none of those buckets' is settled at once.
    auto isDocumentException = [&](std::uint32_t r) {
        return (rules[r].flags & fmt::Exception) && (rules[r].types & typeBit(ResourceType::Document));
    };
    // This runs after renumbering, so isDocumentException reads rules by new number, matching the
    // groups.
    bool documentByHost = std::none_of(untokenized.begin(), untokenized.end(), isDocumentException);
    for (const auto &[hash, group] : byToken)
        documentByHost = documentByHost && std::none_of(group.begin(), group.end(), isDocumentException);
    // The first word is a flag: 1 when no token-indexed or untokenized rule is a document
    // exception. Only then are host hashes listed after it, in ascending order, so they can be
    // searched by bisection; with the flag 0 the list stays empty.
    std::vector<std::uint32_t> documentHosts{documentByHost ? 1u : 0u};
    for (const auto &[hash, group] : byHost) {
        if (documentByHost && std::any_of(group.begin(), group.end(), isDocumentException))
            documentHosts.push_back(hash); // the map is in order of hash
    }

    // Element hiding: selectors once each, the generic ones as a ready stylesheet, the rest by host.
    QSet<QString> genericExceptions;
    for (const CosmeticRule &c : std::as_const(m_cosmetic)) {
        // Generic exceptions, those without domains, are gathered first so that their selectors
        // can be dropped below.
        if (c.exception && c.includeDomains.isEmpty())
            genericExceptions.insert(c.selector);
    }
    std::vector<fmt::Str> selectors;
    QHash<QString, std::uint32_t> selectorIds;
    auto selectorId = [&](const QString &s) {
        auto it = selectorIds.constFind(s);
        if (it != selectorIds.constEnd())
            return *it;
        const std::uint32_t id = std::uint32_t(selectors.size());
        selectors.push_back(w.uniqueString(s.toUtf8()));
        selectorIds.insert(s, id);
        return id;
    };
    std::map<std::uint64_t, std::vector<fmt::CosmeticEntry>> byPageHost;
    std::vector<std::uint32_t> generic;
    for (const CosmeticRule &c : std::as_const(m_cosmetic)) {
        // A hiding rule whose selector has a generic exception is dropped whole, even when it
        // names domains, and is not counted.
        if (!c.exception && genericExceptions.contains(c.selector))
            continue;
        // A generic exception has already done its work and adds no entry.
        if (c.exception && c.includeDomains.isEmpty())
            continue;
        ++m_report.cosmeticRules;
        // Ids follow first appearance, and each selector's text is written once.
        const std::uint32_t id = selectorId(c.selector);
        if (c.exception) {
            for (const QByteArray &h : c.includeDomains)
                byPageHost[hash64(h)].push_back({id, fmt::Unhide});
            continue;
        }
        // A rule without include domains goes to the generic stylesheet, and its exclude domains
        // still get NotHere entries below.
        if (c.includeDomains.isEmpty())
            generic.push_back(id);
        for (const QByteArray &h : c.includeDomains)
            byPageHost[hash64(h)].push_back({id, fmt::Hide});
        for (const QByteArray &h : c.excludeDomains)
            byPageHost[hash64(h)].push_back({id, fmt::NotHere});
    }
    // Sorting and removing repeats puts each generic selector into the stylesheet once, in order
    // of id.
    std::sort(generic.begin(), generic.end());
    generic.erase(std::unique(generic.begin(), generic.end()), generic.end());
    QByteArray genericCss;
    // Reads each selector's bytes back from the strings buffer, where selectorId has already
    // written them.
    for (std::uint32_t id : generic)
        appendHidingRule(
            genericCss, QByteArrayView(w.strings().constData() + selectors[id].offset, selectors[id].length));
    std::vector<fmt::CosmeticBucket> cosmeticBuckets(tableSize(byPageHost.size()),
                                                     fmt::CosmeticBucket{0, 0, 0});
    std::vector<fmt::CosmeticEntry> cosmeticEntries;
    {
        const std::uint64_t mask = cosmeticBuckets.size() - 1;
        for (const auto &[hash, entries] : byPageHost) {
            // Uses the same open addressing as buildBuckets, keyed on the full 64-bit host hash;
            // every entry list is non-empty, so count 0 still marks a free slot.
            std::uint64_t slot = hash & mask;
            while (cosmeticBuckets[slot].count != 0)
                slot = (slot + 1) & mask;
            cosmeticBuckets[slot] = {hash, std::uint32_t(cosmeticEntries.size()),
                                     std::uint32_t(entries.size())};
            cosmeticEntries.insert(cosmeticEntries.end(), entries.begin(), entries.end());
        }
    }

    // The file: the header, then each section at an offset divisible by 8.
    QByteArray sections[fmt::SectionCount];
    sections[fmt::Strings] = w.strings();
    sections[fmt::Lists] = bytesOf(lists);
    sections[fmt::Rules] = bytesOf(rules);
    sections[fmt::Domains] = bytesOf(domains);
    sections[fmt::TokenBuckets] = bytesOf(tokenBuckets);
    sections[fmt::HostBuckets] = bytesOf(hostBuckets);
    sections[fmt::Postings] = bytesOf(postings);
    sections[fmt::Untokenized] = bytesOf(untokenized);
    sections[fmt::Selectors] = bytesOf(selectors);
    sections[fmt::CosmeticBuckets] = bytesOf(cosmeticBuckets);
    sections[fmt::CosmeticEntries] = bytesOf(cosmeticEntries);
    sections[fmt::GenericSelectors] = bytesOf(generic);
    sections[fmt::GenericCss] = genericCss;
    sections[fmt::TokenPresence] = bytesOf(tokenPresence);
    sections[fmt::HostPresence] = bytesOf(hostPresence);
    sections[fmt::DocumentHosts] = bytesOf(documentHosts);

    fmt::Header header{};
    std::memcpy(header.magic, fmt::kMagic, sizeof header.magic);
    header.version = fmt::kVersion;
    header.sectionCount = fmt::SectionCount;
    QByteArray body;
    for (std::uint32_t s = 0; s < fmt::SectionCount; ++s) {
        // Offsets count from the start of the file, header included. With a header whose size is a
        // multiple of 8, a 13-byte body gets 3 zero bytes before the next section.
        while ((sizeof(fmt::Header) + body.size()) % 8)
            body.append('\0');
        // Each section gets its offset and byte size; an empty section still gets an aligned
        // offset.
        header.sections[s] = {sizeof(fmt::Header) + quint64(body.size()), quint64(sections[s].size())};
        body.append(sections[s]);
    }
    header.fileSize = sizeof(fmt::Header) + quint64(body.size());
    // The checksum covers only the body and is taken after the last section is placed.
    header.checksum =
        fileChecksum(reinterpret_cast<const unsigned char *>(body.constData()), std::size_t(body.size()));
    // The header's bytes are copied raw, like the sections.
    QByteArray file(reinterpret_cast<const char *>(&header), sizeof header);
    file.append(body);
    return file;
}

} // namespace lorvik::filter
