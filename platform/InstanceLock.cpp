#include "InstanceLock.h"

#include "PlatformLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lorvik {

InstanceLock::InstanceLock(const QString &executablePath, const QString &lockFolder)
{
    QString folder = lockFolder;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    const QByteArray key =
        QCryptographicHash::hash(executablePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_path = QStringLiteral("%1/lorvik-%2-%3.lock").arg(folder).arg(::getuid()).arg(QString::fromLatin1(key));
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::anotherRunning()
{
    if (m_held)
        return false;
    if (m_fd < 0) {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            // No place for a lock: behave as the only copy rather than refuse to start.
            const int error = errno;
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("%1：无法建立单实例锁：%2").arg(m_path, systemErrorText(error));
            return false;
        }
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_held = true;
        return false;
    }
    return errno == EWOULDBLOCK;
}

} // namespace lorvik
