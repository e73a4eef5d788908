// Prints how long the catalog stage takes on a generated catalog of 10,000 newspapers in 100
// categories, how often it reads and parses the file, and the same for a reference reader that reads
// and scans the file afresh at every value, as the profile services of old did.

#include <CatalogTool.h>
#include <CatalogTree.h>
#include <Profile.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace lorvik;

namespace {

constexpr int Categories = 100;
constexpr int NewspapersPerCategory = 100;
constexpr int Runs = 7;

quint64 referenceReads = 0;

// The straightforward reader: open the file, read it, scan its lines until the key turns up. Each
// line is read by the profile reader's own rules; only the scan at every value is the old way.
QByteArray referenceReadIni(const QByteArray &section, const QByteArray &key, const QByteArray &defaultValue,
                            const QString &file)
{
    ++referenceReads;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return cutToProfileLimit(defaultValue);
    const QByteArray content = f.readAll();
    const QByteArray wantedSection = foldProfileName(section);
    const QByteArray wantedKey = foldProfileName(key);
    bool inSection = false;
    bool sectionSeen = false;
    ProfileLineCursor lines(content);
    while (lines.next()) {
        const ParsedProfileLine line = parseProfileLine(lines.text());
        if (line.kind == ParsedProfileLine::Section) {
            if (inSection)
                break;
            inSection = !sectionSeen && foldProfileName(line.name) == wantedSection;
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && line.kind == ParsedProfileLine::Key &&
                   foldProfileName(line.name) == wantedKey) {
            return cutToProfileLimit(unquotedProfileValue(line.value).toByteArray());
        }
    }
    return cutToProfileLimit(defaultValue);
}

QByteArray generatedCatalog()
{
    SourceCatalog source;
    int index = 0;
    for (int c = 0; c < Categories; ++c) {
        SourceCategory category{QStringLiteral("分类%1").arg(c), c + 1, {}};
        for (int n = 0; n < NewspapersPerCategory; ++n, ++index)
            category.newspapers.push_back(
                {QStringLiteral("第%1号报纸").arg(index),
                 QStringLiteral("https://www.paper%1.example.cn/news/index.html").arg(index), index + 1});
        source.categories.push_back(category);
    }
    std::vector<CatalogProblem> problems;
    return buildCatalogFile(source, &problems).value_or(QByteArray());
}

void writeAged(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    // An installed catalog has lain unchanged for a while.
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    ::stat(native.constData(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ::utimensat(AT_FDCWD, native.constData(), times, 0);
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

struct StageRun
{
    qint64 loadNs = 0;
    qint64 fillNs = 0;
    quint64 reads = 0;
    quint64 parses = 0;
    std::size_t nodes = 0;
    int treeItems = 0;
};

// The program's catalog stage when read is null, else the stage with every value read through read.
StageRun runStage(const QString &path, IniReader read)
{
    StageRun run;
    const ProfileReadCounts before = profileReadCounts();
    const quint64 referenceBefore = referenceReads;
    QElapsedTimer timer;
    timer.start();
    const std::vector<CatalogNode> nodes = read ? loadCatalog(path, read) : loadCatalog(path);
    run.loadNs = timer.nsecsElapsed();
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    timer.restart();
    fillCatalogTree(&tree, nodes);
    run.fillNs = timer.nsecsElapsed();
    const ProfileReadCounts after = profileReadCounts();
    run.reads =
        read == referenceReadIni ? referenceReads - referenceBefore : after.fileReads - before.fileReads;
    run.parses = read == referenceReadIni ? referenceReads - referenceBefore : after.parses - before.parses;
    run.nodes = nodes.size();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        run.treeItems += 1 + tree.topLevelItem(i)->childCount();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QByteArray catalog = generatedCatalog();
    std::printf("catalog: %d categories, %d newspapers, %lld bytes\n", Categories,
                Categories * NewspapersPerCategory, static_cast<long long>(catalog.size()));

    // Each run reads its own copy, so that every run starts as a fresh start of the program does.
    std::vector<StageRun> runs;
    for (int r = 0; r < Runs; ++r) {
        const QString path = dir.filePath(QStringLiteral("lorvik%1.dll").arg(r));
        writeAged(path, catalog);
        runs.push_back(runStage(path, nullptr));
    }
    std::sort(runs.begin(), runs.end(),
              [](const StageRun &a, const StageRun &b) { return a.loadNs + a.fillNs < b.loadNs + b.fillNs; });
    const StageRun &median = runs[Runs / 2];
    std::printf("catalog stage (median of %d): loadCatalog %.2f ms + filling TVList %.2f ms = %.2f ms; "
                "file read %llu times, parsed %llu times; %zu nodes, %d tree items\n",
                Runs, ms(median.loadNs), ms(median.fillNs), ms(median.loadNs + median.fillNs),
                static_cast<unsigned long long>(median.reads), static_cast<unsigned long long>(median.parses),
                median.nodes, median.treeItems);

    // A catalog written a moment ago is compared byte for byte at each read until its time stamp is
    // safely in the past (a rewrite within the same clock tick would not show in the stamp).
    {
        const QString fresh = dir.filePath(QStringLiteral("fresh.dll"));
        QFile f(fresh);
        f.open(QIODevice::WriteOnly);
        f.write(catalog);
        f.close();
        const StageRun run = runStage(fresh, nullptr);
        std::printf("catalog stage on a file written just before: loadCatalog %.2f ms; file read %llu times, "
                    "parsed %llu times\n",
                    ms(run.loadNs), static_cast<unsigned long long>(run.reads),
                    static_cast<unsigned long long>(run.parses));
    }

    const QString referencePath = dir.filePath(QStringLiteral("reference.dll"));
    writeAged(referencePath, catalog);
    const StageRun reference = runStage(referencePath, referenceReadIni);
    std::printf(
        "reference (read and scan at every value): loadCatalog %.2f ms + filling TVList %.2f ms = %.2f ms; "
        "file read %llu times, parsed %llu times; %zu nodes\n",
        ms(reference.loadNs), ms(reference.fillNs), ms(reference.loadNs + reference.fillNs),
        static_cast<unsigned long long>(reference.reads), static_cast<unsigned long long>(reference.parses),
        reference.nodes);
    std::printf("ratio: loadCatalog %.0fx faster, whole stage %.0fx faster (goal: stage <= 50 ms, >= 50x)\n",
                double(reference.loadNs) / double(median.loadNs),
                double(reference.loadNs + reference.fillNs) / double(median.loadNs + median.fillNs));
    return reference.nodes == median.nodes ? 0 : 1;
}
