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

Sample measure(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    QStringList env = QProcess::systemEnvironment();
    // A named profile first settles in the user's data folder; that folder lies here too.
    env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")
        << QStringLiteral("XDG_DATA_HOME=") + folder + QStringLiteral("/data");
    process.setEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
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
