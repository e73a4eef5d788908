#include "FilterTestSupport.h"

#include <UrlMatch.h>

#include <QUrl>

#include <algorithm>
#include <random>
#include <vector>

using namespace lorvik::filter;

namespace {

struct MatchCase
{
    const char *what;
    const char *rules; // one list, lines separated by '\n'
    const char *request;
    const char *page;
    ResourceType type;
    Verdict::Decision expected;
    const char *decidingRule; // the rule the verdict names; nullptr for no match
};

constexpr auto B = Verdict::Blocked;
constexpr auto A = Verdict::Allowed;
constexpr auto N = Verdict::NoMatch;
constexpr auto Script = ResourceType::Script;
constexpr auto Image = ResourceType::Image;

const MatchCase kCases[] = {
    // Host anchors: the host and its subdomains, never a look-alike or the host's name elsewhere.
    {"host itself", "||baidu.com^", "https://baidu.com/x.js", "https://a.cn/", Script, B, "||baidu.com^"},
    {"subdomain", "||baidu.com^", "https://pos.baidu.com/x.js", "https://a.cn/", Script, B, "||baidu.com^"},
    {"look-alike host", "||baidu.com^", "https://notbaidu.com/x.js", "https://a.cn/", Script, N, nullptr},
    {"host as a prefix", "||baidu.com^", "https://baidu.com.evil.org/x", "https://a.cn/", Script, N, nullptr},
    {"host in the query", "||baidu.com^", "https://a.org/?u=baidu.com", "https://a.cn/", Script, N, nullptr},
    {"host with a port", "||baidu.com^", "https://baidu.com:8080/x", "https://a.cn/", Script, B,
     "||baidu.com^"},
    // A host's trailing dot names the same host, on the request and on the page.
    {"host with a trailing dot", "||ads.example.com^", "http://ads.example.com./x.js", "https://a.cn/",
     Script, B, "||ads.example.com^"},
    {"host and path with a trailing dot", "||ads.cn/banner/", "https://x.ads.cn./banner/1.gif",
     "https://a.cn/", Image, B, "||ads.cn/banner/"},
    {"exception with a trailing dot", "||ads.cn^\n@@||ads.cn^$script", "https://ads.cn./a.js",
     "https://a.cn/", Script, A, "@@||ads.cn^$script"},
    {"first party with trailing dots", "||ads.cn^$third-party", "https://ads.cn./a.js", "https://www.ads.cn/",
     Script, N, nullptr},
    {"page host with a trailing dot", "/ad.js$domain=a.com", "https://x.cn/ad.js", "https://www.a.com./",
     Script, B, "/ad.js$domain=a.com"},
    {"page host with a trailing dot excluded", "/ad.js$domain=~a.com", "https://x.cn/ad.js",
     "https://a.com./", Script, N, nullptr},
    {"host and path", "||ads.cn/banner/", "https://x.ads.cn/banner/1.gif", "https://a.cn/", Image, B,
     "||ads.cn/banner/"},
    {"host and other path", "||ads.cn/banner/", "https://x.ads.cn/news/1.gif", "https://a.cn/", Image, N,
     nullptr},
    {"open host anchor", "||ads.", "https://ads.example.org/a", "https://a.cn/", Image, B, "||ads."},
    {"wildcard host", "||s*.cnzz.com^", "https://s95.cnzz.com/z.js", "https://a.cn/", Script, B,
     "||s*.cnzz.com^"},
    // Start and end anchors, '*' and '^'.
    {"start anchor", "|https://ads.", "https://ads.a.cn/x", "https://a.cn/", Image, B, "|https://ads."},
    {"start anchor elsewhere", "|https://ads.", "https://a.cn/?https://ads.", "https://a.cn/", Image, N,
     nullptr},
    {"end anchor", ".swf|", "https://a.cn/movie.swf", "https://a.cn/", Image, B, ".swf|"},
    {"end anchor not at end", ".swf|", "https://a.cn/movie.swf?x=1", "https://a.cn/", Image, N, nullptr},
    {"star and separator", "/banner/*/img^", "https://a.cn/banner/top/img?x=1", "https://b.cn/", Image, B,
     "/banner/*/img^"},
    {"separator at the end", "/banner/*/img^", "https://a.cn/banner/top/img", "https://b.cn/", Image, B,
     "/banner/*/img^"},
    {"separator not a letter", "/banner/*/img^", "https://a.cn/banner/top/imgs", "https://b.cn/", Image, N,
     nullptr},
    {"star tried again further on", "/banner/*/img^", "https://a.cn/banner/x/imgs/y/img", "https://b.cn/",
     Image, B, "/banner/*/img^"},
    {"leading text found again", "/ad/x^", "https://a.cn/ad/xy/ad/x/1.gif", "https://b.cn/", Image, B,
     "/ad/x^"},
    {"end anchor after an earlier place", ".swf|", "https://a.cn/a.swf/b.swf", "https://a.cn/", Image, B,
     ".swf|"},
    {"plain rule inside a word", "adserv", "https://a.cn/myadserver.js", "https://b.cn/", Script, B,
     "adserv"},
    {"plain rule case", "/adframe.", "https://a.cn/ADFRAME.js", "https://b.cn/", Script, B, "/adframe."},
    // Regular expressions.
    {"regex", "/\\/ad[0-9]+\\.js/", "https://a.cn/ad12.js", "https://b.cn/", Script, B, "/\\/ad[0-9]+\\.js/"},
    {"regex no match", "/\\/ad[0-9]+\\.js/", "https://a.cn/adx.js", "https://b.cn/", Script, N, nullptr},
    {"regex without a token", "/^https:\\/\\/[a-z]+\\.cn\\/[0-9]{6}\\.gif/", "https://qq.cn/123456.gif",
     "https://b.cn/", Image, B, "/^https:\\/\\/[a-z]+\\.cn\\/[0-9]{6}\\.gif/"},
    {"catastrophic regex is skipped", "/(a+)+$/", "https://a.cn/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
     "https://b.cn/", Image, N, nullptr},
    // Exceptions and important.
    {"exception", "||ads.cn^\n@@||ads.cn/ok/", "https://ads.cn/ok/x.js", "https://b.cn/", Script, A,
     "@@||ads.cn/ok/"},
    {"exception elsewhere", "||ads.cn^\n@@||ads.cn/ok/", "https://ads.cn/no/x.js", "https://b.cn/", Script, B,
     "||ads.cn^"},
    {"important beats exception", "||ads.cn^$important\n@@||ads.cn^", "https://ads.cn/x.js", "https://b.cn/",
     Script, B, "||ads.cn^$important"},
    {"exception alone allows nothing", "@@||ads.cn^", "https://ads.cn/x.js", "https://b.cn/", Script, N,
     nullptr},
    {"document exception", "||ads.cn^\n@@||news.cn^$document", "https://ads.cn/x.js", "https://www.news.cn/a",
     Script, A, "@@||news.cn^$document"},
    {"document exception other page", "||ads.cn^\n@@||news.cn^$document", "https://ads.cn/x.js",
     "https://b.cn/", Script, B, "||ads.cn^"},
    {"document exception on a port", "||ads.cn^\n@@||news.cn^$document", "https://ads.cn/x.js",
     "https://m.news.cn:8443/a", Script, A, "@@||news.cn^$document"},
    {"document exception look-alike page", "||ads.cn^\n@@||news.cn^$document", "https://ads.cn/x.js",
     "https://fakenews.cn/a", Script, B, "||ads.cn^"},
    {"document exception by path", "||ads.cn^\n@@||news.cn^$document\n@@/sponsor/page$document",
     "https://ads.cn/x.js", "https://b.cn/sponsor/page.html", Script, A, "@@/sponsor/page$document"},
    {"document exception by path elsewhere", "||ads.cn^\n@@/sponsor/page$document", "https://ads.cn/x.js",
     "https://b.cn/other.html", Script, B, "||ads.cn^"},
    {"page itself not blocked by default", "||ads.cn^", "https://ads.cn/", "", ResourceType::Document, N,
     nullptr},
    {"page itself blocked by document", "||ads.cn^$document", "https://ads.cn/", "", ResourceType::Document,
     B, "||ads.cn^$document"},
    // Third party, judged by the registrable domain.
    {"third-party from another site", "||track.cn^$third-party", "https://track.cn/t.gif", "https://news.cn/",
     Image, B, "||track.cn^$third-party"},
    {"third-party from its own site", "||track.cn^$third-party", "https://track.cn/t.gif",
     "https://www.track.cn/", Image, N, nullptr},
    {"first-party only", "||track.cn^$~third-party", "https://track.cn/t.gif", "https://news.cn/", Image, N,
     nullptr},
    {"first-party same site", "||track.cn^$1p", "https://track.cn/t.gif", "https://www.track.cn/", Image, B,
     "||track.cn^$1p"},
    {"3p alias", "||track.cn^$3p", "https://track.cn/t.gif", "https://news.cn/", Image, B, "||track.cn^$3p"},
    {"same registrable domain under a two-label suffix", "||sina.com.cn^$third-party",
     "https://news.sina.com.cn/a.js", "https://www.sina.com.cn/", Script, N, nullptr},
    {"sites under a public suffix are apart", "||github.io^$third-party", "https://a.github.io/a.js",
     "https://b.github.io/", Script, B, "||github.io^$third-party"},
    // domain=, with exclusions.
    {"domain listed", "/ad.js$domain=a.com|~b.a.com", "https://x.cn/ad.js", "https://a.com/", Script, B,
     "/ad.js$domain=a.com|~b.a.com"},
    {"domain subdomain", "/ad.js$domain=a.com|~b.a.com", "https://x.cn/ad.js", "https://c.a.com/", Script, B,
     "/ad.js$domain=a.com|~b.a.com"},
    {"domain excluded", "/ad.js$domain=a.com|~b.a.com", "https://x.cn/ad.js", "https://b.a.com/", Script, N,
     nullptr},
    {"domain not listed", "/ad.js$domain=a.com|~b.a.com", "https://x.cn/ad.js", "https://a.org/", Script, N,
     nullptr},
    {"domain of an international page", "/ad.js$domain=中国.cn", "https://x.cn/ad.js", "https://www.中国.cn/",
     Script, B, "/ad.js$domain=中国.cn"},
    {"domain of an international page elsewhere", "/ad.js$domain=中国.cn", "https://x.cn/ad.js",
     "https://www.日本.cn/", Script, N, nullptr},
    {"domain excluded only", "/ad.js$domain=~a.com", "https://x.cn/ad.js", "https://b.org/", Script, B,
     "/ad.js$domain=~a.com"},
    // Resource types.
    {"type listed", "/ad.$script", "https://x.cn/ad.js", "https://a.cn/", Script, B, "/ad.$script"},
    {"type not listed", "/ad.$script", "https://x.cn/ad.gif", "https://a.cn/", Image, N, nullptr},
    {"type negated", "/ad.$~image", "https://x.cn/ad.gif", "https://a.cn/", Image, N, nullptr},
    {"type negated other", "/ad.$~image", "https://x.cn/ad.js", "https://a.cn/", Script, B, "/ad.$~image"},
    {"type alias", "/ad.$xhr", "https://x.cn/ad.json", "https://a.cn/", ResourceType::XmlHttpRequest, B,
     "/ad.$xhr"},
    {"subdocument", "/ad.$subdocument", "https://x.cn/ad.html", "https://a.cn/", ResourceType::Subdocument, B,
     "/ad.$subdocument"},
    {"websocket", "|wss://$websocket", "wss://x.cn/ws", "https://a.cn/", ResourceType::WebSocket, B,
     "|wss://$websocket"},
    // WebSocket addresses have their host found as web addresses do.
    {"websocket host", "||ws.ads.cn^$websocket", "wss://ws.ads.cn/live", "https://a.cn/",
     ResourceType::WebSocket, B, "||ws.ads.cn^$websocket"},
    {"plain websocket host", "||ws.ads.cn^", "ws://x.ws.ads.cn:8080/live?id=1", "https://a.cn/",
     ResourceType::WebSocket, B, "||ws.ads.cn^"},
    {"websocket rule on a script", "||ws.ads.cn^$websocket", "https://ws.ads.cn/live.js", "https://a.cn/",
     Script, N, nullptr},
    {"websocket third party", "||ads.cn^$third-party,websocket", "wss://ads.cn/live", "https://www.ads.cn/",
     ResourceType::WebSocket, N, nullptr},
    {"websocket path", "/live/track^$websocket", "wss://x.cn/live/track?u=1", "https://a.cn/",
     ResourceType::WebSocket, B, "/live/track^$websocket"},
    // match-case.
    {"match-case", "/Ad.js$match-case", "https://x.cn/Ad.js", "https://a.cn/", Script, B,
     "/Ad.js$match-case"},
    {"match-case other case", "/Ad.js$match-case", "https://x.cn/ad.js", "https://a.cn/", Script, N, nullptr},
    // What is not supported blocks nothing.
    {"popup", "||ads.cn^$popup", "https://ads.cn/x", "https://a.cn/", ResourceType::Other, N, nullptr},
    {"redirect", "||ads.cn^$redirect=noop.js", "https://ads.cn/x.js", "https://a.cn/", Script, N, nullptr},
    {"unknown option", "||ads.cn^$script,frobnicate", "https://ads.cn/x.js", "https://a.cn/", Script, N,
     nullptr},
    {"badfilter cancels", "||ads.cn^\n||ads.cn^$badfilter", "https://ads.cn/x.js", "https://a.cn/", Script, N,
     nullptr},
};

class FilterMatch : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(FilterMatch, DecidesAsTheRulesSay)
{
    const MatchCase &c = GetParam();
    const FilterSet set = filterSetOf(QByteArray(c.rules));
    const Verdict v = set.match(QUrl(QString::fromUtf8(c.request)), QUrl(QString::fromUtf8(c.page)), c.type);
    EXPECT_EQ(decisionName(v.decision), std::string(decisionName(c.expected))) << c.what;
    if (c.decidingRule) {
        EXPECT_EQ(v.rule(), QString::fromUtf8(c.decidingRule)) << c.what;
        EXPECT_EQ(v.list(), QStringLiteral("test.txt")) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, FilterMatch, ::testing::ValuesIn(kCases));

// A rule is found through the index whichever token the request shares with it; several rules under
// one token are all tried.
TEST(FilterIndex, FindsEveryRuleSharingATokenOrHost)
{
    QByteArray list;
    for (int i = 0; i < 2000; ++i)
        list += "||host" + QByteArray::number(i) + ".cn^\n/path" + QByteArray::number(i) + "/ad.$image\n";
    const FilterSet set = filterSetOf(list);
    for (int i : {0, 1, 777, 1999}) {
        const QString n = QString::number(i);
        EXPECT_TRUE(
            set.match(QUrl(QStringLiteral("https://www.host%1.cn/a").arg(n)), QUrl(), Script).blocked())
            << i;
        EXPECT_TRUE(
            set.match(QUrl(QStringLiteral("https://x.cn/path%1/ad.gif").arg(n)), QUrl(), Image).blocked())
            << i;
        EXPECT_FALSE(
            set.match(QUrl(QStringLiteral("https://x.cn/path%1/ad.gif").arg(n + u'x')), QUrl(), Image)
                .blocked())
            << i;
    }
    EXPECT_FALSE(set.match(QUrl(QStringLiteral("https://host2000.cn/a")), QUrl(), Script).blocked());
}

// Rules are matched against the address as the engine sends it: the quick way of writing it must
// give toEncoded's bytes for every kind of address, the unusual ones included.
TEST(FilterAddress, IsWrittenAsQUrlEncodesIt)
{
    const char *const addresses[] = {
        "https://example.com/a/b.js?x=1&y=2",
        "http://EXAMPLE.com/A B/%7e?x=1 2#fragment",
        "http://example.com",
        "http://example.com?",
        "http://example.com/?",
        "http://example.com:80/",
        "https://a.b:8443/x?y",
        "http://example.com/a%3Fb?c#d",
        "http://example.com/a?b%23c",
        "https://a.b/%E4%BD%A0?%zz",
        "http://a.b/x y?q=\"<>{}|\\^`",
        "http://a.b/[x]?[y]",
        "http://a.b//x/../y/./z",
        "http://a.b/%2F%2f?%41",
        "http://a.b/\u00e9?\u00e9",
        "http://a.b/'!$&()*+,;=:@?'!$&()*+,;=:@/?",
        "http://a.b/p%3Dq%26r%2B%3B%40%3A%2C%24%21?x=%26%3D%2B%23%3F%25%2F",
        "http://a.b/%5E%7C%22%3C%3E%60%7B%7D%5C?%5E%7C%22%3C%3E%60%7B%7D%5C",
        "http://a.b/%09%0A%7F%00?%09%0A%7F",
        "http://a.b/%C3%A9%E4%BD%A0?q=%C3%A9",
        "http://a.b/%5B%5D%27%28%29%2A?%5B%5D%27%28%29%2A",
        "http://a.b/%7e%5f%2d%2e?%7e%5f%2d%2e",
        "http://a.b/a b?c d",
        "http://a.b/"
        "%3D%26%2B%3B%40%3A%2C%24%21%27%28%29%2A%5B%5D%2F%3F%25%23?%3D%26%2B%3B%40%3A%2C%24%21%27%28%29%2A%"
        "5B%5D%2F%3F%25%23",
        "http://a.b/a%25zz/%?%%",
        "http://127.0.0.1:8080/x",
        "http://[::1]:8080/x",
        "http://[2001:db8::1]/",
        "http://@example.com/",
        "http://:@example.com/a",
        "http://user:secret@example.com/a",
        "http://\u4f8b\u5b50.\u4e2d\u56fd/\u8def\u5f84?\u67e5=\u503c",
        "http://xn--fsqu00a.xn--fiqs8s/",
        "http://xn--a.com/",
        "wss://live.example.com/socket?id=1",
        "ftp://example.com/file.txt",
        "data:text/html,<p>x</p>",
        "about:blank",
        "blob:https://a.cn/1234",
        "file:///tmp/a%20b.html",
        "",
    };
    for (const char *address : addresses) {
        const QUrl url(QString::fromUtf8(address));
        EXPECT_EQ(encodedAddress(url), url.toEncoded(QUrl::RemoveFragment)) << address;
    }
    // Each character alone, as it is and escaped in either case, in the path and in the query: one
    // that QUrl writes otherwise when encoding must not hide behind another in the same address.
    QStringList alone;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        alone.append(QString(QChar(c)));
    for (int byte = 0; byte < 256; ++byte) {
        alone.append(QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')));
        alone.append(QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    }
    alone.append(QStringLiteral("\u00e9"));
    for (const QString &c : std::as_const(alone)) {
        const QUrl url(QStringLiteral("http://a.b/x%1y?q%1r").arg(c));
        EXPECT_EQ(encodedAddress(url), url.toEncoded(QUrl::RemoveFragment)) << c.toStdString();
    }
}

// The pattern language read as plainly as it is defined: '*' any run, '^' a separator or the end,
// any other character itself. at[j][i]: whether the pattern from j on matches the text from i on.
std::vector<std::vector<char>> plainMatches(QByteArrayView p, QByteArrayView s, bool rightAnchor)
{
    const qsizetype pn = p.size();
    const qsizetype sn = s.size();
    std::vector<std::vector<char>> at(std::size_t(pn + 1), std::vector<char>(std::size_t(sn + 2), 0));
    for (qsizetype i = 0; i <= sn; ++i)
        at[pn][i] = !rightAnchor || i == sn;
    for (qsizetype j = pn - 1; j >= 0; --j) {
        for (qsizetype i = sn; i >= 0; --i) {
            const bool more = i < sn;
            if (p[j] == '*')
                at[j][i] = at[j + 1][i] || (more && at[j][i + 1]);
            else if (p[j] == '^')
                at[j][i] = (!more && at[j + 1][i]) || (more && isSeparatorChar(s[i]) && at[j + 1][i + 1]);
            else
                at[j][i] = more && p[j] == s[i] && at[j + 1][i + 1];
        }
    }
    return at;
}

// The matcher looks for a pattern's leading text many places at a time and skips ahead after a
// '*': it must agree with the plain reading everywhere, on texts long enough for several of its
// strides, with the leading text across their edges and its first and last characters apart.
TEST(FilterGlob, AgreesWithThePlainReadingOfThePatterns)
{
    std::mt19937 random(20261213);
    // Stars and separators rarer than plain characters, so that leading texts are of every length.
    const QByteArrayView patternChars = "ab/.=ab/.=ab/.=*^";
    const QByteArrayView textChars = "ab/.=x";
    int matches = 0;
    for (int n = 0; n < 40000; ++n) {
        QByteArray pattern;
        QByteArray text;
        for (unsigned k = random() % 70; k > 0; --k)
            text += textChars[random() % textChars.size()];
        if (random() % 2 || text.isEmpty()) {
            for (unsigned k = random() % 20; k > 0; --k)
                pattern += patternChars[random() % patternChars.size()];
        } else {
            // A piece of the text, some of it written as '*' or '^': often a match, not always.
            const qsizetype from = qsizetype(random() % text.size());
            pattern = text.mid(from, qsizetype(random() % 20));
            for (char &c : pattern) {
                if (random() % 8 == 0)
                    c = random() % 2 ? '*' : '^';
            }
        }
        const qsizetype start = qsizetype(random() % (text.size() + 1));
        const bool rightAnchor = random() % 2;
        const std::vector<std::vector<char>> plain = plainMatches(pattern, text, rightAnchor);
        const bool expected = std::any_of(plain[0].begin() + start, plain[0].begin() + text.size() + 1,
                                          [](char m) { return m != 0; });
        ASSERT_EQ(globMatch(pattern, text, start, true, rightAnchor), expected)
            << "floating " << pattern.constData() << " in " << text.constData() << " from " << start
            << (rightAnchor ? " to the end" : "");
        ASSERT_EQ(globMatch(pattern, text, start, false, rightAnchor), plain[0][start] != 0)
            << pattern.constData() << " at " << start << " of " << text.constData()
            << (rightAnchor ? " to the end" : "");
        matches += expected;
    }
    // Both answers came up often enough for the comparison to mean something.
    EXPECT_GT(matches, 5000);
    EXPECT_LT(matches, 35000);
}

// A regular expression rule is tried only on addresses holding the text all its matches hold: that
// text must never be more than the expression asks for.
TEST(FilterRegexLiteral, IsTextEveryMatchHolds)
{
    const struct
    {
        const char *regex;
        const char *literal;
    } cases[] = {
        {"ad_pic", "ad_pic"},
        {"\\/ad[0-9]+\\.js", "/ad"},
        {"^https?:\\/\\/", "http"},
        {"ab*c", "a"},
        {"ab?cd", "cd"},
        {"ab+c", "ab"},
        {"ab{2}cd", "cd"},
        {"[ab]cd", "cd"},
        {"[]x]yz", "yz"},
        {"a(bc)?de", "de"},
        {"x\\d+yz", "yz"},
        {"abc.def", "abc"},
        {"banner|ads", ""},
        {"(?i)AdPic", ""},
        {"(?=ad)pic", ""},
        {"\\x41BC", ""},
        {"ab\\1", ""},
        {"[abc", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(requiredLiteral(c.regex), QByteArray(c.literal)) << c.regex;
}

// A long address is read once: each bucket its tokens and domains lead to is walked once, however
// often the token comes up, and the answer is still the rules'.
TEST(FilterCost, LongAddressWalksEachBucketOnce)
{
    const FilterSet set = filterSetOf("_468x60.\n/468x60/*.gif|\n/468x60^$script\n||ads.cn^\n@@/468x60/ok/\n"
                                      "/ad.js$domain=a.cn\n");
    const QUrl page(QStringLiteral("https://news.cn/"));
    struct Case
    {
        QByteArray before, after;
        const char *rule; // nullptr for no match
    };
    const Case cases[] = {
        {"https://img.cn/x", "", nullptr},
        {"https://ads.cn/x", "", "||ads.cn^"},
        {"https://img.cn/x", "/468x60/a.gif", "/468x60/*.gif|"},
        {"https://img.cn/468x60/ok/", "/468x60/a.gif", "@@/468x60/ok/"},
    };
    for (int repeats : {1, 100, 10000}) {
        QByteArray path;
        for (int k = 0; k < repeats; ++k)
            path += "468x60~";
        for (const Case &c : cases) {
            FilterSet::MatchCost cost;
            const Verdict v =
                set.match(QUrl(QString::fromLatin1(c.before + path + c.after)), page, Image, &cost);
            EXPECT_LE(cost.buckets, 3u) << repeats << " repeats after " << c.before.constData();
            EXPECT_LE(cost.rules, 6u) << repeats << " repeats after " << c.before.constData();
            EXPECT_EQ(v.rule(), QString::fromLatin1(c.rule))
                << repeats << " repeats after " << c.before.constData();
        }
    }
}

// Warnings of the filter's logging category while a test runs.
QStringList g_filterWarnings;
void collectFilterWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "lorvik.filter")
        g_filterWarnings.append(message);
}

// A regular expression that the guard lets through but that backtracks for long is stopped by the
// match limit: no match, and a log line naming the rule, once.
TEST(FilterRegexLimit, StopsALongSearchAndSaysSo)
{
    const FilterSet set = filterSetOf("/a*a*a*a*a*a*a*a*\\d/\n||ads.cn^\n");
    const QUrl slow(QStringLiteral("https://x.cn/?") + QString(3000, u'a') + u'!');
    g_filterWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectFilterWarnings);
    const Verdict first = set.match(slow, QUrl(), Image);
    const Verdict second = set.match(slow, QUrl(), Image);
    const Verdict other = set.match(QUrl(QStringLiteral("https://ads.cn/aaa")), QUrl(), Image);
    const Verdict quick = set.match(QUrl(QStringLiteral("https://x.cn/?aaa7")), QUrl(), Image);
    qInstallMessageHandler(previous);
    EXPECT_EQ(first.decision, Verdict::NoMatch);
    EXPECT_EQ(second.decision, Verdict::NoMatch);
    EXPECT_EQ(other.rule(), QStringLiteral("||ads.cn^"));
    EXPECT_EQ(quick.rule(), QStringLiteral("/a*a*a*a*a*a*a*a*\\d/"));
    ASSERT_EQ(g_filterWarnings.size(), 1) << g_filterWarnings.join(u'\n').toStdString();
    EXPECT_TRUE(g_filterWarnings.first().contains(QStringLiteral("/a*a*a*a*a*a*a*a*\\d/")))
        << g_filterWarnings.first().toStdString();
}

struct HidingCase
{
    const char *what;
    const char *rules;
    const char *host;
    const char *hidden;    // a selector the stylesheet must hide; nullptr for none
    const char *notHidden; // a selector it must not hide
};

const HidingCase kHiding[] = {
    {"generic", "##.ad", "news.cn", ".ad", nullptr},
    {"domain", "a.com,~b.a.com##.x", "a.com", ".x", nullptr},
    {"domain subdomain", "a.com,~b.a.com##.x", "c.a.com", ".x", nullptr},
    {"domain excluded", "a.com,~b.a.com##.x", "b.a.com", nullptr, ".x"},
    {"other domain", "a.com,~b.a.com##.x", "x.org", nullptr, ".x"},
    {"exception on a site", "##.ad\na.com#@#.ad", "www.a.com", nullptr, ".ad"},
    {"exception elsewhere", "##.ad\na.com#@#.ad", "x.org", ".ad", nullptr},
    {"exception everywhere", "##.ad\n#@#.ad\nx.org##.ad", "x.org", nullptr, ".ad"},
    {"generic but not here", "~a.com##.ad", "a.com", nullptr, ".ad"},
    {"generic but not there", "~a.com##.ad", "b.com", ".ad", nullptr},
    {"escaped selector", "###\\37 7e27", "a.cn", "#\\37 7e27", nullptr},
    {"extended css skipped", "a.cn##.x:has-text(ad)\na.cn#?#.y", "a.cn", nullptr, ".x"},
    {"scriptlet skipped", "a.cn##+js(noeval)", "a.cn", nullptr, "noeval"},
    {"brace skipped", "##.a{}body", "a.cn", nullptr, "body"},
    {"escaped brace skipped", "##.a\\{}body", "a.cn", nullptr, "body"},
    {"trailing escape skipped", "##.a\\", "a.cn", nullptr, ".a"},
    {"at-rule skipped", "##@import url(http://x/evil.css);x", "a.cn", nullptr, "@import"},
    {"at-rule after a good rule", "##.ad\n##@import url(http://x/evil.css);x", "a.cn", ".ad", "@import"},
    {"unclosed bracket skipped", "##div[class=\"x\n##.ad", "a.cn", ".ad", "div[class"},
    {"unclosed bracket on a site", "a.cn##div[class=\"x\na.cn##.ad", "a.cn", ".ad", "div[class"},
    {"brace inside quotes kept", "##a[href*=\"{\"]", "a.cn", "a[href*=\"{\"]", nullptr},
    {"trailing dot on the host", "news.cn##.x", "news.cn.", ".x", nullptr},
};

class FilterHiding : public ::testing::TestWithParam<HidingCase>
{
};

TEST_P(FilterHiding, HidesWhatTheRulesSay)
{
    const HidingCase &c = GetParam();
    const QString css = filterSetOf(QByteArray(c.rules)).hidingCss(QString::fromUtf8(c.host));
    if (c.hidden) {
        EXPECT_TRUE(css.contains(QString::fromUtf8(c.hidden) + QStringLiteral("{display:none!important}")))
            << c.what << ": " << css.toStdString();
    } else {
        EXPECT_FALSE(css.contains(u'{')) << c.what << ": " << css.toStdString();
    }
    if (c.notHidden) {
        EXPECT_FALSE(css.contains(QString::fromUtf8(c.notHidden))) << c.what << ": " << css.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, FilterHiding, ::testing::ValuesIn(kHiding));

} // namespace

// A verdict holds its rule's number and gives the text when asked, also after the set it came from
// is gone; one without a rule gives none.
TEST(FilterVerdict, GivesItsRuleAfterItsSetIsGone)
{
    Verdict blocked;
    Verdict none;
    {
        const FilterSet set = filterSetOf("! first\n/banner.\n||ads.cn^$image\n");
        blocked = set.match(QUrl(QStringLiteral("https://ads.cn/a.png")), QUrl(), Image);
        none = set.match(QUrl(QStringLiteral("https://news.cn/a.png")), QUrl(), Image);
    }
    EXPECT_TRUE(blocked.blocked());
    EXPECT_EQ(blocked.rule(), QStringLiteral("||ads.cn^$image"));
    EXPECT_EQ(blocked.list(), QStringLiteral("test.txt"));
    EXPECT_EQ(none.decision, Verdict::NoMatch);
    EXPECT_TRUE(none.rule().isEmpty());
    EXPECT_TRUE(none.list().isEmpty());
}
