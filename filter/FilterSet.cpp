/*
 * Loads a compiled filter file into memory, from disk or from a byte array, and checks every
 * offset, count and index in it before any matching code reads it. load and fromData both fill a
 * shared Data with bytes it owns and hand it to open, which runs validate and then groups the
 * untokenized rules by resource type. validate points Data's section arrays into those bytes and
 * derives what matching needs: the regex literals, the document-exception flag and the presence
 * table sizes. A file failing any check yields no FilterSet, only a warning that filtering is off.
 */
#include "FilterSet.h"

#include "FilterLog.h"
#include "FilterSetData.h"
#include "UrlMatch.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// Reading the compiled file and checking it once, so that the matching never steps outside it.
namespace lorvik::filter {

namespace {

// Points the array at a section's records. A section of 20 bytes holding 8-byte records is refused
// rather than rounded down to 2 records. validate has already checked the offset's bounds and its
// 8-byte alignment before this runs.
template <typename T>
bool takeSection(const fmt::Header &h, fmt::Section s, const uchar *base, FilterSet::Data::Array<T> &out)
{
    const fmt::SectionEntry &e = h.sections[s];
    if (e.size % sizeof(T) != 0)
        return false;
    out.data = reinterpret_cast<const T *>(base + e.offset);
    out.count = e.size / sizeof(T);
    return true;
}

bool isPowerOfTwo(quint64 n)
{
    // A power of two has exactly one bit set: 8 & 7 is 0, while 6 & 5 is 4.
    return n != 0 && (n & (n - 1)) == 0;
}

std::uint32_t entryCount(const fmt::Bucket &b)
{
    // Only the bits under kBucketCountMask count entries. A bucket with other bits set but no
    // entries is therefore neither empty nor valid in validBuckets.
    return b.count & fmt::kBucketCountMask;
}
std::uint32_t entryCount(const fmt::CosmeticBucket &b)
{
    return b.count;
}

// The bucket count must be a power of two. Each used bucket's range, from start to start plus its
// entry count, must lie within the target array. A table with no empty bucket is refused, because
// a probe through it would never stop.
template <typename B> bool validBuckets(const FilterSet::Data::Array<B> &buckets, quint64 targets)
{
    if (!isPowerOfTwo(buckets.count))
        return false;
    bool haveEmpty = false; // a lookup's probe ends at the first empty bucket
    for (quint64 i = 0; i < buckets.count; ++i) {
        const B &b = buckets[i];
        if (b.count == 0)
            haveEmpty = true;
        else if (entryCount(b) == 0 || quint64(b.start) + entryCount(b) > targets)
            return false;
    }
    return haveEmpty;
}

} // namespace

// Checks run cheapest first: header, magic, version, stated size and section bounds, then the
// checksum, and only then are the sections read. On any failure reason is set and false returned,
// and Data's fields may be left partly filled.
bool FilterSet::Data::validate(QString &reason)
{
    if (size < qint64(sizeof(fmt::Header))) {
        reason = QStringLiteral("shorter than its header");
        return false;
    }
    fmt::Header h;
    std::memcpy(&h, base, sizeof h);
    if (std::memcmp(h.magic, fmt::kMagic, sizeof h.magic) != 0) {
        reason = QStringLiteral("not a compiled filter file");
        return false;
    }
    if (h.version != fmt::kVersion || h.sectionCount != fmt::SectionCount) {
        reason = QStringLiteral("format version %1, expected %2").arg(h.version).arg(fmt::kVersion);
        return false;
    }
    if (h.fileSize != quint64(size)) {
        reason = QStringLiteral("%1 bytes, the header says %2 (truncated?)").arg(size).arg(h.fileSize);
        return false;
    }
    for (std::uint32_t s = 0; s < fmt::SectionCount; ++s) {
        const fmt::SectionEntry &e = h.sections[s];
        // The offset is compared with the file size first, so size minus offset cannot wrap. With
        // a 1000-byte file, an offset of 992 and a size of 16 fail, since 16 > 8.
        if (e.offset < sizeof h || e.offset % 8 != 0 || e.offset > quint64(size) ||
            e.size > quint64(size) - e.offset) {
            reason = QStringLiteral("section %1 lies outside the file").arg(s);
            return false;
        }
    }
    // load passes in a checksum taken while reading. fromData leaves it empty, so it is computed
    // here over everything after the header.
    if ((checksum ? *checksum : fileChecksum(base + sizeof h, std::size_t(size) - sizeof h)) != h.checksum) {
        reason = QStringLiteral("checksum mismatch (damaged)");
        return false;
    }
    strings = reinterpret_cast<const char *>(base + h.sections[fmt::Strings].offset);
    stringsSize = h.sections[fmt::Strings].size;
    genericCss = QByteArrayView(reinterpret_cast<const char *>(base + h.sections[fmt::GenericCss].offset),
                                qsizetype(h.sections[fmt::GenericCss].size));
    const bool sized = takeSection(h, fmt::Lists, base, lists) && takeSection(h, fmt::Rules, base, rules) &&
                       takeSection(h, fmt::Domains, base, domains) &&
                       takeSection(h, fmt::TokenBuckets, base, tokenBuckets) &&
                       takeSection(h, fmt::HostBuckets, base, hostBuckets) &&
                       takeSection(h, fmt::Postings, base, postings) &&
                       takeSection(h, fmt::Untokenized, base, untokenized) &&
                       takeSection(h, fmt::Selectors, base, selectors) &&
                       takeSection(h, fmt::CosmeticBuckets, base, cosmeticBuckets) &&
                       takeSection(h, fmt::CosmeticEntries, base, cosmeticEntries) &&
                       takeSection(h, fmt::GenericSelectors, base, genericSelectors) &&
                       takeSection(h, fmt::TokenPresence, base, tokenPresence.words) &&
                       takeSection(h, fmt::HostPresence, base, hostPresence.words) &&
                       takeSection(h, fmt::DocumentHosts, base, documentExceptionHosts);
    if (!sized) {
        reason = QStringLiteral("a section is not a whole number of records");
        return false;
    }
    // Summed in 64 bits, so that a large offset plus length cannot wrap past the check.
    auto validStr = [&](fmt::Str s) { return quint64(s.offset) + s.length <= stringsSize; };
    for (quint64 i = 0; i < lists.count; ++i) {
        if (!validStr(lists[i])) {
            reason = QStringLiteral("a list name lies outside the strings");
            return false;
        }
    }
    for (quint64 i = 0; i < rules.count; ++i) {
        const fmt::Rule &r = rules[i];
        if (!validStr(r.pattern) || !validStr(r.text) || r.list >= lists.count ||
            quint64(r.domains) + r.includeCount + r.excludeCount > domains.count) {
            reason = QStringLiteral("rule %1 points outside the file").arg(i);
            return false;
        }
        // Set for any exception rule that covers documents; it is combined with the flag word of
        // documentExceptionHosts below.
        if ((r.flags & fmt::Exception) && (r.types & typeBit(ResourceType::Document)))
            hasDocumentExceptions = true;
        // A regex rule's required literal is lower-cased like the request text unless the rule
        // matches case, then stored by rule index. A regex with no literal gets no entry.
        if (r.flags & fmt::Regex) {
            QByteArray literal = requiredLiteral(string(r.pattern));
            if (!(r.flags & fmt::MatchCase))
                literal = std::move(literal).toLower();
            if (!literal.isEmpty())
                regexLiterals.insert(std::uint32_t(i), literal);
        }
    }
    if (!validBuckets(tokenBuckets, postings.count) || !validBuckets(hostBuckets, postings.count) ||
        !validBuckets(cosmeticBuckets, cosmeticEntries.count)) {
        reason = QStringLiteral("bad index table");
        return false;
    }
    // Each presence table's size follows from its bucket count and must be exactly 2^(log2Bits -
    // 6) words, e.g. 64 words for log2Bits 12. documentExceptionHosts must open with a flag word
    // of 0 or 1.
    tokenPresence.log2Bits = fmt::presenceLog2Bits(tokenBuckets.count);
    hostPresence.log2Bits = fmt::presenceLog2Bits(hostBuckets.count);
    if (tokenPresence.words.count != (quint64(1) << (tokenPresence.log2Bits - 6)) ||
        hostPresence.words.count != (quint64(1) << (hostPresence.log2Bits - 6)) ||
        documentExceptionHosts.count == 0 || documentExceptionHosts[0] > 1) {
        reason = QStringLiteral("bad presence table");
        return false;
    }
    // The flag, then the hosts.
    documentExceptionsByHost = hasDocumentExceptions && documentExceptionHosts[0] == 1;
    // Dropping the flag word leaves the hosts alone. The count was checked to be at least one, so
    // it cannot wrap.
    documentExceptionHosts.data += 1;
    documentExceptionHosts.count -= 1;
    // The compiler numbers the rules in the order of the index, and the matching reads a bucket's
    // rules from its start on: an index in any other order is no file of ours.
    for (quint64 i = 0; i < postings.count; ++i) {
        if (postings[i] >= rules.count) {
            reason = QStringLiteral("index entry %1 names no rule").arg(i);
            return false;
        }
        if (postings[i] != i) {
            reason = QStringLiteral("index entry %1 out of order").arg(i);
            return false;
        }
    }
    // Only that each entry names a rule is checked: open reads rules[] through these entries.
    for (quint64 i = 0; i < untokenized.count; ++i) {
        if (untokenized[i] >= rules.count) {
            reason = QStringLiteral("index entry names no rule");
            return false;
        }
    }
    for (quint64 i = 0; i < selectors.count; ++i) {
        if (!validStr(selectors[i])) {
            reason = QStringLiteral("a selector lies outside the strings");
            return false;
        }
    }
    for (quint64 i = 0; i < cosmeticEntries.count; ++i) {
        // Each entry must name an existing selector and have a kind no higher than fmt::Unhide.
        if (cosmeticEntries[i].selector >= selectors.count || cosmeticEntries[i].kind > fmt::Unhide) {
            reason = QStringLiteral("bad element hiding entry");
            return false;
        }
    }
    for (quint64 i = 0; i < genericSelectors.count; ++i) {
        if (genericSelectors[i] >= selectors.count) {
            reason = QStringLiteral("bad element hiding entry");
            return false;
        }
    }
    return true;
}

std::optional<FilterSet> FilterSet::open(std::shared_ptr<Data> d, const QString &origin)
{
    QString reason;
    if (!d->validate(reason)) {
        qCWarning(lcFilter).noquote() << "refused" << origin << "-" << reason << "- running without filters";
        return std::nullopt;
    }
    // Splits the untokenized rules into one list per resource type, in their file order. A rule
    // with two type bits lands in both lists, and one with none lands in no list.
    for (quint64 k = 0; k < d->untokenized.count; ++k) {
        const std::uint32_t rule = d->untokenized[k];
        for (unsigned t = 0; t < kTypeCount; ++t) {
            if (d->rules[rule].types & (1u << t))
                d->untokenizedByType[t].push_back(rule);
        }
    }
    return FilterSet(std::move(d));
}

std::optional<FilterSet> FilterSet::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        qCWarning(lcFilter).noquote()
            << "cannot open" << path << "-" << file.errorString() << "- running without filters";
        return std::nullopt;
    }
    // The size is taken once, before reading: bytes appended later are not read, and a file that
    // shrinks ends the loop early.
    const qint64 size = file.size();
    if (size < qint64(sizeof(fmt::Header))) {
        qCWarning(lcFilter).noquote()
            << "refused" << path << "- shorter than its header - running without filters";
        return std::nullopt;
    }
    // Our lists compile to a few MiB; a file far beyond that is no file of ours.
    constexpr qint64 kMaxFileSize = qint64(1) << 30;
    if (size > kMaxFileSize) {
        qCWarning(lcFilter).noquote() << "refused" << path << "-" << size
                                      << "bytes, more than any compiled list - running without filters";
        return std::nullopt;
    }
    // Read whole at open (the checksum reads every byte anyway). A file written over while it is
    // read comes out short or mixed, and is refused by its size or its checksum.
    // The checksum is taken piece by piece as the bytes come in, while they are in the processor's
    // cache: a second pass over the whole file would read it from memory again.
    auto d = std::make_shared<Data>();
    // Data owns the buffer; base and size are set only after reading.
    d->bytes.reset(new uchar[std::size_t(size)]);
    uchar *const bytes = d->bytes.get();
    constexpr qint64 kPiece = 256 * 1024;
    // These asserts keep summing aligned. Summing starts right after the header, and each full
    // read ends on a checksum piece boundary.
    static_assert(sizeof(fmt::Header) % FileChecksum::kPiece == 0 && kPiece % FileChecksum::kPiece == 0);
    FileChecksum checksum(std::size_t(size) - sizeof(fmt::Header));
    qint64 got = 0;
    qint64 summed = sizeof(fmt::Header);
    while (got < size) {
        // A read returning zero or less ends the loop. A short file then fails validate on its
        // size, or an error is reported below.
        const qint64 n = file.read(reinterpret_cast<char *>(bytes) + got, std::min(kPiece, size - got));
        if (n <= 0)
            break;
        got += n;
        // Whole pieces as they come, the rest at the end.
        const qint64 upTo = got == size ? got
                                        : summed + (got - summed) / qint64(FileChecksum::kPiece) *
                                                       qint64(FileChecksum::kPiece);
        // upTo is summed plus the whole checksum pieces read since. Say a piece were 64 bytes,
        // summed 128 and got 300: upTo is 128 + 2*64 = 256, and the remaining 44 bytes wait for a
        // later read or the end, when they are all added.
        if (upTo > summed) {
            checksum.add(bytes + summed, std::size_t(upTo - summed));
            summed = upTo;
        }
    }
    // The checksum is handed to validate only when every byte was both read and summed; otherwise
    // validate computes it or fails on the size.
    if (got == size && summed == size)
        d->checksum = checksum.value();
    // A short read with no device error goes on to open, where the file-size check refuses it.
    if (got < size && file.error() != QFileDevice::NoError) {
        qCWarning(lcFilter).noquote()
            << "cannot read" << path << "-" << file.errorString() << "- running without filters";
        return std::nullopt;
    }
    d->base = d->bytes.get();
    d->size = got;
    return open(std::move(d), path);
}

std::optional<FilterSet> FilterSet::fromData(const QByteArray &data, const QString &origin)
{
    auto d = std::make_shared<Data>();
    // The bytes are copied into a buffer owned by Data, so the caller's array need not outlive the
    // set.
    d->bytes.reset(new uchar[std::size_t(data.size())]);
    std::memcpy(d->bytes.get(), data.constData(), std::size_t(data.size()));
    d->base = d->bytes.get();
    d->size = data.size();
    return open(std::move(d), origin.isEmpty() ? QStringLiteral("(filter data)") : origin);
}

qsizetype FilterSet::requestRuleCount() const
{
    // The number of rule records in the validated file.
    return qsizetype(m_d->rules.count);
}
qsizetype FilterSet::selectorCount() const
{
    // The number of selector strings, both those of domain entries and the generic ones.
    return qsizetype(m_d->selectors.count);
}

} // namespace lorvik::filter
