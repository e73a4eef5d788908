// lorvik-filters run as a real process: compile reports what it kept and skipped, explain names the
// rule, and bad usage and bad files end with a message and a non-zero status.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

namespace {

// The outcome of one run: the exit code, or -1 when the process did not end normally (for example
// a crash), and the two output streams read as UTF-8.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool named by LORVIK_FILTERS_TOOL with the given arguments and waits up to two minutes
// for it. A run that never finishes is reported as a failure, but the test goes on with whatever
// was read.
ToolRun runTool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(LORVIK_FILTERS_TOOL), args);
    EXPECT_TRUE(tool.waitForFinished(120000))
        << "lorvik-filters " << args.join(u' ').toStdString() << " did not finish";
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
}

// Because this helper returns void, a failing ASSERT here only leaves the helper; the test keeps
// running, with the fatal failure already recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class FilterTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path("ads.txt"), "! ads\n||ads.cn^\n@@||ads.cn/ok/\n||x.cn^$popup\n##.ad\n");
        writeFile(path("more.txt"), "/track/*$image,third-party\n||y.cn^$redirect=noop.js\n");
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

// Compiles both lists into f.bin, then asks explain about several requests against that file.
TEST_F(FilterTool, CompileReportsCountsAndExplainNamesTheRule)
{
    const ToolRun compiled =
        runTool({QStringLiteral("compile"), path("f.bin"), path("ads.txt"), path("more.txt")});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.err.toStdString();
    EXPECT_TRUE(compiled.out.contains(QStringLiteral("请求规则 3 条"))) << compiled.out.toStdString();
    EXPECT_TRUE(compiled.out.contains(QStringLiteral("元素隐藏规则 1 条"))) << compiled.out.toStdString();
    EXPECT_TRUE(compiled.out.contains(QStringLiteral("跳过 option popup：1"))) << compiled.out.toStdString();
    EXPECT_TRUE(compiled.out.contains(QStringLiteral("跳过 option redirect：1")))
        << compiled.out.toStdString();
    EXPECT_TRUE(compiled.err.contains(QStringLiteral("ads.txt:4: "))) << compiled.err.toStdString();
    EXPECT_TRUE(compiled.err.contains(QStringLiteral("more.txt:2: "))) << compiled.err.toStdString();

    // Each case is the request address, the page address and, optionally, the request type. The
    // expected start of the output is the verdict, then the rule text and its list name, or the
    // not-blocked answer alone.
    const struct
    {
        QStringList args;
        QString expected;
    } cases[] = {
        {{QStringLiteral("https://ads.cn/a.js"), QStringLiteral("https://news.cn/"),
          QStringLiteral("script")},
         QStringLiteral("拦截：||ads.cn^（ads.txt）")},
        {{QStringLiteral("https://ads.cn/ok/a.js"), QStringLiteral("https://news.cn/")},
         QStringLiteral("放行：@@||ads.cn/ok/（ads.txt）")},
        {{QStringLiteral("https://c.cn/track/1.gif"), QStringLiteral("https://news.cn/"),
          QStringLiteral("image")},
         QStringLiteral("拦截：/track/*$image,third-party（more.txt）")},
        {{QStringLiteral("https://c.cn/track/1.gif"), QStringLiteral("https://www.c.cn/"),
          QStringLiteral("image")},
         QStringLiteral("不拦截")},
        {{QStringLiteral("https://y.cn/a.js"), QStringLiteral("https://news.cn/"), QStringLiteral("script")},
         QStringLiteral("不拦截")},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(QStringList{QStringLiteral("explain")} + c.args +
                                  QStringList{QStringLiteral("--filters"), path("f.bin")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // startsWith rather than equality, so that anything the tool prints after the verdict line
        // does not matter.
        EXPECT_TRUE(r.out.startsWith(c.expected))
            << c.args.join(u' ').toStdString() << ": " << r.out.toStdString();
    }
}

// Usage errors are expected to end with status 2 and failures with files or output with status 1,
// each with its message on standard error.
TEST_F(FilterTool, BadUsageAndBadFilesFail)
{
    // A few bytes that the tool must refuse to open as a filter file.
    writeFile(path("broken.bin"), "LVKFLTR\x1a not really");
    const struct
    {
        QStringList args;
        int exitCode;
        QString message; // in standard error
    } cases[] = {
        {{}, 2, QStringLiteral("用法")},
        {{QStringLiteral("frobnicate")}, 2, QStringLiteral("未知的命令")},
        {{QStringLiteral("compile"), path("out.bin")}, 2, QStringLiteral("用法")},
        {{QStringLiteral("compile"), path("out.bin"), path("missing.txt")}, 1, path("missing.txt")},
        {{QStringLiteral("compile"), m_dir.filePath(QStringLiteral("no/such/dir/out.bin")), path("ads.txt")},
         1,
         QStringLiteral("无法写入")},
        {{QStringLiteral("explain"), QStringLiteral("https://a.cn/"), QStringLiteral("https://b.cn/")},
         2,
         QStringLiteral("用法")},
        {{QStringLiteral("explain"), QStringLiteral("https://a.cn/"), QStringLiteral("https://b.cn/"),
          QStringLiteral("--filters"), path("broken.bin")},
         1,
         QStringLiteral("不是可用的过滤文件")},
        {{QStringLiteral("explain"), QStringLiteral("https://a.cn/"), QStringLiteral("https://b.cn/"),
          QStringLiteral("banner"), QStringLiteral("--filters"), path("broken.bin")},
         2,
         QStringLiteral("未知的类型")},
        {{QStringLiteral("explain"), QStringLiteral("not an address"), QStringLiteral("https://b.cn/"),
          QStringLiteral("--filters"), path("broken.bin")},
         2,
         QStringLiteral("不是有效的网址")},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message))
            << c.args.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
}

// Names and text from outside reach the terminal with their control characters shown, not sent.
TEST_F(FilterTool, ControlCharactersAreShownNotSent)
{
    const QString evil = m_dir.filePath(QStringLiteral("evil\x1b[31m.txt"));
    writeFile(evil, "||ads.cn^$popup\n");
    const ToolRun r = runTool({QStringLiteral("compile"), path("f.bin"), evil});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QChar(0x1b))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("evil\\u{1b}[31m.txt:1: "))) << r.err.toStdString();
}

