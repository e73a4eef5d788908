// lorvik-catalog: builds the catalog file lorvik.dll from a readable source (keeping the indices of
// an older one if asked), shows a catalog file as source again, lists what the program would skip or
// cut in one, and compares two.

#include "CatalogTool.h"

#include <AtomicFile.h>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>

#include <cstdio>

namespace {

const char Usage[] =
    "用法：\n"
    "  lorvik-catalog build 源文件 -o lorvik.dll   由 UTF-8 源文件生成目录文件\n"
    "  lorvik-catalog build 源文件 -o 新目录 --keep-from 旧目录\n"
    "                                            同上，旧目录中已有的报纸保留原来的序号（收藏不会移位）\n"
    "  lorvik-catalog dump lorvik.dll              以源文件格式输出目录（地址已还原）\n"
    "  lorvik-catalog check lorvik.dll             列出程序会跳过或截断的条目\n"
    "  lorvik-catalog diff 旧目录 新目录           列出新增、删除和序号改变的报纸\n";

void say(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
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

// The words after the command: the plain ones in order, and the value of each option that takes one.
struct Arguments
{
    QStringList plain;
    QHash<QString, QString> options;
    bool valid = true;
};

Arguments splitArguments(const QStringList &words, const QStringList &withValue)
{
    Arguments result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (withValue.contains(word)) {
            if (i + 1 == words.size() || result.options.contains(word))
                result.valid = false;
            else
                result.options.insert(word, words[++i]);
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
    return usage();
}
