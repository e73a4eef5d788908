// Start-up time and peak memory of the program beside the floor (a minimal program with one web
// view), measured in the same run. The program keeps its browsing in webdata, which costs it some
// start-up; it is measured beside the plain floor, whose profile keeps nothing, and beside the floor
// given a persistent profile too, and both ratios are printed. Those that keep data start on what an
// earlier run left. Needs a display (run it under xvfb-run) and xdotool.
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

Sample measure(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // A named profile first settles in the user's data folder; that folder lies here too.
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    const ProgramStart started(program, folder, env, arguments);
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

    const QStringList plain;
    const QStringList persistent{folder.filePath(QStringLiteral("floordata"))};
    // One start of each that keeps data, not measured: every measured start finds what a run before
    // it left, as a reader's second start does.
    measure(QStringLiteral(FLOOR_PROGRAM), persistent, folder.path());
    measure(lorvik, plain, folder.path());
    std::vector<double> lorvikMs, lorvikMiB, floorMs, floorMiB, keptMs, keptMiB;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that all see the same state of the machine.
        const Sample f = measure(QStringLiteral(FLOOR_PROGRAM), plain, folder.path());
        floorMs.push_back(f.ms);
        floorMiB.push_back(f.peakMiB);
        const Sample k = measure(QStringLiteral(FLOOR_PROGRAM), persistent, folder.path());
        keptMs.push_back(k.ms);
        keptMiB.push_back(k.peakMiB);
        const Sample l = measure(lorvik, plain, folder.path());
        lorvikMs.push_back(l.ms);
        lorvikMiB.push_back(l.peakMiB);
    }
    const double lt = median(lorvikMs), ft = median(floorMs), kt = median(keptMs);
    const double lm = median(lorvikMiB), fm = median(floorMiB), km = median(keptMiB);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("start-up, median of %d runs; lorvik keeps its browsing in webdata\n", runs);
    std::printf("                   lorvik        floor         floor, persistent profile\n");
    std::printf("  time to window   %8.1f ms   %8.1f ms   %8.1f ms\n", lt, ft, kt);
    std::printf("  peak memory      %8.1f MiB  %8.1f MiB  %8.1f MiB\n", lm, fm, km);
    std::printf("  lorvik / floor                     time %.2f   memory %.2f\n", ratio(lt, ft),
                ratio(lm, fm));
    std::printf("  lorvik / floor, persistent profile time %.2f   memory %.2f\n", ratio(lt, kt),
                ratio(lm, km));
    return 0;
}
