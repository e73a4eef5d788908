#include <PageTemplate.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace lorvik;

// Values go in as text: markup characters escaped, a value's own marks never filled in turn, and
// what is not a known mark kept as it is.
TEST(PageTemplate, FillsMarksWithEscapedTextInOnePass)
{
    const QHash<QString, QString> values{
        {QStringLiteral("title"), QStringLiteral("已拦截 <b>\"x\" & 'y'")},
        {QStringLiteral("rule"), QStringLiteral("{{title}}")},
        {QStringLiteral("empty"), QString()},
    };
    struct Case
    {
        QString page;
        QString filled;
    };
    const Case cases[] = {
        {QStringLiteral("<h1>{{title}}</h1>"), QStringLiteral("<h1>已拦截 &lt;b&gt;&quot;x&quot; &amp; 'y'</h1>")},
        {QStringLiteral("{{rule}}|{{rule}}"), QStringLiteral("{{title}}|{{title}}")},
        {QStringLiteral("a{{empty}}b"), QStringLiteral("ab")},
        {QStringLiteral("{{unknown}} stays"), QStringLiteral("{{unknown}} stays")},
        {QStringLiteral("{{title"), QStringLiteral("{{title")},
        {QStringLiteral("}}{{ {{empty}}"), QStringLiteral("}}{{ {{empty}}")},
        {QStringLiteral("no marks at all"), QStringLiteral("no marks at all")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillTemplate(c.page, values), c.filled) << c.page.toStdString();
}

// A literal reads back as the same text (checked by a JSON reader, whose strings JavaScript shares)
// and cannot end the script element or the string it stands in.
TEST(PageTemplate, JavaScriptLiteralsReadBackAndCannotEscape)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("plain 中文"),
        QStringLiteral("quote \" backslash \\ </script><script>alert(1)</script>"),
        QStringLiteral("lines\n\r\t and \u2028 \u2029 and ") + QChar(0) + QChar(0x1f) + QChar(0x7f),
        QStringLiteral("a surrogate pair: \U0001F600"),
    };
    for (const QString &text : texts) {
        const QString literal = jsStringLiteral(text);
        EXPECT_FALSE(literal.contains(u'<')) << literal.toStdString();
        EXPECT_FALSE(literal.contains(QChar(0x2028)));
        EXPECT_FALSE(literal.contains(u'\n'));
        QJsonParseError error;
        const QJsonDocument read = QJsonDocument::fromJson((u'[' + literal + u']').toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << literal.toStdString();
        EXPECT_EQ(read.array().at(0).toString(), text);
    }
}
