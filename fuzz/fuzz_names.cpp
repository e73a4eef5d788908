// Names and addresses from outside: a file name made of a download's suggested name (from a server
// or a page) or of a page's title, and a newspaper's address (from the catalog), read from random
// text.
//
// What must hold:
// - safeDownloadName and safeFileName: a plain name in the folder, never empty, no "/" or "\", no
//   control, format or half characters, no leading dot, colon or blank, no trailing dot or blank
//   before the caller's extension, at most 255 bytes in UTF-8 with it, and a download's name it
//   gave comes back unchanged;
// - newspaperUrl: nothing, or an http or https address with a host, which opens the same page when
//   it is given again as text.
#include "FuzzSupport.h"

#include <DownloadName.h>
#include <NewspaperAddress.h>
#include <SafeFileName.h>

#include <QDir>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace lorvik;

namespace {

void checkPlainName(const QString &withExtension, const QString &extension)
{
    FUZZ_CHECK(withExtension.endsWith(extension));
    const QString name = withExtension.left(withExtension.size() - extension.size());
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(name.front() != QLatin1Char('.') && name.front() != QLatin1Char(':') &&
               !name.front().isSpace());
    FUZZ_CHECK(name.back() != QLatin1Char('.') && !name.back().isSpace());
    FUZZ_CHECK(withExtension.toUtf8().size() <= MaxFileNameBytes);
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
    const QString path = folder + QLatin1Char('/') + withExtension;
    FUZZ_CHECK(QDir::cleanPath(path) == path && QDir(folder).filePath(withExtension) == path);
}

void checkNames(const QString &text)
{
    const QString name = safeDownloadName(text);
    checkPlainName(name, QString());
    FUZZ_CHECK(safeDownloadName(name) == name);
    checkPlainName(safeFileName(text, QStringLiteral("网页"), QStringLiteral(".pdf")),
                   QStringLiteral(".pdf"));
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
        checkNames(text);
        checkAddress(text);
    }
    return 0;
}
