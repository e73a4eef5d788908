#pragma once

#include <ProgramRun.h>

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

namespace lorvik::test {

// Places inside the main window's client area, in pixels (the layout's twips / 15).
const QPoint FavouritesOption(108, 108); // opt(1) "收藏"
const QPoint CaptureHotSpot(180, 76);    // img(5) "保存图片"

const QString MainWindowName = QStringLiteral("^Lorvik$");
const QString PreviewWindowName = QStringLiteral("^网页抓图$");

// The first visible window of the process whose name matches, or empty text.
QString windowOf(qint64 pid, const QString &namePattern);

// Starts one more copy of the program and waits for its main window; the process, with the window's
// id in *window (empty when none showed within the time) and the time from start to window in
// *shownAfterMs. A copy that ends before showing a window (as when it cannot reach the display on a
// busy machine) is reported and started again, twice at most.
QProcess *startShown(ProgramRun &program, QString *window, int timeoutMs = 60000,
                     qint64 *shownAfterMs = nullptr);

// A left click at a point of a window's client area, the way a person would with the mouse.
void clickIn(const QString &window, QPoint inside);

// Captures with the toolbar's hot spot, waits for the preview and closes it with Escape. False when
// no preview showed or it did not close.
bool captureAndClosePreview(qint64 pid, const QString &mainWindow);

// Asks the program to end as the system does at shutdown (SIGTERM: it saves without asking) and
// waits for it. True when it ended by itself with exit code 0.
bool endLikeShutdown(QProcess *program, int timeoutMs = 60000);

// Sets the file size limit (RLIMIT_FSIZE) of a running process, as a full disk would stop it.
bool limitFileSize(qint64 pid, rlim_t bytes);

QByteArray readAll(const QString &path);

// The hidden files a replacement leaves behind if it is stopped halfway (".config.ini.XXXXXX",
// ".tmp.bmp.XXXXXX", Qt's "tmp.bmp.XXXXXX" and the like): everything in the folder that is not in
// the expected list.
QStringList strayFiles(const QString &folder, const QStringList &expected);

// A tiny valid capture file: a 1 x 1 BMP of one colour.
QByteArray onePixelBmp(quint8 blue, quint8 green, quint8 red);

// Makes a folder read-only for everyone, root included (no write permission and, where the file
// system allows it, the immutable attribute), and undoes it when it goes out of scope.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // True when not even this process (root) can create a file in it.
    bool effective() const;

private:
    QString m_folder;
    bool m_immutable = false;
};

} // namespace lorvik::test
