/*
 * Checks the built-in pinyin table and the unihan parsing helpers against the Unihan readings file
 * named by LORVIK_UNIHAN_READINGS. readingsInFile reparses that file without the generator's code:
 * it keeps five reading fields, drops reference prefixes and bracketed counts, splits lists on
 * commas and strips tones with withoutTones. The first test requires pinyinReadings to give
 * exactly those readings for each character and none for any other code point below 0x40000. The
 * other tests pin down characters with several readings, characters with none, and how
 * tonelessReading, readingsOfValue and readUnihanFile treat good, missing and damaged input.
 */
#include <Pinyin.h>
#include <UnihanSource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>

using namespace lorvik;
using ::testing::IsSupersetOf;

namespace {

// Collects the readings into a set, so comparisons ignore order and duplicates.
std::set<std::string> readingsOf(char32_t c)
{
    std::set<std::string> out;
    for (const QLatin1String reading : pinyinReadings(c))
        out.insert(std::string(reading.data(), size_t(reading.size())));
    return out;
}

// The tone marks of pinyin spelled out one by one, apart from the generator's decomposition.
QString withoutTones(const QString &reading)
{
    // Each toned vowel maps to its plain letter, and ü with its toned forms maps to v, the
    // spelling the table uses (lv). The map is built once, on the first call.
    static const QHash<QChar, QChar> plain = [] {
        QHash<QChar, QChar> map;
        const struct
        {
            const char16_t *marked;
            char base;
        } groups[] = {{u"āáǎà", 'a'}, {u"ēéěèêếề", 'e'}, {u"īíǐì", 'i'}, {u"ōóǒò", 'o'},
                      {u"ūúǔù", 'u'}, {u"ǖǘǚǜü", 'v'},   {u"ńňǹ", 'n'},  {u"ḿ", 'm'}};
        for (const auto &group : groups)
            for (const char16_t *c = group.marked; *c; ++c)
                map.insert(QChar(*c), QLatin1Char(group.base));
        return map;
    }();
    QString out;
    for (const QChar c : reading) {
        // Combining marks are dropped, so a decomposed reading such as m followed by a combining
        // grave gives m.
        if (c.unicode() >= 0x300 && c.unicode() <= 0x36F)
            continue;
        // Any character not in the map, plain letters included, passes through unchanged.
        out += plain.value(c, c);
    }
    return out;
}

// Every character the Unihan file gives a Mandarin reading, with those readings, parsed here
// without the generator's code.
std::map<char32_t, std::set<std::string>> readingsInFile()
{
    // A missing or unreadable file gives an empty table, which the first test rejects with its
    // size check.
    const std::optional<QByteArray> text = unihan::readUnihanFile(QStringLiteral(LORVIK_UNIHAN_READINGS));
    if (!text)
        return {};
    const QList<QByteArray> fields{"kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu"};
    std::map<char32_t, std::set<std::string>> table;
    for (const QByteArray &line : text->split('\n')) {
        // Lines that do not have exactly three tab-separated parts, or that name another field,
        // are skipped.
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() != 3 || !fields.contains(parts[1]))
            continue;
        // The first part is "U+" followed by hex digits; mid(2) drops the prefix, so "U+4E2D"
        // gives 0x4E2D.
        const char32_t code = parts[0].mid(2).toUInt(nullptr, 16);
        for (const QByteArray &entry : parts[2].split(' ')) {
            // For an entry such as "20811.060:háng,xìng", only the part after the colon is kept,
            // and "zhǎng(1879)" loses its bracketed count.
            QByteArray list = entry.contains(':') ? entry.mid(entry.indexOf(':') + 1) : entry;
            if (list.contains('('))
                list.truncate(list.indexOf('('));
            for (const QByteArray &reading : list.split(','))
                table[code].insert(withoutTones(QString::fromUtf8(reading)).toStdString());
        }
    }
    return table;
}

TEST(PinyinTable, HoldsEveryMandarinReadingOfTheUnihanFileAndNothingElse)
{
    const std::map<char32_t, std::set<std::string>> expected = readingsInFile();
    ASSERT_GT(expected.size(), 40000u) << "no Mandarin readings read from " << LORVIK_UNIHAN_READINGS;
    int missing = 0;
    for (const auto &[code, readings] : expected) {
        // Every difference is counted, but only the first ten are reported one by one.
        if (readingsOf(code) != readings && ++missing <= 10)
            ADD_FAILURE() << "U+" << std::hex << uint(code) << ": table and file differ";
    }
    EXPECT_EQ(missing, 0);
    int extra = 0;
    // Scans every code point below 0x40000, and each of the first ten that has readings the file
    // lacks fails the test.
    for (char32_t c = 0; c < 0x40000; ++c)
        if (!expected.count(c) && !pinyinReadings(c).isEmpty() && ++extra <= 10)
            ADD_FAILURE() << "U+" << std::hex << uint(c) << " has readings the file does not give";
}

