// Search over the kept articles: Chinese of any length, Latin words, mixed text, traditional
// articles found by their simplified form, and the reader's words never read as a query language.
#include "LibraryTestSupport.h"

#include <SearchText.h>

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

using namespace lorvik::library;
using namespace lorvik::library::test;

namespace {

const QDateTime Now = at("2026-12-14T12:00:00");

class LibrarySearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(m_store.open(m_dir.path()).outcome, LibraryStore::Opened::Created);

        Article traditional = article(QStringLiteral("b"), QStringLiteral("臺灣選舉結果"),
                                      QStringLiteral("這是一篇關於經濟發展的報導。"));
        traditional.simplifiedTitle = QStringLiteral("台湾选举结果");
        traditional.simplifiedText = QStringLiteral("这是一篇关于经济发展的报导。");
        const QList<Article> articles{
            article(QStringLiteral("a"), QStringLiteral("社论：经济稳中向好"),
                    QStringLiteral(
                        "今年我国经济稳中向好，GDP增长5.2%。Hello World from Beijing. 消费市场回暖。")),
            traditional,
            article(QStringLiteral("c"), QStringLiteral("注入测试"),
                    QStringLiteral("He said \"NEAR\" OR maybe '; DROP TABLE visits; -- a*b: c^d (e) 完")),
            article(QStringLiteral("d"), QStringLiteral("天气预报"),
                    QStringLiteral("明天晴，经济出行请看公交。")),
            article(QStringLiteral("e"), QStringLiteral("Café crème"),
                    QStringLiteral("Un café à Paris, 咖啡。")),
            article(QStringLiteral("f"), QStringLiteral("长句"),
                    QStringLiteral("国家统计局发布经济增长率数据")),
        };
        QList<Visit> visits;
        int hour = 0;
        for (const Article &a : articles)
            visits.append(visit(a.address, Now.addSecs(-3600 * ++hour)));
        ASSERT_TRUE(m_store.write(visits, articles));
    }

    QStringList found(const QString &query)
    {
        QStringList addresses;
        for (const SearchHit &hit : m_store.search(query, 0, 20, Now).hits)
            addresses.append(hit.article.address);
        return addresses;
    }

    QTemporaryDir m_dir;
    LibraryStore m_store;
};

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

TEST_F(LibrarySearch, FindsWhatTheReaderTypedAsText)
{
    struct Case
    {
        const char *query;
        QStringList addresses; // in any order
    };
    const Case cases[] = {
        // one and two Chinese characters, anywhere in a word
        {"济", {"a", "b", "d", "f"}},
        {"经济", {"a", "b", "d", "f"}},
        {"消", {"a"}},
        {"中向", {"a"}},
        // a phrase is found only as written; parts separated by spaces must all be found
        {"稳中向好", {"a"}},
        {"好经", {}},
        {"向好 消费", {"a"}},
        {"经济 天气", {"d"}},
        // Latin words in any case and without accents, and mixed with Chinese
        {"hello world", {"a"}},
        {"HELLO", {"a"}},
        {"hel", {}},
        {"beijing 回暖", {"a"}},
        {"GDP增长", {"a"}},
        {"GDP增", {"a"}},
        // pairs across a word's edges, and a character at a run's end
        {"济增长", {"f"}},
        {"增长率", {"f"}},
        {"长率", {"f"}},
        {"率", {"f"}},
        {"统计局发布经济增长率数据", {"f"}},
        {"统计局 数据", {"f"}},
        {"据统", {}},
        {"5.2", {"a"}},
        {"cafe", {"e"}},
        {"crème", {"e"}},
        // a traditional article by its simplified form and by its own characters
        {"台湾", {"b"}},
        {"臺灣", {"b"}},
        {"关于经济", {"b"}},
        {"經濟", {"b"}},
        // punctuation alone finds nothing; punctuation inside a word is the tokenizer's
        {"\"", {}},
        {"*", {}},
        {":", {}},
        {"^", {}},
        {"(", {}},
        {")", {}},
        {"\"\"", {}},
        {"，。", {}},
        {"", {}},
        {"   ", {}},
        {"经济*", {"a", "b", "d", "f"}},
        {"\"经济", {"a", "b", "d", "f"}},
        {"a*b", {"c"}},
        {"c^d", {"c"}},
        {"(e)", {"c"}},
        // the query language's words are words to find
        {"NEAR", {"c"}},
        {"OR", {"c"}},
        {"near", {"c"}},
        {"经济 OR 天气", {}},
        {"NEAR(经济 天气)", {}},
        {"title:经济", {}},
        {"{title}:经济", {}},
        {"经济 NOT 天气", {}},
        {"- 经济", {"a", "b", "d", "f"}},
        // SQL is text too
        {"'; DROP TABLE visits; --", {"c"}},
        {"' OR '1'='1", {}},
        {"said \"NEAR\" OR maybe", {"c"}},
    };
    for (const Case &c : cases) {
        const QString query = QString::fromUtf8(c.query);
        EXPECT_EQ(sorted(found(query)), sorted(c.addresses)) << "query: " << c.query;
    }
    EXPECT_EQ(m_store.visitCount(), 6) << "the visits outlived every query";
}

TEST_F(LibrarySearch, TitleMatchesComeFirst)
{
    // "a" has 经济 in its title; the others only in their text.
    const QStringList order = found(QStringLiteral("经济"));
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order.first(), QStringLiteral("a"));
}

