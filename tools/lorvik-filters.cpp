// lorvik-filters: compiles ad and tracker filter lists into the file the program reads, and tells list
// authors which rule blocks or lets through a given request.

#include <FilterCompiler.h>
#include <FilterSet.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdio>

using namespace lorvik::filter;

namespace {

// Runs two commands from the command line. "compile" reads each list file, feeds it to
// FilterCompiler, writes the built bytes to the output file in one atomic step, then prints
// skipped lines and rule counts. "explain" checks the request URL, the page URL and an optional
// type, loads a compiled FilterSet and prints the verdict with the deciding rule and its list.
// Exit status is 2 for bad arguments, 1 for file errors and 0 on success.
const char Usage[] =
    "用法：\n"
    "  lorvik-filters compile 输出文件 列表...             把过滤列表编译为程序读取的过滤文件，并报告规则数\n"
    "  lorvik-filters explain 网址 页面网址 [类型] --filters 过滤文件\n"
    "                                                   说明哪条规则拦截或放行这个请求\n"
    "类型：document subdocument stylesheet script image font media xmlhttprequest websocket ping other"
    "（默认 other）\n";

// Text from outside (rules, addresses, file names) as printable text: control characters and
// direction marks are shown as escapes, never sent to the terminal.
QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x200b && u <= 0x200f) ||
                             (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069) || u == 0xfeff;
        if (control)
            out += QStringLiteral("\\u{%1}").arg(u, 0, 16);
        else
            out += c;
    }
    return out;
}

void say(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Writes raw UTF-8 whatever the locale, adds no newline (callers supply it), and does not
    // check the write result.
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
}

int usage()
{
    std::fputs(Usage, stderr);
    // Status 2 means bad usage, kept apart from 1, which means a file could not be read or
    // written.
    return 2;
}

int compile(const QString &outputPath, const QStringList &lists)
{
    FilterCompiler compiler;
    for (const QString &path : lists) {
        QFile file(path);
        // The first unreadable list stops the run before anything is written, so an existing
        // output file is left as it was.
        if (!file.open(QIODevice::ReadOnly)) {
            say(stderr, QStringLiteral("%1: 无法读取：%2\n").arg(printable(path), file.errorString()));
            return 1;
        }
        // Only the base name labels a list, so reports show "list.txt" rather than the full path.
        // Lists with the same name in different directories share a label.
        compiler.addList(QFileInfo(path).fileName(), file.readAll());
    }
    const QByteArray compiled = compiler.build();
    QSaveFile out(outputPath);
    // QSaveFile replaces the output only on commit. A failed open, a short write or a failed
    // commit leaves any previous filter file intact.
    if (!out.open(QIODevice::WriteOnly) || out.write(compiled) != compiled.size() || !out.commit()) {
        say(stderr, QStringLiteral("%1: 无法写入：%2\n").arg(printable(outputPath), out.errorString()));
        return 1;
    }
    const CompileReport &r = compiler.report();
    // Skipped-line problems are printed only after a successful write, and they do not change the
    // exit status.
    for (const CompileReport::Problem &p : r.problems)
        say(stderr, QStringLiteral("%1:%2: 已跳过：%3\n")
                        .arg(printable(p.list))
                        .arg(p.line)
                        .arg(printable(p.reason)));
    say(stdout, QStringLiteral("读入 %1 行：请求规则 %2 条，元素隐藏规则 %3 条，注释 %4 行，重复 %5 条，"
                               "被 badfilter 取消 %6 条，跳过 %7 条\n")
                    .arg(r.linesRead)
                    .arg(r.networkRules)
                    .arg(r.cosmeticRules)
                    .arg(r.comments)
                    .arg(r.duplicates)
                    .arg(r.cancelled)
                    .arg(r.skippedTotal()));
    // Each entry is a skip reason and the number of lines skipped for it.
    for (auto it = r.skipped.constBegin(); it != r.skipped.constEnd(); ++it)
        say(stdout, QStringLiteral("  跳过 %1：%2\n").arg(printable(it.key())).arg(it.value()));
    say(stdout, QStringLiteral("已写入 %1（%2 字节）\n").arg(printable(outputPath)).arg(compiled.size()));
    return 0;
}

int explain(const QStringList &args, const QString &filtersPath)
{
    // The request and page URLs are required and the type is optional. main has already removed
    // "--filters" and its value from args.
    if (args.size() < 2 || args.size() > 3 || filtersPath.isEmpty())
        return usage();
    const QUrl request(args[0], QUrl::StrictMode);
    // An empty page argument gives a default QUrl, so matching runs with no page context.
    const QUrl page = args[1].isEmpty() ? QUrl() : QUrl(args[1], QUrl::StrictMode);
    if (!request.isValid() || request.host().isEmpty()) {
        say(stderr, QStringLiteral("不是有效的网址：%1\n").arg(printable(args[0])));
        return 2;
    }
    if (!args[1].isEmpty() && !page.isValid()) {
        say(stderr, QStringLiteral("不是有效的页面网址：%1\n").arg(printable(args[1])));
        return 2;
    }
    ResourceType type = ResourceType::Other;
    if (args.size() == 3) {
        const auto named = resourceTypeFromName(args[2]);
        if (!named) {
            say(stderr, QStringLiteral("未知的类型：%1\n").arg(printable(args[2])));
            return usage();
        }
        type = *named;
    }
    const std::optional<FilterSet> filters = FilterSet::load(filtersPath);
    if (!filters) {
        say(stderr, QStringLiteral("%1: 不是可用的过滤文件（已损坏、不完整或格式不符）\n")
                        .arg(printable(filtersPath)));
        return 1;
    }
    const Verdict v = filters->match(request, page, type);
    switch (v.decision) {
    case Verdict::NoMatch:
        say(stdout, QStringLiteral("不拦截：没有规则匹配\n"));
        break;
    case Verdict::Blocked:
        say(stdout, QStringLiteral("拦截：%1（%2）\n").arg(printable(v.rule()), printable(v.list())));
        break;
    case Verdict::Allowed:
        say(stdout, QStringLiteral("放行：%1（%2）\n").arg(printable(v.rule()), printable(v.list())));
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("compile")) {
        // compile needs an output path and at least one list.
        if (args.size() < 2)
            return usage();
        const QString out = args.takeFirst();
        return compile(out, args);
    }
    if (command == QLatin1String("explain")) {
        QString filtersPath;
        // "--filters" may appear anywhere after the command. Only its first occurrence is used,
        // and the flag and its value are removed so the rest stays positional.
        const qsizetype at = args.indexOf(QStringLiteral("--filters"));
        if (at >= 0) {
            // A trailing "--filters" with no value is a usage error.
            if (at + 1 >= args.size())
                return usage();
            filtersPath = args[at + 1];
            args.remove(at, 2);
        }
        return explain(args, filtersPath);
    }
    say(stderr, QStringLiteral("未知的命令：%1\n").arg(printable(command)));
    return usage();
}
