#pragma once

#include <QByteArray>
#include <QString>

namespace lorvik {

// Replaces the file's content in one step: the bytes go to a temporary file in the same folder, which
// is synced to disk and then renamed over the file. Every byte is checked on its way out; on any
// failure (a full disk, a folder that may not be written) the temporary file is removed, the old file
// stays whole and the result is false. A new file gets the usual permissions, a replaced one keeps
// its own; a symbolic link is followed, so the file it names is replaced.
bool writeFileAtomically(const QString &path, const QByteArray &content);

} // namespace lorvik
