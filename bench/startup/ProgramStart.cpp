#include "ProgramStart.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

bool windowShown(qint64 pid)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(pid)});
    xdotool.waitForFinished(2000);
    return !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

ProgramStart::ProgramStart(const QString &program, const QString &folder, const QProcessEnvironment &env,
                           const QStringList &arguments)
{
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(folder);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    m_process.start(program, arguments);
    m_process.waitForStarted();
    // Polled every 5 ms.
    while (clock.elapsed() < 60000 && !windowShown(m_process.processId()))
        QThread::msleep(5);
    m_windowMs = clock.nsecsElapsed() / 1e6;
}

ProgramStart::~ProgramStart()
{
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
