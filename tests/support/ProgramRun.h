#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace lorvik::test {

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
    // browser sandbox off (the tests run as root) and software rendering.
    QProcess *start(const QStringList &extraEnvironment = {});
    void killAll();

private:
    QTemporaryDir m_dir;
    QList<QProcess *> m_processes;
};

// Runs a command and returns its standard output, trimmed; empty on failure.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000);

// X11 helpers through xdotool: the ids of the visible windows whose name matches the pattern.
QStringList visibleWindows(const QString &namePattern);
bool waitFor(const std::function<bool()> &condition, int timeoutMs);

} // namespace lorvik::test
