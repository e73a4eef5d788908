/*
 * Runs the catalog tool as a separate process on files in a fresh temporary folder and checks its
 * build, dump and check commands end to end. Sources are written with writeFile, built into a
 * catalog, and then read back three ways: through the tool's dump, through loadCatalog and
 * gethttp, and through profileString. This compares the tool with the program's own readers on the
 * same bytes. The failure tests check the exit code (1 for a bad or missing file, 2 for a bad
 * command line), the "path:line: " prefix of each message, and that no output is left behind. The
 * last tests check that control characters reach the terminal only as escapes.
 */
#include "ToolRun.h"

#include <CatalogStage.h>
#include <CodePage936.h>
#include <Profile.h>
#include <TerminalText.h>
#include <gethttp.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace lorvik;

namespace {

// The source's content without its comments, blank lines and the blanks around "=".
QStringList content(const QString &source)
{
    QStringList lines;
    for (const QString &raw : source.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Section headers are kept as trimmed text and are not split, even if they hold a '='.
        if (line.startsWith(u'[') || equals < 0)
            lines.append(line);
        else
            lines.append(line.left(equals).trimmed() + u'=' + line.mid(equals + 1).trimmed());
    }
    return lines;
}

QByteArray scrambled(const QByteArray &address)
{
    KeyTable table;
    table.fill();
    return DecodeStr(address, table);
}

// Each test gets its own QTemporaryDir, so a lorvik.dll or out.dll left by one test never meets
// another. path() names a file inside that folder.
class CatalogTool : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CatalogTool, SampleCatalogBuildsAndDumpsBackToItsSource)
{
    const QString output = path("lorvik.dll");
    // LORVIK_SAMPLE_CATALOG is the source shipped with the program. The build must succeed and
    // print nothing on stderr.
    const ToolRun build = runTool({"build", LORVIK_SAMPLE_CATALOG, "-o", output});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
    EXPECT_TRUE(build.err.isEmpty());

    const ToolRun dump = runTool({"dump", output});
    ASSERT_EQ(dump.exitCode, 0);
    const QString source = QString::fromUtf8(readFile(LORVIK_SAMPLE_CATALOG));
    // The comparison goes through content() because the dump writes no comments or blank lines and
    // uses its own spacing around '='.
    EXPECT_EQ(content(dump.out), content(source));
    // A floor of 68 content lines keeps the round trip from passing on a nearly empty sample.
    EXPECT_GE(content(source).size(), 68);

    // A freshly built catalog must give check nothing to report and exit code 0.
    const ToolRun check = runTool({"check", output});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.isEmpty());
}

TEST_F(CatalogTool, ProgramReadsEveryNewspaperOfTheBuiltCatalogWithItsAddress)
{
    // The source mixes "a = b" with "a=b" and has a CRLF line, a blank line, a name with blanks,
    // an address with ',', '?', '=', '&' and "%20", and a category with no newspapers.
    writeFile(
        path("source.txt"),
        "# two categories\n[国内]\n人民网 = https://www.people.com.cn/\n"
        "中国新闻网=https://www.chinanews.com.cn/\r\n\n[Sport]\nA b c = http://x.example/a,b?c=d&e=%20f\n"
        "[空分类]\n");
    ASSERT_EQ(runTool({"build", path("source.txt"), "-o", path("lorvik.dll")}).exitCode, 0);
    const QByteArray file = readFile(path("lorvik.dll"));
    // The expected leading bytes pin down CRLF line ends and num=3, which counts the empty
    // category as well.
    EXPECT_TRUE(file.startsWith("[0]\r\nnum=3\r\n0=\xB9\xFA\xC4\xDA\r\n"));
    EXPECT_FALSE(file.contains("\n\n"));
    // No "http" anywhere in the built file means no address was stored as written.
    EXPECT_FALSE(file.contains("http"));

    const std::vector<CatalogNode> nodes = loadCatalog(path("lorvik.dll"));
    // There are three category nodes followed by three newspaper nodes, so nodes[2] is the empty
    // category and nodes[3] is the first newspaper.
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(fromCp936(nodes[2].text), QStringLiteral("空分类"));
    EXPECT_EQ(fromCp936(nodes[3].text), QStringLiteral("人民网"));
    // The third newspaper belongs to the second category, whose key is written "_1".
    EXPECT_EQ(nodes[5].parentKey, "_1");
    KeyTable table;
    table.fill();
    // gethttp numbers the newspapers across all categories (0, 1, 2) and gives each address back
    // byte for byte, including the third one's ',' and "%20".
    EXPECT_EQ(gethttp(0, path("lorvik.dll"), table), "https://www.people.com.cn/");
    EXPECT_EQ(gethttp(1, path("lorvik.dll"), table), "https://www.chinanews.com.cn/");
    EXPECT_EQ(gethttp(2, path("lorvik.dll"), table), "http://x.example/a,b?c=d&e=%20f");
}

