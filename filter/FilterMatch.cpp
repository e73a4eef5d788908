#include "FilterSet.h"

#include "FilterLog.h"
#include "FilterSetData.h"
#include "RegistrableDomain.h"
#include "Simd.h"
#include "UrlMatch.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <vector>

// Requests and pages against the rules of a compiled file that FilterSet.cpp read and checked.
namespace lorvik::filter {

std::shared_ptr<const RuleRegex> FilterSet::Data::regex(std::uint32_t rule) const
{
    auto it = regexes.constFind(rule);
    if (it != regexes.constEnd())
        return *it;
    const fmt::Rule &r = rules[rule];
    std::shared_ptr<const RuleRegex> re = RuleRegex::compile(string(r.pattern), r.flags & fmt::MatchCase);
    regexes.insert(rule, re);
    return re;
}

bool FilterSet::Data::regexMatches(std::uint32_t rule, QByteArrayView subject) const
{
    const std::shared_ptr<const RuleRegex> re = regex(rule);
    if (!re)
        return false;
    const RuleRegex::Result result = re->match(subject);
    if (result == RuleRegex::LimitReached && !regexesAtLimit.contains(rule)) {
        regexesAtLimit.insert(rule);
        qCWarning(lcFilter).noquote()
            << "the regular expression of" << QString::fromUtf8(string(rules[rule].text)) << "gave up after"
            << kRegexMatchLimit << "steps on"
            << QString::fromLatin1(subject.first(std::min<qsizetype>(subject.size(), 200)))
            << "- taken as no match (logged once for this rule)";
    }
    return result == RuleRegex::Match;
}

namespace {

using Data = FilterSet::Data;

void hostHashes(QByteArrayView host, QVarLengthArray<std::uint64_t, 8> &out)
{
    qsizetype p = 0;
    while (p < host.size()) {
        out.push_back(hash64(host.sliced(p)));
        const qsizetype dot = host.sliced(p).indexOf('.');
        if (dot < 0)
            break;
        p += dot + 1;
    }
}

using HostText = QVarLengthArray<char, 256>;

// The host of a page as the rules see it: encoded, in lower case. A host in plain ASCII is the one
// QUrl holds (it stores hosts normalised), copied without allocating; any other takes the long way.
void writePageHost(const QUrl &page, HostText &out)
{
    out.clear();
    const QString host = page.host(QUrl::PrettyDecoded);
    out.resize(host.size());
    char *to = out.data();
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            const QByteArray encoded = page.host(QUrl::FullyEncoded).toLatin1().toLower();
            out.clear();
            out.append(encoded.constData(), encoded.size());
            if (out.size() > 1 && out.last() == '.')
                out.removeLast();
            return;
        }
        *to++ = (u >= 'A' && u <= 'Z') ? char(u - 'A' + 'a') : char(u);
    }
    if (out.size() > 1 && out.last() == '.')
        out.removeLast();
}

// One request as the rules see it. What only some rules ask about (third party, the page's
// domains) is worked out the first time a rule asks.
struct Request
{
    AddressText urlText; // as encoded, without the fragment
    AddressText lowerText;
    qsizetype hostStart = 0;
    qsizetype hostEnd = 0;
    std::uint32_t type = 0; // its bit
    unsigned typeIndex = 0;
    HostText pageHostText;

    QByteArrayView url() const { return QByteArrayView(urlText.constData(), urlText.size()); }
    QByteArrayView lower() const { return QByteArrayView(lowerText.constData(), lowerText.size()); }
    QByteArrayView host() const { return lower().sliced(hostStart, hostEnd - hostStart); }
    QByteArrayView pageHost() const { return QByteArrayView(pageHostText.constData(), pageHostText.size()); }
    bool thirdParty() const
    {
        if (m_party < 0)
            m_party = isThirdParty(host(), pageHost()) ? 1 : 0;
        return m_party == 1;
    }
    // The hashes of the page's host and of each of its parent domains.
    const QVarLengthArray<std::uint64_t, 8> &pageDomains() const
    {
        if (!m_hashed) {
            hostHashes(pageHost(), m_pageDomains);
            m_hashed = true;
        }
        return m_pageDomains;
    }

private:
    mutable int m_party = -1;
    mutable bool m_hashed = false;
    mutable QVarLengthArray<std::uint64_t, 8> m_pageDomains;
};

