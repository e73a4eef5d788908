#include "InstanceLock.h"

#include "PlatformLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik {

namespace {

// How often a lock whose file a leaving copy removed meanwhile is taken again, on the file now
// under the name. Each time means another copy ended in between: a handful is plenty.
constexpr int LockAttempts = 16;

int lockNow(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

} // namespace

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
    if (m_fd < 0)
        return;
    // Removed while still held: a copy that opened this file before it went finds, once it has the
    // lock, that the name no longer leads to it, and locks the file under the name instead.
    if (m_held)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

bool InstanceLock::anotherRunning()
{
    if (m_held)
        return false;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Never through a link, and never anything but our own plain file: in a shared temp folder
        // another user may have put something under the name first.
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0)
            return refuseLockFile(systemErrorText(errno));
        struct stat opened = {};
        if (::fstat(m_fd, &opened) != 0)
            return refuseLockFile(systemErrorText(errno));
        if (!S_ISREG(opened.st_mode))
            return refuseLockFile(QStringLiteral("不是普通文件"));
        if (opened.st_uid != ::getuid())
            return refuseLockFile(QStringLiteral("属于其他用户"));

        if (const int error = lockNow(m_fd)) {
            if (error == EWOULDBLOCK)
                return true;
            return refuseLockFile(systemErrorText(error));
        }
        struct stat named = {};
        if (::stat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            m_held = true;
            return false;
        }
        // The copy that held it removed the file as it ended: this lock guards nothing any more.
    }
    return refuseLockFile(QStringLiteral("锁文件不断被删除"));
}

bool InstanceLock::refuseLockFile(const QString &why)
{
    // No usable lock: behave as the only copy rather than refuse to start.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    qCWarning(lcPlatform).noquote() << QStringLiteral("%1：无法建立单实例锁：%2").arg(m_path, why);
    return false;
}

} // namespace lorvik
