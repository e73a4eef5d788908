// build --keep-from and diff, run as real processes, each built catalog loaded by the program's own
// catalog stage and address lookup.

#include "ToolRun.h"

#include <CatalogStage.h>
#include <CodePage936.h>
#include <gethttp.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

using namespace lorvik;

namespace {

// The older catalog: 甲 0, 乙 1, 丙 2 in 国内, 丁 3 in 体育.
const QByteArray OlderSource = "[国内]\n"
                               "甲 = https://a.example/\n"
                               "乙 = https://b.example/\n"
                               "丙 = https://c.example/\n"
                               "[体育]\n"
                               "丁 = https://d.example/\n";

// A newspaper as the program shows it: its category's text, its own text and its address.
struct Shown
{
    // Text of the parent category node, converted from code page 936; it is empty when no category
    // node with that key came earlier, because std::map::operator[] inserts a default QString.
    QString category;
    QString name;
    QString address;

    // The defaulted comparison lets EXPECT_EQ compare whole std::map<qint16, Shown> values field
    // by field.
    bool operator==(const Shown &) const = default;
};

// gtest finds this overload by argument-dependent lookup beside Shown, so a failed map comparison
// prints each entry as "[category] name = address" instead of raw bytes.
void PrintTo(const Shown &shown, std::ostream *os)
{
    *os << "[" << shown.category.toStdString() << "] " << shown.name.toStdString() << " = "
        << shown.address.toStdString();
}

// Every newspaper the program loads from the catalog file, by index, with the address it opens.
std::map<qint16, Shown> loadedByTheProgram(const QString &catalogPath)
{
    // One filled key table serves every gethttp call for this catalog.
    KeyTable table;
    table.fill();
    std::map<QByteArray, QString> categories;
    std::map<qint16, Shown> shown;
    // Nodes with an empty parent key are categories, and the rest are newspapers. A newspaper
    // takes its category text from the categories map, so that text is filled only if the category
    // node came earlier in the loaded order.
    for (const CatalogNode &node : loadCatalog(catalogPath)) {
        if (node.parentKey.isEmpty()) {
            categories[node.key] = fromCp936(node.text);
            continue;
        }
        // Keyed by node.tag, so the map's keys are the indices themselves. The address is looked
        // up through gethttp by that tag, the same lookup the test later uses on indices with no
        // newspaper, rather than taken from the node.
        shown[node.tag] = {categories[node.parentKey], fromCp936(node.text),
                           fromCp936(gethttp(node.tag, catalogPath, table))};
    }
    return shown;
}

class KeepFrom : public ::testing::Test
{
protected:
    // All inputs and outputs go in the fixture's temporary directory, which QTemporaryDir removes
    // when the fixture is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Builds the source into name (keeping the indices of keepFrom when given); fails the test when
    // the tool refuses.
    QString build(const QByteArray &source, const QString &name, const QString &keepFrom = {})
    {
        // The source is written as name.txt beside name.dll, so building under the same name again
        // overwrites both. The parameterised test relies on this to reuse "kept" and "plain" for
        // every case.
        writeFile(path(name + ".txt"), source);
        QStringList args{"build", path(name + ".txt"), "-o", path(name + ".dll")};
        if (!keepFrom.isEmpty())
            args << "--keep-from" << keepFrom;
        const ToolRun run = runTool(args);
        // EXPECT rather than ASSERT: a refused build records a failure with the tool's standard
        // error but still returns the path, so the caller carries on and its own checks fail as
        // well.
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return path(name + ".dll");
    }

    QTemporaryDir m_dir;
};

} // namespace