TEST_F(CatalogTool, BadSourcesNameFileLineAndProblemAndWriteNothing)
{
    const struct
    {
        QByteArray source;
        int line;
        QString problem;
    } cases[] = {
        {"a = http://x/\n", 1, "条目前面没有分类"},
        {"[c]\n\na,b = http://x/\n", 3, "逗号"},
        {"[c]\nn = ftp://x/\n", 2, "不是 http 或 https 地址"},
        {"[c]\nn = www.x.cn\n", 2, "不是 http 或 https 地址"},
        {"[c]\njust a name\n", 2, "不是分类、条目或注释"},
        {"[c]\n = http://x/\n", 2, "名称为空"},
        {"[c]\nn =   \n", 2, "没有地址"},
        {"[c]\nn = http://x/ y\n", 2, "空白"},
        {"[c]\n[c]\n", 2, "已在第 1 行出现"},
        {"[c\n", 1, "缺少"},
        {"[ ]\n", 1, "分类名称为空"},
        {"[c]\nn = http://x/\xFF\n", 2, "UTF-8"},
        {"[c]\n\xED\x95\x9C = http://x/\n", 2, "代码页 936"},
        {"[\xED\x95\x9C]\n", 1, "代码页 936"},
        {"[c]\nn = http://x/" + QByteArray(290, 'a') + "\n", 2, "超过 299 字节"},
        {"[\"c\"]\n", 1, "引号"},
        // '<' at position 12 meets entry 28 and becomes a blank at the end of the line.
        {"[c]\nn = http://x/ab<\n", 2, "空白结尾"},
        // The euro sign and the next character scramble into one double-byte character.
        {"[c]\nn = http://x/\xE2\x82\xAC"
         "b\n",
         2, "无法原样还原"},
    };
    // Every case uses the same output path, and after each case the path must still be absent, so
    // a failed build never creates the file.
    const QString output = path("out.dll");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        writeFile(path("bad.txt"), c.source);
        const ToolRun run = runTool({"build", path("bad.txt"), "-o", output});
        EXPECT_EQ(run.exitCode, 1);
        // Every message starts with the source path and the line number, followed by ": ".
        EXPECT_TRUE(run.err.startsWith(path("bad.txt") + QStringLiteral(":%1: ").arg(c.line)))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.problem)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(CatalogTool, FailedBuildKeepsTheOldOutputAndReportsEveryProblem)
{
    writeFile(path("lorvik.dll"), "old");
    writeFile(path("bad.txt"), "[c]\nok = http://x/\nbad,name = http://y/\nn = ftp://z/\n");
    const ToolRun run = runTool({"build", path("bad.txt"), "-o", path("lorvik.dll")});
    EXPECT_EQ(run.exitCode, 1);
    // Two newline-ended lines on stderr, one for each bad line, show that the build goes on past
    // the first problem instead of stopping.
    EXPECT_EQ(run.err.count(u'\n'), 2);
    EXPECT_TRUE(run.err.contains(path("bad.txt") + ":3: "));
    EXPECT_TRUE(run.err.contains(path("bad.txt") + ":4: "));
    // The earlier file at the output path is left untouched when the build fails.
    EXPECT_EQ(readFile(path("lorvik.dll")), "old");
    // Listing hidden files as well shows that no temporary file is left beside the output.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"bad.txt", "lorvik.dll"}));
}

TEST_F(CatalogTool, MissingFilesAndBadCommandLinesFail)
{
    const ToolRun missing = runTool({"build", path("absent.txt"), "-o", path("out.dll")});
    EXPECT_EQ(missing.exitCode, 1);
    // A source that cannot be read is reported with its path only, with no line number.
    EXPECT_TRUE(missing.err.startsWith(path("absent.txt") + ": "));
    EXPECT_FALSE(QFile::exists(path("out.dll")));
    EXPECT_EQ(runTool({"dump", path("absent.dll")}).exitCode, 1);
    EXPECT_EQ(runTool({"check", path("absent.dll")}).exitCode, 1);
    // Exit code 2 covers no arguments, build without "-o" and an unknown command. These differ
    // from the exit code 1 of file problems.
    EXPECT_EQ(runTool({}).exitCode, 2);
    EXPECT_EQ(runTool({"build", path("a.txt")}).exitCode, 2);
    EXPECT_EQ(runTool({"frobnicate", path("a.txt")}).exitCode, 2);
    // "[c]" alone is a valid source, so the exit code 1 on the next line comes from the missing
    // output folder.
    writeFile(path("ok.txt"), "[c]\n");
    EXPECT_EQ(runTool({"build", path("ok.txt"), "-o", path("no/such/folder/out.dll")}).exitCode, 1);
}

