/*
 * Turns a newspaper's catalog entry into its address. KeyTable::fill builds the table from digit
 * text, gethttp reads and splits the entry, and DecodeStr unscrambles the third field with the
 * table. gethttp gives nothing until fill has succeeded.
 */
#include "gethttp.h"

#include "CatalogFile.h"
#include "ReadIni.h"

#include <CodePage936.h>

namespace lorvik {

bool KeyTable::fill(QByteArrayView digits)
{
    // With 11 entries this asks for 22 digits; any digits past them are ignored.
    constexpr qsizetype Needed = 2 * std::tuple_size_v<decltype(entries)>;
    if (digits.size() < Needed)
        return false;
    // All digits are checked before any entry is written, so a failure leaves the table untouched.
    for (qsizetype k = 0; k < Needed; ++k) {
        if (digits[k] < '0' || digits[k] > '9')
            return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<qint16>((digits[2 * i] - '0') * 10 + (digits[2 * i + 1] - '0'));
    filled = true;
    return true;
}

QByteArray DecodeStr(const QByteArray &text, const KeyTable &keyTable)
{
    QByteArray result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (const qint16 code : cp936Codes(text)) {
        // position rises before use, so the first character takes entry 1, the eighth entry 8 and
        // the ninth entry 0; entries 9 and 10 are never read.
        ++position;
        appendCp936Code(result, static_cast<qint16>(code ^ keyTable.entries[position % 9]));
    }
    return result;
}

QByteArray gethttp(qint16 index, const QString &catalogPath, const KeyTable &keyTable)
{
    if (!keyTable.filled)
        return {};
    // Read anew from the file on each call.
    const QByteArray entry = ReadIni(CatalogNewspaperSection, QByteArray::number(index), {}, catalogPath);
    const std::optional<NewspaperEntry> fields = splitNewspaperEntry(entry);
    return fields ? DecodeStr(fields->scrambledAddress, keyTable) : QByteArray();
}

} // namespace lorvik
