#include "ProgramFolder.h"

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

} // namespace lorvik
