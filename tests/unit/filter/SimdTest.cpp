#include <Simd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

using namespace lorvik::filter;

namespace {

// Bytes drawn from alphabet, many of each, so that the searched-for ones come up often.
QByteArray randomText(QRandomGenerator &random, qsizetype size, const QByteArray &alphabet)
{
    QByteArray text(size, Qt::Uninitialized);
    for (char &c : text)
        c = alphabet[random.bounded(int(alphabet.size()))];
    return text;
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

// Every byte value at every place of texts of every length up to a few blocks, by both forms.
TEST(Simd, LowerCaseGivesThePlainAnswer)
{
    QRandomGenerator random(17);
    const QByteArray edges = QByteArray("@AZ[`az{") + char(0x80) + char(0xc1) + char(0xda) + char(0xff);
    for (qsizetype size = 0; size <= 70; ++size) {
        for (const QByteArray &alphabet : {allBytes(), edges}) {
            const QByteArray text = randomText(random, size, alphabet);
            QByteArray plain(size, '\0');
            QByteArray fast(size, '\0');
            simd::lowerCasePlain(text.constData(), size, plain.data());
            simd::lowerCase(text.constData(), size, fast.data());
#if defined(__SSE2__)
            QByteArray sse2(size, '\0');
            simd::lowerCaseSse2(text.constData(), size, sse2.data());
            EXPECT_EQ(sse2, plain) << text.toHex().constData();
#endif
            EXPECT_EQ(fast, plain) << text.toHex().constData();
            EXPECT_EQ(plain, text.toLower()) << text.toHex().constData(); // QByteArray lowers ASCII only
        }
    }
}

// The places holding a pair of characters a given distance apart, over texts where they are
// common, for every distance a short pattern gives.
TEST(Simd, PairPlacesGiveThePlainAnswer)
{
    QRandomGenerator random(29);
    for (int round = 0; round < 2000; ++round) {
        const qsizetype lastOffset = random.bounded(12);
        const QByteArray text = randomText(random, 16 + lastOffset + random.bounded(8), "ab/.\x80\xff");
        const char first = "ab/"[random.bounded(3)];
        const char last = "ab.\xff"[random.bounded(4)];
        const qsizetype at = random.bounded(int(text.size() - 16 - lastOffset + 1));
        const unsigned plain = simd::pairPlacesPlain(text.constData(), at, lastOffset, first, last);
        unsigned expected = 0;
        for (unsigned k = 0; k < 16; ++k)
            expected |= unsigned(text[at + k] == first && text[at + k + lastOffset] == last) << k;
        ASSERT_EQ(plain, expected) << text.toHex().constData();
        EXPECT_EQ(simd::pairPlaces(text.constData(), at, lastOffset, first, last), plain)
            << text.toHex().constData() << " at " << at << " offset " << lastOffset;
#if defined(__SSE2__)
        EXPECT_EQ(simd::pairPlacesSse2(text.constData(), at, lastOffset, first, last), plain)
            << text.toHex().constData() << " at " << at << " offset " << lastOffset;
#endif
    }
}

// The first '*' or '^', among the bytes one above each ('+', '_'), which a word-wide test may
// take for them, and none at all.
TEST(Simd, StarOrCaretGivesThePlainAnswer)
{
    QRandomGenerator random(41);
    for (int round = 0; round < 2000; ++round) {
        const qsizetype size = random.bounded(40);
        const QByteArray alphabet = round % 3 == 0 ? QByteArray("+_)]ab\x01") : QByteArray("+_*^ab\x01\xaa");
        const QByteArray text = randomText(random, size, alphabet);
        const qsizetype plain = simd::starOrCaretPlain(text.constData(), size);
        qsizetype expected = 0;
        while (expected < size && text[expected] != '*' && text[expected] != '^')
            ++expected;
        ASSERT_EQ(plain, expected) << text.constData();
        EXPECT_EQ(simd::starOrCaret(text.constData(), size), plain) << text.constData();
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        EXPECT_EQ(simd::starOrCaretWords(text.constData(), size), plain) << text.constData();
#endif
    }
}
