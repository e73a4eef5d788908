/*
 * A missing or unreadable resource logs a warning and yields an empty string.
 */
#include "ResourceText.h"

#include "Logging.h"

#include <QFile>

namespace lorvik {

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "missing resource" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace lorvik
