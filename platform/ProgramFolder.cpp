#include "ProgramFolder.h"

#include "modMain.h"

#include <QDir>
#include <QFileInfo>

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

ProgramFiles programFiles(const QString &folder)
{
    return {.catalog = programFile(folder, CatalogFileName),
            .config = programFile(folder, ConfigFileName),
            .capture = programFile(folder, CaptureFileName),
            .splash = programFile(folder, SplashFileName),
            .filters = programFile(folder, QStringLiteral("filters/filters.bin"))};
}

} // namespace lorvik