TEST_F(CatalogTool, CheckListsEverythingTheProgramWouldSkipOrCut)
{
    // Each line carries at most one flaw. The trailing comments give the line number that check
    // must report.
    const QByteArray lines[] = {
        "[0]",                                                       // 1
        "num=3",                                                     // 2
        "0=A",                                                       // 3
        "2=\"Quoted \"",                                             // 4: category 1 has no name
        "[1]",                                                       // 5
        "num=11",                                                    // 6
        "0=0,Good," + scrambled("http://a/"),                        // 7
        "1=1",                                                       // 8: no comma
        "2=01,Zero," + scrambled("http://b/"),                       // 9: leading zero
        "3=5,Unknown," + scrambled("http://c/"),                     // 10: no category 5
        "4=0,Na,me," + scrambled("http://d/"),                       // 11: a comma in the name
        "5=0,Long," + scrambled("http://e/" + QByteArray(300, 'e')), // 12: over 299 bytes
        "6=0,Bad\x81,x",                                             // 13: a lone lead byte in the name
        "7=0,Empty,",                                                // 14: no address
        "8=0,Plain,http://f/",                                       // 15: not scrambled
        "0,broken",                                                  // 16: a line broken off an entry
        "9=0,Again," + scrambled("http://g/"),                       // 17
        "9=0,Twice," + scrambled("http://h/"),                       // 18: a second key 9
        "12=0,Beyond," + scrambled("http://i/"),                     // 19: past num
        // key 10 is missing
    };
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + "\r\n";
    writeFile(path("lorvik.dll"), file);

    const ToolRun run = runTool({"check", path("lorvik.dll")});
    // check exits with 1 as soon as it reports anything.
    EXPECT_EQ(run.exitCode, 1);
    const struct
    {
        int line;
        QString problem;
    } expected[] = {
        {2, "分类 1 没有名称"}, {6, "条目 10 缺失或为空"},
        {8, "没有逗号"},        {9, "前导零"},
        {10, "不存在"},         {11, "名称含有逗号"},
        {12, "截为 299 字节"},  {13, "代码页 936"},
        {14, "没有地址"},       {15, "不是 http 或 https 地址"},
        {16, "不是“键=值”行"},  {18, "重复"},
        {19, "不会载入"},
    };
    // Each expected problem must appear on some output line that starts with its own "path:line: "
    // prefix. The order of the output is not checked.
    for (const auto &e : expected) {
        const QString prefix = path("lorvik.dll") + QStringLiteral(":%1: ").arg(e.line);
        bool found = false;
        for (const QString &line : run.out.split(u'\n'))
            found = found || (line.startsWith(prefix) && line.contains(e.problem));
        EXPECT_TRUE(found) << e.line << " " << e.problem.toStdString() << "\n" << run.out.toStdString();
    }
    for (const int quiet : {3, 7, 17})
        EXPECT_FALSE(run.out.contains(path("lorvik.dll") + QStringLiteral(":%1: ").arg(quiet))) << quiet;

    // The dump shows what the program shows: the good entries and the ones it shows damaged.
    const ToolRun dump = runTool({"dump", path("lorvik.dll")});
    EXPECT_EQ(dump.exitCode, 0);
    // Of the two lines with key 9 the first one is shown. Entries with a leading-zero category, an
    // unknown category or a key past num are left out.
    EXPECT_TRUE(dump.out.startsWith("[A]\nGood = http://a/\n")) << dump.out.toStdString();
    EXPECT_FALSE(dump.out.contains("Zero"));
    EXPECT_FALSE(dump.out.contains("Unknown"));
    EXPECT_TRUE(dump.out.contains("Again = http://g/"));
    EXPECT_FALSE(dump.out.contains("Twice"));
    EXPECT_FALSE(dump.out.contains("Beyond"));
}