// Where the host lies in an encoded address: after the first "://" and any user name, before the
// port. The part before the path is read once.
void findHost(QByteArrayView url, qsizetype &start, qsizetype &end)
{
    start = end = 0;
    const char *const t = url.data();
    const qsizetype n = url.size();
    qsizetype b = -1;
    for (qsizetype k = 0; k + 2 < n; ++k) {
        const void *colon = std::memchr(t + k, ':', std::size_t(n - 2 - k));
        if (!colon)
            return;
        k = static_cast<const char *>(colon) - t;
        if (t[k + 1] == '/' && t[k + 2] == '/') {
            b = k + 3;
            break;
        }
    }
    if (b < 0)
        return;
    qsizetype e = b;
    qsizetype at = -1;
    for (; e < n && t[e] != '/' && t[e] != '?' && t[e] != '#'; ++e) {
        if (t[e] == '@')
            at = e;
    }
    if (at >= 0)
        b = at + 1;
    qsizetype hostEnd = e;
    const char close = (b < e && t[b] == '[') ? ']' : ':';
    for (qsizetype k = b; k < e; ++k) {
        if (t[k] == close) {
            hostEnd = close == ']' ? k + 1 : k;
            break;
        }
    }
    start = b;
    end = hostEnd;
}

void makeRequest(Request &r, const QUrl &request, const QUrl &page, ResourceType type)
{
    writeEncodedAddress(request, r.urlText);
    const qsizetype n = r.urlText.size();
    r.lowerText.resize(n);
    simd::lowerCase(r.urlText.constData(), n, r.lowerText.data());
    findHost(r.lower(), r.hostStart, r.hostEnd);
    // "ads.cn." is the host ads.cn: the dot is taken out of the address, so that "||ads.cn^" finds
    // its separator after the name.
    if (r.hostEnd - r.hostStart > 1 && r.lowerText[r.hostEnd - 1] == '.') {
        r.urlText.remove(r.hostEnd - 1);
        r.lowerText.remove(r.hostEnd - 1);
        --r.hostEnd;
    }
    r.type = typeBit(type);
    r.typeIndex = static_cast<unsigned>(type);
    const QUrl &context = (type == ResourceType::Document && page.isEmpty()) ? request : page;
    writePageHost(context, r.pageHostText);
}

bool domainsAllow(const Data &d, const fmt::Rule &rule, const Request &req)
{
    if (rule.includeCount == 0 && rule.excludeCount == 0)
        return true;
    // Both parts are sorted: each of the page's few domains is looked up by bisection.
    const std::uint64_t *include = d.domains.data + rule.domains;
    const std::uint64_t *exclude = include + rule.includeCount;
    for (std::uint64_t h : req.pageDomains()) {
        if (std::binary_search(exclude, exclude + rule.excludeCount, h))
            return false;
    }
    if (rule.includeCount == 0)
        return true;
    for (std::uint64_t h : req.pageDomains()) {
        if (std::binary_search(include, include + rule.includeCount, h))
            return true;
    }
    return false;
}

// The longest part of an address a regular expression is run on.
constexpr qsizetype kMaxRegexSubject = 4096;

