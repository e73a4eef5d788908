#include <DownloadName.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace lorvik;

namespace {

int utf8Size(const QString &text)
{
    return int(text.toUtf8().size());
}

} // namespace

TEST(DownloadName, KeepsOnlyAPlainNameFromWhatTheServerSuggested)
{
    struct Case
    {
        const char *suggested;
        const char *expected;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"今日要闻 第3版.pdf", "今日要闻 第3版.pdf"},
        {"../.config/autostart/evil.desktop", "evil.desktop"},
        {"/etc/cron.d/job", "job"},
        {"..\\..\\Windows\\evil.bat", "evil.bat"},
        {"a\\b/c\\d.txt", "d.txt"},
        {"../", "下载文件"},
        {"dir/", "下载文件"},
        {"a\nb\x1b[31mc.txt", "ab[31mc.txt"},
        {"tab\there\x7f.txt", "tabhere.txt"},
        {"\u0085\u009bname.txt", "name.txt"},
        // a right-to-left override shows "gpj.exe" as "exe.jpg"
        {"photo\u202egpj.exe", "photogpj.exe"},
        {".bashrc", "bashrc"},
        {"...hidden..", "hidden"},
        {"  . name . ", "name"},
        {"notes.txt. . .", "notes.txt"},
        {"..", "下载文件"},
        {"....", "下载文件"},
        {"", "下载文件"},
        {"\x1b\x07", "下载文件"},
        {"😀 表情.png", "😀 表情.png"},
        {"v1.2 final", "v1.2 final"},
        // never what Qt takes for a resource path
        {":/data/evil.txt", "evil.txt"},
        {":evil.txt", "evil.txt"},
        {".:. :x", "x"},
    };
    for (const Case &c : cases) {
        const QString suggested = QString::fromUtf8(c.suggested);
        SCOPED_TRACE(suggested.toStdString());
        EXPECT_EQ(safeDownloadName(suggested), QString::fromUtf8(c.expected));
    }
}

TEST(DownloadName, NeverNamesAnythingButAFileInTheFolder)
{
    const QString hostile[] = {
        QStringLiteral("../../x"),
        QStringLiteral("/"),
        QStringLiteral("\\"),
        QStringLiteral("./."),
        QStringLiteral("x/.."),
        QStringLiteral(". ./ .."),
        QString(QChar(0)) + QStringLiteral("/.."),
        QStringLiteral("a/\u202e.."),
        QStringLiteral(":..."),
        QStringLiteral("..\\..\\"),
        QStringLiteral(" \t/\n"),
    };
    const QString folder = QStringLiteral("/home/reader/下载");
    for (const QString &name : hostile) {
        SCOPED_TRACE(name.toStdString());
        // A page's title for its PDF goes through the same rule, "/" in it kept as a space.
        for (const QString &safe :
             {safeDownloadName(name), safeFileName(name, QStringLiteral("网页"), QStringLiteral(".pdf"))}) {
            EXPECT_FALSE(safe.isEmpty());
            EXPECT_FALSE(safe.contains(u'/') || safe.contains(u'\\'));
            EXPECT_FALSE(safe.startsWith(u'.'));
            EXPECT_FALSE(safe.startsWith(u':') || safe.startsWith(u' '));
            const QString path = folder + u'/' + safe;
            EXPECT_EQ(QDir::cleanPath(path), path);
            EXPECT_EQ(QDir(folder).filePath(safe), path);
        }
    }
}

TEST(DownloadName, ALongNameIsCutToTheFileSystemsLimitKeepingItsExtension)
{
    struct Case
    {
        QString name;
        QString extension; // what the cut name must end with
    };
    const Case cases[] = {
        {QString(300, u'a') + QStringLiteral(".pdf"), QStringLiteral(".pdf")},
        // three bytes a character: the cut falls on a character, never inside one
        {QString(200, QChar(0x62a5)) + QStringLiteral(".docx"), QStringLiteral(".docx")},
        // four bytes, two halves each: never half a pair
        {QString::fromUtf8("😀").repeated(100) + QStringLiteral(".png"), QStringLiteral(".png")},
        // a cut that would end in blanks or dots before the extension loses them
        {QString(250, u'a') + QString(20, u' ') + QStringLiteral(".txt"), QStringLiteral("a.txt")},
        // an "extension" as long as the name is cut like the rest
        {QStringLiteral("x.") + QString(400, u'y'), QStringLiteral("yyy")},
        {QString(400, u'z'), QStringLiteral("zzz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        const QString safe = safeDownloadName(c.name);
        EXPECT_LE(utf8Size(safe), MaxFileNameBytes);
        EXPECT_GT(utf8Size(safe), MaxFileNameBytes - 4);
        EXPECT_TRUE(safe.endsWith(c.extension)) << safe.right(10).toStdString();
        EXPECT_TRUE(c.name.startsWith(safe.left(safe.size() - c.extension.size())));
        EXPECT_EQ(QString::fromUtf8(safe.toUtf8()), safe);
    }
    const QString exact = QString(251, u'b') + QStringLiteral(".pdf");
    EXPECT_EQ(safeDownloadName(exact), exact);
}
