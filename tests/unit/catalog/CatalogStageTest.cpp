/*
 * Tests the catalog stage, where loadCatalog turns a catalog file into a flat list of CatalogNode
 * values, with categories from section [0] first and newspapers from section [1] after them. It
 * also tests the helpers that split a newspaper entry, match its category field and walk the
 * file's keys. The CatalogFile fixture writes each catalog as CRLF lines, and category() and
 * newspaper() build the nodes a load should give.
 */
#include <CatalogStage.h>

#include <Files.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <map>

using namespace lorvik;

namespace lorvik {
// gtest finds this printer by argument-dependent lookup in lorvik, so failed comparisons show
// nodes; text goes out as hex because it holds raw bytes that need not be printable.
void PrintTo(const CatalogNode &node, std::ostream *os)
{
    *os << "{" << node.key.constData() << ", " << node.parentKey.constData() << ", \""
        << node.text.toHex().constData() << "\", " << node.tag << "}";
}
} // namespace lorvik

namespace {

// A catalog file written from its lines, joined with CRLF.
class CatalogFile : public ::testing::Test
{
protected:
    QString write(std::initializer_list<const char *> lines)
    {
        QByteArray bytes;
        for (const char *line : lines)
            bytes += QByteArray(line) + "\r\n";
        // The counter gives every call its own path, lorvik1.dll, lorvik2.dll and so on, so a test
        // writing several catalogs never overwrites one it still reads.
        const QString path = m_dir.filePath(QStringLiteral("lorvik%1.dll").arg(++m_files));
        EXPECT_TRUE(lorvik::test::writeAll(path, bytes));
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

CatalogNode category(int i, const QByteArray &text)
{
    // Key is '_' and the number, no parent, tag one below the number: category(2, "Sport") gives
    // key "_2" and tag 1, and category(0, ...) gets tag -1.
    return {'_' + QByteArray::number(i), {}, text, static_cast<qint16>(i - 1)};
}

CatalogNode newspaper(const QByteArray &categoryKeyText, int j, const QByteArray &text)
{
    // Key joins the category key text and the entry index, parent is the category's key, tag is
    // the index: newspaper("2", 0, "B0") gives key "_2_0", parent "_2", tag 0.
    return {'_' + categoryKeyText + '_' + QByteArray::number(j), '_' + categoryKeyText, text,
            static_cast<qint16>(j)};
}

} // namespace

TEST_F(CatalogFile, MissingFileGivesAnEmptyTree)
{
    EXPECT_TRUE(loadCatalog(m_dir.filePath("absent.dll")).empty());
}

TEST_F(CatalogFile, CountsThatAreNotAboveZeroLoadNothing)
{
    // Zero, negative, empty, non-numeric, too large and trailing-junk counts, and a section with
    // no num key at all.
    for (const char *count :
         {"num=0", "num=-1", "num=-32768", "num=", "num=abc", "num=99999", "num= 2x", "x=2"}) {
        SCOPED_TRACE(count);
        const QString path = write({"[0]", count, "0=A", "1=B", "[1]", count, "0=0,N,x"});
        EXPECT_TRUE(loadCatalog(path).empty());
    }
    // A good category count with a bad newspaper count gives the categories alone.
    const QString path = write({"[0]", "num=1", "0=A", "[1]", "num=zero", "0=0,N,x"});
    EXPECT_EQ(loadCatalog(path), std::vector<CatalogNode>({category(0, "A")}));
}

TEST_F(CatalogFile, CategoriesComeFirstWithTagsOneBelowTheirKeys)
{
    // Newspapers of different categories interleaved in the file, a category name missing.
    const QString path = write({"[1]", "num=4", "0=2,B0,x", "1=0,A1,y", "2=2,B2,z", "3=0,A3,w", "[0]",
                                "num=3", "0=National", "2=Sport"});
    // Category 1 has no name in the file yet still becomes a node with empty text, since the count
    // of 3 covers keys 0 to 2; newspapers keep their file order instead of being grouped under
    // their category.
    const std::vector<CatalogNode> expected{
        category(0, "National"), category(1, ""),         category(2, "Sport"),    newspaper("2", 0, "B0"),
        newspaper("0", 1, "A1"), newspaper("2", 2, "B2"), newspaper("0", 3, "A3"),
    };
    EXPECT_EQ(loadCatalog(path), expected);
}

TEST_F(CatalogFile, EntriesThatNameNoLoadedCategoryAreSkipped)
{
    const QString path = write({
        "[0]",
        "num=2",
        "0=A",
        "1=B",
        "[1]",
        "num=12",
        "0=0,First,x",
        "1=5,Unknown category,x", // the file has no category 5
        "2=01,Leading zero,x",    // "01" is not the key text "1"
        "3=1 ,Blank,x",           // nor is "1 "
        "4=1,Second,x",
        "5=",  // empty
        "6=1", // no comma
        "7=,Empty field,x",
        "8=_0,Odd,x",
        "9=0_0,Under a newspaper,x", // only a category takes children
        // 10 absent
        "11=1,Last,x",
        "12=0,Beyond the count,x",
    });
    // Only entries 0, 4 and 11 survive: key 12 lies past the count of 12 (keys 0 to 11), and the
    // absent key 10 is passed over without ending the walk.
    const std::vector<CatalogNode> expected{
        category(0, "A"),           category(1, "B"), newspaper("0", 0, "First"), newspaper("1", 4, "Second"),
        newspaper("1", 11, "Last"),
    };
    EXPECT_EQ(loadCatalog(path), expected);
}

TEST_F(CatalogFile, NodeTextIsTheSecondField)
{
    const QString path = write({"[0]", "num=1", "0=\xD0\xC2\xCE\xC5", "[1]", "num=4",
                                "0=0,One comma",        // a name only: a node, with no address
                                "1=0,Four,fields,here", // fields 3 and 4 are the address
                                "2=0, Blanks kept ,x", "3=0,\xC8\xCB\xC3\xF1\xCD\xF8,x"});
    const std::vector<CatalogNode> expected{
        category(0, "\xD0\xC2\xCE\xC5"),
        newspaper("0", 0, "One comma"),
        newspaper("0", 1, "Four"),
        newspaper("0", 2, " Blanks kept "),
        newspaper("0", 3, "\xC8\xCB\xC3\xF1\xCD\xF8"),
    };
    EXPECT_EQ(loadCatalog(path), expected);
}

TEST_F(CatalogFile, LongEntriesAreCutAt299Bytes)
{
    const QByteArray name(400, 'n');
    const QByteArray line = "0=0," + name + ",x";
    const QString path = write({"[0]", "num=1", "0=A", "[1]", "num=1", line.constData()});
    const std::vector<CatalogNode> nodes = loadCatalog(path);
    ASSERT_EQ(nodes.size(), 2u);
    // The value "0," plus 400 bytes plus ",x" is cut to 299 bytes, leaving "0," and 297 'n' with
    // no second comma, so the name is 297 bytes and there is no address.
    EXPECT_EQ(nodes[1].text, name.left(299 - 2));
}

TEST(NewspaperEntry, SplitsAtTheFirstTwoCommas)
{
    const struct
    {
        QByteArray entry;
        // nullopt only when there is no comma at all; a single comma still splits, with an empty
        // third field.
        std::optional<std::array<QByteArray, 3>> fields;
    } cases[] = {
        {"0,Name,abc", std::array<QByteArray, 3>{"0", "Name", "abc"}},
        {"0,Name,a,b,", std::array<QByteArray, 3>{"0", "Name", "a,b,"}},
        {"0,Name,", std::array<QByteArray, 3>{"0", "Name", ""}},
        {"0,Name", std::array<QByteArray, 3>{"0", "Name", ""}},
        {",,", std::array<QByteArray, 3>{"", "", ""}},
        {"0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const std::optional<NewspaperEntry> split = splitNewspaperEntry(c.entry);
        ASSERT_EQ(split.has_value(), c.fields.has_value());
        if (split) {
            EXPECT_EQ(split->category, (*c.fields)[0]);
            EXPECT_EQ(split->name, (*c.fields)[1]);
            EXPECT_EQ(split->scrambledAddress, (*c.fields)[2]);
        }
    }
}

TEST(NewspaperEntry, OnlyTheExactKeyTextOfALoadedCategoryNamesIt)
{
    const struct
    {
        QByteArray field;
        std::optional<qint16> category;
    } cases[] = {
        {"0", 0},
        {"9", 9},
        {"10", std::nullopt},
        {"01", std::nullopt},
        {"-0", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"1a", std::nullopt},
        {"0_0", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // With a count of 10 only the plain decimal texts "0" to "9" match; signs, blanks, leading
        // zeros and anything past 9 give nullopt.
        EXPECT_EQ(categoryOfField(c.field, 10), c.category);
    }
}

TEST(CatalogWalk, MeetsEveryKeyBelowTheCountsLoadedOrNotAndReadsEachValueOnce)
{
    const std::map<std::pair<QByteArray, QByteArray>, QByteArray> file{
        {{"0", "num"}, "2"},      {{"0", "0"}, "A"},          {{"1", "num"}, "5"},
        {{"1", "0"}, "1,N0,x"},   {{"1", "2"}, ""},           {{"1", "3"}, "2,Unknown,x"},
        {{"1", "4"}, "0,N4,y,z"}, {{"1", "5"}, "0,Beyond,x"},
    };
    std::vector<std::pair<QByteArray, QByteArray>> reads;
    // Serves values from the map and records each section and key asked for; a key the map lacks
    // gives back the caller's default.
    const CatalogValueReader read = [&](const QByteArray &section, const QByteArray &key,
                                        const QByteArray &defaultValue) {
        reads.emplace_back(section, key);
        const auto found = file.find({section, key});
        return found == file.end() ? defaultValue : found->second;
    };
    std::vector<std::pair<qint16, QByteArray>> categories;
    std::vector<CatalogNewspaper> newspapers;
    forEachCatalogEntry(
        read, [&](qint16 number, const QByteArray &name) { categories.emplace_back(number, name); },
        [&](const CatalogNewspaper &paper) { newspapers.push_back(paper); });

    EXPECT_EQ(categories, (std::vector<std::pair<qint16, QByteArray>>{{0, "A"}, {1, ""}}));
    ASSERT_EQ(newspapers.size(), 5u);
    const struct
    {
        QByteArray value;
        bool hasFields;
        std::optional<qint16> category;
    } expected[] = {
        {"1,N0,x", true, 1}, // loads under category 1
        {"", false, {}},     // missing key: the walk goes on
        {"", false, {}},     // empty value
        {"2,Unknown,x", true, {}}, {"0,N4,y,z", true, 0},
    };
    // Every index below the count of 5 is reported, even missing, empty or unmatched entries; key
    // 5 lies past the count and is never read.
    for (qint16 j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(newspapers[j].index, j);
        EXPECT_EQ(newspapers[j].value, expected[j].value);
        EXPECT_EQ(newspapers[j].fields.has_value(), expected[j].hasFields);
        EXPECT_EQ(newspapers[j].category, expected[j].category);
    }
    EXPECT_EQ(newspapers[4].fields->scrambledAddress, "y,z");
    // num of each section, then each key once, categories first.
    EXPECT_EQ(reads.size(), std::size_t(1 + 2 + 1 + 5));
    // Section 1's num at position 3 shows both category keys were read before the newspaper count.
    EXPECT_EQ(reads.front(), std::make_pair(QByteArray("0"), QByteArray("num")));
    EXPECT_EQ(reads[3], std::make_pair(QByteArray("1"), QByteArray("num")));
}
