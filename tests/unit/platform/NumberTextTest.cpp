/*
 * Pins down the text and number helpers: strict parsing of 16-bit integers, reading a number at
 * the start of text, rounding half to even into 16- and 32-bit ranges, trimming plain spaces and
 * splitting at commas. Input that is out of range, NaN, infinite or malformed gives std::nullopt
 * instead of a clamped value.
 */
#include <NumberText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lorvik;

TEST(IntegerTextToInt16, AcceptsDecimalDigitsWithOptionalMinusWithinRange)
{
    const struct
    {
        const char *text;
        std::optional<qint16> expected;
    } cases[] = {
        {"0", 0},
        {"3", 3},
        {"-1", -1},
        {"007", 7},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", std::nullopt},
        {"-32769", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"abc", std::nullopt},
        {"1.0", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Only decimal digits with an optional single leading minus are taken. A plus sign, any
        // blank or a value beyond −32768..32767 is refused, but leading zeros are allowed.
        EXPECT_EQ(integerTextToInt16(c.text), c.expected);
    }
}

TEST(LeadingNumber, ReadsTheNumberAtTheStartIgnoringBlanksAnywhere)
{
    const struct
    {
        const char16_t *text;
        double expected;
    } cases[] = {
        {u" 1 2x", 12}, {u"abc", 0},     {u"2.5", 2.5},   {u"", 0},         {u"-3", -3},    {u"+4", 4},
        {u"- 3", -3},   {u"\t7\n8", 78}, {u"1.2.3", 1.2}, {u".5", 0.5},     {u"-.5", -0.5}, {u".", 0},
        {u"-", 0},      {u"1e3", 1000},  {u"1E+2x", 100}, {u"2e-1", 0.2},   {u"1e", 1},     {u"1e+", 1},
        {u"3ex", 3},    {u"12,345", 12}, {u"7\r8", 7},    {u"\u00a012", 0}, {u"１２", 0},   {u"   ", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        // Spaces, tabs and newlines are skipped anywhere, even between the sign and the digits. A
        // carriage return, a no-break space or a full-width digit ends the number, and no number
        // at all gives 0. An exponent counts only with digits after it, so "1e" gives 1.
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf16(c.text)), c.expected);
    }
}

TEST(LeadingNumber, OverflowGivesInfinityThatNoIntegerTakes)
{
    const double huge = leadingNumber(QStringLiteral("1e999"));
    EXPECT_TRUE(std::isinf(huge));
    EXPECT_EQ(roundToInt16(huge), std::nullopt);
}

TEST(RoundToInt16, RoundsHalfToEvenWithinTheSignedRange)
{
    const struct
    {
        double value;
        std::optional<qint16> expected;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49, 0},
        {0.51, 1},
        {12, 12},
        {32767, 32767},
        {32767.4, 32767},
        {32767.5, std::nullopt},
        {-32768.5, -32768},
        {-32768.6, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Rounding comes before the range check: 32767.5 rounds to the even 32768 and is refused,
        // while -32768.5 rounds to -32768 and fits.
        EXPECT_EQ(roundToInt16(c.value), c.expected);
    }
}

TEST(RoundToInt32, RoundsHalfToEvenWithinTheSignedRange)
{
    const struct
    {
        double value;
        std::optional<qint32> expected;
    } cases[] = {
        {613.5, 614},
        {612.5, 612},
        {-612.5, -612},
        {2147483647.0, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.5, -2147483647 - 1},
        {-2147483649.0, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The lowest case is written -2147483647 - 1 because the literal 2147483648 on its own
        // does not fit an int.
        EXPECT_EQ(roundToInt32(c.value), c.expected);
    }
}

TEST(TrimSpaces, RemovesSpacesOnlyNotTabs)
{
    // Only U+0020 is removed; tabs and the ideographic space U+3000 stay.
    EXPECT_EQ(trimSpaces(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(trimSpaces(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    EXPECT_EQ(trimSpaces(QStringLiteral(" \t a")), QStringLiteral("\t a"));
    EXPECT_EQ(trimSpaces(QStringLiteral("    ")), QString());
    EXPECT_EQ(trimSpaces(QStringLiteral("\u3000x\u3000")), QStringLiteral("\u3000x\u3000"));
}

TEST(SplitAtCommas, EmptyTextHasNoElementsOtherwiseOneMoreThanCommas)
{
    EXPECT_TRUE(splitAtCommas(QString()).isEmpty());
    EXPECT_EQ(splitAtCommas(QStringLiteral("a")), QStringList({"a"}));
    EXPECT_EQ(splitAtCommas(QStringLiteral(",")), QStringList({"", ""}));
    EXPECT_EQ(splitAtCommas(QStringLiteral("人民网    ,3")), QStringList({"人民网    ", "3"}));
    // There is one element more than there are commas, and spaces are kept, so "a,,b," has three
    // commas and gives four elements.
    EXPECT_EQ(splitAtCommas(QStringLiteral("a,,b,")), QStringList({"a", "", "b", ""}));
}
