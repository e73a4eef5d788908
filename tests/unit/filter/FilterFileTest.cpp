#include "FilterTestSupport.h"

#include <FilterFormat.h>
#include <UrlMatch.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>
#include <functional>

using namespace lorvik::filter;

namespace {

const QByteArray kList = "||ads.cn^\n"
                         "@@||ads.cn/ok/\n"
                         "/banner/*/img^$image,domain=news.cn\n"
                         "/\\/ad[0-9]+\\.js/\n"
                         "##.ad\n"
                         "news.cn##.sponsor\n";

QByteArray compiled()
{
    FilterCompiler compiler;
    compiler.addList(QStringLiteral("one.txt"), kList);
    return compiler.build();
}

// Warnings of the filter's logging category while a test runs.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "lorvik.filter")
        g_warnings.append(message);
}

class FilterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previous = qInstallMessageHandler(collectWarnings);
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }
    QtMessageHandler m_previous = nullptr;
};

void expectSameAnswers(const FilterSet &set)
{
    const QUrl page(QStringLiteral("https://news.cn/a.html"));
    EXPECT_EQ(set.match(QUrl(QStringLiteral("https://x.ads.cn/a.js")), page, ResourceType::Script).rule(),
              QStringLiteral("||ads.cn^"));
    EXPECT_EQ(set.match(QUrl(QStringLiteral("https://ads.cn/ok/a.js")), page, ResourceType::Script).decision,
              Verdict::Allowed);
    EXPECT_TRUE(
        set.match(QUrl(QStringLiteral("https://c.cn/banner/1/img?a")), page, ResourceType::Image).blocked());
    EXPECT_TRUE(set.match(QUrl(QStringLiteral("https://c.cn/ad7.js")), page, ResourceType::Script).blocked());
    EXPECT_FALSE(
        set.match(QUrl(QStringLiteral("https://c.cn/news.js")), page, ResourceType::Script).blocked());
    const QString css = set.hidingCss(QStringLiteral("www.news.cn"));
    EXPECT_TRUE(css.contains(QStringLiteral(".ad{")));
    EXPECT_TRUE(css.contains(QStringLiteral(".sponsor{")));
    EXPECT_FALSE(set.hidingCss(QStringLiteral("other.cn")).contains(QStringLiteral(".sponsor")));
}

TEST_F(FilterFile, RoundTripThroughAMappedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("filters.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = compiled();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const std::optional<FilterSet> set = FilterSet::load(path);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->requestRuleCount(), 4);
    expectSameAnswers(*set);
    // A copy shares the mapping and answers the same after the original is gone.
    std::optional<FilterSet> copy = set;
    expectSameAnswers(*copy);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(u'\n').toStdString();
}

// The compiled file written over where it lies while the program runs (a copy over it, a shortened
// file): what was loaded answers as before, with nothing read from the file's new bytes.
TEST_F(FilterFile, WritingOverTheLoadedFileChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("filters.bin"));
    const auto overwrite = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); // in place, as cp does
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    overwrite(compiled());
    const std::optional<FilterSet> set = FilterSet::load(path);
    ASSERT_TRUE(set.has_value());
    expectSameAnswers(*set);

    FilterCompiler other;
    other.addList(QStringLiteral("other.txt"), "||other.cn^\n" + QByteArray(100000, '#') + "\n##.other\n");
    QByteArray otherBytes = other.build();
    otherBytes.append(QByteArray(1 << 20, '\xff'));
    overwrite(otherBytes);
    expectSameAnswers(*set);
    overwrite(QByteArray(16, '\0'));
    expectSameAnswers(*set);
    overwrite(QByteArray());
    expectSameAnswers(*set);
    std::optional<FilterSet> copy = set;
    expectSameAnswers(*copy);

    // Read the same way, a damaged file is still refused by its checksum.
    QByteArray damaged = compiled();
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x10);
    overwrite(damaged);
    EXPECT_FALSE(FilterSet::load(path).has_value());
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("checksum"))) << g_warnings.first().toStdString();
}

// Writes a changed header field back with a checksum that fits, so that what is refused is the field.
QByteArray withHeader(QByteArray bytes, const std::function<void(format::Header &)> &change)
{
    format::Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    change(h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

QByteArray resealed(QByteArray bytes)
{
    format::Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    h.checksum = fileChecksum(reinterpret_cast<const unsigned char *>(bytes.constData()) + sizeof h,
                              std::size_t(bytes.size()) - sizeof h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

qsizetype sectionSize(const QByteArray &bytes, format::Section s)
{
    format::Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    return qsizetype(h.sections[s].size);
}

// A record of a section overwritten with 0xff bytes, the checksum made to fit again.
QByteArray withBadRecord(const QByteArray &bytes, format::Section s, qsizetype recordOffset, qsizetype width)
{
    format::Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    QByteArray changed = bytes;
    std::memset(changed.data() + h.sections[s].offset + recordOffset, 0xff, size_t(width));
    return resealed(changed);
}

// The first two entries of the index swapped: each still names a rule, but not in the order the
// compiler writes them, which the matching relies on.
QByteArray withPostingsSwapped(const QByteArray &bytes)
{
    format::Header h;
    std::memcpy(&h, bytes.constData(), sizeof h);
    QByteArray changed = bytes;
    char *const postings = changed.data() + h.sections[format::Postings].offset;
    char first[4];
    std::memcpy(first, postings, 4);
    std::memcpy(postings, postings + 4, 4);
    std::memcpy(postings + 4, first, 4);
    return resealed(changed);
}

TEST_F(FilterFile, RefusesDamagedTruncatedAndForeignFiles)
{
    const QByteArray good = compiled();
    QByteArray flipped = good;
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x40);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"shorter than the header", good.left(20)},
        {"truncated", good.left(good.size() - 1)},
        {"cut in half", good.left(good.size() / 2)},
        {"a byte changed", flipped},
        {"foreign", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(4096, 'x')},
        {"a filter list instead", kList.repeated(100)},
        {"another version", withHeader(good, [](format::Header &h) { h.version = format::kVersion + 1; })},
        {"a section past the end",
         withHeader(good, [](format::Header &h) { h.sections[format::Rules].size = h.fileSize; })},
        {"a rule's text outside the strings", withBadRecord(good, format::Rules, 8, 4)},
        {"an index naming no rule", withBadRecord(good, format::Postings, 0, 4)},
        {"an index out of order", withPostingsSwapped(good)},
        {"an index table pointing past its entries",
         withBadRecord(good, format::TokenBuckets, 0, sectionSize(good, format::TokenBuckets))},
        {"a presence table of another size",
         withHeader(good, [](format::Header &h) { h.sections[format::HostPresence].size -= 8; })},
        {"no whole-page exception flag",
         withHeader(good, [](format::Header &h) { h.sections[format::DocumentHosts].size = 0; })},
    };
    for (const auto &c : cases) {
        g_warnings.clear();
        EXPECT_FALSE(FilterSet::fromData(c.bytes, QStringLiteral("case.bin")).has_value()) << c.what;
        ASSERT_EQ(g_warnings.size(), 1) << c.what;
        EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("case.bin")))
            << g_warnings.first().toStdString();
    }
}

TEST_F(FilterFile, MissingFileIsLoggedAndRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("none.bin"));
    EXPECT_FALSE(FilterSet::load(path).has_value());
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().contains(path));
}

} // namespace
