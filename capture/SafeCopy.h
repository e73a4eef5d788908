#pragma once

#include <AtomicFile.h>

#include <QString>

namespace lorvik {

// Copies source to target byte for byte, replacing target whole (fillFileAtomically, synced to disk:
// a saved copy is the user's own file). The copy gets no name until it is complete, so a copy that
// fails (a missing source, a full disk, a folder without write permission) leaves no partial target
// and an existing target as it was. An existing target that may not be written is refused (EACCES)
// rather than replaced. The result carries the system's reason for a failure, which is also logged.
[[nodiscard]] WriteResult copyFileWhole(const QString &source, const QString &target);

} // namespace lorvik
