#pragma once

#include <QByteArray>
#include <QString>

namespace lorvik {

// Replaces the file's content in one step: the bytes go to a temporary file in the same folder, which
// is synced to disk and then renamed over the file. The temporary file has no name until it is
// complete (O_TMPFILE, where the file system allows it), so a process killed while it writes leaves
// nothing behind. Every byte is checked on its way out; on any failure (a full disk, a folder that
// may not be written) the temporary file is removed, the old file stays whole and the result is
// false. A new file gets the usual permissions, a replaced one keeps its own; a symbolic link to a
// file is followed, so the file it names is replaced, while a dangling link is replaced by the new
// file: nothing is created where it points.
bool writeFileAtomically(const QString &path, const QByteArray &content);

} // namespace lorvik
