/*
 * Fills the program's page templates and quotes text for scripts. fillTemplate scans once from
 * left to right, copying the text between marks and replacing each mark that has a value.
 * jsStringLiteral escapes one UTF-16 unit at a time.
 */
#include "PageTemplate.h"

namespace lorvik {

QString fillTemplate(const QString &page, const QHash<QString, QString> &values)
{
    const QLatin1String open("{{");
    const QLatin1String close("}}");
    QString filled;
    filled.reserve(page.size());
    qsizetype from = 0;
    while (from < page.size()) {
        const qsizetype start = page.indexOf(open, from);
        // With no further "{{", or no "}}" after one, the loop ends and the last append copies the
        // rest of the page unchanged.
        if (start < 0)
            break;
        // The search for "}}" starts after the "{{", so "{{}}" is a mark with an empty name.
        const qsizetype end = page.indexOf(close, start + open.size());
        if (end < 0)
            break;
        filled += QStringView(page).mid(from, start - from);
        const QString name = page.mid(start + open.size(), end - start - open.size());
        const auto value = values.constFind(name);
        if (value != values.cend())
            filled += value->toHtmlEscaped();
        else
            filled += QStringView(page).mid(start, end + close.size() - start);
        from = end + close.size();
    }
    filled += QStringView(page).mid(from);
    return filled;
}

QString jsStringLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += u'"';
    // The text is walked in UTF-16 units, so each half of a surrogate pair is copied unchanged.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            literal += QLatin1String("\\\"");
            break;
        case u'\\':
            literal += QLatin1String("\\\\");
            break;
        case u'\n':
            literal += QLatin1String("\\n");
            break;
        case u'\r':
            literal += QLatin1String("\\r");
            break;
        case u'\t':
            literal += QLatin1String("\\t");
            break;
        default:
            if (u < 0x20 || u == u'<' || u == 0x2028 || u == 0x2029 || u == 0x7f)
                literal += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            else
                literal += c;
        }
    }
    literal += u'"';
    return literal;
}

} // namespace lorvik
