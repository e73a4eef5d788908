#include "TerminalText.h"

namespace lorvik {

namespace {

// The marks that reorder or hide what follows them on a terminal that lays out bidirectional text:
// the zero-width ones, the embeddings and overrides, the isolates, and the byte-order mark.
bool isDirectionMark(char16_t u)
{
    return (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) ||
           u == 0xfeff;
}

} // namespace

QString printableText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\t' || (c.category() != QChar::Other_Control && !isDirectionMark(c.unicode())))
            shown.append(c);
        else if (c.unicode() < 0x80)
            shown.append(QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')));
        else
            shown.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return shown;
}

} // namespace lorvik
