#pragma once

#include <QString>

namespace lorvik {

// The text of one of the program's resources (a page of its own, a script), read as UTF-8; empty,
// and logged, when it is missing.
QString resourceText(const QString &path);

} // namespace lorvik
