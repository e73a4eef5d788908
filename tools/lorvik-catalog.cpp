// lorvik-catalog: builds the catalog file lorvik.dll from a readable source (keeping the indices of
// an older one if asked), shows a catalog file as source again, lists what the program would skip or
// cut in one, compares two, and asks every newspaper's address whether it still answers.

#include "CatalogProbe.h"
#include "CatalogTool.h"
#include "TerminalText.h"

#include <AtomicFile.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

const char Usage[] =
    "用法：\n"
    "  lorvik-catalog build 源文件 -o lorvik.dll   由 UTF-8 源文件生成目录文件\n"
    "  lorvik-catalog build 源文件 -o 新目录 --keep-from 旧目录\n"
    "                                            同上，旧目录中已有的报纸保留原来的序号（收藏不会移位）\n"
    "  lorvik-catalog dump lorvik.dll              以源文件格式输出目录（地址已还原）\n"
    "  lorvik-catalog check lorvik.dll             列出程序会跳过或截断的条目\n"
    "  lorvik-catalog diff 旧目录 新目录           列出新增、删除和序号改变的报纸\n"
    "  lorvik-catalog probe 目录或源文件 [--json] [--allow-local] [--timeout 秒]\n"
    "                                            访问每份报纸的地址，报告能否打开、是否已迁移\n";

void writeOut(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
}

// Every report carries names and addresses from a catalog or words from a server, which may hold
// control characters meant for the reader's terminal: they are shown, never obeyed.
void say(std::FILE *stream, const QString &text)
{
    writeOut(stream, lorvik::printableText(text));
}

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

bool readFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(stderr, QStringLiteral("%1: 无法读取：%2\n").arg(path, file.errorString()));
        return false;
    }
    *content = file.readAll();
    return true;
}

void report(const QString &path, const std::vector<lorvik::CatalogProblem> &problems)
{
    for (const lorvik::CatalogProblem &p : problems) {
        if (p.line > 0)
            say(stderr, QStringLiteral("%1:%2: %3\n").arg(path).arg(p.line).arg(p.message));
        else
            say(stderr, QStringLiteral("%1: %2\n").arg(path, p.message));
    }
}

// The older catalog whose indices a build keeps: it must be a catalog file the program loads
// newspapers from, or every index would silently start again from 0.
bool readOlderCatalog(const QString &path, lorvik::CatalogListing *listing)
{
    QByteArray content;
    if (!readFile(path, &content))
        return false;
    *listing = lorvik::listCatalogFile(content);
    if (listing->newspapers.empty()) {
        say(stderr, QStringLiteral("%1: 不是程序能载入报纸的目录文件，无法保留其中的序号\n").arg(path));
        return false;
    }
    return true;
}

int build(const QString &sourcePath, const QString &outputPath, const QString &keepFromPath)
{
    lorvik::CatalogListing older;
    if (!keepFromPath.isEmpty() && !readOlderCatalog(keepFromPath, &older))
        return 1;
    QByteArray source;
    if (!readFile(sourcePath, &source))
        return 1;
    std::vector<lorvik::CatalogProblem> problems;
    const lorvik::SourceCatalog catalog = lorvik::parseCatalogSource(source, &problems);
    const std::optional<QByteArray> file =
        problems.empty()
            ? lorvik::buildCatalogFile(catalog, &problems, keepFromPath.isEmpty() ? nullptr : &older)
            : std::nullopt;
    if (!file) {
        report(sourcePath, problems);
        return 1;
    }
    if (const lorvik::WriteResult written = lorvik::writeFileAtomically(outputPath, *file); !written) {
        say(stderr, QStringLiteral("%1: 无法写入：%2\n").arg(outputPath, written.reason()));
        return 1;
    }
    return 0;
}

int dump(const QString &path)
{
    QByteArray content;
    if (!readFile(path, &content))
        return 1;
    say(stdout, lorvik::dumpCatalogFile(content));
    return 0;
}

int check(const QString &path)
{
    QByteArray content;
    if (!readFile(path, &content))
        return 1;
    const std::vector<lorvik::CatalogProblem> problems = lorvik::checkCatalogFile(content);
    for (const lorvik::CatalogProblem &p : problems) {
        if (p.line > 0)
            say(stdout, QStringLiteral("%1:%2: %3\n").arg(path).arg(p.line).arg(p.message));
        else
            say(stdout, QStringLiteral("%1: %2\n").arg(path, p.message));
    }
    return problems.empty() ? 0 : 1;
}

int diff(const QString &olderPath, const QString &newerPath)
{
    QByteArray older;
    QByteArray newer;
    if (!readFile(olderPath, &older) || !readFile(newerPath, &newer))
        return 1;
    const lorvik::CatalogListing olderListing = lorvik::listCatalogFile(older);
    const lorvik::CatalogListing newerListing = lorvik::listCatalogFile(newer);
    const lorvik::CatalogDiff difference = lorvik::diffCatalogs(olderListing, newerListing);
    say(stdout, lorvik::formatCatalogDiff(difference, olderListing, newerListing));
    return difference.favouritesMove() ? 1 : 0;
}

