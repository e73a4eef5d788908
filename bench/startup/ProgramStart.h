#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program started for a measurement, in the given folder and environment, its output discarded: the
// constructor returns once its first top-level window is visible (or after a minute), and the
// destructor kills it. Needs a display and xdotool.
class ProgramStart
{
public:
    ProgramStart(const QString &program, const QString &folder, const QProcessEnvironment &env,
                 const QStringList &arguments = {});
    ~ProgramStart();

    qint64 pid() const { return m_process.processId(); }
    // From the start to the first visible window.
    double windowMs() const { return m_windowMs; }

private:
    QProcess m_process;
    double m_windowMs = 0;
};

// A "kB" line of /proc/<pid>/status ("VmHWM:", "VmRSS:"), in MiB; 0 when there is none.
double statusMiB(qint64 pid, const QByteArray &key);
