#include <Favourites.h>

#include <Files.h>
#include <ProfileWrites.h>

#include <CodePage936.h>
#include <Profile.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace lorvik;
using lorvik::test::readAll;
using lorvik::test::writeAll;

namespace {

const QString Spaces39 = QString(39, QLatin1Char(' '));

} // namespace

TEST(FavouriteEntry, IsTheNameThirtyNineSpacesACommaAndTheIndex)
{
    EXPECT_EQ(favouriteEntry(QStringLiteral("ABC"), 7), QStringLiteral("ABC") + Spaces39 + QStringLiteral(",7"));
    EXPECT_EQ(favouriteEntry(QStringLiteral("人民日报"), -1), QStringLiteral("人民日报") + Spaces39 + QStringLiteral(",-1"));
    const QString entry = favouriteEntry(QStringLiteral("ABC"), 32767);
    EXPECT_EQ(entry.indexOf(QLatin1Char(',')), 3 + 39);
}

TEST(FavouriteEntry, ReadsNameAndIndexAsTheListShowsAndOpensThem)
{
    struct Case
    {
        QString entry;
        QString name;
        std::optional<qint16> index;
    };
    const Case cases[] = {
        // written by the program
        {QStringLiteral("新华网") + Spaces39 + QStringLiteral(",12"), QStringLiteral("新华网"), 12},
        {QStringLiteral("A") + Spaces39 + QStringLiteral(",-32768"), QStringLiteral("A"), -32768},
        // hand-edited: the index text does not begin with a number
        {QStringLiteral("Paper,abc"), QStringLiteral("Paper"), 0},
        // a comma inside the name: split at the first comma, the rest of the name is the index text
        {QStringLiteral("A,B") + Spaces39 + QStringLiteral(",5"), QStringLiteral("A"), 0},
        {QStringLiteral("A,7 days") + Spaces39 + QStringLiteral(",5"), QStringLiteral("A"), 7},
        // blanks, tabs and line feeds inside the number are ignored
        {QStringLiteral("X, 1 2x"), QStringLiteral("X"), 12},
        // no comma: a title but nothing to open
        {QStringLiteral("  just a name  "), QStringLiteral("just a name"), std::nullopt},
        // an empty item
        {QString(), QString(), std::nullopt},
        // outside the 16-bit range: nothing opens
        {QStringLiteral("Big,32768"), QStringLiteral("Big"), std::nullopt},
        {QStringLiteral("Big,32767.5"), QStringLiteral("Big"), std::nullopt},
        {QStringLiteral("Small,-32769"), QStringLiteral("Small"), std::nullopt},
        // rounding half to even
        {QStringLiteral("R,2.5"), QStringLiteral("R"), 2},
        {QStringLiteral("R,3.5"), QStringLiteral("R"), 4},
        {QStringLiteral("R,0.5"), QStringLiteral("R"), 0},
        {QStringLiteral("R,1e1"), QStringLiteral("R"), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(favouriteName(c.entry), c.name);
        EXPECT_EQ(favouriteIndex(c.entry), c.index);
    }
}

TEST(Settings, ReadsFavouritesAndViewWithTheirDefaults)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    // no file: no favourites and the catalog view
    EXPECT_TRUE(readFavourites(config).isEmpty());
    EXPECT_TRUE(readCatalogView(config));

    struct Case
    {
        QByteArray file;
        QStringList favourites;
        bool catalogView;
    };
    const Case cases[] = {
        {"[sc]\r\nnum=2\r\n0=a\r\n1=b\r\n[system]\r\nsc=1\r\n", {"a", "b"}, false},
        // "num" larger than the keys present gives empty items for the missing positions
        {"[sc]\r\nnum=3\r\n0=a\r\n2=c\r\n", {"a", "", "c"}, true},
        // zero, negative or no count loads nothing; keys beyond the count are not read
        {"[sc]\r\nnum=0\r\n0=a\r\n", {}, true},
        {"[sc]\r\nnum=-4\r\n0=a\r\n", {}, true},
        {"[sc]\r\nnum=two\r\n0=a\r\n", {}, true},
        {"[sc]\r\nnum=1\r\n0=a\r\n1=left over\r\n", {"a"}, true},
        // any whole number other than 0 is the favourites view; anything else the catalog
        {"[system]\r\nsc=0\r\n", {}, true},
        {"[system]\r\nsc=-3\r\n", {}, false},
        {"[system]\r\nsc=yes\r\n", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(writeAll(config, c.file));
        EXPECT_EQ(readFavourites(config), c.favourites);
        EXPECT_EQ(readCatalogView(config), c.catalogView);
    }
}

// The left column's view by its number: the catalog's and the favourites' stored bytes read as
// they always did, and a later view's number only where the column has that view.
TEST(Settings, TheViewNumberReadsOlderFilesAsBeforeAndWritesBack)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    struct Case
    {
        QByteArray stored; // empty: no key
        int views;
        int view;
    };
    const Case cases[] = {
        {"", 3, 0},   {"0", 3, 0},  {"yes", 3, 0}, {"1", 3, 1},  {"2", 3, 2},
        {"2", 2, 1},  // a view this column does not have: the favourites, as before
        {"-3", 3, 1}, {"7", 3, 1},  {"99999", 3, 0}, // outside the 16-bit range: no number, the catalog
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " of " + std::to_string(c.views));
        ASSERT_TRUE(writeAll(config, c.stored.isEmpty() ? QByteArray() : "[system]\r\nsc=" + c.stored + "\r\n"));
        const int view = readViewNumber(ProfileSnapshot::read(config), c.views);
        EXPECT_EQ(view, c.view);
        EXPECT_EQ(view == 0, readCatalogView(config));
    }
    for (int view = 0; view < 3; ++view) {
        ASSERT_TRUE(writeProfileStrings(config, settingsWrites(QStringList(), view)));
        EXPECT_EQ(readViewNumber(ProfileSnapshot::read(config), 3), view);
    }
    EXPECT_EQ(settingsWrites(QStringList{QStringLiteral("a")}, 1), settingsWrites({{QStringLiteral("a")}, false}));
    EXPECT_EQ(settingsWrites(QStringList{QStringLiteral("a")}, 0), settingsWrites({{QStringLiteral("a")}, true}));
}

