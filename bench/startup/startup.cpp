// Start-up time and peak memory of the program beside the floor (a minimal program with one web
// view), measured in the same run. The program keeps its browsing in webdata, which costs it some
// start-up; it is measured beside the plain floor, whose profile keeps nothing, and beside the floor
// given a persistent profile too, and both ratios are printed. Last beside the persistent floor whose
// window also shows what the program's window shows besides its view (a banner view and Chinese text
// in both faces): what is left against that one is the program's own start, not what it shows.
// Those that keep data start on what an earlier run left. Needs a display without a window manager
// (run it under xvfb-run).
//
//   bench_startup [runs]
//
// Time: from starting the process to the mapping of its first top-level window, which the X server
// reports as it happens (nothing polls the display while the programs start).
// Memory: the main process's peak resident size (VmHWM) two seconds after the window showed.
// Stages: each program marks the end of its start-up's stages (LORVIK_START_TRACE); the median time
// from the start to each mark is printed, for the program and the two floors with a persistent
// profile, so that where the program's extra time goes can be read off.
#include "ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Sample
{
    double ms = 0;
    double peakMiB = 0;
    std::vector<std::pair<QString, double>> stages;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Many starts of one program: the time to its window, its peak memory, and each stage's times, the
// stages in the order marked.
class Starts
{
public:
    void add(const Sample &sample)
    {
        for (const auto &[stage, ms] : sample.stages) {
            if (!m_times.contains(stage))
                m_order.push_back(stage);
            m_times[stage].push_back(ms);
        }
        m_window.push_back(sample.ms);
        m_peakMiB.push_back(sample.peakMiB);
    }
    double windowMs() const { return median(m_window); }
    double peakMiB() const { return median(m_peakMiB); }
    void printStages(const char *heading) const;

private:
    std::vector<QString> m_order;
    std::map<QString, std::vector<double>> m_times;
    std::vector<double> m_window;
    std::vector<double> m_peakMiB;
};

Sample measure(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // A named profile first settles in the user's data folder; that folder lies here too.
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    env.insert(QStringLiteral("LORVIK_START_TRACE"), QStringLiteral("1"));
    const QString errorFile = folder + QStringLiteral("/stderr.txt");
    QFile::remove(errorFile);
    const ProgramStart started(program, folder, env, arguments, errorFile);
    QThread::msleep(2000);
    return {started.windowMs(), statusMiB(started.pid(), "VmHWM:"), started.stages()};
}

void Starts::printStages(const char *heading) const
{
    std::printf("\n%s: median ms from the start to the end of each stage (step from the one before)\n",
                heading);
    double before = 0;
    for (const QString &stage : m_order) {
        const double at = median(m_times.at(stage));
        std::printf("  %8.1f  %+7.1f  %s\n", at, at - before, qPrintable(stage));
        before = at;
    }
    const double window = windowMs();
    std::printf("  %8.1f  %+7.1f  window visible (seen from outside)\n", window, window - before);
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
    // The compiled filter lists, as the program folder has them: the main pane's first web request
    // opens them.
    QDir(folder.path()).mkdir(QStringLiteral("filters"));
    QFile::copy(QStringLiteral(LORVIK_STAGE_DIR "/filters/filters.bin"),
                folder.filePath(QStringLiteral("filters/filters.bin")));

    const QStringList plain;
    const QStringList persistent{folder.filePath(QStringLiteral("floordata"))};
    const QStringList shown{QStringLiteral("--chinese-two-views"), folder.filePath(QStringLiteral("shownfloordata"))};
    // One start of each that keeps data, not measured: every measured start finds what a run before
    // it left, as a reader's second start does.
    measure(QStringLiteral(FLOOR_PROGRAM), persistent, folder.path());
    measure(QStringLiteral(FLOOR_PROGRAM), shown, folder.path());
    measure(lorvik, plain, folder.path());
    Starts lorvikStarts, floorStarts, keptStarts, shownStarts;
    for (int i = 0; i < runs; ++i) {
        // Alternate, so that all see the same state of the machine.
        floorStarts.add(measure(QStringLiteral(FLOOR_PROGRAM), plain, folder.path()));
        keptStarts.add(measure(QStringLiteral(FLOOR_PROGRAM), persistent, folder.path()));
        shownStarts.add(measure(QStringLiteral(FLOOR_PROGRAM), shown, folder.path()));
        lorvikStarts.add(measure(lorvik, plain, folder.path()));
    }
    const double lt = lorvikStarts.windowMs(), ft = floorStarts.windowMs(), kt = keptStarts.windowMs(),
                 wt = shownStarts.windowMs();
    const double lm = lorvikStarts.peakMiB(), fm = floorStarts.peakMiB(), km = keptStarts.peakMiB(),
                 wm = shownStarts.peakMiB();
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("start-up, median of %d runs; lorvik keeps its browsing in webdata\n", runs);
    std::printf("                   lorvik        floor         floor, persistent profile\n");
    std::printf("  time to window   %8.1f ms   %8.1f ms   %8.1f ms\n", lt, ft, kt);
    std::printf("  peak memory      %8.1f MiB  %8.1f MiB  %8.1f MiB\n", lm, fm, km);
    std::printf("  lorvik / floor                     time %.2f   memory %.2f\n", ratio(lt, ft),
                ratio(lm, fm));
    std::printf("  lorvik / floor, persistent profile time %.2f   memory %.2f\n", ratio(lt, kt),
                ratio(lm, km));
    std::printf("  floor, persistent profile, with a banner view and Chinese text:  %.1f ms  %.1f MiB\n", wt,
                wm);
    std::printf("  lorvik / that floor                time %.2f   memory %.2f\n", ratio(lt, wt), ratio(lm, wm));
    lorvikStarts.printStages("lorvik");
    keptStarts.printStages("floor, persistent profile");
    shownStarts.printStages("floor, persistent profile, with a banner view and Chinese text");
    return 0;
}
