// The filter list compiler on random lists, and the compiled file it writes.
//
// What must hold, whatever the list holds:
// - the compiled file is always accepted by the reader (what we write, we read);
// - every line is counted once: comments, kept rules, duplicates, cancelled and skipped lines
//   never add up to more than the lines read;
// - the hiding stylesheet has one rule per line, so that no selector can open or close a rule
//   of its own: outside quoted strings a selector holds no brace, '@' or ';', and its strings and
//   brackets are closed;
// - no crash, no hang (the runner's -timeout), no memory blow-up (-rss_limit_mb).
#include "FuzzSupport.h"

#include <FilterCompiler.h>
#include <FilterSet.h>

#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace lorvik::filter;

namespace {

// Whether a selector, read as CSS reads it, stays a selector: strings closed, brackets and
// parentheses balanced, and nothing outside strings that starts or ends a rule.
bool isOneRule(QStringView selector)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector[i];
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[' || c == u'(') {
            ++depth;
        } else if (c == u']' || c == u')') {
            if (--depth < 0)
                return false;
        } else if (c == u'{' || c == u'}' || c == u'@' || c == u';') {
            return false;
        }
    }
    return quote.isNull() && depth == 0 && !selector.contains(u"/*");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FilterCompiler compiler;
    compiler.addList(QStringLiteral("fuzz.txt"),
                     QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray compiled = compiler.build();
    const CompileReport &r = compiler.report();
    FUZZ_CHECK(r.comments + r.networkRules + r.cosmeticRules + r.duplicates + r.cancelled +
                   r.skippedTotal() <=
               r.linesRead);

    const std::optional<FilterSet> set = FilterSet::fromData(compiled);
    FUZZ_CHECK(set.has_value());
    FUZZ_CHECK(set->requestRuleCount() == r.networkRules);
    const QUrl page(QStringLiteral("https://www.news.cn/a.html"));
    for (const char *url : {"https://ads.example.com/banner/ad.js?x=1", "https://www.news.cn/img/a.png",
                            "wss://a.b.c.d.e.cn:8080/ws", "https://[::1]/x", "http://127.0.0.1/ad"}) {
        const Verdict v = set->match(QUrl(QString::fromLatin1(url)), page, ResourceType::Script);
        FUZZ_CHECK(v.decision == Verdict::NoMatch || !v.rule().isEmpty());
    }
    for (const char *host : {"www.news.cn", "a.b.example.com", ""}) {
        const QString css = set->hidingCss(QString::fromLatin1(host));
        for (const QStringView line : QStringView(css).split(u'\n', Qt::SkipEmptyParts)) {
            FUZZ_CHECK(line.endsWith(u"{display:none!important}"));
            FUZZ_CHECK(isOneRule(line.chopped(24)));
        }
    }
    return 0;
}
