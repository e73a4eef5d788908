/*
 * Tests the zoom rules: the fixed ladder of zoom levels and stepping along it, reading a stored
 * level, which host names may be keys, collecting stored levels from entries or from config.ini,
 * and choosing which levels to write back.
 */
#include <Zoom.h>

#include <ProfileWrites.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorvik;

TEST(ZoomSteps, AreTheBrowsersLevelsInOrder)
{
    // ZoomSteps is copied into a vector so that the whole ladder can be compared in one
    // expectation.
    const std::vector<int> steps(ZoomSteps.begin(), ZoomSteps.end());
    EXPECT_EQ(steps, (std::vector<int>{25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300,
                                       400, 500}));
    EXPECT_EQ(DefaultZoom, 100);
}

TEST(ZoomSteps, NextAndPreviousStepFromAnyLevel)
{
    struct Case
    {
        int level;
        int next;
        int previous;
    };
    // Each case gives a level and the results of stepping up and down from it. The ends stay put:
    // 25 goes down to 25 and 500 goes up to 500.
    const Case cases[] = {
        {100, 110, 90},
        {110, 125, 100},
        {90, 100, 80},
        {67, 75, 50},
        {33, 50, 25},
        {25, 33, 25},
        {500, 500, 400},
        {400, 500, 300},
        // hand-edited levels between two steps go to the step on either side
        {120, 125, 110},
        {26, 33, 25},
        {499, 500, 400},
        {101, 110, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(nextZoomStep(c.level), c.next);
        EXPECT_EQ(previousZoomStep(c.level), c.previous);
    }
}

TEST(ZoomSteps, EveryStepIsReachedUpAndDown)
{
    // Climbing from DefaultZoom stops at 500, where nextZoomStep gives back the same level.
    // Climbing down then collects every level passed, and the reversed list must equal ZoomSteps,
    // so no step is skipped in either direction.
    int level = DefaultZoom;
    while (nextZoomStep(level) != level)
        level = nextZoomStep(level);
    EXPECT_EQ(level, 500);
    std::vector<int> down{level};
    while (previousZoomStep(level) != level)
        down.push_back(level = previousZoomStep(level));
    EXPECT_EQ(std::vector<int>(down.rbegin(), down.rend()),
              std::vector<int>(ZoomSteps.begin(), ZoomSteps.end()));
}

TEST(StoredZoomLevel, WholePercentFrom25To500Only)
{
    struct Case
    {
        QByteArray value;
        std::optional<int> level;
    };
    // Only decimal digits from 25 to 500 are accepted. "033" gives 33 but "0150" is refused, as
    // are a sign, blanks, a decimal point, an exponent, '%' and full-width digits.
    const Case cases[] = {
        {"100", 100}, {"25", 25}, {"500", 500}, {"150", 150}, {"120", 120}, {"033", 33},    {"24", {}},
        {"501", {}},  {"0", {}},  {"5000", {}}, {"-100", {}}, {"+100", {}}, {"1.5", {}},    {"150%", {}},
        {"abc", {}},  {"", {}},   {" 150", {}}, {"1e2", {}},  {"0150", {}}, {"１５０", {}}, // full-width
                                                                                            // digits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(parseZoomLevel(c.value), c.level);
    }
}

TEST(ZoomHost, OnlyPlainHostNamesAreKeys)
{
    struct Case
    {
        QString host;
        bool key;
    };
    // Accepted keys are lower-case ASCII letters, digits, '-' and '.', in labels of 1 to 63
    // characters that do not begin or end with '-', with no empty label. A 63-character label
    // passes, a 64-character one fails, and so does a name of 254 characters.
    const Case cases[] = {
        {QStringLiteral("www.example.com"), true},
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("localhost"), true},
        {QStringLiteral("xn--fiqs8s.cn"), true},
        {QStringLiteral("a-b.c-d.example"), true},
        {QString(63, QLatin1Char('a')) + QStringLiteral(".cn"), true},
        {QString(), false},             // the built-in pages
        {QStringLiteral("::1"), false}, // IPv6
        {QStringLiteral("under_score.cn"), false},
        {QStringLiteral("Example.com"), false}, // the engine gives host names in lower case
        {QStringLiteral("中国.cn"), false},
        {QStringLiteral("a b.cn"), false},
        {QStringLiteral("a=b.cn"), false},
        {QStringLiteral("[zoom]"), false},
        {QStringLiteral(";comment"), false},
        {QStringLiteral(".example.com"), false},
        {QStringLiteral("example.com."), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral("-a.cn"), false},
        {QStringLiteral("a-.cn"), false},
        {QString(64, QLatin1Char('a')) + QStringLiteral(".cn"), false},
        {QString(254, QLatin1Char('a')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        EXPECT_EQ(isZoomHost(c.host), c.key);
    }
}

TEST(StoredZoomLevels, LeaveOutWhatIsNoHostOrNoLevel)
{
    // Only example.org and news.cn are both a valid host and a valid level. Each of the other
    // entries fails one test or the other.
    const std::vector<std::pair<QByteArray, QByteArray>> entries{
        {"example.org", "150"},  {"bad.example", "abc"},
        {"far.example", "5000"}, {"under_score.cn", "150"},
        {"\xd6\xd0.cn", "150"}, // a host in code page 936 bytes
        {"news.cn", "67"},       {"", "120"},
    };
    const QHash<QString, int> levels = zoomLevels(entries);
    EXPECT_EQ(levels,
              (QHash<QString, int>{{QStringLiteral("example.org"), 150}, {QStringLiteral("news.cn"), 67}}));
}

TEST(ZoomWrites, OnlyChangedSitesSortedAndBackTo100Written)
{
    const QHash<QString, int> stored{{QStringLiteral("a.cn"), 150}, {QStringLiteral("b.cn"), 80}};
    QHash<QString, int> levels = stored;
    // With nothing changed, nothing is written.
    EXPECT_TRUE(zoomWrites(levels, stored).empty());

    levels.insert(QStringLiteral("z.cn"), 125); // a new site
    levels.insert(QStringLiteral("b.cn"), 100); // back to 100: written, the key cannot be removed
    levels.insert(QStringLiteral("c.cn"), 100); // never stored, at 100: nothing to write
    const std::vector<ProfileWrite> writes = zoomWrites(levels, stored);
    // The writes come sorted by host (b.cn before z.cn), although the QHash gives no order. A
    // stored site back at 100 is written, while an unstored site at 100 is not.
    const std::vector<ProfileWrite> expected{{"zoom", "b.cn", "100"}, {"zoom", "z.cn", "125"}};
    EXPECT_EQ(writes, expected);
}

TEST(StoredZoomLevels, ReadFromConfigIniAmongOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The section is written "[Zoom]" and the name " Example.ORG " has odd case and blanks.
    // "\"90\"" is quoted, "example.org=200" repeats a key, and a second "[zoom]" section repeats
    // the section, so late.cn is not read.
    file.write("[sc]\r\nnum=0\r\n[Zoom]\r\n; a comment\r\n Example.ORG = 150 \r\nnews.cn=\"90\"\r\n"
               "example.org=200\r\nbad=x\r\n[system]\r\nsc=1\r\n[zoom]\r\nlate.cn=300\r\n");
    file.close();

    const QHash<QString, int> levels = zoomLevels(profileSectionEntries(ZoomSection, path));

    // Names fold to lower case as the reader folds them; the first of a repeated key and of a
    // repeated section counts, as for every other key of the file.
    EXPECT_EQ(levels,
              (QHash<QString, int>{{QStringLiteral("example.org"), 150}, {QStringLiteral("news.cn"), 90}}));
}
