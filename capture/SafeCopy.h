#pragma once

#include <QString>

namespace lorvik {

// Copies source to target byte for byte, replacing target whole. The copy is written to a
// temporary file beside target and renamed over it only when complete, so a copy that fails (a
// missing source, a full disk, a folder without write permission) leaves no partial target and an
// existing target as it was. True when the copy is in place.
bool copyFileWhole(const QString &source, const QString &target);

} // namespace lorvik
