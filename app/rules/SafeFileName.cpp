#include "SafeFileName.h"

namespace lorvik {

namespace {

// An extension longer than this is part of the name and may be cut like the rest of it.
constexpr int MaxKeptExtensionBytes = 32;

bool isDropped(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:   // C0, DEL and C1: a terminal or a file list acts on them
    case QChar::Other_Format:    // right-to-left overrides that show "exe.txt" as "txt.exe"
    case QChar::Other_Surrogate: // half a character, which no file name can hold
        return true;
    default:
        return false;
    }
}

bool isSeparator(char32_t c)
{
    return c == U'/' || c == U'\\';
}

bool isTrimmedAtEnd(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

int utf8Bytes(QStringView text)
{
    return int(text.toUtf8().size());
}

// The longest start of text that takes at most `bytes` bytes in UTF-8, never half a pair (the text
// holds whole pairs only).
QString cutToBytes(const QString &text, int bytes)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text[end].isHighSurrogate() ? 2 : 1;
        const int size = utf8Bytes(QStringView(text).mid(end, step));
        if (used + size > bytes)
            break;
        used += size;
        end += step;
    }
    return text.left(end);
}

// The characters of the name that a file name may hold. A separator of folders is a break between
// words: with the blanks around it, it becomes one space.
QString keptCharacters(const QString &name)
{
    QString kept;
    kept.reserve(name.size());
    QString blanks; // the run of blanks before the next kept character
    bool separated = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Characters of a pair stay together: a lone half goes, a whole pair is a character like any.
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(name[i], name[i + 1]) : name[i].unicode();
        const QStringView character = QStringView(name).mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        if (isDropped(c))
            continue;
        if (isSeparator(c)) {
            separated = true;
        } else if (QChar::isSpace(c)) {
            blanks.append(character);
        } else {
            kept.append(separated ? QStringLiteral(" ") : blanks);
            blanks.clear();
            separated = false;
            kept.append(character);
        }
    }
    return kept;
}

} // namespace

QString safeFileName(const QString &name, const QString &fallback, const QString &extension)
{
    const QString kept = keptCharacters(name);
    qsizetype start = 0;
    while (start < kept.size() &&
           (kept[start] == QLatin1Char('.') || kept[start] == QLatin1Char(':') || kept[start].isSpace()))
        ++start;
    qsizetype end = kept.size();
    while (end > start && isTrimmedAtEnd(kept[end - 1]))
        --end;
    const QString plain = kept.mid(start, end - start);
    if (plain.isEmpty())
        return fallback + extension;
    const int room = MaxFileNameBytes - utf8Bytes(extension);
    if (utf8Bytes(plain) <= room)
        return plain + extension;

    const qsizetype dot = plain.lastIndexOf(QLatin1Char('.'));
    const QString own = dot > 0 ? plain.mid(dot) : QString();
    const int ownBytes = utf8Bytes(own);
    const bool keepOwn = !own.isEmpty() && ownBytes <= MaxKeptExtensionBytes;
    QString base = keepOwn ? cutToBytes(plain.left(dot), room - ownBytes) : cutToBytes(plain, room);
    while (!base.isEmpty() && isTrimmedAtEnd(base.back()))
        base.chop(1);
    return (keepOwn ? base + own : base) + extension;
}

} // namespace lorvik
