/*
 * Checks the code page 936 conversions: decoding to QString and encoding back round-trips every
 * byte string, including bytes that do not decode, which become one lone surrogate per byte. Text
 * with no byte form encodes as '?'. cp936Codes splits bytes into one signed 16-bit code per
 * character, and appendCp936Code turns those codes back into bytes.
 */
#include <CodePage936.h>

#include <gtest/gtest.h>

#include <random>

using namespace lorvik;

namespace {

// Takes ints so that values above 127 can be written plainly, each cast to one char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Builds from raw UTF-16 units so that lone surrogates can be placed in a string.
QString units(std::initializer_list<char16_t> values)
{
    QString out;
    for (char16_t v : values)
        out.append(QChar(v));
    return out;
}

} // namespace

TEST(CodePage936, EverySingleByteAndEveryLeadTrailPairRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray one = bytes({b});
        ASSERT_EQ(toCp936(fromCp936(one)), one) << "byte " << b;
    }
    int undecodable = 0;
    // Lead bytes 0x81–0xFE and trails 0x40–0xFE without 0x7F give 126 × 190 = 23940 pairs, and
    // each one is checked.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const QByteArray pair = bytes({lead, trail});
            const QString text = fromCp936(pair);
            ASSERT_EQ(toCp936(text), pair) << std::hex << lead << " " << trail;
            if (!isCp936Text(pair))
                ++undecodable;
        }
    }
    // glibc refuses the pairs Windows maps to private-use characters; they must still round-trip.
    EXPECT_GT(undecodable, 0);
}

TEST(CodePage936, RandomByteStringsRoundTrip)
{
    // A fixed seed keeps the strings the same on every run, and the lengths cycle through 0 to 16.
    std::mt19937 random(936);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 2000; ++i) {
        QByteArray b;
        const int n = i % 17;
        for (int k = 0; k < n; ++k)
            b.append(static_cast<char>(byte(random)));
        ASSERT_EQ(toCp936(fromCp936(b)), b) << b.toHex().constData();
    }
}

TEST(CodePage936, DecodesKnownCharacters)
{
    EXPECT_EQ(fromCp936(bytes({0xD6, 0xD0, 0xCE, 0xC4})), QStringLiteral("中文"));
    EXPECT_EQ(fromCp936(bytes({0x80})), QStringLiteral("€"));
    EXPECT_EQ(fromCp936("http://a.b/?x=1"), QStringLiteral("http://a.b/?x=1"));
    EXPECT_EQ(toCp936(QStringLiteral("人民日报")), bytes({0xC8, 0xCB, 0xC3, 0xF1, 0xC8, 0xD5, 0xB1, 0xA8}));
    EXPECT_EQ(toCp936(QStringLiteral("€")), bytes({0x80}));
}

TEST(CodePage936, UndecodableBytesBecomeOneLoneSurrogateEach)
{
    const struct
    {
        QByteArray in;
        QString text;
    } cases[] = {
        // a pair glibc refuses: both bytes kept, the second not shown as ASCII
        {bytes({0xA1, 0x40}), units({0xDCA1, 0xDC40})},
        // a lone lead byte at the end
        {bytes({'a', 0xD6}), units({u'a', 0xDCD6})},
        // a lead byte whose next byte cannot end a character
        {bytes({0x81, '0'}), units({0xDC81, u'0'})},
        {bytes({0xFF}), units({0xDCFF})},
        // a good character after a bad one decodes normally
        {bytes({0xFF, 0xD6, 0xD0}), units({0xDCFF, u'中'})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toHex().toStdString());
        // Each bad byte b becomes the unit 0xDC00 + b, so 0xFF gives 0xDCFF, and decoding goes on
        // at the next byte.
        EXPECT_EQ(fromCp936(c.in), c.text);
        EXPECT_EQ(toCp936(c.text), c.in);
        EXPECT_FALSE(isCp936Text(c.in));
    }
    EXPECT_TRUE(isCp936Text(bytes({0xD6, 0xD0, 'a', 0x80})));
}

TEST(CodePage936, CharactersTheCodePageCannotHoldBecomeQuestionMarks)
{
    EXPECT_EQ(toCp936(QStringLiteral("a😀b")), QByteArray("a?b"));
    // A lone high surrogate such as 0xD800 lies outside the 0xDC00–0xDCFF units that stand for a
    // byte, so it becomes '?'.
    EXPECT_EQ(toCp936(units({u'x', 0xD800})), QByteArray("x?"));
    EXPECT_EQ(toCp936(QStringLiteral("한")), QByteArray("?"));
}

TEST(CodePage936, CharacterCodesFollowTheByteSplit)
{
    const struct
    {
        QByteArray in;
        std::vector<qint16> codes;
    } cases[] = {
        {bytes({0xD6, 0xD0}), {-10544}},
        {bytes({'a', 0xD6, 0xD0, 'b'}), {97, -10544, 98}},
        {bytes({0x80, 0xFF}), {128, 255}},
        {bytes({0x81, 0x40}), {static_cast<qint16>(0x8140)}},
        {bytes({0x81, '0'}), {0x81, 0x30}},
        {bytes({'x', 0xD6}), {0x78, 0xD6}},
        {bytes({0x81, 0x7F}), {0x81, 0x7F}},
        {bytes({0xFE, 0xFE}), {static_cast<qint16>(0xFEFE)}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toHex().toStdString());
        // A pair gives (lead << 8) | trail read as signed, so 0xD6D0 = 54992 − 65536 = -10544;
        // bytes that form no pair give one code each.
        EXPECT_EQ(cp936Codes(c.in), c.codes);
        QByteArray back;
        for (qint16 code : c.codes)
            appendCp936Code(back, code);
        EXPECT_EQ(back, c.in);
    }
}

TEST(CodePage936, CodesOutsideTheByteRangeAreTwoBytes)
{
    QByteArray out;
    appendCp936Code(out, 0);
    appendCp936Code(out, 255);
    appendCp936Code(out, 256);
    appendCp936Code(out, -1);
    // Codes 0 to 255 append one byte, and others append the high then the low byte of the 16-bit
    // value, so 256 gives 01 00 and -1 gives FF FF.
    EXPECT_EQ(out, bytes({0x00, 0xFF, 0x01, 0x00, 0xFF, 0xFF}));
}
