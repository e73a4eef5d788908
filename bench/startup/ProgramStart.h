#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// A program started for a measurement, in the given folder and environment: the constructor returns
// once its first top-level window is visible (or after a minute), and the destructor kills it. Its
// standard error goes to errorFile when one is given (discarded otherwise), where stages() finds the
// lines its start-up trace wrote. Needs a display without a window manager (as xvfb-run gives).
class ProgramStart
{
public:
    ProgramStart(const QString &program, const QString &folder, const QProcessEnvironment &env,
                 const QStringList &arguments = {}, const QString &errorFile = {});
    ~ProgramStart();

    qint64 pid() const { return m_process.processId(); }
    // From the start to the first visible window.
    double windowMs() const { return m_windowMs; }
    // The stages the program marked so far ("start-trace <microseconds> <stage>" lines, with
    // LORVIK_START_TRACE set), each with its time from the start, in milliseconds, in their order.
    std::vector<std::pair<QString, double>> stages() const;

private:
    QProcess m_process;
    double m_windowMs = 0;
    qint64 m_startedUs = 0;
    QString m_errorFile;
};

// A "kB" line of /proc/<pid>/status ("VmHWM:", "VmRSS:"), in MiB; 0 when there is none.
double statusMiB(qint64 pid, const QByteArray &key);
