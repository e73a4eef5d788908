#pragma once

#include <QStandardPaths>
#include <QString>

namespace lorvik {

// The folder that holds the running executable, resolved from the process itself
// (/proc/self/exe), without a trailing separator. Empty when it cannot be resolved.
QString programFolder();

// A file of the program folder: the folder and the name joined with "/".
QString programFile(const QString &folder, const QString &name);

// Where the program's own files are for a program folder: every part that opens one of them is
// handed its path from here.
struct ProgramFiles
{
    QString catalog; // lorvik.dll
    QString config;  // config.ini
    QString capture; // tmp.bmp
    QString splash;  // the splash program
    QString filters; // the compiled ad and tracker lists, filters/filters.bin
};
ProgramFiles programFiles(const QString &folder);

// The desktop's folder of that kind (pictures, downloads, ...) when it exists, else the home folder:
// where a dialog that saves the user's file starts.
QString existingStandardFolder(QStandardPaths::StandardLocation location);

} // namespace lorvik
