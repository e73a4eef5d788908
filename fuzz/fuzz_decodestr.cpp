// DecodeStr on random code page 936 text, and the code page conversions it and the screen rely on.
//
// Input: any bytes. When it starts with 22 digits and a "|", they fill a key table of their own and
// the rest is the text; otherwise the program's own key table unscrambles the whole input.
//
// What must hold:
// - DecodeStr keeps the length in bytes, leaves every lead byte of a double-byte character alone and
//   changes no byte's top bit (the key entries are below 100);
// - on ASCII text it is its own inverse;
// - the character codes give the bytes back: appending cp936Codes one by one rebuilds the text;
// - toCp936(fromCp936(b)) == b for every byte string, and text the code page maps whole comes back
//   without stand-ins for unmapped bytes.
#include "FuzzSupport.h"

#include <CodePage936.h>
#include <gethttp.h>

#include <cstddef>
#include <cstdint>

using namespace lorvik;

namespace {

constexpr qsizetype KeyDigits = 22;

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    KeyTable table;
    QByteArray text = input;
    if (input.size() > KeyDigits && input[KeyDigits] == '|' &&
        table.fill(QByteArrayView(input).first(KeyDigits)))
        text = input.mid(KeyDigits + 1);
    else
        FUZZ_CHECK(table.fill());
    for (qint16 entry : table.entries)
        FUZZ_CHECK(entry >= 0 && entry <= 99);

    const QByteArray decoded = DecodeStr(text, table);
    FUZZ_CHECK(decoded.size() == text.size());
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype len = cp936CharLength(text, pos);
        if (len == 2)
            FUZZ_CHECK(decoded[pos] == text[pos]);
        const qsizetype last = pos + len - 1;
        FUZZ_CHECK(((static_cast<unsigned char>(decoded[last]) ^ static_cast<unsigned char>(text[last])) &
                    0x80) == 0);
        pos += len;
    }
    if (isAscii(text))
        FUZZ_CHECK(DecodeStr(decoded, table) == text);

    QByteArray rebuilt;
    for (qint16 code : cp936Codes(text))
        appendCp936Code(rebuilt, code);
    FUZZ_CHECK(rebuilt == text);

    const QString unicode = fromCp936(text);
    FUZZ_CHECK(toCp936(unicode) == text);
    if (isCp936Text(text)) {
        for (QChar c : unicode)
            FUZZ_CHECK(c.unicode() < 0xDC00 || c.unicode() > 0xDCFF);
    }

    // Text that reaches a file from the screen: any UTF-16 code units, lone surrogates included.
    const QString screen(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QByteArray stored = toCp936(screen);
    FUZZ_CHECK(toCp936(fromCp936(stored)) == stored);
    return 0;
}
