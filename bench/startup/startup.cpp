// Start-up time and peak memory of the program beside the floor (a minimal program with one web
// view), measured in the same run. Needs a display (run it under xvfb-run) and xdotool.
//
//   bench_startup [runs]
//
// Time: from starting the process to its first visible top-level window, polled every 5 ms.
// Memory: the main process's peak resident size (VmHWM) two seconds after the window showed.
#include "ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

Sample measure(const QString &program, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    const ProgramStart started(program, folder, env);
    QThread::msleep(2000);
    return {started.windowMs(), statusMiB(started.pid(), "VmHWM:")};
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
