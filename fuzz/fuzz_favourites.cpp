// A favourite entry and the settings' numbers, read from random text and random config.ini files.
//
// What must hold:
// - favouriteName: no comma, no space at either end; an entry without a comma shows its whole
//   trimmed text and opens nothing;
// - favouriteIndex: an entry the program makes (name, 39 spaces, comma, index) opens that index and
//   shows that name; blanks anywhere in the index text and anything after a second comma change
//   nothing;
// - the numbers: leadingNumber never gives NaN; roundToInt16 lies within half of the number and a
//   tie goes to the even neighbour; integerTextToInt16 accepts exactly "-"? digits within the 16-bit
//   range;
// - a config.ini of random bytes loads without harm, and what it loaded survives a close (WriteSet's
//   writes) and the next start unchanged (that the other lines stay is fuzz_profile's to show).
#include "FuzzSupport.h"

#include <CodePage936.h>
#include <Favourites.h>
#include <NumberText.h>
#include <Profile.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lorvik;

namespace {

const QString Separator = QString(39, QLatin1Char(' ')) + QLatin1Char(',');

void checkEntry(const QString &entry)
{
    const QString name = favouriteName(entry);
    FUZZ_CHECK(!name.contains(QLatin1Char(',')));
    FUZZ_CHECK(!name.startsWith(QLatin1Char(' ')) && !name.endsWith(QLatin1Char(' ')));
    const std::optional<qint16> index = favouriteIndex(entry);
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0) {
        FUZZ_CHECK(!index);
        FUZZ_CHECK(name == trimSpaces(entry));
        return;
    }
    // Anything after a second comma is not read.
    const qsizetype second = entry.indexOf(QLatin1Char(','), comma + 1);
    if (second < 0)
        FUZZ_CHECK(favouriteIndex(entry + QStringLiteral(",9")) == index);

    // Blanks in the index text are ignored.
    QString spaced = entry.left(comma + 1);
    const QString indexText = entry.mid(comma + 1, second < 0 ? -1 : second - comma - 1);
    for (QChar c : indexText)
        spaced += QStringLiteral(" \t\n") + c;
    if (second >= 0)
        spaced += entry.mid(second);
    FUZZ_CHECK(favouriteIndex(spaced) == index);
}

void checkNumbers(const QByteArray &bytes, const QString &text)
{
    const double number = leadingNumber(text);
    FUZZ_CHECK(!std::isnan(number));
    if (const std::optional<qint16> rounded = roundToInt16(number)) {
        const double distance = std::fabs(double(*rounded) - number);
        FUZZ_CHECK(distance <= 0.5);
        if (distance == 0.5)
            FUZZ_CHECK(*rounded % 2 == 0);
    } else {
        FUZZ_CHECK(std::isinf(number) || number < -32768.5 || number >= 32767.5);
    }

    bool wellFormed = !bytes.isEmpty() && bytes != "-";
    for (qsizetype k = bytes.startsWith('-') ? 1 : 0; k < bytes.size(); ++k)
        wellFormed = wellFormed && bytes[k] >= '0' && bytes[k] <= '9';
    const std::optional<qint16> count = integerTextToInt16(bytes);
    if (!wellFormed) {
        FUZZ_CHECK(!count);
        return;
    }
    QByteArray digits = bytes.mid(bytes.startsWith('-') ? 1 : 0);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove(0, 1);
    const long value = (bytes.startsWith('-') ? -1 : 1) * std::strtol(digits.constData(), nullptr, 10);
    if (digits.size() > 5 || value < -32768 || value > 32767)
        FUZZ_CHECK(!count);
    else
        FUZZ_CHECK(count && *count == value);
}

// Loads config.ini as the program's start does, saves it as a close does, and loads it again.
void checkSettingsRoundTrip(const QByteArray &content)
{
    const QString path = fuzz::writeFreshFile(content);
    Settings loaded{readFavourites(path), readCatalogView(path)};
    FUZZ_CHECK(loaded.favourites.size() <= 32767);
    // What the next start must read: the entry itself, unless it is one the reader cannot give back
    // as the writer wrote it. The writer writes a value as given; the reader drops blanks and one
    // pair of quotes around it. An entry read whole has neither, but one cut at a NUL or at 299
    // bytes may end in blanks, and one read from '""x""' still has quotes.
    QStringList expected;
    for (const QString &entry : std::as_const(loaded.favourites)) {
        const QByteArray bytes = toCp936(entry);
        FUZZ_CHECK(fromCp936(bytes) == entry);
        FUZZ_CHECK(bytes.size() <= ProfileValueLimit);
        FUZZ_CHECK(!bytes.contains('\0') && !bytes.contains('\r') && !bytes.contains('\n'));
        QByteArray reread = bytes;
        while (!reread.isEmpty() && (reread.front() == ' ' || reread.front() == '\t'))
            reread.remove(0, 1);
        while (!reread.isEmpty() && (reread.back() == ' ' || reread.back() == '\t'))
            reread.chop(1);
        if (reread.size() >= 2 && (reread.front() == '"' || reread.front() == '\'') &&
            reread.back() == reread.front())
            reread = reread.mid(1, reread.size() - 2);
        expected.append(fromCp936(reread));
    }

    FUZZ_CHECK(writeProfileStrings(path, settingsWrites(loaded)));
    FUZZ_CHECK(readFavourites(path) == expected);
    FUZZ_CHECK(readCatalogView(path) == loaded.catalogView);
    fuzz::removeFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = fromCp936(bytes);

    checkEntry(text);
    checkNumbers(bytes, text);

    // An entry as the tree makes it: any name without a comma, any index.
    if (size >= 2) {
        const auto index = static_cast<qint16>(data[0] | data[1] << 8);
        QString name = fromCp936(bytes.mid(2));
        name.remove(QLatin1Char(','));
        const QString entry = favouriteEntry(name, index);
        FUZZ_CHECK(entry == name + Separator + QString::number(index));
        FUZZ_CHECK(favouriteIndex(entry) == index);
        FUZZ_CHECK(favouriteName(entry) == trimSpaces(name));
    }

    checkSettingsRoundTrip(bytes);
    return 0;
}
