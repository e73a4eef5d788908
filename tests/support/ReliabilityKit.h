#pragma once

#include <Files.h>
#include <ProgramRun.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace lorvik::test {

// Starts one more copy of the program and waits for its main window; the process, with the window's
// id in *window (empty when none showed within the time) and the time from start to window in
// *shownAfterMs. A copy that ends before showing a window (as when it cannot reach the display on a
// busy machine) is reported and started again, twice at most.
QProcess *startShown(ProgramRun &program, QString *window, int timeoutMs = 60000,
                     qint64 *shownAfterMs = nullptr);

// Asks the program to end as the system does at shutdown (SIGTERM: it saves without asking) and
// waits for it. True when it ended by itself with exit code 0.
bool endLikeShutdown(QProcess *program, int timeoutMs = 60000);

// Sets the file size limit (RLIMIT_FSIZE) of a running process, as a full disk would stop it.
bool limitFileSize(qint64 pid, rlim_t bytes);

// The hidden files a replacement leaves behind if it is stopped halfway (".config.ini.XXXXXX",
// ".tmp.bmp.XXXXXX", Qt's "tmp.bmp.XXXXXX" and the like): everything in the folder that is not in
// the expected list.
QStringList strayFiles(const QString &folder, const QStringList &expected);

// A tiny valid capture file: a 1 x 1 BMP of one colour.
QByteArray onePixelBmp(quint8 blue, quint8 green, quint8 red);

} // namespace lorvik::test
