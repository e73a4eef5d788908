/*
 * Tests conversion of traditional Chinese into simplified. toSimplified converts plain text by
 * phrase, and a variant selects the Taiwan or the standard tables. traditionalVariantFor picks
 * that variant from a host name. isTraditionalText decides whether a text is traditional at all.
 * toSimplifiedMarkup converts only the text between HTML tags, and markupText extracts that text
 * up to a limit.
 */
#include <Simplified.h>

#include <gtest/gtest.h>

using namespace lorvik;

namespace {

// Decodes the literals as UTF-8, so the bytes in this file decide the characters, not the locale.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Phrases, not characters: the tables know where a character's simplified form depends on its word.
TEST(Simplified, ConvertsByPhrase)
{
    struct Case
    {
        const char *traditional;
        TraditionalVariant variant;
        const char *simplified;
    };
    // 乾 stays in the name 乾隆 but becomes 干 in 乾燥, so lookup is by phrase. 軟體 becomes 软件 only with
    // the Taiwan tables; the standard tables convert it character by character. Text that is
    // already simplified, or not Han at all, comes back unchanged.
    const Case cases[] = {
        {"乾隆皇帝", TraditionalVariant::Standard, "乾隆皇帝"},
        {"天氣乾燥", TraditionalVariant::Standard, "天气干燥"},
        {"頭髮", TraditionalVariant::Standard, "头发"},
        {"經濟發展", TraditionalVariant::Standard, "经济发展"},
        {"軟體更新", TraditionalVariant::Taiwan, "软件更新"},
        {"軟體更新", TraditionalVariant::Standard, "软体更新"},
        {"人民日报", TraditionalVariant::Standard, "人民日报"},
        {"Macau 2024", TraditionalVariant::Standard, "Macau 2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.traditional);
        EXPECT_EQ(toSimplified(q(c.traditional), c.variant), q(c.simplified));
    }
}

TEST(Simplified, TaiwanTablesForTaiwanSitesOnly)
{
    // Hosts ending in .tw get the Taiwan tables, matched without regard to case. A host with "tw"
    // elsewhere in its name, or an empty host, gets the standard tables.
    EXPECT_EQ(traditionalVariantFor(QStringLiteral("news.ltn.com.tw")), TraditionalVariant::Taiwan);
    EXPECT_EQ(traditionalVariantFor(QStringLiteral("WWW.UDN.COM.TW")), TraditionalVariant::Taiwan);
    EXPECT_EQ(traditionalVariantFor(QStringLiteral("news.mingpao.com")), TraditionalVariant::Standard);
    EXPECT_EQ(traditionalVariantFor(QStringLiteral("example.twitter.com")), TraditionalVariant::Standard);
    EXPECT_EQ(traditionalVariantFor(QString()), TraditionalVariant::Standard);
}

TEST(Simplified, TellsTraditionalTextFromSimplified)
{
    struct Case
    {
        const char *what;
        QString text;
        bool traditional;
    };
    const QString hongKong = q("香港特區政府今日宣佈，將於下月推出新一輪經濟發展措施，協助中小企業應對挑戰。");
    const QString mainland = q("国务院今日宣布，将于下月推出新一轮经济发展措施，帮助中小企业应对挑战。");
    // A simplified report with one short traditional quote still counts as simplified, so the text
    // is judged as a whole rather than by any single traditional character. Lone surrogates and
    // private-use characters are tolerated beside traditional text.
    const Case cases[] = {
        {"a Hong Kong report", hongKong.repeated(3), true},
        {"a mainland report", mainland.repeated(3), false},
        {"a mainland report quoting one name", mainland.repeated(3) + q("（《明報》）"), false},
        {"no Han characters", QStringLiteral("Breaking news: markets open higher."), false},
        {"empty", QString(), false},
        {"lone surrogates and private use", QString(QChar(0xD800)) + QChar(0xE000) + hongKong, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isTraditionalText(c.text), c.traditional);
    }
}

// Only what lies between tags changes: addresses, picture sources, attribute text and comments stay.
TEST(Simplified, ConvertsMarkupTextNodesOnly)
{
    struct Case
    {
        const char *markup;
        const char *simplified;
    };
    // Quoted attribute values stay as written, even one holding '>'. A '<' that starts no tag is
    // text. A tag left unclosed at the end swallows the rest, which stays unconverted. Text after
    // a complete but unmatched opening tag is still converted.
    const Case cases[] = {
        {"<p>頭髮</p>", "<p>头发</p>"},
        {"<a href=\"https://example.com/發展?q=頭髮\" title=\"發展\">發展</a>",
         "<a href=\"https://example.com/發展?q=頭髮\" title=\"發展\">发展</a>"},
        {"<img src='https://img.example/經濟.jpg' alt=\"經濟>圖\">經濟", "<img src='https://img.example/經濟.jpg' alt=\"經濟>圖\">经济"},
        {"<!-- 經濟 --><p>經濟</p>", "<!-- 經濟 --><p>经济</p>"},
        {"1 < 2 經濟 &amp; 發展", "1 < 2 经济 &amp; 发展"},
        {"<p>經濟", "<p>经济"},
        {"<p title=\"unclosed>經濟", "<p title=\"unclosed>經濟"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(toSimplifiedMarkup(q(c.markup), TraditionalVariant::Standard), q(c.simplified));
    }
    // The marks the runs travel between are text like any other when the article has them itself.
    const QString withMark = QStringLiteral("<b>") + QChar(0xE000) + q("經濟</b>發展");
    // The private-use character U+E000 in the article's own text must come through unchanged, and
    // the text on both sides of it still converts.
    EXPECT_EQ(toSimplifiedMarkup(withMark, TraditionalVariant::Standard),
              QStringLiteral("<b>") + QChar(0xE000) + q("经济</b>发展"));
}

TEST(Simplified, MarkupTextLeavesTagsOutWithinItsLimit)
{
    // Tags and their attribute text are dropped, and text nodes join with nothing between them.
    // The limit counts characters of the result, so 3 keeps 頭髮發.
    EXPECT_EQ(markupText(q("<p class=\"經濟\">頭髮</p><p>發展</p>"), 100), q("頭髮發展"));
    EXPECT_EQ(markupText(q("<p>頭髮</p><p>發展</p>"), 3), q("頭髮發"));
}