// Whether the rule's address part (host anchor, glob) matches; regular expressions aside.
bool addressMatches(const fmt::Rule &rule, QByteArrayView pattern, QByteArrayView text, const Request &req)
{
    const bool right = rule.flags & fmt::RightAnchor;
    if (rule.flags & fmt::HostAnchor) {
        const qsizetype hostEnd = std::min(req.hostEnd, text.size());
        if (hostEnd <= req.hostStart)
            return false;
        for (qsizetype p = req.hostStart; p < hostEnd; ++p) {
            if ((p == req.hostStart || text[p - 1] == '.') && globMatch(pattern, text, p, false, right))
                return true;
        }
        return false;
    }
    if (rule.flags & fmt::LeftAnchor)
        return globMatch(pattern, text, 0, false, right);
    return globMatch(pattern, text, 0, true, right);
}

bool ruleApplies(const Data &d, std::uint32_t index, const Request &req)
{
    const fmt::Rule &rule = d.rules[index];
    if (!(rule.types & req.type))
        return false;
    // The tests from the cheapest to the dearest: the address (most rules tried fail there), the
    // page's domains, third party (the registrable domains of both hosts), a regular expression.
    const auto restAllows = [&] {
        if (!domainsAllow(d, rule, req))
            return false;
        if (rule.flags & fmt::ThirdPartyOnly)
            return req.thirdParty();
        if (rule.flags & fmt::FirstPartyOnly)
            return !req.thirdParty();
        return true;
    };
    QByteArrayView text = (rule.flags & fmt::MatchCase) ? req.url() : req.lower();
    if (rule.flags & fmt::Regex) {
        const QByteArrayView subject = text.first(std::min(text.size(), kMaxRegexSubject));
        const auto literal = d.regexLiterals.constFind(index);
        if (literal != d.regexLiterals.constEnd() && !subject.contains(*literal))
            return false;
        if (!restAllows())
            return false;
        return d.regexMatches(index, subject);
    }
    if (text.size() > kMaxPatternSubject) {
        // A pattern reads the address's first bytes, or its last ones when it is anchored at the end;
        // one anchored at both ends cannot be told on a part.
        if (!(rule.flags & fmt::RightAnchor))
            text = text.first(kMaxPatternSubject);
        else if (rule.flags & (fmt::HostAnchor | fmt::LeftAnchor))
            return false;
        else
            text = text.last(kMaxPatternSubject);
    }
    return addressMatches(rule, d.string(rule.pattern), text, req) && restAllows();
}

// The token hashes already asked about in one request. A long address repeats its tokens; each
// bucket is walked once whatever the address holds.
class SeenTokens
{
public:
    bool insert(std::uint32_t hash)
    {
        if (m_many.isEmpty()) {
            if (std::find(m_few.cbegin(), m_few.cend(), hash) != m_few.cend())
                return false;
            if (m_few.size() < kFew) {
                m_few.push_back(hash);
                return true;
            }
            for (std::uint32_t h : m_few)
                m_many.insert(h);
        }
        const qsizetype before = m_many.size();
        m_many.insert(hash);
        return m_many.size() != before;
    }

private:
    static constexpr qsizetype kFew = 32;
    QVarLengthArray<std::uint32_t, kFew> m_few;
    QSet<std::uint32_t> m_many;
};