TEST(PinyinTable, CharactersWithSeveralReadingsCarryThemAll)
{
    const struct
    {
        const char *character;
        std::set<std::string> readings;
    } cases[] = {
        {"长", {"chang", "zhang"}},
        {"長", {"chang", "zhang"}},
        {"重", {"chong", "zhong"}},
        {"厦", {"sha", "xia"}},
        {"廈", {"sha", "xia"}},
        {"单", {"dan", "shan", "chan"}},
        {"單", {"dan", "shan"}},
        {"行", {"xing", "hang"}},
        {"都", {"du", "dou"}},
        {"绿", {"lv", "lu"}},
        {"𠀀", {"he"}},
        {"嗯", {"n", "ng"}},
    };
    // IsSupersetOf lets the table hold more readings than listed. The ASSERT makes sure each case
    // is a single code point.
    for (const auto &c : cases) {
        const QList<uint> code = QString::fromUtf8(c.character).toUcs4();
        ASSERT_EQ(code.size(), 1);
        EXPECT_THAT(readingsOf(code[0]), IsSupersetOf(c.readings)) << c.character;
    }
}

TEST(PinyinTable, CharactersWithoutReadingsHaveNone)
{
    // Covers a Latin letter, a digit, a middle dot, a private-use character, an emoji, the
    // replacement character and the last code point.
    for (const char32_t c : {U'A', U'7', U'·', U'\uE000', U'\U0001F600', U'\uFFFD', U'\U0010FFFF'})
        EXPECT_TRUE(pinyinReadings(c).isEmpty()) << "U+" << std::hex << uint(c);
}

TEST(UnihanSource, ReadingsLoseTheirTonesAndUmlautIsV)
{
    const struct
    {
        const char16_t *reading;
        std::string toneless;
    } cases[] = {
        {u"zhǎng", "zhang"},
        {u"lǜ", "lv"},
        {u"nüè", "nve"},
        {u"lü", "lv"},
        {u"m̀", "m"},
        {u"ế", "e"},
        {u"ê̄", "e"},
        {u"ňg", "ng"},
        {u"Dān", "dan"},
        // Not a reading: anything but letters and tone marks.
        {u"dan1", ""},
        {u"ㄉㄢ", ""},
        {u"", ""},
    };
    // tonelessReading lowercases, turns ü into v, and gives an empty result for anything holding
    // digits or letters outside pinyin.
    for (const auto &c : cases)
        EXPECT_EQ(unihan::tonelessReading(QString::fromUtf16(c.reading)), c.toneless)
            << QString::fromUtf16(c.reading).toStdString();
}

TEST(UnihanSource, ValuesOfEachFieldGiveTheirReadings)
{
    const struct
    {
        QByteArray value;
        QStringList readings;
    } cases[] = {
        {"dōu dū", {"dōu", "dū"}},
        {"20811.060:háng,xìng", {"háng", "xìng"}},
        {"10278.080,10278.090:sù", {"sù"}},
        {"0117.100:chán 0207.100*:dān", {"chán", "dān"}},
        {"zhǎng(1879) cháng(1179)", {"zhǎng", "cháng"}},
    };
    // readingsOfValue keeps the tones, drops references before a colon, including ones marked with
    // an asterisk, splits on commas and spaces, and drops bracketed counts.
    for (const auto &c : cases)
        EXPECT_EQ(unihan::readingsOfValue(c.value), c.readings) << c.value.constData();
}

TEST(UnihanSource, TheInstalledFileParsesWholeAndACutOrMissingOneReadsAsNothing)
{
    // A path that does not exist reads as nothing.
    EXPECT_FALSE(unihan::readUnihanFile(QStringLiteral("/nonexistent/Unihan_Readings.txt")));
    const std::optional<QByteArray> whole = unihan::readUnihanFile(QStringLiteral(LORVIK_UNIHAN_READINGS));
    ASSERT_TRUE(whole);
    // bad starts at -1, so equality with 0 shows that mandarinReadings wrote it and found no
    // reading of an unknown form.
    int bad = -1;
    EXPECT_FALSE(unihan::mandarinReadings(*whole, &bad).empty());
    EXPECT_EQ(bad, 0) << "readings of a form the generator does not know";

    QFile installed(QStringLiteral(LORVIK_UNIHAN_READINGS));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QByteArray bytes = installed.readAll();
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("Unihan_Readings.txt.bz2"));
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first half of qCompress output is not bzip2, so readUnihanFile must refuse it even under
    // a .bz2 name.
    file.write(qCompress(bytes).left(bytes.size() / 2)); // not bzip2 at all
    file.close();
    EXPECT_FALSE(unihan::readUnihanFile(cut));
    // Only when the installed file is bzip2: its first half, a truncated stream, must also read as
    // nothing rather than as part of a table.
    if (QString::fromUtf8(LORVIK_UNIHAN_READINGS).endsWith(QLatin1String(".bz2"))) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.left(bytes.size() / 2));
        file.close();
        EXPECT_FALSE(unihan::readUnihanFile(cut));
    }
}

} // namespace
