/*
 * Process-level helpers for the reliability tests: start a program copy and wait for its window,
 * end it with SIGTERM as at shutdown, cap its file size, list leftover files and make a tiny BMP.
 * startShown and endLikeShutdown are meant to be used as a pair on the same QProcess.
 */
#include "ReliabilityKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <sys/resource.h>

namespace lorvik::test {

QProcess *startShown(ProgramRun &program, QString *window, int timeoutMs, qint64 *shownAfterMs)
{
    QProcess *lorvik = nullptr;
    // A new attempt happens only when the process ended without a window. A process still running
    // after the timeout is returned as it is, without a retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        lorvik = program.start();
        // Cleared because the wait below assigns it only when a window is found.
        window->clear();
        waitFor(
            [&] {
                // The assignment inside the condition stores the window id as a side effect of
                // polling.
                return lorvik->state() != QProcess::Running ||
                       !(*window = windowOf(lorvik->processId(), MainWindowName)).isEmpty();
            },
            timeoutMs);
        if (shownAfterMs)
            *shownAfterMs = clock.elapsed();
        if (!window->isEmpty() || lorvik->state() == QProcess::Running)
            break;
        qWarning("the program ended before its window showed (%s %d); starting it again",
                 lorvik->exitStatus() == QProcess::NormalExit ? "exit code" : "signal", lorvik->exitCode());
    }
    if (window->isEmpty())
        qWarning("no main window within %d ms", timeoutMs);
    return lorvik;
}

bool endLikeShutdown(QProcess *program, int timeoutMs)
{
    // A process that is not running gets no signal and counts as a failure.
    if (program->state() != QProcess::Running)
        return false;
    ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
    if (!program->waitForFinished(timeoutMs)) {
        qWarning("the program did not end within %d ms of SIGTERM", timeoutMs);
        return false;
    }
    if (program->exitStatus() != QProcess::NormalExit || program->exitCode() != 0) {
        qWarning("the program ended %s with %d",
                 program->exitStatus() == QProcess::NormalExit ? "with code" : "by signal",
                 program->exitCode());
        return false;
    }
    return true;
}

bool limitFileSize(qint64 pid, rlim_t bytes)
{
    rlimit limit{};
    // The current limits are read first, so only the soft limit changes and the hard limit stays.
    // A value above the hard limit makes the second call fail.
    if (::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, nullptr, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

QStringList strayFiles(const QString &folder, const QStringList &expected)
{
    QStringList stray;
    const QStringList present =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : present) {
        if (!expected.contains(name))
            stray.append(name);
    }
    return stray;
}

QByteArray onePixelBmp(quint8 blue, quint8 green, quint8 red)
{
    // 58 bytes: a 14-byte file header, a 40-byte info header and one pixel row of 3 colour bytes
    // padded to 4. Every byte not set here stays zero.
    QByteArray bmp(58, '\0');
    char *d = bmp.data();
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<qint32>(58, d + 2);
    qToLittleEndian<qint32>(54, d + 10);
    qToLittleEndian<qint32>(40, d + 14);
    qToLittleEndian<qint32>(1, d + 18);
    qToLittleEndian<qint32>(1, d + 22);
    qToLittleEndian<qint16>(1, d + 26);
    qToLittleEndian<qint16>(24, d + 28);
    // BMP stores a pixel as blue, green, red, which is the order of the parameters.
    d[54] = char(blue);
    d[55] = char(green);
    d[56] = char(red);
    return bmp;
}

} // namespace lorvik::test
