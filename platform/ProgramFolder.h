#pragma once

#include <QStandardPaths>
#include <QString>

namespace lorvik {

// The folder that holds the running executable, resolved from the process itself
// (/proc/self/exe), without a trailing separator. Empty when it cannot be resolved.
QString programFolder();

// A file of the program folder: the folder and the name joined with "/".
QString programFile(const QString &folder, const QString &name);

// The desktop's folder of that kind (pictures, downloads, ...) when it exists, else the home folder:
// where a dialog that saves the user's file starts.
QString existingStandardFolder(QStandardPaths::StandardLocation location);

} // namespace lorvik
