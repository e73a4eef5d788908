// Our matcher against a second, independent filter engine on the same lists: a corpus of requests
// made from the catalog's newspapers, the hosts and paths of the lists and random mixes, always the
// same (fixed seed). Every disagreement must be listed, with its reason, in known-differences.txt.

#include "FilterCorpus.h"

#include <Files.h>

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
    for (const QByteArray &raw : lorvik::test::readAll(path).split('\n')) {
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
    const std::vector<CorpusRequest> corpus =
        makeFilterCorpus(lists, QStringLiteral(LORVIK_SAMPLE_CATALOG), 6000);

    FilterCompiler compiler;
    for (const QString &list : lists)
        compiler.addList(list.section(u'/', -1), lorvik::test::readAll(list));
    const std::optional<FilterSet> set = FilterSet::fromData(compiler.build());
    ASSERT_TRUE(set.has_value());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpusPath = dir.filePath(QStringLiteral("corpus.tsv"));
    {
        QFile f(corpusPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const CorpusRequest &r : corpus)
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
    int allowedByBoth = 0;
    int listed = 0;
    QStringList unlisted;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const CorpusRequest &r = corpus[i];
        const Verdict ours = set->match(QUrl(r.url, QUrl::StrictMode), QUrl(r.page), r.type);
        const QStringList theirs = QString::fromUtf8(answers[qsizetype(i)]).split(u'\t');
        const bool theyBlock = theirs.first() == QLatin1String("blocked");
        if (ours.blocked() == theyBlock) {
            blockedByBoth += theyBlock;
            allowedByBoth += !theyBlock;
            continue;
        }
        const QString theirRule = theirs.value(1);
        if (known.requests.contains(r.key()) || known.rules.contains(ours.rule()) ||
            known.rules.contains(theirRule)) {
            ++listed;
            continue;
        }
        unlisted.append(QStringLiteral("request\t%1\tours: %2 %3 | theirs: %4 %5")
                            .arg(r.key(), ours.blocked() ? QStringLiteral("blocked") : QStringLiteral("not"),
                                 ours.rule(), theirs.first(), theirRule));
    }
    std::printf("%zu requests: %d blocked by both, %d listed differences, %lld unlisted\n", corpus.size(),
                blockedByBoth, listed, static_cast<long long>(unlisted.size()));
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.size() << " disagreements not in known-differences.txt:\n"
                                    << unlisted.mid(0, 500).join(u'\n').toStdString();
    // Agreement means something only where both engines judged the lists: two engines that block
    // nothing (lists that failed to load, a corpus of no ads) or everything would agree too. The
    // corpus is about two thirds ads and trackers.
    EXPECT_GE(blockedByBoth, int(corpus.size() / 2)) << "too few requests blocked by both engines";
    EXPECT_GE(allowedByBoth, int(corpus.size() / 10)) << "too few requests allowed by both engines";
}

} // namespace
