// Reading a list line takes memory in proportion to the line, whatever it holds: every byte the C
// library hands out while a line is read is counted. A copy of the rest of the line for each '#' it
// holds (what made such lines quadratic) shows as gigabytes.
//
// The count replaces malloc and realloc for this program, so it is left out under a sanitizer that
// brings allocators of its own.

#include <FilterParser.h>

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LORVIK_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LORVIK_OWN_ALLOCATOR 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_bytes{0};
} // namespace

#if !defined(LORVIK_OWN_ALLOCATOR)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_realloc(void *p, std::size_t size);

void *malloc(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void *realloc(void *p, std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif

namespace {

using lorvik::filter::kMaxLineLength;
using lorvik::filter::parseFilterLine;

// Lines of the longest length read, each with a '#' every few characters.
QByteArray lineOf(const QByteArray &start, const QByteArray &unit)
{
    QByteArray line = start;
    while (line.size() + unit.size() <= kMaxLineLength)
        line += unit;
    return line;
}

TEST(FilterListMemory, ALineFullOfHashesTakesMemoryInProportion)
{
#if defined(LORVIK_OWN_ALLOCATOR)
    GTEST_SKIP() << "the sanitizer's allocator is in place";
#endif
    const QByteArray lines[] = {
        lineOf("", "x#"),        // a request rule with '#' all along
        lineOf("/", "#"),        // the same after a request rule character
        lineOf("a.cn", "#@"),    // something like separators everywhere
        lineOf("a.cn##.x", "#"), // a hiding rule whose selector is all '#'
        lineOf("||a.cn^$", "#,"),
    };
    for (const QByteArray &line : lines) {
        g_bytes = 0;
        g_counting = true;
        const lorvik::filter::ParsedLine parsed = parseFilterLine(line);
        g_counting = false;
        // The line as UTF-16 is twice its size; a few copies of it are the line's due.
        EXPECT_LT(g_bytes.load(), std::size_t(line.size()) * 64)
            << line.left(16).constData() << "... (" << line.size() << " bytes) kind " << int(parsed.kind);
    }
}

} // namespace
