/*
 * Tests NewspaperFinder by giving a query to find(), turning the returned positions back into
 * names, and comparing them with the expected names in list order. The hand-written cases cover
 * characters, full pinyin, initials and mixes of these, characters with several readings,
 * traditional forms, case, width and whitespace, damaged names, and the MaxNameCharacters and
 * MaxQueryCharacters limits. The last test builds random names and queries from a fixed seed and
 * requires find() to agree with spellsARun, a slow restatement of the matching rule built directly
 * on pinyinReadings.
 */
#include <NewspaperFinder.h>
#include <Pinyin.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

using namespace lorvik;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Mixes characters with several readings, traditional forms, Latin words and digits, so the first
// tests can share one finder; its order is the order every expected result list follows.
const QStringList Catalog{
    QStringLiteral("人民日报"),
    QStringLiteral("长江日报"),
    QStringLiteral("重庆日报"),
    QStringLiteral("厦门日报"),
    QStringLiteral("单县新闻"),
    QStringLiteral("21世纪经济报道"),
    QStringLiteral("Macau Daily Times"),
    QStringLiteral("澳門日報"),
    QStringLiteral("蘋果日報"),
    QStringLiteral("北京青年报"),
    QStringLiteral("成都商报"),
    QStringLiteral("绿色生活报"),
    QStringLiteral("银行家"),
    QStringLiteral("西安晚报"),
};

// The result keeps find()'s order, so each comparison also checks that matches come back in the
// order of the list the finder was built from.
QStringList namesFound(const NewspaperFinder &finder, const QStringList &names, const QString &query)
{
    QStringList found;
    for (const int position : finder.find(query))
        found.append(names.at(position));
    return found;
}

// The query is UTF-8 so that cases can hold Chinese and fullwidth text; names is the expected
// result in order, and empty means no match.
struct Case
{
    const char *query;
    QStringList names;
};

// names must be the same list the finder was built from, because positions are looked up in it; a
// failing case reports its query.
void expectCases(const NewspaperFinder &finder, const QStringList &names, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(namesFound(finder, names, QString::fromUtf8(c.query)), c.names) << "query " << c.query;
}

// A match is a contiguous run of the name's characters, each given as itself, as its whole
// syllable, or as the start of it, and forms can mix in one query. "人民日报社" fails because the name
// ends before the query, "renmxrb" because x breaks the run, and "12" because digits must follow
// the name's order.
TEST(NewspaperFinder, FindsByCharactersPinyinInitialsAndMixes)
{
    const NewspaperFinder finder(Catalog);
    expectCases(finder, Catalog,
                {
                    {"人民日报", {"人民日报"}},
                    {"民日", {"人民日报"}},
                    {"人民日报社", {}},
                    {"renminribao", {"人民日报"}},
                    {"renminribaoo", {}},
                    {"renmin", {"人民日报"}},
                    {"renminr", {"人民日报"}},
                    {"renminx", {}},
                    {"rmrb", {"人民日报"}},
                    {"rmrbx", {}},
                    {"rm", {"人民日报"}},
                    {"renmrb", {"人民日报"}},
                    {"renmxrb", {}},
                    {"人民rb", {"人民日报"}},
                    {"rm日报", {"人民日报"}},
                    // A run starts at a character, never inside its syllable.
                    {"enmin", {}},
                    {"xwen", {"单县新闻"}},
                    // Latin letters and digits stand for themselves.
                    {"macau", {"Macau Daily Times"}},
                    {"macaudaily", {"Macau Daily Times"}},
                    {"macua", {}},
                    {"21", {"21世纪经济报道"}},
                    {"21sj", {"21世纪经济报道"}},
                    {"12", {}},
                    {"jjbd", {"21世纪经济报道"}},
                });
}

