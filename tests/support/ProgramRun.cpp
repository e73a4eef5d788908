/*
 * Runs the built program as a separate process and drives it from outside. ProgramRun stages the
 * executable in its own folder and starts it with an environment for headless runs. On destruction
 * it kills every process it started, together with their descendants, which it finds through
 * /proc. The free functions drive X windows through xdotool and poll with waitFor. The small
 * classes change the environment, a folder's permissions or note the dbus-launch processes, and
 * each undoes its change or compares against what it noted.
 */
#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMultiHash>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace lorvik::test {

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    // The whole /proc file, or empty bytes when the process has gone or the file cannot be read.
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<qint64> processIds()
{
    QList<qint64> pids;
    // Only entries whose names parse as numbers are kept as process ids.
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number)
            pids.append(pid);
    }
    return pids;
}

// Every process below pid: its children, theirs, and so on.
QList<qint64> descendantsOf(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (qint64 p : processIds()) {
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after the last ')'.
        const QByteArray stat = procFile(p, "stat");
        // "1234 (a (b)) S 1000 ..." gives "S 1000 ..." after the last ')' and its blank, so
        // fields[1] is the parent, 1000.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // A process that ended meanwhile yields an empty stat, which splits into a single field
        // and is left out.
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), p);
    }
    QList<qint64> found;
    QList<qint64> next{pid};
    // Breadth first: each pid taken adds its children to both the result and the queue, so
    // grandchildren follow.
    while (!next.isEmpty()) {
        const QList<qint64> below = children.values(next.takeFirst());
        found += below;
        next += below;
    }
    return found;
}

} // namespace

ProgramRun::ProgramRun() = default;

ProgramRun::~ProgramRun()
{
    killAll();
}

QString ProgramRun::executable() const
{
    return m_dir.filePath(QStringLiteral("lorvik"));
}

bool ProgramRun::copyProgram(bool withCatalog)
{
    const QString stage = qEnvironmentVariable("LORVIK_STAGE_DIR");
    // The stage folder comes from LORVIK_STAGE_DIR; the copy fails when the executable is already
    // in place, so each run stages once.
    if (!QFile::copy(stage + QStringLiteral("/lorvik"), executable()))
        return false;
    // A missing or failed catalog copy still counts as success; only the executable is required.
    if (withCatalog && QFile::exists(stage + QStringLiteral("/lorvik.dll")))
        QFile::copy(stage + QStringLiteral("/lorvik.dll"), m_dir.filePath(QStringLiteral("lorvik.dll")));
    return true;
}

bool ProgramRun::writeFile(const QString &name, const QByteArray &bytes, bool executable) const
{
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    // Execute bits are added to whatever mode the new file got, after close, so the write is
    // complete first.
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

QProcess *ProgramRun::start(const QStringList &extraEnvironment)
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--disable-gpu --disable-background-networking"));
    // The session bus address is set to NoSessionBus, and the extra settings below can override
    // any of these entries.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QLatin1String(NoSessionBus));
    for (const QString &setting : extraEnvironment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setWorkingDirectory(m_dir.path());
    process->start(executable(), {});
    // A failed start is only logged; the process is still kept, so killAll deletes it later.
    if (!process->waitForStarted(30000))
        qWarning("the program did not start: %s", qPrintable(process->errorString()));
    m_processes.append(process);
    return process;
}

void ProgramRun::killAll()
{
    for (QProcess *p : std::as_const(m_processes)) {
        if (p->state() != QProcess::NotRunning) {
            // The browser engine's processes are the program's children; once it is gone they would
            // belong to no one, so they are found first and ended with it.
            const QList<qint64> below = descendantsOf(p->processId());
            p->kill();
            if (!p->waitForFinished(30000))
                qWarning("the program (pid %lld) did not end within 30 s of SIGKILL", p->processId());
            for (qint64 pid : below)
                ::kill(pid_t(pid), SIGKILL);
        }
        delete p;
    }
    m_processes.clear();
}

QString run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    // On timeout the process is killed and reaped, and an empty string is returned, the same as no
    // output.
    if (!p.waitForFinished(timeoutMs)) {
        qWarning("%s did not finish within %d ms", qPrintable(program), timeoutMs);
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList visibleWindows(const QString &namePattern)
{
    const QString out =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), namePattern});
    // Checked because splitting an empty string would give one empty id rather than none.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QString windowOf(qint64 pid, const QString &namePattern)
{
    const QString out =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), namePattern});
    // Only the first matching window is returned, or an empty string when none matched.
    return out.section(QLatin1Char('\n'), 0, 0);
}

