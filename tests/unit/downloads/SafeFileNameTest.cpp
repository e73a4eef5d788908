#include <SafeFileName.h>

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace lorvik;

// Names in test failures as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

int utf8Size(const QString &text)
{
    return int(text.toUtf8().size());
}

bool holdsWholePairsOnly(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

const QString Untitled = QStringLiteral("网页");
const QString Pdf = QStringLiteral(".pdf");

} // namespace

// The same rule for a page's title ("另存为 PDF…") and a download's name: each row is a name from
// outside, the fallback and the extension its caller gives, and the file name that comes out.
TEST(SafeFileName, MakesAPlainNameOfTextFromOutside)
{
    struct Case
    {
        QString name;
        QString fallback;
        QString extension;
        QString expected;
    };
    const QString Kept = QStringLiteral("下载文件");
    const Case cases[] = {
        {QStringLiteral("示例日报：今日要闻"), Untitled, Pdf, QStringLiteral("示例日报：今日要闻.pdf")},
        {QStringLiteral("report.pdf"), Kept, {}, QStringLiteral("report.pdf")},
        {QStringLiteral("😀 表情"), Untitled, Pdf, QStringLiteral("😀 表情.pdf")},
        // Direction marks and other format characters, which can show "gpj.exe" as "exe.jpg".
        {QStringLiteral("photo\u202Egpj.exe"), Kept, {}, QStringLiteral("photogpj.exe")},
        {QStringLiteral("\u200F\u200E标题\u2066x\u2069"), Untitled, Pdf, QStringLiteral("标题x.pdf")},
        {QStringLiteral("tag\U000E0001ged"), Untitled, Pdf, QStringLiteral("tagged.pdf")},
        {QStringLiteral("zero\u200Bwidth\uFEFF"), Kept, {}, QStringLiteral("zerowidth")},
        // Control characters, C0, DEL and C1, go: never a line break or a terminal's escape.
        {QStringLiteral("a\nb\x1b[31mc.txt"), Kept, {}, QStringLiteral("ab[31mc.txt")},
        {QStringLiteral("今日\r\n要闻\t\x7f\u0085"), Untitled, Pdf, QStringLiteral("今日要闻.pdf")},
        // A separator of folders is a break between words, never a folder.
        {QStringLiteral("新闻/体育"), Untitled, Pdf, QStringLiteral("新闻 体育.pdf")},
        {QStringLiteral("A / B \\ C"), Untitled, Pdf, QStringLiteral("A B C.pdf")},
        {QStringLiteral("../../etc/passwd"), Kept, {}, QStringLiteral("etc passwd")},
        {QStringLiteral("/"), Untitled, Pdf, QStringLiteral("网页.pdf")},
        // Blanks that are not around a separator stay as they are.
        {QStringLiteral("a  b\u3000c"), Kept, {}, QStringLiteral("a  b\u3000c")},
        // Leading dots hide a file; a leading colon is one of Qt's resource paths.
        {QStringLiteral(".bashrc"), Kept, {}, QStringLiteral("bashrc")},
        {QStringLiteral(":/data/evil"), Untitled, Pdf, QStringLiteral("data evil.pdf")},
        {QStringLiteral(":evil.txt"), Kept, {}, QStringLiteral("evil.txt")},
        {QStringLiteral(".:. :x"), Kept, {}, QStringLiteral("x")},
        {QStringLiteral("\u202E:hidden"), Kept, {}, QStringLiteral("hidden")},
        {QStringLiteral("  . name . "), Kept, {}, QStringLiteral("name")},
        {QStringLiteral("notes. . ."), Untitled, Pdf, QStringLiteral("notes.pdf")},
        {QStringLiteral("v1.2 final"), Kept, {}, QStringLiteral("v1.2 final")},
        // Lone halves of a pair go, whole pairs stay.
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00),
         Kept,
         {},
         QStringLiteral("ab")},
        // Nothing usable left: the caller's fallback.
        {QString(), Untitled, Pdf, QStringLiteral("网页.pdf")},
        {QStringLiteral("...."), Kept, {}, Kept},
        {QStringLiteral(". : / \\ :"), Untitled, Pdf, QStringLiteral("网页.pdf")},
        {QStringLiteral("\x1b\x07\u202E"), Kept, {}, Kept},
        {QString(QChar(0xDC00)), QStringLiteral("x"), QStringLiteral(".y"), QStringLiteral("x.y")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(safeFileName(c.name, c.fallback, c.extension), c.expected);
    }
}

// A long name is cut to the file systems' limit between characters, never inside a pair, with the
// caller's extension after it and the name's own short extension kept.
TEST(SafeFileName, ALongNameIsCutBetweenCharactersToTheLimit)
{
    struct Case
    {
        const char *what;
        QString name;
        QString extension; // the caller's
        QString ending;    // what the cut name must end with
        int shortBy;       // at most this many bytes under the limit
    };
    const QString emoji = QString::fromUtf8("😀");
    const Case cases[] = {
        {"a title of pairs after one letter, where a cut by units splits a pair",
         QStringLiteral("a") + emoji.repeated(100), Pdf, emoji + Pdf, 3},
        {"a title of pairs", emoji.repeated(100), Pdf, emoji + Pdf, 3},
        {"a title of three-byte characters", QString(200, QChar(0x62a5)), Pdf, QString(QChar(0x62a5)) + Pdf,
         2},
        {"a long Latin title", QString(400, u'z'), Pdf, QStringLiteral("z.pdf"), 0},
        {"a download keeps its own extension",
         QString(300, u'a') + QStringLiteral(".docx"),
         {},
         QStringLiteral("a.docx"),
         0},
        {"pairs before an extension",
         emoji.repeated(100) + QStringLiteral(".png"),
         {},
         emoji + QStringLiteral(".png"),
         3},
        {"a cut that would end in blanks or dots loses them",
         QString(250, u'a') + QString(20, u' ') + QStringLiteral(".txt"),
         {},
         QStringLiteral("a.txt"),
         4},
        {"an own extension as long as the name is cut like the rest",
         QStringLiteral("x.") + QString(400, u'y'), Pdf, QStringLiteral("y.pdf"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString safe = safeFileName(c.name, Untitled, c.extension);
        EXPECT_LE(utf8Size(safe), MaxFileNameBytes);
        EXPECT_GE(utf8Size(safe), MaxFileNameBytes - c.shortBy);
        EXPECT_TRUE(safe.endsWith(c.ending)) << safe.right(10).toStdString();
        EXPECT_TRUE(holdsWholePairsOnly(safe));
        EXPECT_EQ(QString::fromUtf8(safe.toUtf8()), safe);
        EXPECT_TRUE(c.name.startsWith(safe.left(safe.size() - c.ending.size())));
    }
    const QString exact = QString(251, u'b');
    EXPECT_EQ(safeFileName(exact, Untitled, Pdf), exact + Pdf);
    EXPECT_EQ(utf8Size(safeFileName(exact + u'b', Untitled, Pdf)), MaxFileNameBytes);
}
