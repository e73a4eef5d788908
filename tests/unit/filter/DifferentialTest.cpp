// Our matcher against a second, independent filter engine on the same lists: a corpus of requests
// made from the catalog's newspapers, the hosts and paths of the lists and random mixes, always the
// same (fixed seed). Every disagreement must be listed, with its reason, in known-differences.txt.

#include <FilterCompiler.h>
#include <FilterSet.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <vector>

using namespace lorvik::filter;

namespace {

// A small generator of our own, so that the corpus is the same with every standard library.
class Rng
{
public:
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return std::uint32_t(m_state >> 33);
    }
    std::size_t below(std::size_t n) { return n ? next() % n : 0; }
    template <typename T> const T &pick(const std::vector<T> &v) { return v[below(v.size())]; }

private:
    std::uint64_t m_state = 20261213;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

struct Request
{
    QString url;
    QString page;
    ResourceType type;
    QString key() const { return url + u'\t' + page + u'\t' + resourceTypeName(type); }
};

std::vector<Request> makeCorpus(const QStringList &lists, const QString &catalog, std::size_t count)
{
    std::vector<QString> pages;
    const QRegularExpression address(QStringLiteral("https?://[^\\s]+"));
    for (auto it = address.globalMatch(QString::fromUtf8(readAll(catalog))); it.hasNext();)
        pages.push_back(it.next().captured());
    std::vector<QString> pageHosts;
    for (const QString &p : pages)
        pageHosts.push_back(QUrl(p).host());

    // Hosts of "||host^" rules and the fixed parts of path rules, as the lists write them.
    std::vector<QString> listHosts;
    std::vector<QString> listPaths;
    const QRegularExpression hostRule(QStringLiteral("^(?:@@)?\\|\\|([a-z0-9.-]+)[\\^/]"));
    const QRegularExpression pathRule(
        QStringLiteral("^(?:@@)?([-a-z0-9_./=?&]*/[-a-zA-Z0-9_./=?&*^]+)(?:\\$|$)"));
    for (const QString &list : lists) {
        for (const QByteArray &line : readAll(list).split('\n')) {
            const QString text = QString::fromUtf8(line.trimmed());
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
        const std::size_t n = 1 + rng.below(4);
        for (std::size_t i = 0; i < n; ++i)
            path += u'/' + rng.pick(words);
        path += rng.pick(endings);
        if (rng.below(3) == 0)
            path += QStringLiteral("?id=%1&from=%2").arg(rng.below(100000)).arg(rng.pick(words));
        return path;
    };
    std::vector<Request> corpus;
    while (corpus.size() < count) {
        Request r;
        r.type = rng.pick(types);
        r.page = rng.pick(pages);
        QString host;
        QString path;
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
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        const QString scheme = rng.below(5) == 0 ? QStringLiteral("http") : QStringLiteral("https");
        const QUrl url(scheme + QStringLiteral("://") + host + path);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        // Both engines are handed the same encoded address.
        r.url = QString::fromLatin1(url.toEncoded());
        corpus.push_back(r);
    }
    return corpus;
}

struct Known
{
    QSet<QString> requests; // "address<TAB>page<TAB>type"
    QSet<QString> rules;    // a rule that either engine names
};

// Lines: "request<TAB>address<TAB>page<TAB>type<TAB>reason" or "rule<TAB>rule text<TAB>reason";
// '#' starts a comment line.
Known readKnownDifferences(const QString &path)
{
    Known known;
    for (const QByteArray &raw : readAll(path).split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        if (f.size() == 5 && f[0] == QLatin1String("request"))
            known.requests.insert(f[1] + u'\t' + f[2] + u'\t' + f[3]);
        else if (f.size() == 3 && f[0] == QLatin1String("rule"))
            known.rules.insert(f[1]);
        else
            ADD_FAILURE() << "known-differences.txt: bad line: " << line.toStdString();
    }
    return known;
}

TEST(FilterDifferential, AgreesWithASecondEngineOnTheLists)
{
    const QStringList lists = QString::fromUtf8(LORVIK_FILTER_LISTS).split(u'|');
    const std::vector<Request> corpus = makeCorpus(lists, QStringLiteral(LORVIK_SAMPLE_CATALOG), 6000);

    FilterCompiler compiler;
    for (const QString &list : lists)
        compiler.addList(list.section(u'/', -1), readAll(list));
    const std::optional<FilterSet> set = FilterSet::fromData(compiler.build());
    ASSERT_TRUE(set.has_value());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpusPath = dir.filePath(QStringLiteral("corpus.tsv"));
    {
        QFile f(corpusPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const Request &r : corpus)
            f.write((r.key() + u'\n').toUtf8());
    }
    QProcess node;
    node.start(QStringLiteral(LORVIK_NODE),
               QStringList{QStringLiteral(LORVIK_SECOND_ENGINE), QStringLiteral(LORVIK_NPM_DIR), corpusPath} +
                   lists);
    ASSERT_TRUE(node.waitForFinished(240000)) << "the second engine did not finish judging the corpus";
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const QList<QByteArray> answers = node.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(std::size_t(answers.size()), corpus.size());

    const Known known = readKnownDifferences(QStringLiteral(LORVIK_KNOWN_DIFFERENCES));
    int blockedByBoth = 0;
    int listed = 0;
    QStringList unlisted;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const Request &r = corpus[i];
        const Verdict ours = set->match(QUrl(r.url, QUrl::StrictMode), QUrl(r.page), r.type);
        const QStringList theirs = QString::fromUtf8(answers[qsizetype(i)]).split(u'\t');
        const bool theyBlock = theirs.first() == QLatin1String("blocked");
        if (ours.blocked() == theyBlock) {
            blockedByBoth += theyBlock;
            continue;
        }
        const QString theirRule = theirs.value(1);
        if (known.requests.contains(r.key()) || known.rules.contains(ours.rule) ||
            known.rules.contains(theirRule)) {
            ++listed;
            continue;
        }
        unlisted.append(QStringLiteral("request\t%1\tours: %2 %3 | theirs: %4 %5")
                            .arg(r.key(), ours.blocked() ? QStringLiteral("blocked") : QStringLiteral("not"),
                                 ours.rule, theirs.first(), theirRule));
    }
    std::printf("%zu requests: %d blocked by both, %d listed differences, %lld unlisted\n", corpus.size(),
                blockedByBoth, listed, static_cast<long long>(unlisted.size()));
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.size() << " disagreements not in known-differences.txt:\n"
                                    << unlisted.mid(0, 500).join(u'\n').toStdString();
}

} // namespace
