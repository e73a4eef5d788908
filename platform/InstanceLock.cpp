#include "InstanceLock.h"

#include "PlatformLog.h"
#include "ProgramFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Why the folder cannot hold the lock, or empty text when it can.
QString folderProblem(const QString &folder)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        const int error = errno;
        return QStringLiteral("所在文件夹%1").arg(systemErrorText(error));
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("所在文件夹是链接");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("所在文件夹不是文件夹");
    if (st.st_uid != ::getuid())
        return QStringLiteral("所在文件夹属于其他用户");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("其他用户可以写入所在文件夹");
    return {};
}

// The session's runtime folder when no one else can write it; else a folder "lock" in the user's
// cache folder of the program, made for the user alone when it is missing (the cache folder itself
// keeps the ordinary mode the user's folders are made with). Empty when there is neither.
QString defaultLockFolder()
{
    // A relative runtime folder is an invalid one, to be ignored.
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (runtime.startsWith(QLatin1Char('/'))) {
        const QString problem = folderProblem(runtime);
        if (problem.isEmpty())
            return runtime;
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("XDG_RUNTIME_DIR %1 不用于单实例锁：%2").arg(runtime, problem);
    }
    const QString cache = userCacheFolder(userEnvironment());
    if (cache.isEmpty())
        return {};
    const QString own = cache + QStringLiteral("/lock");
    const QByteArray path = QFile::encodeName(own);
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0 && errno == ENOENT) {
        // The folders above are the user's ordinary ones; only the last is private.
        QDir().mkpath(QFileInfo(own).path());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("%1：无法建立文件夹：%2").arg(own, systemErrorText(error));
        }
    }
    return own;
}

} // namespace

InstanceLock::InstanceLock(const QString &executablePath, const QString &lockFolder)
    : m_folder(lockFolder.isEmpty() ? defaultLockFolder() : QDir::cleanPath(lockFolder))
{
    if (m_folder.isEmpty())
        return;
    const QByteArray key =
        QCryptographicHash::hash(executablePath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_path =
        QStringLiteral("%1/lorvik-%2-%3.lock").arg(m_folder).arg(::getuid()).arg(QString::fromLatin1(key));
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
    if (m_folder.isEmpty())
        return refuseLockFile(QStringLiteral("没有运行时文件夹，也没有主文件夹"));
    if (const QString problem = folderProblem(m_folder); !problem.isEmpty())
        return refuseLockFile(problem);
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Never through a link, and never anything but our own plain file, whatever stands under the
        // name: a folder given by a caller, or one that was shared before, may hold anything.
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
