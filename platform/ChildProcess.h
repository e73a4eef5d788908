#pragma once

#include <QString>

#include <sys/types.h>

namespace lorvik {

// A program that this process started and may end. The child is kept unreaped until end() has
// signalled it, so its process id cannot have been reused by an unrelated process meanwhile; where
// the kernel offers pidfds the signal goes through one.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program file with no arguments, its standard streams those of this process.
    // False when the file is absent or cannot be executed; then nothing runs.
    bool start(const QString &programPath);

    // Asks the program to end (SIGTERM), waits up to graceMs for it, and kills it after that.
    // Reaps it in either case. Does nothing when nothing was started or it was already ended.
    void end(int graceMs = 1000);

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

private:
    bool exitedWithin(int ms);
    void signal(int sig);

    pid_t m_pid = -1;
    int m_pidfd = -1;
};

} // namespace lorvik