// 长 answers to both chang and zhang, so cjrb and zjrb both find 长江日报. "xian" reaches two names by
// two different splits, and they come back in catalog order.
TEST(NewspaperFinder, ACharacterWithSeveralReadingsMatchesByAny)
{
    const NewspaperFinder finder(Catalog);
    expectCases(finder, Catalog,
                {
                    {"cjrb", {"长江日报"}},
                    {"zjrb", {"长江日报"}},
                    {"zhangjiang", {"长江日报"}},
                    {"changjiangribao", {"长江日报"}},
                    {"zjrbb", {}},
                    {"cqrb", {"重庆日报"}},
                    {"zqrb", {"重庆日报"}},
                    {"zhongqing", {"重庆日报"}},
                    {"chongq", {"重庆日报"}},
                    {"xmrb", {"厦门日报"}},
                    {"shamen", {"厦门日报"}},
                    {"xiamen", {"厦门日报"}},
                    {"xiaman", {}},
                    {"sx", {"单县新闻"}},
                    {"dx", {"单县新闻"}},
                    {"shanxian", {"单县新闻"}},
                    {"tx", {}},
                    {"yhj", {"银行家"}},
                    {"yinxingjia", {"银行家"}},
                    {"yinhang", {"银行家"}},
                    {"cdsb", {"成都商报"}},
                    {"chengdou", {"成都商报"}},
                    // ü is typed v or u.
                    {"lvse", {"绿色生活报"}},
                    {"luse", {"绿色生活报"}},
                    {"lüse", {"绿色生活报"}},
                    {"lise", {}},
                    // One spelling, two splits: 西安 (xi an) and 县 (xian).
                    {"xian", {"单县新闻", "西安晚报"}},
                });
}

// Traditional names match through their own readings and as their own characters, but the
// simplified 门 is not taken for 門: "澳门" finds nothing.
TEST(NewspaperFinder, TraditionalCharactersMatchByTheirReadings)
{
    const NewspaperFinder finder(Catalog);
    expectCases(finder, Catalog,
                {
                    {"amrb", {"澳門日報"}},
                    {"aomenribao", {"澳門日報"}},
                    {"澳門", {"澳門日報"}},
                    {"澳门", {}},
                    {"pgrb", {"蘋果日報"}},
                    {"pingguo", {"蘋果日報"}},
                    {"pgrbb", {}},
                });
}

// A single letter finds every name with a character whose reading starts with it. "日报" misses 澳門日報
// and 蘋果日報 because 報 is a different character from 报, while "rb" reaches them through the
// readings.
TEST(NewspaperFinder, ASyllableSequenceMayStartAtAnyCharacterInCatalogOrder)
{
    const NewspaperFinder finder(Catalog);
    expectCases(finder, Catalog,
                {
                    {"rb", {"人民日报", "长江日报", "重庆日报", "厦门日报", "澳門日報", "蘋果日報"}},
                    {"日报", {"人民日报", "长江日报", "重庆日报", "厦门日报"}},
                    {"bao",
                     {"人民日报", "长江日报", "重庆日报", "厦门日报", "21世纪经济报道", "澳門日報",
                      "蘋果日報", "北京青年报", "成都商报", "绿色生活报", "西安晚报"}},
                    {"qingnian", {"北京青年报"}},
                    {"r", {"人民日报", "长江日报", "重庆日报", "厦门日报", "澳門日報", "蘋果日報"}},
                });
}

// Uppercase, ASCII whitespace, the ideographic space and fullwidth letters are folded or dropped
// before matching, but "rm\nx" still finds nothing: a dropped newline does not excuse the x after
// it.
TEST(NewspaperFinder, CaseSpacesWidthAndPastedLinesDoNotCount)
{
    const NewspaperFinder finder(Catalog);
    expectCases(finder, Catalog,
                {
                    {"RMRB", {"人民日报"}},
                    {"Ren Min Ri Bao", {"人民日报"}},
                    {" rm\trb\r\n", {"人民日报"}},
                    {"ｒｍｒｂ", {"人民日报"}},
                    {"人民　日报", {"人民日报"}},
                    {"MACAUDAILY", {"Macau Daily Times"}},
                    {"ｍａｃａｕ", {"Macau Daily Times"}},
                    {"rm\nx", {}},
                });
}

