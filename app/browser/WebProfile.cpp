#include "WebProfile.h"

#include "Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QWebEngineProfile>

#include <cerrno>
#include <sys/stat.h>

namespace lorvik {

namespace {

constexpr qsizetype ProbeBytes = 64 * 1024;

// The engine sets a named profile up in the user's data folder (<data home>/<program>/QtWebEngine/
// <name>) the moment it is made, before a storage path can be given, and writes its preferences
// there. While the profile is made, the data home points inside webdata, so that nothing lands
// outside it; the preferences the engine uses are the ones in webdata itself.
std::unique_ptr<QWebEngineProfile> makeNamedProfile(const QString &webData)
{
    static const char DataHome[] = "XDG_DATA_HOME";
    const bool wasSet = qEnvironmentVariableIsSet(DataHome);
    const QByteArray saved = qgetenv(DataHome);
    qputenv(DataHome, QFile::encodeName(webData + QStringLiteral("/start")));
    auto profile = std::make_unique<QWebEngineProfile>(WebDataFolderName);
    if (wasSet)
        qputenv(DataHome, saved);
    else
        qunsetenv(DataHome);
    return profile;
}

} // namespace

QString webDataProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("it is not a folder");
    if (!info.exists() && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return QStringLiteral("it cannot be made: %1").arg(qt_error_string(errno));

    QTemporaryFile probe(folder + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open())
        return QStringLiteral("nothing can be written in it: %1").arg(probe.errorString());
    const QByteArray block(ProbeBytes, '\0');
    if (probe.write(block) != block.size() || !probe.flush())
        return QStringLiteral("nothing can be written in it: %1").arg(probe.errorString());
    return {};
}

std::unique_ptr<QWebEngineProfile> openWebProfile(const QString &webData)
{
    if (const QString problem = webDataProblem(webData); !problem.isEmpty()) {
        qCWarning(lcBrowser).noquote()
            << QStringLiteral("%1 cannot keep the browser's data (%2); this run keeps "
                              "no cookies, site storage or page cache")
                   .arg(webData, problem);
        return std::make_unique<QWebEngineProfile>();
    }
    auto profile = makeNamedProfile(webData);
    profile->setPersistentStoragePath(webData);
    profile->setCachePath(webData);
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(HttpCacheLimitBytes);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile;
}

} // namespace lorvik
