/*
 * Tests KeyTable, DecodeStr and gethttp. A KeyTable holds eleven 16-bit entries filled from digit
 * pairs, and DecodeStr XORs each character code with entries 1 to 8 then 0 in turn, so applying it
 * twice restores the text. The tests use it to scramble addresses before writing them. gethttp
 * reads a newspaper entry from a catalog written by the Catalog fixture and unscrambles the part
 * after its second comma.
 */
#include <gethttp.h>

#include <Files.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace lorvik;

namespace {

KeyTable programTable()
{
    KeyTable table;
    // A failed fill is reported as a test failure here, yet the unfilled table is still returned.
    EXPECT_TRUE(table.fill());
    return table;
}

QByteArray scramble(const QByteArray &address)
{
    // Scrambling and unscrambling are the same XOR, so DecodeStr also produces what the catalog
    // stores.
    return DecodeStr(address, programTable());
}

class Catalog : public ::testing::Test
{
protected:
    QString write(const QByteArray &newspaperLines)
    {
        const QString path = m_dir.filePath(QStringLiteral("lorvik%1.dll").arg(++m_files));
        // Every catalog has one category, "A" under key 0, so the given newspaper lines can name
        // category 0.
        EXPECT_TRUE(lorvik::test::writeAll(path, "[0]\r\nnum=1\r\n0=A\r\n[1]\r\n" + newspaperLines));
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Every character an address may hold: the unreserved and reserved characters and "%".
const QByteArray AddressCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";

} // namespace

TEST(KeyTable, IsFilledTwoDigitsAnEntry)
{
    KeyTable table;
    EXPECT_FALSE(table.filled);
    // Pairs "09" to "18" then "99" fill all 11 entries; the characters after the first 22 are not
    // read.
    EXPECT_TRUE(table.fill("0910111213141516171899xxxxxxxxxxx"));
    EXPECT_TRUE(table.filled);
    EXPECT_EQ(table.entries, (std::array<qint16, 11>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 99}));

