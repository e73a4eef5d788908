#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace lorvik::test {

// The session bus address that means "none": a socket that does not exist. A program given no
// address at all finds no bus either, but then D-Bus starts one for it on the X display
// (autolaunch through dbus-launch, where dbus-x11 is installed, as on most desktops); that bus
// outlives the test and serves every later program on the display, which then behaves as on a
// desktop with a session bus. Every program a test starts is given this address or the address of
// a bus the test started itself.
inline constexpr char NoSessionBus[] = "unix:path=/nonexistent/lorvik-test-no-session-bus";

// A copy of the staged program in a throw-away program folder, started as a real process. The
// copy has a path of its own, so its single-instance lock and its config.ini are the test's alone.
class ProgramRun
{
public:
    ProgramRun();
    ~ProgramRun();

    QString folder() const { return m_dir.path(); }
    QString executable() const;
    bool copyProgram(bool withCatalog = true); // lorvik (and lorvik.dll) from the staged folder
    bool writeFile(const QString &name, const QByteArray &bytes, bool executable = false) const;

    // Starts one more copy of the program from this folder. Environment: the test's, with the
    // browser sandbox off (the tests run as root), software rendering and no session bus
    // (NoSessionBus); extraEnvironment ("NAME=value") comes last and wins, a bus of the test's own
    // included.
    QProcess *start(const QStringList &extraEnvironment = {});
    // Ends every copy started here and whatever each started (the browser engine's processes).
    void killAll();

private:
    QTemporaryDir m_dir;
    QList<QProcess *> m_processes;
};

// Runs a command and returns its standard output, trimmed; empty on failure.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000);

// X11 helpers through xdotool: the ids of the visible windows whose name matches the pattern.
QStringList visibleWindows(const QString &namePattern);

// The program's windows, by name.
const QString MainWindowName = QStringLiteral("^Lorvik$");
const QString PreviewWindowName = QStringLiteral("^网页抓图$");
const QString MessageBoxName = QStringLiteral("^提示$");

// Places inside the main window's client area, in pixels (the layout's twips / 15).
const QPoint FavouritesOption(108, 108); // opt(1) "收藏"
const QPoint CaptureHotSpot(180, 76);    // img(5) "保存图片"

// The first visible window of the process whose name matches, or empty text.
QString windowOf(qint64 pid, const QString &namePattern);

// A left click at a point of a window's client area, the way a person would with the mouse.
void clickIn(const QString &window, QPoint inside);

// Captures with the toolbar's hot spot, waits for the preview and closes it with Escape. False when
// no preview showed or it did not close. The program handles its input in order, so once the
// preview has shown, every click made before it has been handled too.
bool captureAndClosePreview(qint64 pid, const QString &mainWindow);

// Polls the condition until it holds or the time is up, serving this process's events meanwhile.
// With a description of what is awaited, a wait that runs out says so, with the time it waited.
bool waitFor(const std::function<bool()> &condition, int timeoutMs, const char *awaited = nullptr);

// The session buses D-Bus started by itself (autolaunch) for programs on this process's X
// display: the dbus-launch processes serving it, by process id.
QList<qint64> autolaunchedBuses();

// Tells the buses autolaunched on the display since it was made: a test holds one for its whole run
// and checks at the end that it left none behind.
class AutolaunchWatch
{
public:
    AutolaunchWatch() : m_before(autolaunchedBuses()) {}
    QList<qint64> started() const;

private:
    QList<qint64> m_before;
};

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

// The reader's own folders as a program finds them, for as long as it lives: the home folder and,
// when given, the desktop's setting of the pictures folder, a path under home written to
// ~/.config/user-dirs.dirs as xdg-user-dirs writes it ("图片" on a Chinese desktop). This process's
// HOME and XDG_CONFIG_HOME come back afterwards.
class UserFolders
{
public:
    explicit UserFolders(const QString &home, const QString &picturesSetting = {});
    ~UserFolders();
    UserFolders(const UserFolders &) = delete;
    UserFolders &operator=(const UserFolders &) = delete;

private:
    QByteArray m_home;
    QByteArray m_configHome;
    bool m_hadConfigHome = false;
};

} // namespace lorvik::test
