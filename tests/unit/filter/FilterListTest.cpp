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

// A hiding rule's selector is written into a stylesheet of ours: only what reads as a selector list
// is kept. Characters that would end our rule or start one of their own are refused outside quoted
// strings and kept inside them, where CSS reads them as text.
TEST(FilterList, HidingRulesAreSelectorListsOnly)
{
    const char *const accepted[] = {
        "##.ad",
        "##div[class=\"x\"] > span",
        "##a[href*=\"{\"]",
        "##a[href*=\"}\"]",
        "##a[title=\";\"]",
        "##a[href^=\"mailto:ads@example.com\"]",
        "##a[href*='[']",
        "##a[href*=\")\"]",
        "##a[title=\"it's\"]",
        "##a[title='say \"x\"']",
        "##a[title=\"a\\\"b\"]",
        "##.a:not([b=\"(\"])",
        "##div:nth-child(2n+1), .b",
        "###\\37 7e27",
        "##.md\\:flex",
        "a.cn##.x[data-ad]",
    };
    for (const char *line : accepted) {
        const ParsedLine parsed = parseFilterLine(line);
        EXPECT_EQ(int(parsed.kind), int(ParsedLine::Cosmetic))
            << line << ": " << parsed.skipReason.toStdString();
    }
    const char *const refused[] = {
        "##@import url(http://x/evil.css);x",
        "##@media print",
        "a.cn##@font-face",
        "##.a;b",
        "##.a{}body",
        "##.a}body",
        "##.a\\{}body",
        "##div[class=\"x",
        "##div[class=x",
        "##div]",
        "##div(",
        "##div)",
        "##.a:not(.b",
        "##[a)]",
        "##a:not([b)]",
        "##a[b=']",
        "##a[title=\"x\\\"]",
        "##a[href='x\"]",
        "##.a\\",
        "##.a /* b",
        "##a[href*=\"/*\"]",
    };
    for (const char *line : refused) {
        const ParsedLine parsed = parseFilterLine(line);
        EXPECT_EQ(int(parsed.kind), int(ParsedLine::Skipped)) << line;
        EXPECT_EQ(parsed.skipReason, QStringLiteral("bad element hiding rule")) << line;
    }
}

// A refused hiding rule is counted with the other lines not understood, and the rules after it work.
TEST(FilterList, BadHidingRuleIsCountedAndLeavesTheRest)
{
    FilterCompiler compiler;
    compiler.addList(QStringLiteral("a.txt"), "##div[class=\"x\n##.ad\n##@import url(http://x/e.css);x\n"
                                              "a.cn##.sponsor\n");
    const std::optional<FilterSet> set = FilterSet::fromData(compiler.build());
    ASSERT_TRUE(set.has_value());
    const CompileReport &r = compiler.report();
    EXPECT_EQ(r.cosmeticRules, 2);
    EXPECT_EQ(r.skipped.value(QStringLiteral("bad element hiding rule")), 2);
    EXPECT_EQ(r.skippedTotal(), 2);
    EXPECT_EQ(set->hidingCss(QStringLiteral("www.a.cn")),
              QStringLiteral(".ad{display:none!important}\n.sponsor{display:none!important}\n"));
}

// The regular expression guard: the shapes that backtrack without end are refused however they are
// written; what merely looks like them (in a class, escaped, quoted) and what is bounded is kept.
TEST(FilterList, RegexGuardRefusesWhatBacktracksWithoutEnd)
{
    const char *const refused[] = {
        "(a+)+b",        "(a*)*b",       "(x|y)\\1",  "(a|a)*b",  "(a|aa)+b",      "(?:a|b)+c",
        "(a?){25}a{25}", "(a?)+b",       "(ab?)*c",   "((ab)*)+", "(a{1,3}){2,}b", "\\Q[\\E(a+)+b",
        "(?#[)(a+)+b",   "(?#x)(a|a)*b", "[(](a+)+b", "(a+?)+b",  "(?<n>a|b)+c",   "(?:(?:a|b)c)+d",
    };
    for (const char *re : refused)
        EXPECT_TRUE(isCatastrophicRegex(re)) << re;
    const char *const kept[] = {
        "^https?://ads\\.",
        "\\/ad[0-9]+\\.js",
        "(?:www\\.)?example\\.com/",
        "(ab)+c",
        "a+?b",
        "\\.(gif|png)$",
        "[(|?]a+[)]+",
        "\\(a+\\)+",
        "\\Q(a+)+\\E",
        "(?#note[x)ab+",
        "^[a-z]{3,}\\.cn/",
        "x{",
        "(?:ad|banner)s?/",
        "[]a|]+",
        "a(?=b)c",
    };
    for (const char *re : kept)
        EXPECT_FALSE(isCatastrophicRegex(re)) << re;
    // And in a list, the refusal is counted as before.
    EXPECT_EQ(parseFilterLine("/(a|a)*b/").skipReason, QStringLiteral("catastrophic regular expression"));
    EXPECT_EQ(parseFilterLine("/\\Q[\\E(a+)+b/").skipReason,
              QStringLiteral("catastrophic regular expression"));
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

TEST(FilterList, OnlyWholeSiteRulesRefusePages)
{
    struct Case
    {
        const char *rule;
        bool wholeSite;
    };
    const Case cases[] = {
        {"||adnet.example^", true},
        {"||adnet.example^$third-party", true},
        {"||ads.adnet.example", true},
        {"||adnet.example/banner^", false},
        {"||adnet.example^*.js", false},
        {"/ads/banner.", false},
        {"adnet", false},
        {"@@||adnet.example^", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isWholeSiteRule(QString::fromLatin1(c.rule)), c.wholeSite) << c.rule;
}