// A query with no letters returns every position. A default-constructed finder holds no names, so
// it returns nothing, even for the empty query.
TEST(NewspaperFinder, AQueryOfNothingButSpacesFindsEveryName)
{
    const NewspaperFinder finder(Catalog);
    for (const QString &query : {QString(), QStringLiteral(" "), QStringLiteral("\n\t\u3000")})
        EXPECT_EQ(namesFound(finder, Catalog, query), Catalog);
    EXPECT_THAT(NewspaperFinder().find(QStringLiteral("rmrb")), IsEmpty());
    EXPECT_THAT(NewspaperFinder().find(QString()), IsEmpty());
}

// size() counts every name, empty and malformed ones included. A character with no reading, such
// as the emoji or the private-use one, matches only as itself, and "b📰" shows a syllable prefix
// followed by such a character. names[4] matching "rb" shows that lone surrogates around 日报 do not
// keep its readable characters out of the index.
TEST(NewspaperFinder, DamagedOrOddNamesAreIndexedAndDoNotHideTheOthers)
{
    const QStringList names{
        QString(),
        QStringLiteral("   "),
        QStringLiteral("日报\U0001F4F0"),
        QStringLiteral("\uE000私用"),
        QString(QChar(0xD800)) + QStringLiteral("日报") + QChar(0xDC00),
        QStringLiteral("𠀀日报"),
        QStringLiteral("人民日报"),
    };
    const NewspaperFinder finder(names);
    ASSERT_EQ(finder.size(), names.size());
    expectCases(finder, names,
                {
                    {"rb", {names[2], names[4], names[5], names[6]}},
                    {"\U0001F4F0", {names[2]}},
                    {"b\U0001F4F0", {names[2]}},
                    {"\uE000s", {names[3]}},
                    // Rare ideographs of the extensions carry their readings too.
                    {"herb", {names[5]}},
                    {"𠀀r", {names[5]}},
                });
    // A lone surrogate in a query finds nothing it should not and breaks nothing.
    EXPECT_THAT(finder.find(QString(QChar(0xDC00))), ::testing::Not(::testing::Contains(6)));
}

// spelled is 330 letters long. Adding an r or changing its last letter makes it fail. A run of
// MaxNameCharacters r's reaches only endless, because each 日 gives an r, and one r more finds
// nothing, so that name counts only its first MaxNameCharacters characters. In the final loop,
// 10000-character queries find nothing, while 10000 newlines before rmrb still find both names
// holding 人民日报.
TEST(NewspaperFinder, LongQueriesAndLongNamesStayBounded)
{
    // A query longer than a machine word of positions, matched across many characters.
    QString longName;
    QString spelled;
    for (int k = 0; k < 30; ++k) {
        longName += QStringLiteral("人民日报");
        spelled += QStringLiteral("renminribao");
    }
    // Names are matched on their first MaxNameCharacters characters.
    const QString endless(10000, QChar(0x65E5)); // 日
    const QStringList names{longName, endless, QStringLiteral("人民日报")};
    const NewspaperFinder finder(names);

    EXPECT_EQ(namesFound(finder, names, spelled), QStringList{longName});
    EXPECT_EQ(namesFound(finder, names, spelled + QStringLiteral("r")), QStringList{});
    EXPECT_EQ(namesFound(finder, names, spelled.left(spelled.size() - 1) + QStringLiteral("x")),
              QStringList{});

    const QString rs(NewspaperFinder::MaxNameCharacters, QLatin1Char('r'));
    EXPECT_EQ(namesFound(finder, names, rs), QStringList{endless});
    EXPECT_EQ(namesFound(finder, names, rs + QStringLiteral("r")), QStringList{});

    for (const QString &query : {QString(10000, QLatin1Char('r')), QString(10000, QChar(0x65E5)),
                                 QString(10000, QLatin1Char('\n')) + QStringLiteral("rmrb")})
        EXPECT_EQ(finder.find(query).size(), query.endsWith(QLatin1String("rmrb")) ? 2 : 0);
}

} // namespace

