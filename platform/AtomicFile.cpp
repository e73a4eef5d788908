#include "AtomicFile.h"

#include "PlatformLog.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik {

namespace {

// The error number of the call that just failed; never 0, so that a failure always reads as one.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

mode_t newFileMode(NewFileAccess access)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (access == NewFileAccess::OwnerOnly ? 0600 : 0666) & ~mask;
}

int fillAndSync(int fd, mode_t mode, const FileContent &fill, FileKind kind)
{
    if (::fchmod(fd, mode) != 0)
        return lastError();
    FileSink sink(fd);
    if (const int error = fill(sink))
        return error;
    if (kind == FileKind::Durable && ::fsync(fd) != 0)
        return lastError();
    return 0;
}

struct Attempt
{
    enum Outcome { Done, Failed, Unsupported } outcome = Failed;
    int error = 0;
};

// The new content goes into a file without a name (O_TMPFILE), which gets one only when it is
// complete and on disk, and is renamed over the target at once: a process killed while it writes
// leaves nothing behind. One killed in the instant between naming and renaming leaves the finished
// file under the one name this step uses, which the next write of the same file takes over: such
// files never pile up. Unsupported, with nothing written, where the file system has no such files
// or the finished file cannot be named.
Attempt replaceThroughUnnamed(const QByteArray &folder, const QByteArray &pending, const QByteArray &target,
                              mode_t mode, const FileContent &fill, FileKind kind)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = lastError();
        const bool unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
        return {unsupported ? Attempt::Unsupported : Attempt::Failed, error};
    }
    if (const int error = fillAndSync(fd, mode, fill, kind)) {
        ::close(fd);
        return {Attempt::Failed, error};
    }
    // Named through /proc, which every user may do (AT_EMPTY_PATH needs a capability).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    bool named = false;
    int error = 0;
    for (int attempt = 0; !named && attempt < 3; ++attempt) {
        ::unlink(pending.constData());
        named = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, pending.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!named) {
            error = lastError();
            if (error != EEXIST)
                break;
        }
    }
    if (!named) {
        ::close(fd);
        return {Attempt::Unsupported, error};
    }
    error = 0;
    if (::rename(pending.constData(), target.constData()) != 0) {
        error = lastError();
        ::unlink(pending.constData());
    }
    if (::close(fd) != 0 && error == 0)
        error = lastError();
    return {error == 0 ? Attempt::Done : Attempt::Failed, error};
}

// The same with a file named from the start (mkostemp), removed again when anything fails.
int writeNamed(const QByteArray &pattern, mode_t mode, const FileContent &fill, FileKind kind,
               QByteArray *temporary)
{
    *temporary = pattern;
    const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0)
        return lastError();
    int error = fillAndSync(fd, mode, fill, kind);
    if (::close(fd) != 0 && error == 0)
        error = lastError();
    if (error != 0)
        ::unlink(temporary->constData());
    return error;
}

} // namespace

QString WriteResult::reason() const
{
    return ok() ? QString() : systemErrorText(error);
}

QString WriteResult::readerReason() const
{
    switch (error) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EFBIG:
        return QStringLiteral("文件超出了系统允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入这个文件夹的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    default:
        return reason();
    }
}

WriteResult WriteResult::failed(int error)
{
    return {error != 0 ? error : EIO};
}

int FileSink::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(m_fd, data, static_cast<size_t>(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return lastError();
        if (done == 0)
            return EIO;
        data += done;
        left -= done;
    }
    return 0;
}

WriteResult writeFileAtomically(const QString &path, const QByteArray &content, FileKind kind,
                                NewFileAccess access)
{
    return fillFileAtomically(
        path, [&content](FileSink &sink) { return sink.write(content); }, kind, access);
}

WriteResult fillFileAtomically(const QString &path, const FileContent &fill, FileKind kind,
                               NewFileAccess access)
{
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return WriteResult::failed(ENOENT);
    struct stat st = {};
    bool exists = false;
    if (kind == FileKind::Scratch) {
        // The name itself is replaced, whatever stands under it: a link is not followed.
        exists = ::lstat(target.constData(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode))
            return WriteResult::failed(EISDIR);
        exists = exists && S_ISREG(st.st_mode);
    } else {
        exists = ::stat(target.constData(), &st) == 0;
        if (exists) {
            if (S_ISDIR(st.st_mode))
                return WriteResult::failed(EISDIR);
            if (!S_ISREG(st.st_mode))
                return WriteResult::failed(EINVAL);
            char resolved[PATH_MAX];
            if (!::realpath(target.constData(), resolved))
                return WriteResult::failed(lastError());
            target = resolved;
        }
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
    const QByteArray name = target.mid(slash + 1);
    const QByteArray hidden = folder + (folder.endsWith('/') ? "." : "/.") + name;
    const QByteArray pattern = hidden + ".XXXXXX";
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode(access);
    const Attempt unnamed = replaceThroughUnnamed(folder, hidden + ".new", target, mode, fill, kind);
    if (unnamed.outcome == Attempt::Failed)
        return WriteResult::failed(unnamed.error);
    if (unnamed.outcome == Attempt::Unsupported) {
        QByteArray temporary;
        if (const int error = writeNamed(pattern, mode, fill, kind, &temporary))
            return WriteResult::failed(error);
        if (::rename(temporary.constData(), target.constData()) != 0) {
            const int error = lastError();
            ::unlink(temporary.constData());
            return WriteResult::failed(error);
        }
    }
    if (kind == FileKind::Durable) {
        // The rename itself is made durable by syncing the folder.
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return {};
}

} // namespace lorvik