// For each edit of the older catalog, the test builds the newer source with --keep-from older. It
// then checks the loaded indices, that freed indices open nothing, that check is silent, what diff
// reports, and how diff judges the same source numbered plainly.
TEST_F(KeepFrom, EveryNewspaperKeepsItsIndexAndAFavouriteNeverOpensAnother)
{
    const struct
    {
        // Label passed to SCOPED_TRACE, so a failure names its case.
        const char *what;
        QByteArray newerSource;
        // For example, removing 乙 leaves indices 0, 2 and 3 with 1 unused, not refilled by 丙.
        // Inserting 新 second in the source gives it 4, the next after the older four, while 乙 and
        // 丙 keep 1 and 2.
        std::map<qint16, Shown> expected; // what the program loads from the catalog built with --keep-from
        // Fragments that must each appear somewhere in diff's output; their order and the
        // surrounding text are not checked.
        QStringList diffSays;             // diff of the older catalog and that one
        // 1 where numbering in source order shifts an older index (insert, remove, move, last
        // replaced). 0 where source order already matches the older indices (rename, address
        // change, swap).
        int plainDiffExit;                // diff of the older catalog and one built without --keep-from
    } cases[] = {
        {"insert in the middle",
         "[国内]\n甲 = https://a.example/\n新 = https://n.example/\n乙 = https://b.example/\n"
         "丙 = https://c.example/\n[体育]\n丁 = https://d.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"国内", "乙", "https://b.example/"}},
          {2, {"国内", "丙", "https://c.example/"}},
          {3, {"体育", "丁", "https://d.example/"}},
          {4, {"国内", "新", "https://n.example/"}}},
         {"新增 1 份", "序号 4：[国内] 新 = https://n.example/", "旧目录的收藏都打开原来的报纸"},
         1},
        {"remove",
         "[国内]\n甲 = https://a.example/\n丙 = https://c.example/\n[体育]\n丁 = https://d.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {2, {"国内", "丙", "https://c.example/"}},
          {3, {"体育", "丁", "https://d.example/"}}},
         {"删除 1 份", "序号 1：[国内] 乙 = https://b.example/", "旧目录的收藏都打开原来的报纸"},
         1},
        {"rename",
         "[国内]\n甲 = https://a.example/\n乙报 = https://b.example/\n丙 = https://c.example/\n"
         "[体育]\n丁 = https://d.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"国内", "乙报", "https://b.example/"}},
          {2, {"国内", "丙", "https://c.example/"}},
          {3, {"体育", "丁", "https://d.example/"}}},
         {"序号不变、内容改变 1 份", "序号 1：[国内] 乙 = https://b.example/",
          "→ [国内] 乙报 = https://b.example/"},
         0},
        {"move to another category",
         "[国内]\n甲 = https://a.example/\n丙 = https://c.example/\n[体育]\n丁 = https://d.example/\n"
         "乙 = https://b.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"体育", "乙", "https://b.example/"}},
          {2, {"国内", "丙", "https://c.example/"}},
          {3, {"体育", "丁", "https://d.example/"}}},
         {"序号不变、内容改变 1 份", "→ [体育] 乙 = https://b.example/"},
         1},
        {"change an address",
         "[国内]\n甲 = https://a.example/\n乙 = https://b.example/\n丙 = http://c2.example/\n"
         "[体育]\n丁 = https://d.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"国内", "乙", "https://b.example/"}},
          {2, {"国内", "丙", "http://c2.example/"}},
          {3, {"体育", "丁", "https://d.example/"}}},
         {"序号不变、内容改变 1 份", "→ [国内] 丙 = http://c2.example/"},
         0},
        {"two names swapped: the addresses tell them apart",
         "[国内]\n甲 = https://a.example/\n丙 = https://b.example/\n乙 = https://c.example/\n"
         "[体育]\n丁 = https://d.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"国内", "丙", "https://b.example/"}},
          {2, {"国内", "乙", "https://c.example/"}},
          {3, {"体育", "丁", "https://d.example/"}}},
         {"序号不变、内容改变 2 份"},
         0},
        {"the last removed and one added: the added one does not take its index",
         "[国内]\n甲 = https://a.example/\n乙 = https://b.example/\n丙 = https://c.example/\n"
         "[体育]\n戊 = https://e.example/\n",
         {{0, {"国内", "甲", "https://a.example/"}},
          {1, {"国内", "乙", "https://b.example/"}},
          {2, {"国内", "丙", "https://c.example/"}},
          {4, {"体育", "戊", "https://e.example/"}}},
         {"新增 1 份", "删除 1 份", "序号 4：[体育] 戊", "序号 3：[体育] 丁"},
         1},
    };

    // Built once. Each case rebuilds "kept" and "plain" from it, overwriting the files of the case
    // before.
    const QString older = build(OlderSource, "older");
    // Used only to look up indices that the expected map lacks.
    KeyTable table;
    table.fill();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString kept = build(c.newerSource, "kept", older);
        EXPECT_EQ(loadedByTheProgram(kept), c.expected);
        // An index of the older catalog that no newspaper keeps opens nothing.
        for (qint16 index = 0; index < 4; ++index) {
            // Only 0 to 3 exist in the older catalog. In the remove case index 1 is not expected,
            // so gethttp(1) must give an empty byte array rather than 丙's address.
            if (!c.expected.count(index)) {
                EXPECT_EQ(gethttp(index, kept, table), QByteArray()) << index;
            }
        }
        // check must exit 0 and print nothing for a --keep-from catalog, even one with a gap in
        // its indices.
        const ToolRun check = runTool({"check", kept});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        EXPECT_EQ(check.out, QString());

        // diff exits 0 in every case here, even where a name or address changed under an index
        // (rename, swap). Only the plain builds below, whose indices shift, expect 1.
        const ToolRun diff = runTool({"diff", older, kept});
        EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();
        for (const QString &line : c.diffSays)
            EXPECT_TRUE(diff.out.contains(line)) << line.toStdString() << "\n" << diff.out.toStdString();

        // The same source built without --keep-from, for comparison: numbered in source order.
        const QString plain = build(c.newerSource, "plain");
        // Without --keep-from the source is numbered in order, so only plainDiffExit separates the
        // two kinds of build.
        EXPECT_EQ(runTool({"diff", older, plain}).exitCode, c.plainDiffExit);
    }
}