// Because these characters have only the reading lv, a typed u stands for that v, so "lu" finds
// both names. "liuliang" still fails, because the i has nothing to match.
TEST(NewspaperFinder, UStandsForVWhereNoReadingHasAU)
{
    // 吕 and 旅 read lv alone.
    const QStringList names{QStringLiteral("吕梁日报"), QStringLiteral("旅游报")};
    const NewspaperFinder finder(names);
    expectCases(finder, names,
                {
                    {"lvliang", {"吕梁日报"}},
                    {"luliang", {"吕梁日报"}},
                    {"lüliang", {"吕梁日报"}},
                    {"luyou", {"旅游报"}},
                    {"lu", {"吕梁日报", "旅游报"}},
                    {"liuliang", {}},
                });
}

// names[0] has Limit/6+10 characters, more than the Limit/6+1 that longest needs. For example,
// with Limit 200, longest is 33 whole zhuang plus "zh", using 34 of 43 characters. longest+"z" is
// over the limit, so it finds nothing even though names[0] could spell it.
TEST(NewspaperFinder, AQueryAsLongAsTheLimitIsMatchedALongerOneIsNot)
{
    constexpr int Limit = NewspaperFinder::MaxQueryCharacters;
    // Characters spelled zhuang, enough of them to spell more than the limit.
    const QStringList names{QString(Limit / 6 + 10, QChar(0x88C5)), QStringLiteral("人民日报")};
    const NewspaperFinder finder(names);
    const QString longest = QStringLiteral("zhuang").repeated(Limit).left(Limit);
    EXPECT_EQ(namesFound(finder, names, longest), QStringList{names[0]});
    EXPECT_EQ(namesFound(finder, names, longest + QStringLiteral("z")), QStringList{});
    EXPECT_EQ(namesFound(finder, names, QStringLiteral(" ") + longest + QStringLiteral("\n")),
              QStringList{names[0]})
        << "spaces are no letters of the query";
}

namespace {

// The rule itself, one start and one character at a time: the positions of the query that runs
// of the name's characters from a start spell, until the whole query is.
bool spellsARun(const std::u32string &name, const std::u32string &query)
{
    // alive[p] means the first p letters of the query are spelled by the characters from start up
    // to the previous one. Each character moves a live position forward by one when it is typed as
    // itself, or by n+1 for each matching prefix of one of its readings. The function returns as
    // soon as some start reaches the full length.
    const size_t length = query.size();
    for (size_t start = 0; start < name.size(); ++start) {
        std::vector<bool> alive(length + 1, false);
        alive[0] = true;
        for (size_t i = start; i < name.size(); ++i) {
            std::vector<bool> next(length + 1, false);
            for (size_t p = 0; p < length; ++p) {
                if (!alive[p])
                    continue;
                if (query[p] == name[i])
                    next[p + 1] = true;
                for (const QLatin1String reading : pinyinReadings(name[i])) {
                    // Every matching letter marks a way forward, so any prefix of a reading counts
                    // and not just the whole reading. The first mismatch ends that reading, and
                    // the bound on length lets a reading run past the end of the query through its
                    // prefix.
                    for (qsizetype n = 0; n < reading.size() && p + size_t(n) < length; ++n) {
                        const char32_t typed = query[p + size_t(n)];
                        const char32_t wanted = char32_t(reading[n].unicode());
                        // A typed u is accepted wherever the reading has v, matching the finder's
                        // rule that u stands for ü.
                        if (typed != wanted && !(wanted == U'v' && typed == U'u'))
                            break;
                        next[p + size_t(n) + 1] = true;
                    }
                }
            }
            // This is checked after each character, so a run may end at any character and not only
            // at the end of the name.
            if (next[length])
                return true;
            alive = next;
        }
    }
    return false;
}

QString text(const std::u32string &characters)
{
    return QString::fromUcs4(characters.data(), qsizetype(characters.size()));
}

} // namespace

