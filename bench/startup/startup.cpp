// Start-up time and peak memory of the program beside the floor (a minimal program with one web
// view), measured in the same run. Needs a display (run it under xvfb-run) and xdotool.
//
//   bench_startup [runs]
//
// Time: from starting the process to its first visible top-level window, polled every 5 ms.
// Memory: the main process's peak resident size (VmHWM) two seconds after the window showed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample
{
    double ms = 0;
    double peakMiB = 0;
};

bool windowShown(qint64 pid)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(pid)});
    xdotool.waitForFinished(2000);
    return !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

Sample measure(const QString &program, const QString &folder)
{
    QProcess process;
    QStringList env = QProcess::systemEnvironment();
    env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1");
    process.setEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    process.waitForStarted();
    Sample s;
    while (clock.elapsed() < 60000 && !windowShown(process.processId()))
        QThread::msleep(5);
    s.ms = clock.nsecsElapsed() / 1e6;
    QThread::msleep(2000);
    s.peakMiB = peakMiB(process.processId());
    process.kill();
    process.waitForFinished();
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir folder;
    const QString lorvik = folder.filePath(QStringLiteral("lorvik"));
    QFile::copy(QStringLiteral(LORVIK_STAGE_DIR "/lorvik"), lorvik);
    QFile::copy(QStringLiteral(LORVIK_STAGE_DIR "/lorvik.dll"), folder.filePath(QStringLiteral("lorvik.dll")));

    std::vector<double> lorvikMs, lorvikMiB, floorMs, floorMiB;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that both see the same state of the machine.
        const Sample f = measure(QStringLiteral(FLOOR_PROGRAM), folder.path());
        floorMs.push_back(f.ms);
        floorMiB.push_back(f.peakMiB);
        const Sample l = measure(lorvik, folder.path());
        lorvikMs.push_back(l.ms);
        lorvikMiB.push_back(l.peakMiB);
    }
    const double lt = median(lorvikMs), ft = median(floorMs), lm = median(lorvikMiB), fm = median(floorMiB);
    std::printf("start-up, median of %d runs\n", runs);
    std::printf("  time to window   lorvik %8.1f ms   floor %8.1f ms   ratio %.2f\n", lt, ft, ft > 0 ? lt / ft : 0);
    std::printf("  peak memory      lorvik %8.1f MiB  floor %8.1f MiB  ratio %.2f\n", lm, fm, fm > 0 ? lm / fm : 0);
    return 0;
}