// Calls f with every rule that may match the request: those under its tokens and its host's
// domains, and those with neither, in that order, each bucket once; a bucket only when want(its
// count's flags) says so. Each bucket is a wait on memory: the buckets of all the address's tokens
// and domains are asked for at once, then their rules, then walked.
template <typename W, typename F>
void forEachCandidate(const Data &d, const Request &req, FilterSet::MatchCost *cost, W &&want, F &&f)
{
    struct Probe
    {
        const Data::Array<fmt::Bucket> *table;
        std::uint32_t hash;
    };
    QVarLengthArray<Probe, 48> probes;
    auto ask = [&](const Data::Array<fmt::Bucket> &table, const Data::Presence &presence,
                   std::uint32_t hash) {
        if (!presence.mayHold(hash))
            return;
        probes.push_back({&table, hash});
        __builtin_prefetch(&table[hash & std::uint32_t(table.count - 1)]);
    };
    const QByteArrayView text = req.lower();
    // The host and then each parent domain: one pass from the host's end gives them all, shortest first.
    QVarLengthArray<std::uint32_t, 16> domains;
    std::uint32_t h = kHostHashStart;
    for (qsizetype p = req.hostEnd - 1; p >= req.hostStart; --p) {
        h = hostHashStep(h, text[p]);
        if (p == req.hostStart || text[p - 1] == '.')
            domains.push_back(h);
    }
    // Their presence bits and slots in the host index lie far apart: they are asked for now and read
    // after the tokens.
    for (std::uint32_t domain : domains) {
        __builtin_prefetch(&d.hostPresence.words[fmt::presenceBit(domain, d.hostPresence.log2Bits) >> 6]);
        __builtin_prefetch(&d.hostBuckets[domain & std::uint32_t(d.hostBuckets.count - 1)]);
    }
    SeenTokens seen;
    forEachTokenHash(text, [&](std::uint32_t token) {
        if (d.tokenPresence.mayHold(token) && seen.insert(token))
            ask(d.tokenBuckets, d.tokenPresence, token);
    });
    for (qsizetype k = domains.size() - 1; k >= 0; --k)
        ask(d.hostBuckets, d.hostPresence, domains[k]);

    QVarLengthArray<const fmt::Bucket *, 48> found;
    for (const Probe &probe : probes) {
        const Data::Array<fmt::Bucket> &table = *probe.table;
        const std::uint32_t mask = std::uint32_t(table.count - 1);
        for (std::uint32_t slot = probe.hash & mask;; slot = (slot + 1) & mask) {
            const fmt::Bucket &b = table[slot];
            if (b.count == 0)
                break;
            if (b.hash == probe.hash) {
                found.push_back(&b);
                __builtin_prefetch(&d.rules[b.start]);
                break;
            }
        }
    }
    for (const fmt::Bucket *b : found) {
        if (!want(b->count & ~fmt::kBucketCountMask))
            continue;
        const std::uint32_t count = b->count & fmt::kBucketCountMask;
        if (cost)
            ++cost->buckets;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (cost)
                ++cost->rules;
            if (!f(b->start + k))
                return;
        }
    }
    for (std::uint32_t rule : d.untokenizedByType[req.typeIndex]) {
        if (cost)
            ++cost->rules;
        if (!f(rule))
            return;
    }
}

constexpr std::uint32_t kNone = 0xffffffffu;

// The document exception that lets a page through whole, or kNone. A page asks for many requests in
// a row: the answers for the last pages are kept.
std::uint32_t documentException(const Data &d, const QUrl &page, QByteArrayView pageHost)
{
    if (d.documentExceptionsByHost && !pageHost.contains(':')) {
        bool listed = false;
        std::uint32_t h = kHostHashStart;
        for (qsizetype p = pageHost.size() - 1; !listed && p >= 0; --p) {
            h = hostHashStep(h, pageHost[p]);
            if (p == 0 || pageHost[p - 1] == '.')
                listed =
                    std::binary_search(d.documentExceptionHosts.data,
                                       d.documentExceptionHosts.data + d.documentExceptionHosts.count, h);
        }
        if (!listed)
            return kNone;
    }
    if (!d.pageMemos)
        d.pageMemos = std::make_unique<Data::PageMemo[]>(Data::kPageMemos);
    Data::PageMemo &m = d.pageMemos[qHash(page) & (Data::kPageMemos - 1)];
    if (m.known && m.page == page)
        return m.rule;
    Request pageReq;
    makeRequest(pageReq, page, QUrl(), ResourceType::Document);
    std::uint32_t found = kNone;
    const auto exceptions = [](std::uint32_t flags) { return (flags & fmt::kBucketHasException) != 0; };
    forEachCandidate(d, pageReq, nullptr, exceptions, [&](std::uint32_t i) {
        if ((d.rules[i].flags & fmt::Exception) && ruleApplies(d, i, pageReq)) {
            found = i;
            return false;
        }
        return true;
    });
    m = {page, found, true};
    return found;
}

} // namespace

