// Names and addresses from outside: a download's suggested name (from a server or a page) and a
// newspaper's address (from the catalog), read from random text.
//
// What must hold:
// - safeDownloadName: a plain name in the folder, never empty, no "/" or "\", no control, format or
//   half characters, no leading dot, colon or blank, no trailing dot or blank, at most 255 bytes in
//   UTF-8, and a name it gave comes back unchanged;
// - newspaperUrl: nothing, or an http or https address with a host, which opens the same page when
//   it is given again as text.
#include "FuzzSupport.h"

#include <DownloadName.h>
#include <NewspaperAddress.h>

#include <QDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace lorvik;

namespace {

void checkDownloadName(const QString &suggested)
{
    const QString name = safeDownloadName(suggested);
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(name.front() != QLatin1Char('.') && name.front() != QLatin1Char(':') &&
               !name.front().isSpace());
    FUZZ_CHECK(name.back() != QLatin1Char('.') && !name.back().isSpace());
    FUZZ_CHECK(name.toUtf8().size() <= MaxDownloadNameBytes);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format);
        if (c.isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < name.size() && name[i + 1].isLowSurrogate());
            FUZZ_CHECK(QChar::category(QChar::surrogateToUcs4(c, name[i + 1])) != QChar::Other_Format);
            ++i;
        } else {
            FUZZ_CHECK(!c.isLowSurrogate());
        }
    }
    const QString folder = QStringLiteral("/home/reader/下载");
    const QString path = folder + QLatin1Char('/') + name;
    FUZZ_CHECK(QDir::cleanPath(path) == path && QDir(folder).filePath(name) == path);
    FUZZ_CHECK(safeDownloadName(name) == name);
}

void checkAddress(const QString &address)
{
    const QUrl url = newspaperUrl(address);
    if (url.isEmpty())
        return;
    FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    FUZZ_CHECK(!url.host().isEmpty());
    FUZZ_CHECK(newspaperUrl(url.toString()) == url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // UTF-8 as a server sends it, and UTF-16 units as a page's script can make them (half pairs too).
    const QString utf8 = QString::fromUtf8(bytes);
    const QString units(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    for (const QString &text : {utf8, units}) {
        checkDownloadName(text);
        checkAddress(text);
    }
    return 0;
}
