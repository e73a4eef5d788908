/*
 * Builds a repeatable set of filter-test requests from three sources: page addresses found in the
 * catalog file, hosts from "||host^" rules, and literal path parts from path rules in each list.
 * These are mixed with a small vocabulary of words, endings, host prefixes and resource types,
 * using the seeded Rng. Every choice is one draw from the same generator in a fixed order, so the
 * same inputs and count give the same corpus, and adding, removing or reordering a draw changes
 * every request after it.
 */
#include "FilterCorpus.h"

#include <Files.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <cstdint>

using namespace lorvik::filter;

namespace {

// A small generator of our own, so that the corpus is the same with every standard library.
class Rng
{
public:
    std::uint32_t next()
    {
        // A 64-bit linear congruential step whose unsigned overflow wraps modulo 2^64; shifting by
        // 33 keeps the top 31 bits, which vary more than the low bits of such a generator.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(m_state >> 33);
    }
    // Zero yields 0 rather than dividing by zero; otherwise the remainder maps the draw into [0,
    // n).
    std::size_t below(std::size_t n) { return n ? next() % n : 0; }
    template <typename T> const T &pick(const std::vector<T> &v) { return v[below(v.size())]; }

private:
    // A fixed starting state, so each run draws the same sequence.
    std::uint64_t m_state = 20261213;
};

} // namespace

std::vector<CorpusRequest> makeFilterCorpus(const QStringList &lists, const QString &catalog,
                                            std::size_t count)
{
    std::vector<QString> pages;
    const QRegularExpression address(QStringLiteral("https?://[^\\s]+"));
    for (auto it = address.globalMatch(QString::fromUtf8(lorvik::test::readAll(catalog))); it.hasNext();)
        pages.push_back(it.next().captured());
    std::vector<QString> pageHosts;
    for (const QString &p : pages)
        pageHosts.push_back(QUrl(p).host());

    // Hosts of "||host^" rules and the fixed parts of path rules, as the lists write them.
    std::vector<QString> listHosts;
    std::vector<QString> listPaths;
    // Matches an optional "@@" exception mark, then "||", a lowercase host and "^" or "/"; for
    // "||ads.example.com^$script" the capture is "ads.example.com".
    const QRegularExpression hostRule(QStringLiteral("^(?:@@)?\\|\\|([a-z0-9.-]+)[\\^/]"));
    // Matches rule text holding at least one '/', ending at the line's end or at the "$" that
    // starts options; it is tried only on lines the host rule did not match.
    const QRegularExpression pathRule(
        QStringLiteral("^(?:@@)?([-a-z0-9_./=?&]*/[-a-zA-Z0-9_./=?&*^]+)(?:\\$|$)"));
    for (const QString &list : lists) {
        for (const QByteArray &line : lorvik::test::readAll(list).split('\n')) {
            const QString text = QString::fromUtf8(line.trimmed());
            // In a kept path, '*' becomes the literal "x7" and '^' becomes '/', so the path is a
            // concrete string the rule can match.
            if (auto m = hostRule.match(text); m.hasMatch())
                listHosts.push_back(m.captured(1));
            else if (auto p = pathRule.match(text); p.hasMatch())
                listPaths.push_back(p.captured(1).replace(u'*', QStringLiteral("x7")).replace(u'^', u'/'));
        }
    }
    const std::vector<QString> words = {
        QStringLiteral("news"),  QStringLiteral("2024"),   QStringLiteral("img"),   QStringLiteral("static"),
        QStringLiteral("js"),    QStringLiteral("ads"),    QStringLiteral("ad"),    QStringLiteral("banner"),
        QStringLiteral("track"), QStringLiteral("pixel"),  QStringLiteral("count"), QStringLiteral("stat"),
        QStringLiteral("index"), QStringLiteral("v2"),     QStringLiteral("cdn"),   QStringLiteral("show"),
        QStringLiteral("click"), QStringLiteral("pv"),     QStringLiteral("c"),     QStringLiteral("article"),
        QStringLiteral("gtag"),  QStringLiteral("pagead"), QStringLiteral("hm"),    QStringLiteral("union")};
    const std::vector<QString> endings = {QStringLiteral(".js"),  QStringLiteral(".gif"),
                                          QStringLiteral(".png"), QStringLiteral(".html"),
                                          QStringLiteral(".css"), QString(),
                                          QStringLiteral("/"),    QStringLiteral(".php")};
    const std::vector<QString> prefixes = {QString(), QStringLiteral("www."), QStringLiteral("static."),
                                           QStringLiteral("s1."), QString()};
    const std::vector<ResourceType> types = {
        ResourceType::Subdocument,    ResourceType::Stylesheet, ResourceType::Script,
        ResourceType::Image,          ResourceType::Font,       ResourceType::Media,
        ResourceType::XmlHttpRequest, ResourceType::Ping,       ResourceType::Other,
        ResourceType::Script,         ResourceType::Image};

    Rng rng;
    auto randomPath = [&] {
        QString path;
        // One to four segments, each a word from the list.
        const std::size_t n = 1 + rng.below(4);
        for (std::size_t i = 0; i < n; ++i)
            path += u'/' + rng.pick(words);
        path += rng.pick(endings);
        // About one path in three gets a query string.
        if (rng.below(3) == 0)
            path += QStringLiteral("?id=%1&from=%2").arg(rng.below(100000)).arg(rng.pick(words));
        return path;
    };
    std::vector<CorpusRequest> corpus;
    while (corpus.size() < count) {
        CorpusRequest r;
        r.type = rng.pick(types);
        r.page = rng.pick(pages);
        QString host;
        QString path;
        // Four equally likely shapes: a list host with a random path; a newspaper host with a
        // random path; either host with a list path, alone or after a random path; or a list host
        // and list path carrying a newspaper host in "?u=".
        switch (rng.below(4)) {
        case 0:
            host = rng.pick(prefixes) + rng.pick(listHosts);
            path = randomPath();
            break;
        case 1:
            host = rng.pick(pageHosts);
            path = randomPath();
            break;
        case 2:
            host = rng.below(2) ? rng.pick(pageHosts) : rng.pick(listHosts);
            path = rng.below(2) ? rng.pick(listPaths) : randomPath() + rng.pick(listPaths);
            break;
        default:
            host = rng.pick(listHosts);
            path = rng.pick(listPaths) + QStringLiteral("?u=") + rng.pick(pageHosts);
            break;
        }
        // Now and then the page is on the request's own site, so that first-party rules are tried too.
        if (rng.below(6) == 0)
            r.page = QStringLiteral("https://") + host + QStringLiteral("/index.html");
        // Captured list paths need not begin with '/', as in "ads/x7.js", so one is added before
        // the host is joined.
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        // About one request in five uses plain http.
        const QString scheme = rng.below(5) == 0 ? QStringLiteral("http") : QStringLiteral("https");
        const QUrl url(scheme + QStringLiteral("://") + host + path);
        // A rejected address adds nothing to the corpus, but its draws have still advanced the
        // generator.
        if (!url.isValid() || url.host().isEmpty())
            continue;
        // Both engines are handed the same encoded address.
        r.url = QString::fromLatin1(url.toEncoded());
        corpus.push_back(r);
    }
    return corpus;
}