// Random names of characters with many readings, Latin letters and digits, and queries that spell
// runs of them (each character by itself, or by the start of one of its readings), some changed in
// a letter: the finder answers as the rule does, for queries of one machine word of positions and of
// several.
TEST(NewspaperFinder, AnswersAsTheRuleDoesForRandomNamesAndQueries)
{
    // The pool mixes characters with several readings, readings spelled with v, and plain letters
    // and digits. The fixed seed makes every run draw the same names and queries.
    const std::u32string pool = U"长重行单厦都和乐差调哪装庄绿率吕女了日报人民江西安新闻abnrx019";
    QRandomGenerator random(20261214);
    const auto pick = [&](const std::u32string &from) {
        return from[size_t(random.bounded(int(from.size())))];
    };
    std::vector<std::u32string> names;
    QStringList list;
    for (int k = 0; k < 60; ++k) {
        std::u32string name;
        // The first 30 names have 1 to 8 characters. The last 30 have 40 to 69, enough for runs
        // that spell queries longer than 64 letters.
        const int size = k < 30 ? 1 + int(random.bounded(8)) : 40 + int(random.bounded(30));
        for (int i = 0; i < size; ++i)
            name += pick(pool);
        names.push_back(name);
        list.append(text(name));
    }
    const NewspaperFinder finder(list);

    int matched = 0;
    int longQueries = 0;
    for (int round = 0; round < 200; ++round) {
        // A run of a name, spelled; every other round a long one, in whole syllables mostly.
        const bool longRun = round % 2 == 0;
        // Even rounds take a long name and spell it from a random start to its end. Odd rounds
        // take any name and a random run within it.
        const std::u32string &from = names[size_t(longRun ? 30 + random.bounded(30) : random.bounded(60))];
        const size_t start = size_t(random.bounded(int(from.size())));
        const size_t end =
            longRun ? from.size() : start + 1 + size_t(random.bounded(int(from.size() - start)));
        std::u32string query;
        for (size_t i = start; i < end; ++i) {
            const QList<QLatin1String> readings = pinyinReadings(from[i]);
            // A character with no reading is always typed as itself, and a character with readings
            // is typed as itself about one time in five.
            if (readings.isEmpty() || random.bounded(5) == 0) {
                query += from[i];
                continue;
            }
            const QLatin1String reading = readings[random.bounded(int(readings.size()))];
            // Long runs use the whole reading three times in four. Otherwise a random prefix of 1
            // to the full length is used, and each v is typed as u half the time.
            const qsizetype letters =
                longRun && random.bounded(4) != 0 ? reading.size() : 1 + random.bounded(int(reading.size()));
            for (qsizetype n = 0; n < letters; ++n)
                query += reading[n] == QLatin1Char('v') && random.bounded(2) ? U'u'
                                                                             : char32_t(reading[n].unicode());
        }
        // A changed letter may or may not still spell some run, which is why the expected list
        // comes from spellsARun over every name and not from the name the query was drawn from.
        if (random.bounded(3) == 0) // one letter changed
            query[size_t(random.bounded(int(query.size())))] = pick(U"aeinoguzhx日");
        // Queries over MaxQueryCharacters are skipped, because the finder answers them with
        // nothing whatever the rule says.
        if (query.size() > size_t(NewspaperFinder::MaxQueryCharacters))
            continue;
        // A query of 64 or more code points needs more than one 64-bit word of positions, and the
        // test requires over 30 such rounds.
        longQueries += query.size() >= 64 ? 1 : 0;

        QList<int> expected;
        for (int k = 0; k < int(names.size()); ++k) {
            if (spellsARun(names[size_t(k)], query))
                expected.append(k);
        }
        // Together with the final checks, this requires over 100 rounds to have at least one
        // match, so the agreement is not only on empty results.
        matched += expected.isEmpty() ? 0 : 1;
        ASSERT_EQ(finder.find(text(query)), expected) << "query " << text(query).toStdString();
    }
    // The rounds tried what they are meant to.
    EXPECT_GT(matched, 100);
    EXPECT_GT(longQueries, 30);
}
