#pragma once

#include "FilterFormat.h"
#include "FilterSet.h"
#include "RuleRegex.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// What a FilterSet holds: the file's bytes and the views of its sections, checked at open
// (FilterSet.cpp) and read by the matching (FilterMatch.cpp).
namespace lorvik::filter {

namespace fmt = format;

struct FilterSet::Data
{
    // The file's bytes, a copy of our own: a file mapped in place changes under the reader when it is
    // written over where it lies (offsets checked at open then point anywhere, and a shortened file
    // ends the program with SIGBUS). Exactly the file's size, so that a sanitizer sees any read past
    // its end; new[] aligns it for every record.
    std::unique_ptr<uchar[]> bytes;
    const uchar *base = nullptr;
    qint64 size = 0;
    std::optional<std::uint64_t> checksum; // of the bytes after the header, when taken as they were read

    const char *strings = nullptr;
    quint64 stringsSize = 0;
    template <typename T> struct Array
    {
        const T *data = nullptr;
        quint64 count = 0;
        const T &operator[](quint64 i) const { return data[i]; }
    };
    Array<fmt::Str> lists;
    Array<fmt::Rule> rules;
    Array<std::uint64_t> domains;
    Array<fmt::Bucket> tokenBuckets;
    Array<fmt::Bucket> hostBuckets;
    Array<std::uint32_t> postings;
    Array<std::uint32_t> untokenized;
    Array<fmt::Str> selectors;
    Array<fmt::CosmeticBucket> cosmeticBuckets;
    Array<fmt::CosmeticEntry> cosmeticEntries;
    Array<std::uint32_t> genericSelectors;
    QByteArrayView genericCss;

    // One bit per hash value range, set where a bucket holds that hash: most of an address's tokens
    // and domains are in no bucket, and these small tables say so without a trip to the large ones.
    struct Presence
    {
        Array<std::uint64_t> words;
        unsigned log2Bits = 12;
        bool mayHold(std::uint32_t hash) const
        {
            const std::uint32_t bit = fmt::presenceBit(hash, log2Bits);
            return words[bit >> 6] & (std::uint64_t(1) << (bit & 63));
        }
    };
    Presence tokenPresence;
    Presence hostPresence;
    // When every exception that lets a page through whole is found by host alone, the hashes of
    // those hosts: a page on none of them needs no further look.
    bool documentExceptionsByHost = false;
    Array<std::uint32_t> documentExceptionHosts;
    // The rules tried for every request, by the types they apply to.
    std::vector<std::uint32_t> untokenizedByType[kTypeCount];

    bool hasDocumentExceptions = false; // whether a page can be let through whole

    // The document exception that lets each of the last pages through whole (or none), made on first
    // use: a page asks for many requests in a row.
    struct PageMemo
    {
        QUrl page;
        std::uint32_t rule = 0xffffffffu;
        bool known = false;
    };
    static constexpr std::size_t kPageMemos = 256;
    mutable std::unique_ptr<PageMemo[]> pageMemos;

    // Regular expressions are compiled the first time their rule is tried; a rule whose expression
    // reached the match limit is logged the first time.
    mutable QHash<std::uint32_t, std::shared_ptr<const RuleRegex>> regexes;
    mutable QSet<std::uint32_t> regexesAtLimit;
    // For each regular expression rule, text its matches must hold (see requiredLiteral), in the
    // case the rule is tried in; filled at open.
    QHash<std::uint32_t, QByteArray> regexLiterals;

    QByteArrayView string(fmt::Str s) const
    {
        return QByteArrayView(strings + s.offset, qsizetype(s.length));
    }
    std::shared_ptr<const RuleRegex> regex(std::uint32_t rule) const;
    bool regexMatches(std::uint32_t rule, QByteArrayView subject) const;
    bool validate(QString &reason);
};

} // namespace lorvik::filter