Verdict FilterSet::match(const QUrl &request, const QUrl &page, ResourceType type, MatchCost *cost) const
{
    const Data &d = *m_d;
    Request req;
    makeRequest(req, request, page, type);
    std::uint32_t important = kNone;
    std::uint32_t block = kNone;
    std::uint32_t exception = kNone;
    // Once a block is found only exceptions and important rules can change the verdict, and once
    // an exception is found too, only important rules.
    const auto mayChange = [&](std::uint32_t bucketFlags) {
        if (block == kNone)
            return true;
        const std::uint32_t wanted =
            fmt::kBucketHasImportant | (exception == kNone ? fmt::kBucketHasException : 0u);
        return (bucketFlags & wanted) != 0;
    };
    forEachCandidate(d, req, cost, mayChange, [&](std::uint32_t i) {
        const std::uint16_t flags = d.rules[i].flags;
        const bool isException = flags & fmt::Exception;
        if (isException ? exception != kNone : (block != kNone && !(flags & fmt::Important)))
            return true;
        if (!ruleApplies(d, i, req))
            return true;
        if (isException) {
            exception = i;
        } else if (flags & fmt::Important) {
            important = i;
            return false;
        } else {
            block = i;
        }
        return true;
    });
    if (important != kNone)
        return Verdict(Verdict::Blocked, m_d, important);
    if (block == kNone)
        return {};
    if (exception != kNone)
        return Verdict(Verdict::Allowed, m_d, exception);
    // A document exception lets everything through on its pages.
    if (d.hasDocumentExceptions && type != ResourceType::Document && !page.isEmpty()) {
        const std::uint32_t pageException = documentException(d, page, req.pageHost());
        if (pageException != kNone)
            return Verdict(Verdict::Allowed, m_d, pageException);
    }
    return Verdict(Verdict::Blocked, m_d, block);
}

QString Verdict::rule() const
{
    return m_set ? QString::fromUtf8(m_set->string(m_set->rules[m_rule].text)) : QString();
}

QString Verdict::list() const
{
    return m_set ? QString::fromUtf8(m_set->string(m_set->lists[m_set->rules[m_rule].list])) : QString();
}

QString FilterSet::hidingCss(const QString &pageHost) const
{
    const Data &d = *m_d;
    QByteArray host = QUrl::toAce(pageHost).toLower();
    if (host.size() > 1 && host.endsWith('.'))
        host.chop(1);
    QVarLengthArray<std::uint64_t, 8> hashes;
    hostHashes(host, hashes);
    std::vector<std::uint32_t> hide;
    QSet<std::uint32_t> removed;
    const std::uint64_t mask = d.cosmeticBuckets.count - 1;
    for (std::uint64_t hash : hashes) {
        for (std::uint64_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const fmt::CosmeticBucket &b = d.cosmeticBuckets[slot];
            if (b.count == 0)
                break;
            if (b.hash != hash)
                continue;
            for (std::uint32_t k = 0; k < b.count; ++k) {
                const fmt::CosmeticEntry &e = d.cosmeticEntries[b.start + k];
                if (e.kind == fmt::Hide)
                    hide.push_back(e.selector);
                else
                    removed.insert(e.selector);
            }
            break;
        }
    }
    QByteArray css;
    if (removed.isEmpty()) {
        css = d.genericCss.toByteArray();
    } else {
        for (quint64 k = 0; k < d.genericSelectors.count; ++k) {
            if (!removed.contains(d.genericSelectors[k]))
                appendHidingRule(css, d.string(d.selectors[d.genericSelectors[k]]));
        }
    }
    QSet<std::uint32_t> added;
    for (std::uint32_t id : hide) {
        if (!removed.contains(id) && !added.contains(id)) {
            added.insert(id);
            appendHidingRule(css, d.string(d.selectors[id]));
        }
    }
    return QString::fromUtf8(css);
}

} // namespace lorvik::filter
