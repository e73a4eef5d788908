#include "ProgramFolder.h"

#include "PlatformLog.h"
#include "modMain.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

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

// A password database entry larger than this is taken for a broken one.
constexpr size_t MaxAccountEntryBytes = 1 << 20;

bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

// The home folder of the user's account in the password database; empty when there is none.
QString accountHome()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 16384);
    passwd entry = {};
    passwd *found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < MaxAccountEntryBytes)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("no account entry for user %1: %2")
                   .arg(::getuid())
                   .arg(error != 0 ? systemErrorText(error) : QStringLiteral("none"));
        return {};
    }
    return QFile::decodeName(found->pw_dir);
}

// The program's folder under an XDG base folder: under the variable's value when it is an absolute
// path, else under the default below home; empty when home is not an absolute path either.
QString userFolder(const QString &value, const QString &home, const QString &fallback)
{
    QString base = value;
    if (!isAbsolute(base)) {
        if (!isAbsolute(home))
            return {};
        base = home + QLatin1Char('/') + fallback;
    }
    return QDir::cleanPath(base + QLatin1Char('/') + UserFolderName);
}

QString userFile(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : programFile(folder, name);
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
    files.config =
        userFile(userFolder(environment.configHome, home, QStringLiteral(".config")), ConfigFileName);
    files.capture = userFile(userCacheFolder(environment), CaptureFileName);
    files.webData =
        userFile(userFolder(environment.dataHome, home, QStringLiteral(".local/share")), WebDataFolderName);
    return files;
}

QString userCacheFolder(const ProgramEnvironment &environment)
{
    return userFolder(environment.cacheHome, environment.home, QStringLiteral(".cache"));
}

ProgramEnvironment userEnvironment()
{
    // HOME may be unset (a service, "env -i") or relative (a mistake), and Qt's own answer is then
    // "/" or the relative path: files would go under the root folder or the working folder.
    QString home = qEnvironmentVariable("HOME");
    if (!isAbsolute(home))
        home = accountHome();
    return {.systemInstall = false,
            .home = home,
            .configHome = qEnvironmentVariable("XDG_CONFIG_HOME"),
            .dataHome = qEnvironmentVariable("XDG_DATA_HOME"),
            .cacheHome = qEnvironmentVariable("XDG_CACHE_HOME")};
}

ProgramEnvironment programEnvironment(const QString &folder)
{
    ProgramEnvironment environment = userEnvironment();
    environment.systemInstall = QFileInfo::exists(programFile(folder, SystemInstallMarkerName));
    return environment;
}

ProgramFiles programFiles(const QString &folder)
{
    return programFiles(folder, programEnvironment(folder));
}

void dropRelativeXdgFolders()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        if (qEnvironmentVariableIsSet(name) && !isAbsolute(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
}

QStringList makeUserFolders(const ProgramFiles &files)
{
    QStringList problems;
    for (const QString &file : {files.config, files.capture, files.webData}) {
        if (file.isEmpty()) {
            problems.append(
                QStringLiteral("no home folder: HOME is not an absolute path and the account has no home"));
            continue;
        }
        const QString folder = QFileInfo(file).path();
        if (const QString problem = makeFolder(folder); !problem.isEmpty())
            problems.append(problem);
    }
    problems.removeDuplicates();
    return problems;
}

} // namespace lorvik
