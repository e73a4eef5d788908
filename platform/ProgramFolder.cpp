#include "ProgramFolder.h"

#include "PlatformLog.h"
#include "modMain.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

namespace lorvik {

QString programFolder()
{
    // argv[0] and the working folder can lie; the kernel's link to the running image cannot.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.canonicalFilePath();
    if (target.isEmpty())
        return {};
    QString folder = QFileInfo(target).path();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString programFile(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QString existingStandardFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

namespace {

// An XDG base folder: the variable's value when it is an absolute path, else the default under home.
QString baseFolder(const QString &value, const QString &home, const QString &fallback)
{
    if (value.startsWith(QLatin1Char('/')))
        return value;
    return home + QLatin1Char('/') + fallback;
}

QString userFolder(const QString &base)
{
    return QDir::cleanPath(base + QLatin1Char('/') + UserFolderName);
}

// Makes the folder (an absolute path) and the missing ones above it, one at a time, so that the error is the
// one of the first folder that cannot be made. Empty text when the folder is there.
QString makeFolder(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString sofar;
    for (const QString &part : parts) {
        sofar += QLatin1Char('/') + part;
        const QFileInfo info(sofar);
        if (info.isDir())
            continue;
        if (info.exists())
            return QStringLiteral("%1 is not a folder").arg(sofar);
        if (::mkdir(QFile::encodeName(sofar).constData(), 0777) != 0) {
            const int error = errno;
            return QStringLiteral("%1 cannot be made: %2").arg(sofar, systemErrorText(error));
        }
    }
    return {};
}

} // namespace

ProgramFiles programFiles(const QString &folder, const ProgramEnvironment &environment)
{
    ProgramFiles files{.catalog = programFile(folder, CatalogFileName),
                       .config = programFile(folder, ConfigFileName),
                       .capture = programFile(folder, CaptureFileName),
                       .splash = programFile(folder, SplashFileName),
                       .webData = programFile(folder, WebDataFolderName),
                       .filters = programFile(folder, QStringLiteral("filters/filters.bin"))};
    if (!environment.systemInstall)
        return files;
    const QString &home = environment.home;
    files.config = programFile(
        userFolder(baseFolder(environment.configHome, home, QStringLiteral(".config"))), ConfigFileName);
    files.capture = programFile(userFolder(baseFolder(environment.cacheHome, home, QStringLiteral(".cache"))),
                                CaptureFileName);
    files.webData =
        programFile(userFolder(baseFolder(environment.dataHome, home, QStringLiteral(".local/share"))),
                    WebDataFolderName);
    return files;
}

ProgramEnvironment programEnvironment(const QString &folder)
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    return {.systemInstall = QFileInfo::exists(programFile(folder, SystemInstallMarkerName)),
            .home = home,
            .configHome = qEnvironmentVariable("XDG_CONFIG_HOME"),
            .dataHome = qEnvironmentVariable("XDG_DATA_HOME"),
            .cacheHome = qEnvironmentVariable("XDG_CACHE_HOME")};
}

ProgramFiles programFiles(const QString &folder)
{
    return programFiles(folder, programEnvironment(folder));
}

void dropRelativeXdgFolders()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        if (qEnvironmentVariableIsSet(name) && !qEnvironmentVariable(name).startsWith(QLatin1Char('/')))
            qunsetenv(name);
    }
}

QStringList makeUserFolders(const ProgramFiles &files)
{
    QStringList problems;
    for (const QString &file : {files.config, files.capture, files.webData}) {
        const QString folder = QFileInfo(file).path();
        if (const QString problem = makeFolder(folder); !problem.isEmpty())
            problems.append(problem);
    }
    problems.removeDuplicates();
    return problems;
}

} // namespace lorvik