TEST_F(CatalogTool, CheckAndTheProgramAgreeOnNamesWithADoubleByteCharacter)
{
    // 0x81 0x41 and 0x81 0x61 are two characters whose second bytes happen to be 'A' and 'a': two
    // different names to the program, which folds single-byte letters only.
    const QByteArray lines[] = {
        "[0]",                                    // 1
        "num=1",                                  // 2
        "0=A",                                    // 3
        "[1]",                                    // 4
        "num=1",                                  // 5
        "0=0,Good," + scrambled("http://a/"),     // 6
        "\x82\x42=0,B," + scrambled("http://b/"), // 7
        "\x82\x62=0,b," + scrambled("http://c/"), // 8: another key, not a second spelling of line 7's
        "[\x81\x41]",                             // 9
        "k=upper",                                // 10
        "[\x81\x61]",                             // 11: another section
        "k=lower",                                // 12
        "[a\x81\x41]",                            // 13
        "k=first",                                // 14
        "[A\x81\x41]",                            // 15: the same section as line 13, repeated
        "k=second",                               // 16
    };
    // The lines are joined with CRLF, as in a built catalog.
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + "\r\n";
    writeFile(path("lorvik.dll"), file);

    // The program's reader.
    EXPECT_EQ(profileString("\x81\x41", "k", "<none>", path("lorvik.dll")), "upper");
    EXPECT_EQ(profileString("\x81\x61", "k", "<none>", path("lorvik.dll")), "lower");
    EXPECT_EQ(profileString("A\x81\x41", "k", "<none>", path("lorvik.dll")), "first");
    EXPECT_EQ(profileString("1", "\x82\x62", "<none>", path("lorvik.dll")), "0,b," + scrambled("http://c/"));

    // The tool: a repeated section only where the reader sees one, no repeated key at all.
    const ToolRun check = runTool({"check", path("lorvik.dll")});
    const QString prefix = path("lorvik.dll") + u':';
    EXPECT_TRUE(check.out.contains(prefix + QStringLiteral("15: 节"))) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("第一次在第 13 行"))) << check.out.toStdString();
    EXPECT_EQ(check.out.count(QStringLiteral("重复")), 1) << check.out.toStdString();
    // Lines 7 and 8 are two keys outside 0 .. num - 1, each reported as such.
    for (const int line : {7, 8})
        EXPECT_TRUE(check.out.contains(prefix + QStringLiteral("%1: 键").arg(line))) << line;

    const ToolRun dump = runTool({"dump", path("lorvik.dll")});
    // With num=1 only key 0 is inside the range, so the dump holds category A and Good and nothing
    // else.
    EXPECT_EQ(dump.out, QStringLiteral("[A]\nGood = http://a/\n"));
}

TEST(TerminalText, ControlCharactersAreShownAsEscapes)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("人民日报 <http://a/>\n"), QStringLiteral("人民日报 <http://a/>\n")},
        {QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("\x1b]0;title\x07\x1b[2J"), QStringLiteral("\\x1b]0;title\\x07\\x1b[2J")},
        {QStringLiteral("\r\b\x7f") + QChar(0), QStringLiteral("\\x0d\\x08\\x7f\\x00")},
        {QString(QChar(0x9b)) + QStringLiteral("31m"), QStringLiteral("\\u009b31m")},
        // direction marks: an override that would show "exe.txt" as "txt.exe", an isolate, a
        // zero-width space and a byte-order mark
        {QStringLiteral("a") + QChar(0x202e) + QStringLiteral("txt.exe"), QStringLiteral("a\\u202etxt.exe")},
        {QString(QChar(0x2067)) + QChar(0x200b) + QChar(0xfeff), QStringLiteral("\\u2067\\u200b\\ufeff")},
        {QStringLiteral("بالعربية 中文"), QStringLiteral("بالعربية 中文")}, // right-to-left text itself stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(printableText(c.text), c.shown);
    }
}

TEST_F(CatalogTool, DumpAndCheckShowControlCharactersOfACatalogAsText)
{
    // Escape sequences sit in a category name, in a newspaper name and inside an address that is
    // not http.
    const QByteArray lines[] = {
        "[0]",
        "num=1",
        "0=\x1b]0;owned\x07",
        "[1]",
        "num=2",
        "0=0,News\x1b[2J," + scrambled("http://a/"),
        "1=0,Bad," + scrambled("javascript:\x1b]0;owned\x07"),
    };
    QByteArray file;
    for (const QByteArray &line : lines)
        file += line + "\r\n";
    writeFile(path("lorvik.dll"), file);

    for (const char *command : {"dump", "check"}) {
        SCOPED_TRACE(command);
        const ToolRun run = runTool({command, path("lorvik.dll")});
        // stdout and stderr are checked together, because check may report on either.
        const QString all = run.out + run.err;
        // No character of category Other_Control other than newline may reach either stream.
        for (const QChar c : all)
            EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control)
                << int(c.unicode()) << all.toStdString();
        EXPECT_TRUE(all.contains(QStringLiteral("\\x1b"))) << all.toStdString();
    }
    const ToolRun dump = runTool({"dump", path("lorvik.dll")});
    // The dump still shows the damaged category and name, with the escapes written out as text.
    EXPECT_TRUE(dump.out.contains(QStringLiteral("[\\x1b]0;owned\\x07]"))) << dump.out.toStdString();
    EXPECT_TRUE(dump.out.contains(QStringLiteral("News\\x1b[2J = http://a/"))) << dump.out.toStdString();
}
