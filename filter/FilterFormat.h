#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// The compiled filter file: a header, then sections of fixed-size little-endian records that lookups
// read in place from the file's bytes. Every offset and count is checked once when the file is
// opened, so that the readers below never step outside it.
namespace lorvik::filter::format {

constexpr char kMagic[8] = {'L', 'V', 'K', 'F', 'L', 'T', 'R', '\x1a'};
constexpr std::uint32_t kVersion = 2;

enum Section : std::uint32_t {
    Strings,          // bytes that Str records point into
    Lists,            // Str: the name of each list
    Rules,            // Rule
    Domains,          // uint64 host hashes of domain= options
    TokenBuckets,     // Bucket, keyed by a token of the rule's pattern
    HostBuckets,      // Bucket, keyed by the host of a "||host^" rule
    Postings,         // uint32 rule numbers that buckets point into, each its own place: 0, 1, 2...
    Untokenized,      // uint32 rule numbers tried for every request
    Selectors,        // Str: each element hiding selector once
    CosmeticBuckets,  // CosmeticBucket, keyed by a page host
    CosmeticEntries,  // CosmeticEntry
    GenericSelectors, // uint32 selector numbers that apply on every page
    GenericCss,       // bytes: the stylesheet of the generic selectors
    TokenPresence,    // uint64 words: a bit for each token bucket's hash (see presenceBit)
    HostPresence,     // uint64 words: the same for the host buckets
    DocumentHosts,    // uint32: 1 when every whole-page exception is under a host bucket, else 0;
                      // then the sorted hashes of those buckets
    SectionCount,
};

struct SectionEntry
{
    std::uint64_t offset;
    std::uint64_t size;
};

struct Header
{
    char magic[8];
    std::uint32_t version;
    std::uint32_t sectionCount;
    std::uint64_t fileSize;
    std::uint64_t checksum; // of everything after the header
    SectionEntry sections[SectionCount];
};

struct Str
{
    std::uint32_t offset;
    std::uint32_t length;
};

enum RuleFlag : std::uint16_t {
    Exception = 1 << 0,
    Important = 1 << 1,
    MatchCase = 1 << 2,
    HostAnchor = 1 << 3,
    LeftAnchor = 1 << 4,
    RightAnchor = 1 << 5,
    Regex = 1 << 6,
    ThirdPartyOnly = 1 << 7,
    FirstPartyOnly = 1 << 8,
};

struct Rule
{
    Str pattern;
    Str text;
    std::uint32_t domains; // first entry in Domains: includeCount included hosts, then the excluded
    std::uint16_t includeCount;
    std::uint16_t excludeCount;
    std::uint32_t types;
    std::uint16_t flags;
    std::uint16_t list;
};

// Open addressing over a power-of-two table; a bucket with count 0 is empty. The two top bits of a
// request rule bucket's count say whether it holds an exception or an important rule, so that a
// request already decided can pass over buckets that cannot change the decision.
struct Bucket
{
    std::uint32_t hash;
    std::uint32_t start;
    std::uint32_t count;
};
constexpr std::uint32_t kBucketHasException = 1u << 31;
constexpr std::uint32_t kBucketHasImportant = 1u << 30;
constexpr std::uint32_t kBucketCountMask = kBucketHasImportant - 1;

struct CosmeticBucket
{
    std::uint64_t hash;
    std::uint32_t start;
    std::uint32_t count;
};

enum CosmeticKind : std::uint32_t { Hide = 0, NotHere = 1, Unhide = 2 };

struct CosmeticEntry
{
    std::uint32_t selector;
    std::uint32_t kind;
};

// A presence table has a power of two of bits, about four for each bucket of its table (one absent
// key in 20 or so still goes to the table), at least 4096.
constexpr unsigned presenceLog2Bits(std::uint64_t buckets)
{
    unsigned log2 = 12;
    while (log2 < 24 && (std::uint64_t(1) << log2) < buckets * 4)
        ++log2;
    return log2;
}
constexpr std::uint32_t presenceBit(std::uint32_t hash, unsigned log2Bits)
{
    return std::uint32_t(hash * 0x9e3779b1u) >> (32 - log2Bits);
}

static_assert(sizeof(Rule) == 32);
static_assert(sizeof(Bucket) == 12);
static_assert(sizeof(CosmeticBucket) == 16);

} // namespace lorvik::filter::format

namespace lorvik::filter {

// The compiled file's checksum: 64 bits over the bytes, eight at a time.
std::uint64_t fileChecksum(const unsigned char *data, std::size_t size);

// The same checksum taken piece by piece as the bytes arrive, for size bytes in all: every piece but
// the last a multiple of kPiece bytes long.
class FileChecksum
{
public:
    static constexpr std::size_t kPiece = 32;
    explicit FileChecksum(std::size_t size);
    void add(const unsigned char *data, std::size_t size);
    std::uint64_t value() const;

private:
    std::uint64_t m_lane[4];
    std::uint64_t m_tail = 0;
    bool m_hasTail = false;
};

// One element hiding rule of the stylesheet: the selector and the declaration that hides it. Each
// selector has a rule of its own, so that one the engine does not know drops nothing else. The
// file's GenericCss section is written of these, and a page's stylesheet is made of them too.
void appendHidingRule(QByteArray &css, QByteArrayView selector);

} // namespace lorvik::filter