// Checks that a removed index stays reserved in the written catalog and that a later build chained
// from that catalog still skips it.
TEST_F(KeepFrom, ARemovedIndexStaysUnusedThroughLaterBuilds)
{
    const QString older = build(OlderSource, "older");
    // 丁 (3), the last, removed: the catalog still counts 4 indices, the fourth empty.
    const QString middle =
        build("[国内]\n甲 = https://a.example/\n乙 = https://b.example/\n丙 = https://c.example/\n", "middle",
              older);
    // The raw file is checked, with CRLF line endings: section [1] counts num=4 and entry 3 is
    // present with an empty value. The removed last index is therefore still counted, not dropped.
    EXPECT_TRUE(readFile(middle).contains("[1]\r\nnum=4\r\n")) << readFile(middle).toStdString();
    EXPECT_TRUE(readFile(middle).contains("\r\n3=\r\n"));
    // A newspaper added a build later goes after it.
    const QString later =
        build("[国内]\n甲 = https://a.example/\n乙 = https://b.example/\n丙 = https://c.example/\n"
              "[体育]\n戊 = https://e.example/\n",
              "later", middle);
    // Built from middle, not from older. 甲, 乙 and 丙 keep 0 to 2, and 戊 must take 4, because 3 is
    // still reserved.
    const std::map<qint16, Shown> loaded = loadedByTheProgram(later);
    ASSERT_EQ(loaded.size(), 4u);
    // rbegin is the highest index, since std::map is ordered by key.
    EXPECT_EQ(loaded.rbegin()->first, 4);
    // The diff against older that follows exits 0 as well: 甲 to 丙 kept 0 to 2, and 3 is empty.
    EXPECT_EQ(loaded.rbegin()->second, (Shown{"体育", "戊", "https://e.example/"}));
    // Against the first catalog no favourite moves either.
    EXPECT_EQ(runTool({"diff", older, later}).exitCode, 0);
}

TEST_F(KeepFrom, DiffNamesTheFavouritesThatWouldMove)
{
    // The reference catalog, numbered 甲 0, 乙 1, 丙 2, 丁 3.
    const QString older = build(OlderSource, "older");
    // Without --keep-from, a newspaper inserted first moves every other one up by one.
    const QString plain =
        build("[国内]\n新 = https://n.example/\n" + OlderSource.mid(QByteArray("[国内]\n").size()), "plain");
    // mid drops the leading "[国内]\n" so that 新 comes first under the same header. Plain numbering
    // then gives 新 0 and shifts 甲 to 丁 onto 1 to 4: four newspapers move, and the four old indices
    // 0 to 3 now belong to others.
    const ToolRun diff = runTool({"diff", older, plain});
    // Exit 1 is diff's answer when any older index would open a different newspaper.
    EXPECT_EQ(diff.exitCode, 1);
    for (const char *line : {"序号改变 4 份", "序号 0 → 1：[国内] 甲 = https://a.example/",
                             "序号 3 → 4：[体育] 丁 = https://d.example/", "4 个序号改由别的报纸使用",
                             "序号 0：原为“甲”，现为“新”", "旧目录的收藏会移到别的报纸上"})
        EXPECT_TRUE(diff.out.contains(QString::fromUtf8(line))) << line << "\n" << diff.out.toStdString();

    // Comparing a catalog with itself exits 0 and prints exactly one line.
    const ToolRun same = runTool({"diff", older, older});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, QStringLiteral("两个目录的报纸和序号相同。\n"));
}

TEST_F(KeepFrom, AnOlderCatalogThatCannotBeReadIsRefusedAndNothingIsWritten)
{
    // Written once and also used below as an older catalog that is not a catalog at all.
    writeFile(path("source.txt"), OlderSource);
    const struct
    {
        QString older;
        QString says;
    } cases[] = {
        {path("absent.dll"), QStringLiteral("无法读取")},
        {path("source.txt"), QStringLiteral("不是程序能载入报纸的目录文件")}, // a source, not a catalog
    };
    // Both cases write to the same new.dll path, so each checks that its own refusal left no file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.older.toStdString());
        const ToolRun run =
            runTool({"build", path("source.txt"), "-o", path("new.dll"), "--keep-from", c.older});
        EXPECT_EQ(run.exitCode, 1);
        // The message must start with the older catalog's path and a colon, so it names the file
        // that could not be used.
        EXPECT_TRUE(run.err.startsWith(c.older + u':')) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("new.dll")));
    }
    // Exit 2, apart from 1, marks a command line the tool rejects: --keep-from without a value, or
    // diff with a single catalog.
    EXPECT_EQ(runTool({"build", path("source.txt"), "-o", path("new.dll"), "--keep-from"}).exitCode, 2);
    EXPECT_EQ(runTool({"diff", path("source.txt")}).exitCode, 2);
    // Two arguments parse, so an unreadable first catalog is exit 1, like a refused build.
    EXPECT_EQ(runTool({"diff", path("absent.dll"), path("source.txt")}).exitCode, 1);
}