// Marks that turn the direction of the text or hide in it are shown too (a name "rtl<U+202E>txt.exe"
// would read "rtlexe.txt"), and so are tabs and line breaks, which would let a name pass for
// another line of the report. The catalog tool's printableText keeps all of these as they are.
TEST_F(FilterTool, DirectionMarksAndLineBreaksAreShownNotSent)
{
    const struct
    {
        QString name;
        QChar sent;
        QString shown;
    } cases[] = {
        {QStringLiteral("rtl") + QChar(0x202e) + QStringLiteral("txt.exe"), QChar(0x202e),
         QStringLiteral("rtl\\u{202e}txt.exe:1: ")},
        {QStringLiteral("zero") + QChar(0x200b) + QStringLiteral("width.txt"), QChar(0x200b),
         QStringLiteral("zero\\u{200b}width.txt:1: ")},
        {QStringLiteral("isolate") + QChar(0x2067) + QStringLiteral(".txt"), QChar(0x2067),
         QStringLiteral("isolate\\u{2067}.txt:1: ")},
        {QStringLiteral("tab\there.txt"), QChar(u'\t'), QStringLiteral("tab\\u{9}here.txt:1: ")},
        {QStringLiteral("line\nbreak.txt"), QChar(u'\n'), QStringLiteral("line\\u{a}break.txt:1: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const QString list = m_dir.filePath(c.name);
        writeFile(list, "||ads.cn^$popup\n");
        const ToolRun r = runTool({QStringLiteral("compile"), path("f.bin"), list});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.shown)) << r.err.toStdString();
        // The raw name must not appear anywhere, so the character cannot have been passed through
        // unescaped in any place.
        EXPECT_FALSE(r.err.contains(c.name)) << r.err.toStdString();
        if (c.sent != u'\n') // the report's own lines end in one
            EXPECT_FALSE(r.err.contains(c.sent) || r.out.contains(c.sent)) << r.err.toStdString();
    }
}

} // namespace
