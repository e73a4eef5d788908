// Prints how long the start takes to read the zoom levels of a config.ini that holds the favourites
// and 1,000 to 100,000 sites, and how long the close takes to write the file with one changed site.
#include <Profile.h>
#include <Zoom.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lorvik;

namespace {

// An odd count of runs, so median() returns the middle sample (index 3 of the sorted seven)
// without averaging two.
constexpr int Runs = 7;

QByteArray configWith(int sites)
{
    // The [sc] section holds 100 favourites, each a padded name and a number, followed by the
    // [system] and [zoom] sections, all with CRLF line ends.
    QByteArray content = "[sc]\r\nnum=100\r\n";
    for (int k = 0; k < 100; ++k)
        content += QByteArray::number(k) + "=Paper " + QByteArray::number(k) + QByteArray(39, ' ') + "," +
                   QByteArray::number(k) + "\r\n";
    content += "[system]\r\nsc=1\r\n[zoom]\r\n";
    // i % 17 cycles the levels through ZoomSteps[0] to ZoomSteps[16]; for example, sites = 18
    // gives news17.example.cn the level of ZoomSteps[0].
    for (int i = 0; i < sites; ++i)
        content +=
            "news" + QByteArray::number(i) + ".example.cn=" + QByteArray::number(ZoomSteps[i % 17]) + "\r\n";
    return content;
}

// Takes the samples by value, so sorting leaves the caller's vector as it was.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    std::printf("%8s %10s %12s %12s\n", "sites", "file KiB", "read ms", "write ms");
    for (const int sites : {1000, 10000, 30000, 100000}) {
        const QByteArray content = configWith(sites);
        std::vector<double> reads;
        std::vector<double> writes;
        qsizetype found = 0;
        // Each run first rewrites the file from content, because the previous run's write added
        // changed.example.cn to it.
        for (int run = 0; run < Runs; ++run) {
            QFile file(path);
            // A failed or short write ends the bench with 1, as a failed profile write does below,
            // so no row is printed for a file that does not hold content.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(content) != content.size())
                return 1;
            file.close();

            QElapsedTimer clock;
            clock.start();
            const QHash<QString, int> stored = zoomLevels(profileSectionEntries(ZoomSection, path));
            // Dividing nanoseconds by 1e6 keeps fractions of a millisecond: 2,345,678 ns becomes
            // 2.35 ms when printed.
            reads.push_back(clock.nsecsElapsed() / 1e6);
            found = stored.size();

            // A copy with one site added, so the write is given both the new levels and the ones
            // just read.
            QHash<QString, int> levels = stored;
            levels.insert(QStringLiteral("changed.example.cn"), 150);
            clock.restart();
            if (!writeProfileStrings(path, zoomWrites(levels, stored)))
                return 1;
            writes.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("%8d %10.0f %12.2f %12.2f   (%lld levels read, median of %d runs)\n", sites,
                    content.size() / 1024.0, median(reads), median(writes), static_cast<long long>(found),
                    Runs);
    }
    return 0;
}
