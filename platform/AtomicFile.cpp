#include "AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik {

namespace {

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, static_cast<size_t>(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        left -= done;
    }
    return true;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool fillAndSync(int fd, mode_t mode, const QByteArray &content)
{
    return ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
}

enum class Written { Yes, No, Unsupported };

// The new content goes into a file without a name (O_TMPFILE), which gets one only when it is
// complete and on disk, and is renamed over the target at once: a process killed while it writes
// leaves nothing behind. One killed in the instant between naming and renaming leaves the finished
// file under the one name this step uses, which the next write of the same file takes over: such
// files never pile up. Unsupported, with nothing written, where the file system has no such files
// or the finished file cannot be named.
Written replaceThroughUnnamed(const QByteArray &folder, const QByteArray &pending, const QByteArray &target,
                              mode_t mode, const QByteArray &content)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Written::Unsupported : Written::No;
    if (!fillAndSync(fd, mode, content)) {
        ::close(fd);
        return Written::No;
    }
    // Named through /proc, which every user may do (AT_EMPTY_PATH needs a capability).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    bool named = false;
    for (int attempt = 0; !named && attempt < 3; ++attempt) {
        ::unlink(pending.constData());
        named = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, pending.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!named && errno != EEXIST)
            break;
    }
    const bool renamed = named && ::rename(pending.constData(), target.constData()) == 0;
    if (named && !renamed)
        ::unlink(pending.constData());
    const bool closed = ::close(fd) == 0;
    if (!named)
        return Written::Unsupported;
    return renamed && closed ? Written::Yes : Written::No;
}

// The same with a file named from the start (mkostemp), removed again when anything fails.
bool writeNamed(const QByteArray &pattern, mode_t mode, const QByteArray &content, QByteArray *temporary)
{
    *temporary = pattern;
    const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fillAndSync(fd, mode, content);
    if (::close(fd) != 0 || !ok) {
        ::unlink(temporary->constData());
        return false;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &content)
{
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return false;
    char resolved[PATH_MAX];
    struct stat st = {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || !::realpath(target.constData(), resolved))
            return false;
        target = resolved;
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash == 0 ? 1 : slash);
    const QByteArray name = target.mid(slash + 1);
    const QByteArray hidden = folder + (folder.endsWith('/') ? "." : "/.") + name;
    const QByteArray pattern = hidden + ".XXXXXX";
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
    const Written unnamed = replaceThroughUnnamed(folder, hidden + ".new", target, mode, content);
    if (unnamed == Written::No)
        return false;
    if (unnamed == Written::Unsupported) {
        QByteArray temporary;
        if (!writeNamed(pattern, mode, content, &temporary))
            return false;
        if (::rename(temporary.constData(), target.constData()) != 0) {
            ::unlink(temporary.constData());
            return false;
        }
    }
    // The rename itself is made durable by syncing the folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace lorvik