TEST_F(LibrarySearch, MarksTheMatchInTheOriginalText)
{
    struct Case
    {
        const char *query;
        const char *address;
        const char *titleMark; // the title's first marked text, or empty
        const char *textMark;  // the snippet's first marked text
    };
    const Case cases[] = {
        {"经济", "a", "经济", "经济"}, {"台湾", "b", "臺灣", ""},
        {"经济", "b", "", "經濟"},     {"hello world", "a", "", "Hello"}, // two parts, two marks
        {"cafe", "e", "Café", "café"}, {"a*b", "c", "", "a*b"},
    };
    for (const Case &c : cases) {
        const SearchResults results = m_store.search(QString::fromUtf8(c.query), 0, 20, Now);
        const auto hit = std::find_if(results.hits.begin(), results.hits.end(), [&](const SearchHit &h) {
            return h.article.address == QLatin1String(c.address);
        });
        ASSERT_NE(hit, results.hits.end()) << c.query;
        const QString titleMark =
            hit->titleMarks.isEmpty()
                ? QString()
                : hit->article.title.mid(hit->titleMarks[0].start, hit->titleMarks[0].length);
        EXPECT_EQ(titleMark, QString::fromUtf8(c.titleMark)) << c.query;
        const QString textMark =
            hit->snippet.marks.isEmpty()
                ? QString()
                : hit->snippet.text.mid(hit->snippet.marks[0].start, hit->snippet.marks[0].length);
        EXPECT_EQ(textMark, QString::fromUtf8(c.textMark)) << c.query;
        EXPECT_FALSE(hit->snippet.text.contains(QLatin1Char('\n'))) << c.query;
    }
}

TEST_F(LibrarySearch, PagesThroughResults)
{
    const qsizetype total = found(QStringLiteral("济")).size();
    ASSERT_EQ(total, 4);
    QStringList all;
    for (int offset = 0;; ++offset) {
        const SearchResults page = m_store.search(QStringLiteral("济"), offset, 1, Now);
        ASSERT_LE(page.hits.size(), 1);
        if (page.hits.isEmpty())
            break;
        all.append(page.hits.first().article.address);
        EXPECT_EQ(page.more, offset < total - 1) << offset;
    }
    EXPECT_EQ(all, found(QStringLiteral("济")));
}

// Beyond the ranked window the older matches follow, newest first: every match comes once.
TEST(LibrarySearchPages, EveryMatchComesOnceAcrossTheRankedWindow)
{
    QTemporaryDir dir;
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    constexpr int Articles = 2150;
    QList<Visit> visits;
    QList<Article> articles;
    for (int i = 0; i < Articles; ++i) {
        const QString address = QString::number(i);
        visits.append(visit(address, Now.addSecs(-i)));
        articles.append(article(address, i % 7 == 0 ? QStringLiteral("新闻") : QStringLiteral("文章"),
                                QStringLiteral("今日新闻第%1条").arg(i)));
    }
    ASSERT_TRUE(store.write(visits, articles));
    QSet<QString> seen;
    int pages = 0;
    for (int offset = 0;; offset += 100, ++pages) {
        const SearchResults page = store.search(QStringLiteral("新闻"), offset, 100, Now);
        for (const SearchHit &hit : page.hits)
            EXPECT_FALSE(seen.contains(hit.article.address)) << hit.article.address.toStdString();
        for (const SearchHit &hit : page.hits)
            seen.insert(hit.article.address);
        if (!page.more)
            break;
        ASSERT_EQ(page.hits.size(), 100);
    }
    EXPECT_EQ(seen.size(), Articles);
    EXPECT_EQ(pages, 21);
}

TEST(LibrarySnippet, CutsAroundTheFirstMatchAndMovesTheMarks)
{
    const QString text =
        QString(200, QLatin1Char('x')) + QStringLiteral("经济") + QString(200, QLatin1Char('y'));
    const search::Snippet s = search::makeSnippet(text, {{200, 2}}, 60);
    ASSERT_EQ(s.marks.size(), 1);
    EXPECT_EQ(s.text.mid(s.marks[0].start, s.marks[0].length), QStringLiteral("经济"));
    EXPECT_TRUE(s.text.startsWith(QStringLiteral("…")));
    EXPECT_TRUE(s.text.endsWith(QStringLiteral("…")));
    EXPECT_EQ(s.text.size(), 62);

    const search::Snippet whole = search::makeSnippet(QStringLiteral("短文\n两行"), {}, 60);
    EXPECT_EQ(whole.text, QStringLiteral("短文 两行"));
    EXPECT_TRUE(whole.marks.isEmpty());
}

TEST(LibrarySearchForm, EachChineseCharacterIsAWord)
{
    EXPECT_EQ(search::searchForm(QStringLiteral("人民日报 2024年")),
              QStringLiteral(" 人  民  日  报  2024 年 "));
    EXPECT_EQ(search::pairForm(QStringLiteral("人民日报 2024年")),
              QStringLiteral(" 人民 民日 日报   2024 年 "));
    EXPECT_EQ(search::pairForm(QStringLiteral("𠀀字")), QStringLiteral(" 𠀀字  "));
    // two characters or more are looked for as pairs; a character alone in a part, as characters
    const search::Expression e = search::matchExpression(QStringLiteral("a\"b 经济 GDP增"));
    EXPECT_EQ(e.anywhere, QStringLiteral("{title_pairs body_pairs} : \"a\"\"b\" AND "
                                         "{title_pairs body_pairs} : \" 经济  \" AND "
                                         "{title body} : \"GDP 增 \""));
    EXPECT_EQ(e.inTitle, QStringLiteral("{title_pairs} : \"a\"\"b\" AND {title_pairs} : \" 经济  \" AND "
                                        "{title} : \"GDP 增 \""));
    EXPECT_TRUE(search::matchExpression(QStringLiteral("* : ^")).anywhere.isEmpty());
    // a character beyond the basic plane stays whole
    EXPECT_EQ(search::searchForm(QStringLiteral("𠀀字")), QStringLiteral(" 𠀀  字 "));
}

} // namespace
