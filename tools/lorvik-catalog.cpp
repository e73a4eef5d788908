// lorvik-catalog: builds the catalog file lorvik.dll from a readable source, shows a catalog file as
// source again, and lists what the program would skip or cut in one.

#include "CatalogTool.h"

#include <AtomicFile.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

const char Usage[] = "用法：\n"
                     "  lorvik-catalog build 源文件 -o lorvik.dll   由 UTF-8 源文件生成目录文件\n"
                     "  lorvik-catalog dump lorvik.dll              以源文件格式输出目录（地址已还原）\n"
                     "  lorvik-catalog check lorvik.dll             列出程序会跳过或截断的条目\n";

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

int build(const QString &sourcePath, const QString &outputPath)
{
    QByteArray source;
    if (!readFile(sourcePath, &source))
        return 1;
    std::vector<lorvik::CatalogProblem> problems;
    const lorvik::SourceCatalog catalog = lorvik::parseCatalogSource(source, &problems);
    const std::optional<QByteArray> file =
        problems.empty() ? lorvik::buildCatalogFile(catalog, &problems) : std::nullopt;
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

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    if (args.size() == 4 && args[0] == QLatin1String("build") && args[2] == QLatin1String("-o"))
        return build(args[1], args[3]);
    if (args.size() == 2 && args[0] == QLatin1String("dump"))
        return dump(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return check(args[1]);
    return usage();
}