// Every address of the file, asked several at once; never writes a file. 0 only when the file was
// read whole and every address answered (reachable, or moved to an address that is).
int probe(int argc, char **argv, const QString &path, bool json, bool allowLocal, int timeoutMs)
{
    QByteArray content;
    if (!readFile(path, &content))
        return 1;
    QCoreApplication app(argc, argv);
    // Qt's network code warns about requests the probe abandons (a lookup that ends after the time
    // limit); the report says what became of each address.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    const lorvik::ProbeInput input = lorvik::probeInput(content);
    constexpr std::size_t ProblemsShown = 20;
    for (std::size_t i = 0; i < input.problems.size() && i < ProblemsShown; ++i)
        report(path, {input.problems[i]});
    if (input.problems.size() > ProblemsShown)
        say(stderr, QStringLiteral("%1: 还有 %2 处问题没有列出\n")
                        .arg(path)
                        .arg(input.problems.size() - ProblemsShown));
    if (input.targets.empty())
        say(stderr, QStringLiteral("%1: 没有找到报纸\n").arg(path));

    lorvik::ProbeOptions options;
    options.allowLocal = allowLocal;
    options.timeoutMs = timeoutMs;
    lorvik::CatalogProber prober(options);
    // Progress only for a person watching: a script reading the standard error gets none.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const std::size_t total = input.targets.size();
    QElapsedTimer clock;
    clock.start();
    const std::vector<lorvik::ProbeOutcome> outcomes = prober.run(input.targets, [&](std::size_t done) {
        if (terminal)
            writeOut(stderr, QStringLiteral("\r正在检查：%1/%2").arg(done).arg(total));
    });
    if (terminal && total > 0)
        writeOut(stderr, QStringLiteral("\r\033[K"));
    const qint64 elapsedMs = clock.elapsed();

    if (json) {
        const QByteArray report = lorvik::probeJson(path, input, outcomes, elapsedMs);
        std::fwrite(report.constData(), 1, report.size(), stdout);
    } else {
        for (std::size_t i = 0; i < total; ++i)
            say(stdout, lorvik::probeReportLine(input.targets[i], outcomes[i]) + u'\n');
        say(stdout, lorvik::probeSummary(outcomes, elapsedMs) + u'\n');
    }
    return input.problems.empty() && total > 0 && lorvik::everyAddressAnswered(outcomes) ? 0 : 1;
}

// The words after the command: the plain ones in order, the value of each option that takes one,
// and the flags given.
struct Arguments
{
    QStringList plain;
    QHash<QString, QString> options;
    QStringList flags;
    bool valid = true;
};

Arguments splitArguments(const QStringList &words, const QStringList &withValue,
                         const QStringList &flags = {})
{
    Arguments result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (withValue.contains(word)) {
            if (i + 1 == words.size() || result.options.contains(word))
                result.valid = false;
            else
                result.options.insert(word, words[++i]);
        } else if (flags.contains(word)) {
            result.flags.append(word);
        } else if (word.startsWith(u'-') && word.size() > 1) {
            result.valid = false;
        } else {
            result.plain.append(word);
        }
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QFile::decodeName(argv[i]));
    const QString command = words.isEmpty() ? QString() : words.takeFirst();
    if (command == QLatin1String("build")) {
        const Arguments args = splitArguments(words, {QStringLiteral("-o"), QStringLiteral("--keep-from")});
        if (!args.valid || args.plain.size() != 1 || !args.options.contains(QStringLiteral("-o")))
            return usage();
        return build(args.plain[0], args.options.value(QStringLiteral("-o")),
                     args.options.value(QStringLiteral("--keep-from")));
    }
    if (command == QLatin1String("dump") && words.size() == 1)
        return dump(words[0]);
    if (command == QLatin1String("check") && words.size() == 1)
        return check(words[0]);
    if (command == QLatin1String("diff") && words.size() == 2)
        return diff(words[0], words[1]);
    if (command == QLatin1String("probe")) {
        const Arguments args = splitArguments(words, {QStringLiteral("--timeout")},
                                              {QStringLiteral("--json"), QStringLiteral("--allow-local")});
        bool timeoutOk = true;
        const double timeout =
            args.options.value(QStringLiteral("--timeout"), QStringLiteral("15")).toDouble(&timeoutOk);
        if (!args.valid || args.plain.size() != 1 || !timeoutOk || !(timeout > 0 && timeout <= 3600))
            return usage();
        return probe(argc, argv, args.plain[0], args.flags.contains(QStringLiteral("--json")),
                     args.flags.contains(QStringLiteral("--allow-local")), int(timeout * 1000));
    }
    return usage();
}