TEST(Settings, AWriteAndAReadKeepEveryEntryByteForByte)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    const QStringList favourites{favouriteEntry(QStringLiteral("人民日报"), 3),
                                 favouriteEntry(QStringLiteral("Daily; Evening = News"), -1),
                                 QStringLiteral("hand edited"), QString()};
    ASSERT_TRUE(writeProfileStrings(config, settingsWrites({favourites, false})));
    EXPECT_EQ(readFavourites(config), favourites);
    EXPECT_FALSE(readCatalogView(config));
}

TEST(Settings, AFirstWriteLaysTheFileOutInOrder)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(writeProfileStrings(config, settingsWrites({{QStringLiteral("a,1"), QStringLiteral("b,2")}, false})));
    EXPECT_EQ(readAll(config), QByteArray("[sc]\r\nnum=2\r\n0=a,1\r\n1=b,2\r\n[system]\r\nsc=1\r\n"));
}

TEST(Settings, AShorterListLeavesOldKeysAndUnknownLinesAlone)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_TRUE(writeAll(
        config, "; my notes\r\n[sc]\r\nnum=3\r\n0=a\r\n1=b\r\n2=c\r\nextra=kept\r\n[other]\r\nk=v\r\n"));
    ASSERT_TRUE(writeProfileStrings(config, settingsWrites({{QStringLiteral("z")}, true})));
    EXPECT_EQ(readAll(config),
              QByteArray("; my notes\r\n[sc]\r\nnum=1\r\n0=z\r\n1=b\r\n2=c\r\nextra=kept\r\n[other]\r\nk=v\r\n"
                         "[system]\r\nsc=0\r\n"));
    EXPECT_EQ(readFavourites(config), QStringList{QStringLiteral("z")});
}

// The favourites list as a model: what the list shows after each change is what a close writes.
TEST(FavouriteList, AddRemoveAndClearChangeWhatIsWritten)
{
    struct Step
    {
        const char *what;
        std::function<void(FavouriteList &)> change;
        QStringList entries;
    };
    const QString a = QStringLiteral("人民日报") + Spaces39 + QStringLiteral(",3");
    const QString b = QStringLiteral("Macau Daily") + Spaces39 + QStringLiteral(",-7");
    const std::vector<Step> steps = {
        {"add", [](FavouriteList &l) { l.add(QStringLiteral("人民日报"), 3); }, {QStringLiteral("x,1"), a}},
        {"add the same again", [](FavouriteList &l) { l.add(QStringLiteral("人民日报"), 3); },
         {QStringLiteral("x,1"), a, a}},
        {"add another", [](FavouriteList &l) { l.add(QStringLiteral("Macau Daily"), -7); },
         {QStringLiteral("x,1"), a, a, b}},
        {"remove the first", [](FavouriteList &l) { EXPECT_TRUE(l.remove(0)); }, {a, a, b}},
        {"remove the middle one", [](FavouriteList &l) { EXPECT_TRUE(l.remove(1)); }, {a, b}},
        {"remove past the end", [](FavouriteList &l) { EXPECT_FALSE(l.remove(2)); }, {a, b}},
        {"remove before the start", [](FavouriteList &l) { EXPECT_FALSE(l.remove(-1)); }, {a, b}},
        {"clear", [](FavouriteList &l) { l.clear(); }, {}},
    };
    FavouriteList list({QStringLiteral("x,1")});
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(list);
        EXPECT_EQ(list.entries(), step.entries);
        const std::vector<ProfileWrite> writes = list.writes(false);
        ASSERT_EQ(writes.size(), std::size_t(step.entries.size() + 2));
        EXPECT_EQ(writes.front().value, QByteArray::number(step.entries.size()));
        for (qsizetype k = 0; k < step.entries.size(); ++k)
            EXPECT_EQ(fromCp936(writes[k + 1].value), step.entries[k]);
        EXPECT_EQ(writes.back().value, "1");
    }
}

// One reading of config.ini gives the list and the view as reading the file itself does, and later
// changes to the file do not reach a reading already taken.
TEST(FavouriteList, ReadsFromOneSnapshotOfTheFile)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    writeAll(config, "[sc]\r\nnum=2\r\n0=A,1\r\n1=\xc8\xcb\xc3\xf1,2\r\n[system]\r\nsc=1\r\n");
    const ProfileSnapshot snapshot = ProfileSnapshot::read(config);
    EXPECT_EQ(readFavourites(snapshot), readFavourites(config));
    EXPECT_EQ(readFavourites(snapshot), (QStringList{QStringLiteral("A,1"), QStringLiteral("人民,2")}));
    EXPECT_FALSE(readCatalogView(snapshot));

    writeAll(config, "[sc]\r\nnum=0\r\n");
    EXPECT_EQ(readFavourites(snapshot).size(), 2);
    EXPECT_TRUE(readFavourites(ProfileSnapshot::read(config)).isEmpty());
    EXPECT_TRUE(readFavourites(ProfileSnapshot()).isEmpty());
    EXPECT_TRUE(readCatalogView(ProfileSnapshot()));
}