    KeyTable bad;
    // A short string or a non-digit among the first 22 characters fails and leaves the table
    // unfilled and all zero.
    EXPECT_FALSE(bad.fill("091011121314151617189"));     // 21 digits
    EXPECT_FALSE(bad.fill("09101112131415161718x9000")); // not a digit among the first 22
    EXPECT_FALSE(bad.filled);
    EXPECT_EQ(bad.entries, (std::array<qint16, 11>{}));
}

TEST(KeyTable, ProgramDigitsNeverTurnAnAddressCharacterIntoALineBreakNulOrTrailingBlank)
{
    const KeyTable table = programTable();
    // Only entries 0 to 8 are checked, the ones DecodeStr uses; CR, LF or NUL in a scrambled value
    // would split or end its catalog line.
    for (int i = 0; i <= 8; ++i) {
        const qint16 entry = table.entries[i];
        for (int c = 0x20; c <= 0x7E; ++c) {
            const int scrambled = c ^ entry;
            EXPECT_NE(scrambled, '\r') << "entry " << i << " char " << c;
            EXPECT_NE(scrambled, '\n') << "entry " << i << " char " << c;
            EXPECT_NE(scrambled, 0) << "entry " << i << " char " << c;
        }
        for (const char c : AddressCharacters) {
            EXPECT_NE(c ^ entry, ' ') << "entry " << i << " char " << c;
            EXPECT_NE(c ^ entry, '\t') << "entry " << i << " char " << c;
        }
    }
}

TEST(DecodeStr, UsesEntriesOneToEightThenZeroInTurn)
{
    KeyTable table;
    ASSERT_TRUE(table.fill("10111213141516171819200000000000000"));
    // Characters of code 0 show the entry each position uses.
    const QByteArray result = DecodeStr(QByteArray(20, '\0'), table);
    const std::vector<int> entries{11, 12, 13, 14, 15, 16, 17, 18, 10, 11,
                                   12, 13, 14, 15, 16, 17, 18, 10, 11, 12};
    QByteArray expected;
    for (int e : entries)
        expected.append(static_cast<char>(e));
    EXPECT_EQ(result, expected);
}

TEST(DecodeStr, IsItsOwnInverseOnAscii)
{
    const KeyTable table = programTable();
    QByteArray printable;
    for (int c = 0x20; c <= 0x7E; ++c)
        printable.append(static_cast<char>(c));
    for (const QByteArray &text : {QByteArray(), QByteArray("http://www.people.com.cn/"), AddressCharacters,
                                   printable, QByteArray("https://a.b/c?d=e,f&g=h#i")}) {
        const QByteArray scrambled = DecodeStr(text, table);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(DecodeStr(scrambled, table), text);
        if (!text.isEmpty()) {
            EXPECT_NE(scrambled, text);
        }
    }
}

TEST(DecodeStr, WorksOnCharacterCodesOfDoubleByteText)
{
    const KeyTable table = programTable(); // entries 1, 2, 3 are 2, 30, 28
    // One position per character: 中 (D6D0) ^ 2, 文 (CEC4) ^ 30.
    EXPECT_EQ(DecodeStr("\xD6\xD0\xCE\xC4", table), QByteArray("\xD6\xD2\xCE\xDA"));
    // 'a' ^ 2 = 'c'; 中 ^ 30 = D6CE; 'b' ^ 28 = '~'.
    EXPECT_EQ(DecodeStr("a\xD6\xD0"
                        "b",
                        table),
              QByteArray("c\xD6\xCE~"));
    // A character whose code equals its entry becomes code 0 and stays.
    EXPECT_EQ(DecodeStr("\x02", table), QByteArray("\0", 1));
}

TEST_F(Catalog, ResolvesTheEntryAfterItsSecondComma)
{
    const QByteArray address = "http://www.people.com.cn/";
    const QString path = write("num=1\r\n0=0,People," + scramble(address) + "\r\n");
    EXPECT_EQ(gethttp(0, path, programTable()), address);
}

TEST_F(Catalog, CommasAfterTheSecondBelongToTheAddress)
{
    // '.' at position 10 becomes ',' when scrambled: the entry then has four fields.
    const QByteArray address = "http://ab.c/";
    const QByteArray scrambled = scramble(address);
    // The scrambled text has a comma at index 9, so a split that stopped at the third comma would
    // cut the address short.
    ASSERT_EQ(scrambled.indexOf(','), 9);
    const QString path = write("num=1\r\n0=0,Name," + scrambled + "\r\n");
    EXPECT_EQ(gethttp(0, path, programTable()), address);
}

TEST_F(Catalog, EntriesWithoutAnAddressResolveToEmptyText)
{
    const QString path = write("num=3\r\n0=0,Trailing comma,\r\n1=0,One comma\r\n2=\r\n3=0\r\n");
    const KeyTable table = programTable();
    // An empty address, a single comma, an empty value, a value with no comma past num, and keys
    // the file lacks all give empty text, as does a missing file.
    for (qint16 index : {0, 1, 2, 3, 4, -1, 32767, -32768}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(gethttp(index, path, table), QByteArray());
    }
    EXPECT_EQ(gethttp(0, m_dir.filePath("absent.dll"), table), QByteArray());
}

TEST_F(Catalog, KeysOutsideTheCountStillResolve)
{
    const QString path = write("num=1\r\n0=0,A,\r\n-1=0,Minus one," + scramble("http://m/") +
                               "\r\n5=0,Five," + scramble("http://f/") + "\r\n");
    // gethttp looks up the key by index directly, unlike loadCatalog, which stops at the count.
    EXPECT_EQ(gethttp(-1, path, programTable()), "http://m/");
    EXPECT_EQ(gethttp(5, path, programTable()), "http://f/");
}

TEST_F(Catalog, UnfilledKeyTableNeverGivesTheScrambledText)
{
    const QByteArray address = "http://www.people.com.cn/";
    const QString path = write("num=1\r\n0=0,People," + scramble(address) + "\r\n");
    KeyTable table;
    // An unfilled table gives empty text rather than the address still scrambled.
    EXPECT_EQ(gethttp(0, path, table), QByteArray());
    ASSERT_TRUE(table.fill());
    EXPECT_EQ(gethttp(0, path, table), address);
}
