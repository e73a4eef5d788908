#include "DownloadName.h"

namespace lorvik {

namespace {

// An extension longer than this is part of the name and may be cut like the rest of it.
constexpr int MaxKeptExtensionBytes = 32;

bool isDroppedCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:   // C0, DEL and C1: a terminal or a file list acts on them
    case QChar::Other_Format:    // right-to-left overrides that show "exe.txt" as "txt.exe"
    case QChar::Other_Surrogate: // half a character, which no file name can hold
        return true;
    default:
        return false;
    }
}

bool isTrimmedAtEnd(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

int utf8Bytes(QStringView text)
{
    return int(text.toUtf8().size());
}

// The longest start of text that takes at most `bytes` bytes in UTF-8, never half a pair.
QString cutToBytes(const QString &text, int bytes)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = utf8Bytes(QStringView(text).mid(end, step));
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

} // namespace

QString safeDownloadName(const QString &suggested)
{
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Characters of a pair stay together: a lone half goes, a whole pair is a character like any.
    QString kept;
    kept.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name[i + 1]);
            if (QChar::category(code) != QChar::Other_Format)
                kept.append(name.mid(i, 2));
            ++i;
        } else if (!isDroppedCharacter(c)) {
            kept.append(c);
        }
    }
    // A leading dot hides the file; Qt's paths and file dialog take a name that starts with ":" for
    // one of the program's own resources, not a file in the folder.
    qsizetype start = 0;
    while (start < kept.size() &&
           (kept[start] == QLatin1Char('.') || kept[start] == QLatin1Char(':') || kept[start].isSpace()))
        ++start;
    qsizetype end = kept.size();
    while (end > start && isTrimmedAtEnd(kept[end - 1]))
        --end;
    name = kept.mid(start, end - start);
    if (name.isEmpty())
        return DefaultDownloadName;
    if (utf8Bytes(name) <= MaxDownloadNameBytes)
        return name;

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const int extensionBytes = utf8Bytes(extension);
    const bool keepExtension = !extension.isEmpty() && extensionBytes <= MaxKeptExtensionBytes;
    QString base = keepExtension ? cutToBytes(name.left(dot), MaxDownloadNameBytes - extensionBytes)
                                 : cutToBytes(name, MaxDownloadNameBytes);
    while (!base.isEmpty() && isTrimmedAtEnd(base.back()))
        base.chop(1);
    return keepExtension ? base + extension : base;
}

} // namespace lorvik
