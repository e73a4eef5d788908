#include "FilterTestSupport.h"

#include <FilterParser.h>

#include <QElapsedTimer>
#include <QUrl>

using namespace lorvik::filter;

namespace {

// What each kind of line becomes: kept as a request or hiding rule, a comment, or skipped with the
// reason the compile report counts it under.
struct LineCase
{
    QByteArray line;
    ParsedLine::Kind kind;
    const char *reason;
};

TEST(FilterList, EachLineIsKeptOrSkippedByKind)
{
    const LineCase cases[] = {
        {"! a comment", ParsedLine::Comment, ""},
        {"[Adblock Plus 2.0]", ParsedLine::Comment, ""},
        {"", ParsedLine::Empty, ""},
        {"   ", ParsedLine::Empty, ""},
        {"||ads.cn^$third-party,script", ParsedLine::Network, ""},
        {"@@||ads.cn^$document", ParsedLine::Network, ""},
        {"/addyn|*|adtech;", ParsedLine::Network, ""},
        {"a.com,~b.a.com##.ad", ParsedLine::Cosmetic, ""},
        {"a.com#@#.ad", ParsedLine::Cosmetic, ""},
        {"a.com#?#.ad:has-text(x)", ParsedLine::Skipped, "extended css (#?#)"},
        {"a.com##.ad:has-text(x)", ParsedLine::Skipped, "extended css selector"},
        {"a.com##+js(set-constant, x, 1)", ParsedLine::Skipped, "scriptlet (##+js)"},
        {"a.com##^script:has-text(ad)", ParsedLine::Skipped, "html filter (##^)"},
        {"a.com#$#body { color: red }", ParsedLine::Skipped, "css injection (#$#)"},
        {"example.*##.ad", ParsedLine::Skipped, "domain entity (example.*)"},
        {"||ads.cn^$redirect=noop.js", ParsedLine::Skipped, "option redirect"},
        {"||ads.cn^$redirect-rule=noop.js", ParsedLine::Skipped, "option redirect-rule"},
        {"||ads.cn^$csp=script-src 'none'", ParsedLine::Skipped, "option csp"},
        {"||ads.cn^$removeparam=utm", ParsedLine::Skipped, "option removeparam"},
        {"||ads.cn^$popup", ParsedLine::Skipped, "option popup"},
        {"||ads.cn^$script,nonsense", ParsedLine::Skipped, "option nonsense"},
        {"||ads.cn^$", ParsedLine::Skipped, "bad options"},
        {"||ads.cn^$domain=", ParsedLine::Skipped, "bad domain"},
        {"||ads.cn^$~script,~image,~stylesheet,~font,~media,~xmlhttprequest,~subdocument,~websocket,~ping,~"
         "other",
         ParsedLine::Skipped, "no resource type left"},
        {"/(a+)+b/", ParsedLine::Skipped, "catastrophic regular expression"},
        {"/(x|y)\\1/", ParsedLine::Skipped, "catastrophic regular expression"},
        {"/ad[/", ParsedLine::Skipped, "bad regular expression"},
        {"/" + QByteArray(2000, 'a') + "/", ParsedLine::Skipped, "regular expression too long"},
        {"||ads.cn^\x01", ParsedLine::Skipped, "control character"},
        {"||ads\xff\xfe.cn^", ParsedLine::Skipped, "invalid UTF-8"},
        {"/广告.js", ParsedLine::Skipped, "non-ASCII pattern"},
        {"*", ParsedLine::Skipped, "rule matching everything"},
        {"$third-party,ping", ParsedLine::Network, ""},
        {QByteArray(kMaxLineLength + 1, 'a'), ParsedLine::Skipped, "line too long"},
    };
    for (const LineCase &c : cases) {
        const ParsedLine parsed = parseFilterLine(c.line);
        EXPECT_EQ(int(parsed.kind), int(c.kind)) << c.line.left(80).toStdString();
        EXPECT_EQ(parsed.skipReason, QString::fromUtf8(c.reason)) << c.line.left(80).toStdString();
    }
}

TEST(FilterList, CompileReportCountsWhatWasKeptAndSkipped)
{
    FilterCompiler compiler;
    compiler.addList(QStringLiteral("a.txt"), "! comment\r\n||ads.cn^\r\n||ads.cn^\r\n##.ad\n"
                                              "||x.cn^$popup\n||y.cn^$popup\n||z.cn^$badfilter\n||z.cn^\n");
    compiler.addList(QStringLiteral("b.txt"), "garbage $$$ ###\n||z.cn^$frobnicate");
    const QByteArray bytes = compiler.build();
    const CompileReport &r = compiler.report();
    EXPECT_EQ(r.linesRead, 10);
    EXPECT_EQ(r.comments, 1);
    EXPECT_EQ(r.networkRules, 1); // ||ads.cn^ once; ||z.cn^ is cancelled
    EXPECT_EQ(r.cosmeticRules, 1);
    EXPECT_EQ(r.duplicates, 1);
    EXPECT_EQ(r.cancelled, 1);
    EXPECT_EQ(r.skipped.value(QStringLiteral("option popup")), 2);
    EXPECT_EQ(r.skipped.value(QStringLiteral("option frobnicate")), 1);
    ASSERT_FALSE(r.problems.isEmpty());
    EXPECT_EQ(r.problems.first().list, QStringLiteral("a.txt"));
    EXPECT_EQ(r.problems.first().line, 5);
    EXPECT_EQ(r.problems.last().list, QStringLiteral("b.txt"));
    EXPECT_EQ(r.problems.last().line, 2);
    ASSERT_TRUE(FilterSet::fromData(bytes).has_value());
}

// Hostile lists: each is read to its end, bad lines skipped, and what is good still works. The
// figures printed are for the reader; nothing here is timed against a limit.
TEST(FilterList, HostileListsAreReadWhole)
{
    QByteArray big;
    big.reserve(52 * 1024 * 1024);
    QByteArray noise;
    for (int i = 0; i < 256; ++i) {
        if (i != '\n')
            noise.append(char(i));
    }
    int n = 0;
    while (big.size() < 50 * 1024 * 1024) {
        big += "||host" + QByteArray::number(n % 5000) + ".cn^$third-party\n";
        big += "/path/" + QByteArray::number(n) + "/*/ad^$image,domain=a.cn|~b.a.cn\n";
        big += noise + "\n";
        big += "/(a+)+$/\n";
        ++n;
    }
    big += QByteArray(1000000, 'x') + "\n";
    big += "||good.cn^\n";
    QElapsedTimer timer;
    timer.start();
    FilterCompiler compiler;
    compiler.addList(QStringLiteral("big.txt"), big);
    const std::optional<FilterSet> set = FilterSet::fromData(compiler.build());
    std::printf("compiled %lld MiB of hostile list in %lld ms\n", static_cast<long long>(big.size() >> 20),
                static_cast<long long>(timer.elapsed()));
    ASSERT_TRUE(set.has_value());
    const CompileReport &r = compiler.report();
    EXPECT_EQ(r.skipped.value(QStringLiteral("catastrophic regular expression")), n);
    EXPECT_EQ(r.skipped.value(QStringLiteral("invalid UTF-8")) +
                  r.skipped.value(QStringLiteral("control character")),
              n);
    EXPECT_EQ(r.skipped.value(QStringLiteral("line too long")), 1);
    EXPECT_EQ(r.duplicates, n - 5000);
    const QUrl page(QStringLiteral("https://www.a.cn/"));
    EXPECT_TRUE(set->match(QUrl(QStringLiteral("https://good.cn/x")), page, ResourceType::Script).blocked());
    EXPECT_TRUE(
        set->match(QUrl(QStringLiteral("https://host42.cn/x")), page, ResourceType::Script).blocked());
    EXPECT_TRUE(
        set->match(QUrl(QStringLiteral("https://c.cn/path/7/q/ad?")), page, ResourceType::Image).blocked());
    EXPECT_FALSE(set->match(QUrl(QStringLiteral("https://c.cn/path/7/q/ad?")),
                            QUrl(QStringLiteral("https://b.a.cn/")), ResourceType::Image)
                     .blocked());
}

// Contradictory rules: the exception wins over the block whatever the order they are written in.
TEST(FilterList, ContradictoryRulesInEitherOrder)
{
    for (const QByteArray &list :
         {QByteArray("||ads.cn^\n@@||ads.cn^"), QByteArray("@@||ads.cn^\n||ads.cn^")}) {
        const FilterSet set = filterSetOf(list);
        EXPECT_EQ(set.match(QUrl(QStringLiteral("https://ads.cn/a")), QUrl(), ResourceType::Image).decision,
                  Verdict::Allowed)
            << list.toStdString();
    }
}

} // namespace
