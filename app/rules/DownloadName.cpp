#include "DownloadName.h"

namespace lorvik {

QString safeDownloadName(const QString &suggested)
{
    // A suggestion may be a path ("../.config/autostart/x.desktop", "C:\x.bat"): only its last
    // part names the file, which goes where the reader says.
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return safeFileName(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), DefaultDownloadName);
}

} // namespace lorvik
