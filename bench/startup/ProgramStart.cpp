/*
 * Starts a program in a folder and environment, times it to its first mapped window, and later
 * reads the start-up trace lines it wrote to standard error. Those lines carry wall-clock
 * microseconds, so the constructor also takes a realtime stamp just before the start and stages()
 * subtracts it from each line's stamp.
 */
#include "ProgramStart.h"

#include <QElapsedTimer>
#include <QFile>

#include <XWindows.h>

#include <ctime>

namespace {

qint64 wallClockUs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // For example, tv_sec 2 and tv_nsec 500000 give 2000500 microseconds.
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

ProgramStart::ProgramStart(const QString &program, const QString &folder, const QProcessEnvironment &env,
                           const QStringList &arguments, const QString &errorFile)
    : m_errorFile(errorFile)
{
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(errorFile.isEmpty() ? QProcess::nullDevice() : errorFile);
    // The server reports the program's window as it maps: nothing polls the display meanwhile.
    lorvik::test::XWindows display;
    // Watching begins before the start so that a window mapped at once is not missed.
    display.watchMaps();
    QElapsedTimer clock;
    clock.start();
    m_startedUs = wallClockUs();
    m_process.start(program, arguments);
    m_process.waitForStarted();
    display.waitForMappedWindowOf(m_process.processId(), QDeadlineTimer(60000));
    m_windowMs = clock.nsecsElapsed() / 1e6;
}

std::vector<std::pair<QString, double>> ProgramStart::stages() const
{
    std::vector<std::pair<QString, double>> marked;
    QFile trace(m_errorFile);
    if (m_errorFile.isEmpty() || !trace.open(QIODevice::ReadOnly))
        return marked;
    const QByteArray tag("start-trace ");
    for (const QByteArray &line : trace.readAll().split('\n')) {
        if (!line.startsWith(tag))
            continue;
        // The stamp runs from the end of the tag to the next space: "start-trace 1500000 main"
        // with a start at 1000000 gives ("main", 500 ms).
        const qsizetype space = line.indexOf(' ', tag.size());
        if (space < 0)
            continue;
        const qint64 us = line.mid(tag.size(), space - tag.size()).toLongLong();
        marked.emplace_back(QString::fromUtf8(line.mid(space + 1)), (us - m_startedUs) / 1000.0);
    }
    return marked;
}

ProgramStart::~ProgramStart()
{
    // Waiting after the kill lets the process end before the QProcess object goes away.
    m_process.kill();
    m_process.waitForFinished();
}

double statusMiB(qint64 pid, const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}
