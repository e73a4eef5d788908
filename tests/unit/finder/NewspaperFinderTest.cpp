#include <NewspaperFinder.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

using namespace lorvik;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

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

QStringList namesFound(const NewspaperFinder &finder, const QStringList &names, const QString &query)
{
    QStringList found;
    for (const int position : finder.find(query))
        found.append(names.at(position));
    return found;
}

struct Case
{
    const char *query;
    QStringList names;
};

void expectCases(const NewspaperFinder &finder, const QStringList &names, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(namesFound(finder, names, QString::fromUtf8(c.query)), c.names) << "query " << c.query;
}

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

TEST(NewspaperFinder, AQueryOfNothingButSpacesFindsEveryName)
{
    const NewspaperFinder finder(Catalog);
    for (const QString &query : {QString(), QStringLiteral(" "), QStringLiteral("\n\t\u3000")})
        EXPECT_EQ(namesFound(finder, Catalog, query), Catalog);
    EXPECT_THAT(NewspaperFinder().find(QStringLiteral("rmrb")), IsEmpty());
    EXPECT_THAT(NewspaperFinder().find(QString()), IsEmpty());
}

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
