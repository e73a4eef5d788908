/*
 * Checks the reader's settings against config files written into temporary folders.
 * readReaderSettings parses a file, while readerSettingsWrites and readerSettingsChanges build
 * ProfileWrite lists that writeProfileStrings applies. The round-trip tests feed one side into the
 * other, so both must agree on section, key and value text. Also covered are clamped text-size
 * steps, theme names in both directions and the short published-date text. Table-driven tests
 * stream each row's input, so a failure names its case.
 */
#include <ReaderSettings.h>

#include <Files.h>
#include <ProfileWrites.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorvik;

namespace {

// Writes the bytes as config.ini in dir, replacing any earlier file of that name, and returns the
// path. A failed write is reported through EXPECT_TRUE, which does not stop the test.
QString configWith(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    EXPECT_TRUE(lorvik::test::writeAll(path, bytes));
    return path;
}

} // namespace

TEST(ReaderSettings, ReadsSizeAndThemeFromTheirOwnSectionWithDefaultsForAnythingElse)
{
    struct Case
    {
        const char *content;
        int size;
        ReaderTheme theme;
    };
    // Each row is file content and the size and theme expected back. The second row shows that
    // spaces around keys and values are trimmed and theme names match without regard to case.
    // Out-of-range sizes are not all treated alike: 100 becomes MaxSize, while 99999 gives
    // DefaultSize. An empty theme value gives Light.
    const Case cases[] = {
        {"[reader]\r\nsize=24\r\ntheme=dark\r\n", 24, ReaderTheme::Dark},
        {"[reader]\r\nsize = 16\r\ntheme = Sepia\r\n", 16, ReaderTheme::Sepia},
        // no section, no file content: the defaults
        {"", ReaderSettings::DefaultSize, ReaderTheme::Light},
        {"[sc]\r\nnum=0\r\n[system]\r\nsc=1\r\n", ReaderSettings::DefaultSize, ReaderTheme::Light},
        // the same keys in another section are not the reader's
        {"[system]\r\nsize=30\r\ntheme=dark\r\n", ReaderSettings::DefaultSize, ReaderTheme::Light},
        // sizes beyond the range are brought within it
        {"[reader]\r\nsize=100\r\n", ReaderSettings::MaxSize, ReaderTheme::Light},
        {"[reader]\r\nsize=-5\r\n", ReaderSettings::MinSize, ReaderTheme::Light},
        // text that is not a whole number, or a theme of no known name, gives the default
        {"[reader]\r\nsize=22px\r\ntheme=blue\r\n", ReaderSettings::DefaultSize, ReaderTheme::Light},
        {"[reader]\r\nsize=99999\r\ntheme=\r\n", ReaderSettings::DefaultSize, ReaderTheme::Light},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One folder serves every row because configWith overwrites config.ini, so no row's content is
    // left over for the next.
    for (const Case &c : cases) {
        const ReaderSettings read = readReaderSettings(configWith(dir, c.content));
        EXPECT_EQ(read.size, c.size) << c.content;
        EXPECT_EQ(read.theme, c.theme) << c.content;
    }
}

TEST(ReaderSettings, AMissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    // config.ini is never written here, so the default-constructed ReaderSettings is the expected
    // result of reading a path that does not exist.
    EXPECT_EQ(readReaderSettings(dir.filePath(QStringLiteral("config.ini"))), ReaderSettings{});
}

TEST(ReaderSettings, WritesSizeThenThemeInTheReaderSection)
{
    const std::vector<ProfileWrite> writes = readerSettingsWrites({.size = 26, .theme = ReaderTheme::Sepia});
    // The vectors compare element by element, so size must come before theme, and the theme is
    // written as its lower-case name.
    const std::vector<ProfileWrite> expected{{"reader", "size", "26"}, {"reader", "theme", "sepia"}};
    EXPECT_EQ(writes, expected);
}

TEST(ReaderSettings, WhatIsWrittenReadsBackTheSame)
{
    QTemporaryDir dir;
    // The file begins with a comment line and an unrelated section, which the writes must keep
    // beside the reader section. The same file is rewritten for every combination, so each pass
    // also checks that rewritten keys read back their latest values.
    const QString path = configWith(dir, "; mine\r\n[sc]\r\nnum=0\r\n");
    for (const ReaderTheme theme : {ReaderTheme::Light, ReaderTheme::Sepia, ReaderTheme::Dark}) {
        // Both ends of the range and one value inside it: reading must leave valid sizes as they
        // are.
        for (const int size : {ReaderSettings::MinSize, 21, ReaderSettings::MaxSize}) {
            const ReaderSettings settings{.size = size, .theme = theme};
            ASSERT_TRUE(writeProfileStrings(path, readerSettingsWrites(settings)));
            EXPECT_EQ(readReaderSettings(path), settings) << size << readerThemeName(theme).constData();
        }
    }
}

TEST(ReaderSettings, TextSizeStepsStopAtTheEndsOfTheRange)
{
    struct Case
    {
        int size;
        int steps;
        int result;
    };
    // One step is 2, as in 20 plus 3 steps giving 26, and results are clamped to [MinSize,
    // MaxSize]: MaxSize - 1 plus one step gives MaxSize. 2147483647 is the largest int, so twice
    // the steps cannot be formed in int, yet the expected result is still MaxSize.
    const Case cases[] = {
        {20, 1, 22},
        {20, -1, 18},
        {20, 3, 26},
        {ReaderSettings::MaxSize - 1, 1, ReaderSettings::MaxSize},
        {ReaderSettings::MaxSize, 1, ReaderSettings::MaxSize},
        {ReaderSettings::MinSize, -1, ReaderSettings::MinSize},
        {20, -1000000, ReaderSettings::MinSize},
        {20, 2147483647, ReaderSettings::MaxSize},
        {20, 0, 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(steppedReaderSize(c.size, c.steps), c.result) << c.size << " " << c.steps;
}

TEST(ReaderSettings, ThemeNamesGoBothWays)
{
    // Each theme's name must turn back into the same theme.
    for (const ReaderTheme theme : {ReaderTheme::Light, ReaderTheme::Sepia, ReaderTheme::Dark})
        EXPECT_EQ(readerThemeFromName(readerThemeName(theme)), theme);
    // Matching ignores case but not leading spaces, and an empty name gives no theme at all.
    EXPECT_EQ(readerThemeFromName("DARK"), ReaderTheme::Dark);
    EXPECT_EQ(readerThemeFromName(" dark"), std::nullopt);
    EXPECT_EQ(readerThemeFromName(""), std::nullopt);
}

TEST(ReaderPublishedText, WritesDatesTheChineseWayAndKeepsOtherShortText)
{
    struct Case
    {
        QString published;
        QString shown;
    };
    // Both the +08:00 and the Z rows show 08:30, so the clock time is kept as written rather than
    // converted between zones. Slashes and one-digit hours are accepted, and the hour is padded to
    // two digits. Outer spaces are trimmed and runs of inner spaces become one. Month 13 is not a
    // date, so the text is kept. 41 characters is over the limit and gives empty text.
    const Case cases[] = {
        {QStringLiteral("2024-05-01T08:30:00+08:00"), QStringLiteral("2024年5月1日 08:30")},
        {QStringLiteral("2024-05-01T08:30:00Z"), QStringLiteral("2024年5月1日 08:30")},
        {QStringLiteral("2024-05-01"), QStringLiteral("2024年5月1日")},
        {QStringLiteral("2024/5/1 8:05"), QStringLiteral("2024年5月1日 08:05")},
        {QStringLiteral(" 2023年12月31日 23:59 "), QStringLiteral("2023年12月31日 23:59")},
        // not a date of the calendar: shown as it is
        {QStringLiteral("2024-13-01"), QStringLiteral("2024-13-01")},
        {QStringLiteral("昨天  下午"), QStringLiteral("昨天 下午")},
        {QString(), QString()},
        // longer than a line of the header: left out
        {QString(41, QLatin1Char('x')), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readerPublishedText(c.published), c.shown) << qPrintable(c.published);
}

// A close writes only what the run changed: the size and the theme together as before, the choice of
// simplified characters on its own line only when it was changed, and it reads back.
TEST(ReaderSettings, ChangesWriteOnlyWhatChanged)
{
    struct Case
    {
        const char *what;
        ReaderSettings now;
        std::vector<QByteArray> keys;
    };
    // This matches the file each case writes at 203: size 22 and dark, with no simplified key,
    // which reads as on.
    const ReaderSettings loaded{.size = 22, .theme = ReaderTheme::Dark, .simplified = true};
    // Size and theme form a pair, so a change to either writes both keys; simplified gets its own
    // key only when it differs from loaded.
    const Case cases[] = {
        {"nothing", loaded, {}},
        {"the size", {.size = 24, .theme = ReaderTheme::Dark, .simplified = true}, {"size", "theme"}},
        {"the theme", {.size = 22, .theme = ReaderTheme::Light, .simplified = true}, {"size", "theme"}},
        {"simplified", {.size = 22, .theme = ReaderTheme::Dark, .simplified = false}, {"simplified"}},
        {"everything", {.size = 14, .theme = ReaderTheme::Sepia, .simplified = false}, {"size", "theme", "simplified"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ProfileWrite> writes = readerSettingsChanges(c.now, loaded);
        std::vector<QByteArray> keys;
        for (const ProfileWrite &w : writes) {
            EXPECT_EQ(w.section, "reader");
            keys.push_back(w.key);
        }
        EXPECT_EQ(keys, c.keys);

        // Each case starts from a fresh file equal to loaded, and applying its changes must read
        // back exactly c.now. In the "nothing" case an empty list leaves the file as loaded.
        QTemporaryDir dir;
        const QString path = configWith(dir, "[reader]\r\nsize=22\r\ntheme=dark\r\n");
        ASSERT_TRUE(writeProfileStrings(path, writes));
        EXPECT_EQ(readReaderSettings(path), c.now);
    }
}

TEST(ReaderSettings, SimplifiedIsOnUnlessTheFileSaysZero)
{
    struct Case
    {
        QByteArray content;
        bool simplified;
    };
    // Only 0, after trimming spaces, turns the option off. A missing key, 1 and "no" all leave it
    // on.
    const Case cases[] = {
        {"", true}, {"[reader]\r\nsimplified=0\r\n", false}, {"[reader]\r\nsimplified=1\r\n", true},
        {"[reader]\r\nsimplified=no\r\n", true}, {"[reader]\r\nsimplified= 0 \r\n", false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        EXPECT_EQ(readReaderSettings(configWith(dir, c.content)).simplified, c.simplified) << c.content.constData();
    }
}