void clickIn(const QString &window, QPoint inside)
{
    int x = 0, y = 0;
    const QStringList geometry = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                     .split(QLatin1Char('\n'));
    // The --shell output carries "X=..." and "Y=..." lines; a missing one leaves that coordinate
    // at 0.
    for (const QString &line : geometry) {
        if (line.startsWith(QLatin1String("X=")))
            x = line.mid(2).toInt();
        if (line.startsWith(QLatin1String("Y=")))
            y = line.mid(2).toInt();
    }
    // The point is relative to the window's top left: a window at X=100, Y=50 clicked at (10, 20)
    // gets the pointer at (110, 70).
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(x + inside.x()), QString::number(y + inside.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

bool captureAndClosePreview(qint64 pid, const QString &mainWindow)
{
    clickIn(mainWindow, CaptureHotSpot);
    QString preview;
    if (!waitFor([&] { return !(preview = windowOf(pid, PreviewWindowName)).isEmpty(); }, 60000,
                 "the capture preview")) {
        // Signal 0 only checks whether the pid still exists, telling a slow program apart from one
        // that has ended.
        qWarning("the program %s", ::kill(pid_t(pid), 0) == 0 ? "runs" : "has ended");
        return false;
    }
    // Escape as a person types it: into the window that has the keyboard focus, which is given to the
    // preview first. Tried again while the preview stays: without a window manager the focus may
    // still be on its way.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // --sync waits until the focus change is done before the key is sent.
        run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), preview,
                                        QStringLiteral("key"), QStringLiteral("Escape")});
        // Up to five rounds of 10 s each, so about 50 s pass before giving up.
        if (waitFor([&] { return windowOf(pid, PreviewWindowName).isEmpty(); }, 10000))
            return true;
    }
    qWarning("the capture preview did not close on Escape, pressed five times");
    return false;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs, const char *awaited)
{
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition())
            return true;
        // Events of this process are handled for up to 50 ms each round, so its timers and queued
        // signals still run while it waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    // One last check after the deadline, so a condition met during the final sleep still counts.
    if (condition())
        return true;
    if (awaited)
        qWarning("waited %lld ms for %s, in vain", clock.elapsed(), awaited);
    return false;
}

QList<qint64> autolaunchedBuses()
{
    const QByteArray display = "DISPLAY=" + qgetenv("DISPLAY");
    QList<qint64> buses;
    for (qint64 pid : processIds()) {
        const QList<QByteArray> arguments = procFile(pid, "cmdline").split('\0');
        // cmdline separates arguments by NUL: the first, the program, must end in "dbus-launch",
        // and some argument must start with "--autolaunch".
        if (arguments.isEmpty() || !arguments.constFirst().endsWith("dbus-launch") ||
            std::none_of(arguments.cbegin(), arguments.cend(),
                         [](const QByteArray &a) { return a.startsWith("--autolaunch"); }))
            continue;
        // Only buses for this display count: their environ must hold exactly the "DISPLAY=..."
        // entry this process has.
        if (procFile(pid, "environ").split('\0').contains(display))
            buses.append(pid);
    }
    return buses;
}

QList<qint64> AutolaunchWatch::started() const
{
    QList<qint64> now = autolaunchedBuses();
    // Pids already in m_before are dropped, leaving those started since that list was filled.
    for (qint64 pid : m_before)
        now.removeAll(pid);
    return now;
}

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : m_folder(folder)
{
    // Read and search for everyone, write for no one.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::ExeOther);
    // chattr +i makes the folder immutable even to a privileged process; its success is recorded,
    // so that the destructor undoes only what was done.
    m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_immutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    // Owner-only read, write and search is set here, not the mode the folder had before.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ReadOnlyFolder::effective() const
{
    QFile probe(m_folder + QStringLiteral("/.probe"));
    // If a file can be created, the folder is still writable, so the probe is removed and false
    // returned.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}

// HOME and XDG_CONFIG_HOME are saved first, together with whether the latter was set at all, for
// the destructor to restore.
UserFolders::UserFolders(const QString &home, const QString &picturesSetting)
    : m_home(qgetenv("HOME")), m_configHome(qgetenv("XDG_CONFIG_HOME")),
      m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("HOME", QFile::encodeName(home));
    // Unset so that configuration resolves under the new HOME, at $HOME/.config.
    qunsetenv("XDG_CONFIG_HOME");
    if (picturesSetting.isEmpty())
        return;
    QDir(home).mkpath(QStringLiteral(".config"));
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    // The setting is written relative to $HOME: "Photos" gives XDG_PICTURES_DIR="$HOME/Photos".
    if (!dirs.open(QIODevice::WriteOnly) ||
        dirs.write("XDG_PICTURES_DIR=\"$HOME/" + picturesSetting.toUtf8() + "\"\n") < 0)
        qWarning("cannot write %s", qPrintable(dirs.fileName()));
}

UserFolders::~UserFolders()
{
    qputenv("HOME", m_home);
    // An XDG_CONFIG_HOME that was unset before stays unset, as the constructor left it.
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_configHome);
}

} // namespace lorvik::test
