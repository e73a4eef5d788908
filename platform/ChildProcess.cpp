/*
 * Starts one program with posix_spawn, then ends it with SIGTERM and, if need be, SIGKILL, reaping
 * it itself. start() records the process id and, where the kernel offers it, a pidfd. signal() and
 * exitedWithin() use the pidfd first; without one they fall back to kill() and to polling
 * waitpid(). end() chains these calls and then clears both fields.
 */
#include "ChildProcess.h"

#include "PlatformLog.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed to the child unchanged.
extern char **environ;

namespace lorvik {

namespace {

// Gives -1 when the build lacks pidfd_open or the kernel refuses it; callers then work with the
// process id alone.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

ChildProcess::~ChildProcess()
{
    // Only the descriptor is released here; ending and reaping the child is left to end().
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ChildProcess::start(const QString &programPath)
{
    if (started())
        return false;
    const QByteArray path = QFile::encodeName(programPath);
    // Checked before spawning, so a missing file (ENOENT) returns quietly while any other reason
    // is logged.
    if (::access(path.constData(), X_OK) != 0) {
        // An absent program is the usual case (the splash is optional); one that is there but cannot
        // be run is worth a word.
        const int error = errno;
        if (error != ENOENT)
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("%1：无法运行：%2").arg(programPath, systemErrorText(error));
        return false;
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling, whatever this process has installed.
    sigset_t all;
    sigfillset(&all);
    // Every signal, including those this process catches, reverts to its default in the child, and
    // the empty mask unblocks all of them; the flags make posix_spawn apply both settings.
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself rather than setting errno, which is why rc goes
    // to systemErrorText; argv[0] is the path itself.
    const int rc = ::posix_spawn(&pid, path.constData(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("%1：无法启动：%2").arg(programPath, systemErrorText(rc));
        return false;
    }
    m_pid = pid;
    // A failed pidfd_open leaves m_pidfd at -1; the child still counts as started.
    m_pidfd = openPidfd(pid);
    return true;
}

void ChildProcess::signal(int sig)
{
#ifdef SYS_pidfd_send_signal
    if (m_pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, m_pidfd, sig, nullptr, 0) == 0)
        return;
#endif
    // Still safe: the child has not been reaped, so the id is still this child's.
    ::kill(m_pid, sig);
}

bool ChildProcess::exitedWithin(int ms)
{
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const pid_t r = ::waitpid(m_pid, nullptr, WNOHANG);
        // ECHILD means no child of that id is left to wait for, which is taken as exited.
        if (r == m_pid || (r < 0 && errno == ECHILD))
            return true;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Nanoseconds may borrow: from 10.9 s to 11.1 s gives 1*1000 + (-800) = 200 ms.
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= ms)
            return false;
        // A pidfd turns readable when the child exits, so poll sleeps until then or for the rest
        // of the budget; without one the loop checks every 10 ms. An early wakeup just loops
        // again.
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(ms - elapsed));
        } else {
            ::usleep(10000);
        }
    }
}

void ChildProcess::end(int graceMs)
{
    if (!started())
        return;
    signal(SIGTERM);
    if (!exitedWithin(graceMs)) {
        signal(SIGKILL);
        exitedWithin(5000);
    }
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
    // Clearing the id makes started() false, so a repeated end() returns at once.
    m_pid = -1;
}

} // namespace lorvik
