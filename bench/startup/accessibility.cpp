// What the program's start costs with and without an assistive technology, in a session bus and an
// accessibility bus of the benchmark's own. Needs a display without a window manager (run it under
// xvfb-run).
//
//   bench_startup_accessibility [runs]
//
// 1. The question the program asks before its application object exists (is an assistive technology
//    active?), timed in this process against each kind of session.
// 2. The program started in each kind of session: time to its first visible window; then, three
//    seconds later, the main process's peak resident size, the resident size of the program with its
//    browser engine processes, and the processor time they have used since the start.
#include "ProgramStart.h"

#include <AssistiveTechnology.h>
#include <AtSpiSession.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

using lorvik::test::AtSpiSession;

namespace {

enum class Session { NoBus, BusWithoutLauncher, NoAssistiveTechnology, ScreenReader };

const char *describe(Session s)
{
    switch (s) {
    case Session::NoBus:
        return "no session bus";
    case Session::BusWithoutLauncher:
        return "session bus, no accessibility bus";
    case Session::NoAssistiveTechnology:
        return "accessibility bus, no assistive technology";
    case Session::ScreenReader:
        return "accessibility bus, screen reader on";
    }
    return "";
}

// A session of the given kind; its environment is what the program and the question see.
struct BenchSession
{
    explicit BenchSession(Session kind)
    {
        if (kind == Session::NoBus) {
            env = AtSpiSession().environment();
            // A bus address that leads nowhere: the bus is asked for and is not there (no bus is started
            // in its place).
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
            return;
        }
        AtSpiSession::Options options;
        options.launcher = kind != Session::BusWithoutLauncher;
        ok = session.start(options);
        if (ok && kind == Session::ScreenReader)
            ok = session.setStatus(QStringLiteral("ScreenReaderEnabled"), true);
        env = session.environment();
    }

    AtSpiSession session;
    QProcessEnvironment env;
    bool ok = true;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// The question, as the program asks it, in this process with the session's environment.
std::vector<double> timeTheQuestion(const QProcessEnvironment &env, int times)
{
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    std::vector<double> us;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        const volatile bool active = lorvik::assistiveTechnologyActive();
        (void)active;
        us.push_back(clock.nsecsElapsed() / 1e3);
    }
    return us;
}

// The process and everything it started, however deep.
std::vector<qint64> processTree(qint64 root)
{
    std::map<qint64, qint64> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        parentOf[pid] = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    }
    std::vector<qint64> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto &[pid, parent] : parentOf)
            if (parent == tree[i])
                tree.push_back(pid);
    return tree;
}

// Processor seconds a process has used, in user and system mode.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the command: state is field 3 of stat(5), utime 14 and stime 15.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Sample
{
    double windowMs = 0;
    double peakMiB = 0;
    double treeMiB = 0;
    double cpuS = 0;
};

Sample startProgram(const QString &program, const QString &folder, QProcessEnvironment env)
{
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    const ProgramStart started(program, folder, env);
    Sample s;
    s.windowMs = started.windowMs();
    QThread::msleep(3000);
    s.peakMiB = statusMiB(started.pid(), "VmHWM:");
    for (qint64 pid : processTree(started.pid())) {
        s.treeMiB += statusMiB(pid, "VmRSS:");
        s.cpuS += cpuSeconds(pid);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const Session kinds[] = {Session::NoBus, Session::BusWithoutLauncher, Session::NoAssistiveTechnology,
                             Session::ScreenReader};

    std::printf("the question before the application exists, %d times each\n", 200);
    std::printf("  %-44s %10s %10s %s\n", "session", "median", "95%", "answer");
    for (Session kind : kinds) {
        BenchSession session(kind);
        if (!session.ok) {
            std::printf("  %-44s could not be set up: %s\n", describe(kind),
                        qPrintable(session.session.error()));
            continue;
        }
        const std::vector<double> us = timeTheQuestion(session.env, 200);
        std::printf("  %-44s %7.0f us %7.0f us %s\n", describe(kind), median(us), percentile95(us),
                    lorvik::assistiveTechnologyActive() ? "active" : "none");
    }

    QTemporaryDir folder;
    const QString lorvik = folder.filePath(QStringLiteral("lorvik"));
    QFile::copy(QStringLiteral(LORVIK_STAGE_DIR "/lorvik"), lorvik);
    QFile::copy(QStringLiteral(LORVIK_STAGE_DIR "/lorvik.dll"),
                folder.filePath(QStringLiteral("lorvik.dll")));

    const Session started[] = {Session::NoBus, Session::NoAssistiveTechnology, Session::ScreenReader};
    std::map<Session, std::vector<Sample>> samples;
    for (int i = 0; i < runs; ++i) {
        // One of each in turn, so that all see the same state of the machine; each run begins with
        // another, so that none always follows the same one.
        for (int k = 0; k < int(std::size(started)); ++k) {
            const Session kind = started[(i + k) % std::size(started)];
            BenchSession session(kind);
            if (session.ok)
                samples[kind].push_back(startProgram(lorvik, folder.path(), session.env));
        }
    }
    std::printf("\nthe program's start, median of %d runs (the program with its browser engine processes "
                "3 s after the window showed)\n",
                runs);
    std::printf("  %-44s %12s %12s %12s %10s\n", "session", "to window", "peak main", "resident",
                "processor");
    for (Session kind : started) {
        const auto column = [&](const std::function<double(const Sample &)> &of) {
            std::vector<double> v;
            for (const Sample &s : samples[kind])
                v.push_back(of(s));
            return median(v);
        };
        std::printf("  %-44s %9.0f ms %8.1f MiB %8.1f MiB %8.2f s\n", describe(kind),
                    column([](const Sample &s) { return s.windowMs; }),
                    column([](const Sample &s) { return s.peakMiB; }),
                    column([](const Sample &s) { return s.treeMiB; }),
                    column([](const Sample &s) { return s.cpuS; }));
    }
    return 0;
}
