#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace lorvik {

// What became of a write: error is 0 when it happened, else the system's error number (errno) of the
// step that failed. A full disk shows as ENOSPC, EFBIG (a file size limit) or EDQUOT; a refusal as
// EACCES, EPERM or EROFS; a folder that is gone as ENOENT or ENOTDIR.
struct WriteResult
{
    int error = 0;

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }

    // The system's words for the error, empty when the write happened.
    QString reason() const;
    // The same in the reader's words (Simplified Chinese), for a message about the user's own file.
    QString readerReason() const;

    // A failure: an error number of 0 (nothing set errno) becomes EIO, so that it never reads as ok.
    static WriteResult failed(int error);
};

// What a replaced file is to the program.
enum class FileKind {
    // Data the user keeps (config.ini, a saved copy): the content and the rename reach the disk before
    // the call returns, and a symbolic link to a file is followed, so the file it names is replaced
    // and the link stays; a dangling link is replaced by the new file, nothing is created where it
    // points.
    Durable,
    // The program's scratch file in its own folder (tmp.bmp), redone at every use: nothing is waited
    // for, and whatever stands under its name is replaced, a link included, so nothing outside the
    // folder is ever written.
    Scratch,
};

// Who may read a file the write creates. A replaced file always keeps the permissions it had.
enum class NewFileAccess {
    Usual,     // as the user's file-creation mask allows
    OwnerOnly, // the user alone (0600): settings and pictures of what the reader was reading
};

// Replaces the file's content in one step: the bytes go to a temporary file in the same folder, which
// is then renamed over the file. The temporary file has no name until it is complete (O_TMPFILE,
// where the file system allows it), so a process killed while it writes leaves nothing behind. Every
// byte is checked on its way out; on any failure (a full disk, a folder that may not be written) the
// temporary file is removed, the old file stays whole and the result carries the reason. A new file
// gets the permissions access says, a replaced one keeps its own; links are handled as kind says. A folder
// is never replaced (EISDIR). Logs nothing: the caller knows what the file is for and says so.
[[nodiscard]] WriteResult writeFileAtomically(const QString &path, const QByteArray &content,
                                              FileKind kind = FileKind::Durable,
                                              NewFileAccess access = NewFileAccess::Usual);

// Where content produced piece by piece goes: write() hands every byte on, and gives 0 or the error
// number of the write that failed.
class FileSink
{
public:
    explicit FileSink(int fd) : m_fd(fd) {}
    [[nodiscard]] int write(QByteArrayView bytes);

private:
    int m_fd = -1;
};

// Writes the whole content into a fresh, empty file through the sink; 0, or the error number of what
// failed. It may be called a second time, for another fresh file, when the first cannot be named: it
// must then write the same content again from its start.
using FileContent = std::function<int(FileSink &sink)>;

// writeFileAtomically for content too large to hold at once (a copy of a file): the same steps and
// guarantees, the content produced by fill.
[[nodiscard]] WriteResult fillFileAtomically(const QString &path, const FileContent &fill,
                                             FileKind kind = FileKind::Durable,
                                             NewFileAccess access = NewFileAccess::Usual);

} // namespace lorvik
