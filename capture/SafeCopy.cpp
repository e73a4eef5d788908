/*
 * Copies a file byte for byte into a target that is replaced whole, and logs any failure.
 * copyFileWhole calls copy, which opens the source and refuses a folder or an existing target it
 * may not write. It then hands copyFrom to fillFileAtomically, which streams the source into the
 * sink in 1 MiB chunks. The source descriptor is closed on every path.
 */
#include "SafeCopy.h"

#include "CaptureLog.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik {

namespace {

constexpr qsizetype ChunkBytes = 1 << 20;

// The source's bytes from its start, read by position so that a second call copies them again.
int copyFrom(int in, FileSink &sink)
{
    // One buffer of 1 << 20 = 1,048,576 bytes is reused for every chunk.
    QByteArray buffer(ChunkBytes, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(in, buffer.data(), size_t(buffer.size()), offset);
        // A read interrupted by a signal is retried at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        // A return of 0 is the end of the file: a 2.5 MiB source typically takes reads of 1, 1 and
        // 0.5 MiB, then one of 0.
        if (got == 0)
            return 0;
        // A nonzero result from the sink ends the copy and is passed back as it is.
        if (const int error = sink.write(QByteArrayView(buffer.constData(), got)))
            return error;
        offset += got;
    }
}

WriteResult copy(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return WriteResult::failed(errno);
    struct stat st = {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        // st starts zero-filled, so when fstat fails S_ISDIR is false and fstat's own errno is
        // reported.
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return WriteResult::failed(error);
    }
    // A file its owner made read-only is not replaced behind their back.
    const QByteArray targetPath = QFile::encodeName(target);
    // The copy is refused only when the target exists and write access is denied with EACCES,
    // checked with the effective IDs; a missing target falls through to the atomic write.
    if (::faccessat(AT_FDCWD, targetPath.constData(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        ::close(in);
        return WriteResult::failed(EACCES);
    }
    const WriteResult written =
        fillFileAtomically(target, [in](FileSink &sink) { return copyFrom(in, sink); });
    ::close(in);
    return written;
}

} // namespace

WriteResult copyFileWhole(const QString &source, const QString &target)
{
    const WriteResult copied = copy(source, target);
    if (!copied)
        qCWarning(lcCapture).noquote()
            << QStringLiteral("%1 → %2：无法复制：%3").arg(source, target, copied.reason());
    return copied;
}

} // namespace lorvik
