// Prints how long building the search index over 10,000 newspaper names takes, and how long one
// keystroke's search takes for typical queries (median and slowest of many runs); then the same for
// the worst cases: 10,000 names as long as names are matched on, and queries of up to 479 letters
// that follow every name to the last letter and match nothing.
#include <NewspaperFinder.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lorvik;

namespace {

constexpr int Names = 10000;
constexpr int Runs = 51;
constexpr int WorstRuns = 11;

// Names as catalogs hold them: a place and a kind of paper, some with an edition, some Latin.
QStringList catalog()
{
    const QString places = QStringLiteral(
        "北京上海天津重庆广州深圳成都武汉长江西安南京杭州厦门福州济南青岛大连沈阳长春哈尔滨郑州长沙南昌合肥"
        "太原石家庄呼和浩特银川西宁兰州乌鲁木齐拉萨昆明贵阳南宁海口台北香港澳門高雄新竹单县行唐都匀");
    const QStringList kinds{QStringLiteral("日报"),   QStringLiteral("晚报"),   QStringLiteral("都市报"),
                            QStringLiteral("商报"),   QStringLiteral("晨报"),   QStringLiteral("青年报"),
                            QStringLiteral("法制报"), QStringLiteral("经济报"), QStringLiteral("新闻网"),
                            QStringLiteral("時報")};
    QRandomGenerator random(20261213);
    QStringList names;
    names.append(QStringLiteral("人民日报"));
    while (names.size() < Names) {
        const int at = int(random.bounded(places.size() - 3));
        QString name = places.mid(at, 2 + int(random.bounded(2))) + kinds[int(random.bounded(kinds.size()))];
        if (random.bounded(4) == 0)
            name += QStringLiteral("·第%1版").arg(random.bounded(1, 30));
        if (random.bounded(20) == 0)
            name = QStringLiteral("Daily News %1").arg(random.bounded(1000));
        names.append(name);
    }
    return names;
}

struct Figures
{
    double median;
    double slowest;
};

template <typename F> Figures measure(F f, int runs = Runs)
{
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        f();
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

} // namespace

int main()
{
    const QStringList names = catalog();
    qsizetype indexed = 0;
    const Figures build = measure([&] { indexed += NewspaperFinder(names).size(); });
    std::printf("%d names: index built in %.3f ms (median), %.3f ms (slowest)\n\n", int(names.size()),
                build.median, build.slowest);

    const NewspaperFinder finder(names);
    std::printf("%-16s %8s %12s %12s\n", "query", "found", "median ms", "slowest ms");
    for (const char *query : {"r", "rm", "rmrb", "renmin", "renminribao", "日报", "cjrb", "xiamen", "kkkk",
                              "daily news 99", "renminribaozhongguo"}) {
        const QString text = QString::fromUtf8(query);
        qsizetype found = 0;
        const Figures search = measure([&] { found = finder.find(text).size(); });
        std::printf("%-16s %8lld %12.3f %12.3f\n", query, static_cast<long long>(found), search.median,
                    search.slowest);
    }

    // The worst cases: every name as long as names are matched on, and queries that every name
    // follows almost to their end, with only letters the names have. 哪 (na, nai, ne, nei, nie, nuo):
    // every "n" may start or go on a reading at every character, so every position of the query
    // stays alive along the whole name. 装 (zhuang): the longest syllable, spelled over and over.
    struct Worst
    {
        QChar character;
        QString spelling; // repeated to the query's length but one
        QChar last;       // which the names cannot spell there
    };
    for (const Worst &worst : {Worst{QChar(0x54EA), QStringLiteral("n"), QLatin1Char('o')},
                               Worst{QChar(0x88C5), QStringLiteral("zhuang"), QLatin1Char('h')}}) {
        const QStringList same(Names, QString(NewspaperFinder::MaxNameCharacters, worst.character));
        const NewspaperFinder slow(same);
        std::printf("\n%d names of %d characters %s\n", int(same.size()), NewspaperFinder::MaxNameCharacters,
                    qPrintable(QString(worst.character)));
        std::printf("%-16s %8s %12s %12s\n", "query length", "found", "median ms", "slowest ms");
        for (const int length : {10, 40, 360, 479}) {
            const QString text = worst.spelling.repeated(length).left(length - 1) + worst.last;
            qsizetype found = 0;
            const Figures search = measure([&] { found = slow.find(text).size(); }, WorstRuns);
            std::printf("%-16d %8lld %12.3f %12.3f\n", length, static_cast<long long>(found), search.median,
                        search.slowest);
        }
    }
    return indexed > 0 ? 0 : 1;
}
