// Writing a 1920 x 1080 capture to its BMP file (the grab itself left out), beside the floor: the
// same number of bytes written to a file with one write. Prints the median of each and the ratio.

#include <BmpFile.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Rounds = 41;

// A picture as the capture's grab yields it: the window paints into 24-bit blue-green-red rows.
QImage preparedCapture()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    return image.convertToFormat(QImage::Format_BGR888);
}

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

bool plainWrite(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool safeWrite(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString capturePath = dir.filePath(QStringLiteral("tmp.bmp"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.bmp"));
    const QString safeFloorPath = dir.filePath(QStringLiteral("safe-floor.bmp"));
    const QImage capture = preparedCapture();
    const QByteArray sameBytes(54 + qint64(*lorvik::bmpPixelBytes(Width, Height)), '\x5A');

    struct Contender
    {
        const char *name;
        std::function<bool()> run;
        std::vector<double> ms;
    };
    std::vector<Contender> contenders{
        {"writeBmp24 (rows bottom-up, whole-file replacement)",
         [&] { return lorvik::writeBmp24(capturePath, capture) == lorvik::CaptureResult::Written; },
         {}},
        {"floor: one write of the same bytes", [&] { return plainWrite(floorPath, sameBytes); }, {}},
        {"one safe write of the same bytes", [&] { return safeWrite(safeFloorPath, sameBytes); }, {}},
    };

    // Interleaved rounds, so that the disk and the machine's load weigh on all of them alike.
    for (int round = 0; round < Rounds + 3; ++round) {
        for (Contender &c : contenders) {
            QElapsedTimer timer;
            timer.start();
            if (!c.run()) {
                std::fprintf(stderr, "%s failed\n", c.name);
                return 1;
            }
            if (round >= 3)
                c.ms.push_back(timer.nsecsElapsed() / 1e6);
        }
    }

    std::printf("%d x %d capture, %lld bytes, median of %d rounds\n", Width, Height,
                static_cast<long long>(sameBytes.size()), Rounds);
    for (const Contender &c : contenders)
        std::printf("  %-52s %8.2f ms\n", c.name, medianMs(c.ms));
    const double ours = medianMs(contenders[0].ms);
    std::printf("  ratio to the floor: %.2f (goal: at most 1.5)\n", ours / medianMs(contenders[1].ms));
    std::printf("  ratio to one safe write: %.2f\n", ours / medianMs(contenders[2].ms));
    return 0;
}
