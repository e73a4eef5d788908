/*
 * Loads the Unihan readings data and builds a table from each code point to its Mandarin readings,
 * written without tones. readUnihanFile returns the file's bytes, decompressing them first when
 * the name ends in .bz2. mandarinReadings then walks the text line by line and keeps only the
 * fields listed in MandarinFields. It splits each value with readingsOfValue and normalizes each
 * reading with tonelessReading, so one character's readings from several fields merge into one
 * set.
 */
#include "UnihanSource.h"

#include <QFile>
#include <QList>

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lorvik::unihan {

namespace {

// Decompresses in 64 KiB chunks, appending what each call produced; succeeds only when the stream
// reaches its end marker.
std::optional<QByteArray> bunzip(const QByteArray &compressed)
{
    bz_stream stream;
    // Null allocator fields make bzlib use its default allocation.
    std::memset(&stream, 0, sizeof stream);
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return std::nullopt;
    QByteArray out;
    char buffer[1 << 16];
    stream.next_in = const_cast<char *>(compressed.constData());
    stream.avail_in = unsigned(compressed.size());
    int status = BZ_OK;
    while (status == BZ_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = BZ2_bzDecompress(&stream);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        // A stream cut short stops asking for input without ever reaching its end.
        if (status == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;
    }
    BZ2_bzDecompressEnd(&stream);
    // Errors and truncated input both give nothing rather than partial text.
    if (status != BZ_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QByteArray> readUnihanFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (path.endsWith(QLatin1String(".bz2")))
        return bunzip(bytes);
    return bytes;
}

std::string tonelessReading(const QString &reading)
{
    const QString decomposed = reading.normalized(QString::NormalizationForm_D);
    std::string out;
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        // NFD splits "ǜ" into u, U+0308, U+030C: the diaeresis turns u into v and the tone mark is
        // skipped, so "lǜ" becomes "lv".
        if (u == 0x0308 && !out.empty() && out.back() == 'u') {
            out.back() = 'v';
        } else if (c.category() == QChar::Mark_NonSpacing) {
            continue;
        } else if (u < 0x80 && c.isLetter()) {
            out += char(c.toLower().unicode());
        } else {
            return {};
        }
    }
    return out;
}

QStringList readingsOfValue(const QByteArray &value)
{
    QStringList readings;
    for (const QByteArray &entry : value.split(' ')) {
        // With no colon lastIndexOf gives -1, so the whole entry is kept; "zhǎng(1879)" is then
        // cut at the parenthesis to "zhǎng".
        QByteArray text = entry.mid(entry.lastIndexOf(':') + 1);
        if (const qsizetype paren = text.indexOf('('); paren >= 0)
            text.truncate(paren);
        for (const QByteArray &reading : text.split(','))
            if (!reading.isEmpty())
                readings.append(QString::fromUtf8(reading));
    }
    return readings;
}

std::map<char32_t, std::set<std::string>> mandarinReadings(const QByteArray &text, int *badLines)
{
    std::map<char32_t, std::set<std::string>> table;
    int bad = 0;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() != 3 || !fields[0].startsWith("U+")) {
            ++bad;
            continue;
        }
        // Lines of other fields are skipped without counting as bad.
        if (std::find_if(std::begin(MandarinFields), std::end(MandarinFields),
                         [&](const char *name) { return fields[1] == name; }) == std::end(MandarinFields))
            continue;
        bool ok = false;
        // "U+4E2D" parses as hex 4E2D.
        const uint code = fields[0].mid(2).toUInt(&ok, 16);
        if (!ok || code > 0x10FFFF) {
            ++bad;
            continue;
        }
        for (const QString &reading : readingsOfValue(fields[2])) {
            const std::string toneless = tonelessReading(reading);
            // Each unusable reading counts separately, so one line can add more than one to the
            // bad count.
            if (toneless.empty())
                ++bad;
            else
                table[char32_t(code)].insert(toneless);
        }
    }
    if (badLines)
        *badLines = bad;
    return table;
}

} // namespace lorvik::unihan
