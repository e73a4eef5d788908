// Prints how fast the ad and tracker filter answers: the time to open the compiled lists, the
// memory they take once open, and the time per request over the differential test's corpus
// (median and 99th percentile), the same request again at once, long addresses of the worst mix of
// tokens, and the time of the element hiding stylesheet for a few hosts.

#include "FilterCorpus.h"

#include <FilterSet.h>
#include <UrlMatch.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace lorvik::filter;
using Clock = std::chrono::steady_clock;

namespace {

// Resident memory of this process in KiB, by kind, from /proc/self/status.
struct Resident
{
    long total = 0;
    long file = 0;
    long anon = 0;
};

Resident resident()
{
    Resident r;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            r.total = parts[1].toLong();
        else if (parts[0] == "RssFile:")
            r.file = parts[1].toLong();
        else if (parts[0] == "RssAnon:")
            r.anon = parts[1].toLong();
    }
    return r;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The machine is shared: its load is printed with the figures.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("load average: %s\n", loadavg.readLine().trimmed().constData());
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LORVIK_COMPILED_FILTERS);

    const Resident before = resident();
    const Clock::time_point t0 = Clock::now();
    std::optional<FilterSet> filters = FilterSet::load(path);
    const double firstLoad = micros(Clock::now() - t0);
    if (!filters) {
        std::fprintf(stderr, "bench_adblock: cannot load %s\n", qPrintable(path));
        return 1;
    }
    const Resident after = resident();
    std::vector<double> loads;
    for (int i = 0; i < 20; ++i) {
        const Clock::time_point t = Clock::now();
        std::optional<FilterSet> again = FilterSet::load(path);
        loads.push_back(micros(Clock::now() - t));
    }
    std::printf("compiled lists: %s, %lld request rules, %lld selectors\n", qPrintable(path),
                static_cast<long long>(filters->requestRuleCount()),
                static_cast<long long>(filters->selectorCount()));
    std::printf("load: first %.2f ms, median of 20 more %.2f ms (goal <= 5 ms)\n", firstLoad / 1000,
                percentile(loads, 0.5) / 1000);
    std::printf(
        "resident after load: +%.1f MiB (file-backed +%.1f MiB, anonymous +%.1f MiB; goal <= 30 MiB)\n",
        double(after.total - before.total) / 1024, double(after.file - before.file) / 1024,
        double(after.anon - before.anon) / 1024);

    const QStringList lists = QString::fromUtf8(LORVIK_FILTER_LISTS).split(u'|');
    const std::vector<CorpusRequest> corpus =
        makeFilterCorpus(lists, QStringLiteral(LORVIK_SAMPLE_CATALOG), 6000);
    struct Prepared
    {
        QUrl url;
        QUrl page;
        ResourceType type;
    };
    std::vector<Prepared> prepared;
    for (const CorpusRequest &r : corpus)
        prepared.push_back({QUrl(r.url), QUrl(r.page), r.type});

    constexpr int kRounds = 5;
    std::vector<double> times;
    times.reserve(prepared.size() * kRounds);
    std::size_t blocked = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const Prepared &p : prepared) {
            const Clock::time_point t = Clock::now();
            const Verdict v = filters->match(p.url, p.page, p.type);
            times.push_back(micros(Clock::now() - t));
            blocked += v.blocked();
        }
    }
    std::printf("match: %zu requests x %d rounds, %zu blocked per round; median %.2f us (goal <= 2), "
                "p99 %.2f us (goal <= 20), max %.1f us\n",
                prepared.size(), kRounds, blocked / kRounds, percentile(times, 0.5), percentile(times, 0.99),
                percentile(times, 1.0));

    // The same request again at once (its rules in the processor's caches, as for a page's many
    // requests to one host), and the part of every request spent making its address text.
    std::vector<double> warm;
    std::vector<double> encoding;
    for (const Prepared &p : prepared) {
        (void)filters->match(p.url, p.page, p.type);
        Clock::time_point t = Clock::now();
        (void)filters->match(p.url, p.page, p.type);
        warm.push_back(micros(Clock::now() - t));
        t = Clock::now();
        const QByteArray encoded = encodedAddress(p.url).toLower();
        encoding.push_back(micros(Clock::now() - t));
    }
    std::printf("match again at once: median %.2f us; of which making the address text: median %.2f us\n",
                percentile(warm, 0.5), percentile(encoding, 0.5));

    // Long addresses of the worst mix of tokens: one that many rules are filed under, again and
    // again. The time must grow with the length, no faster.
    for (const qsizetype length : {qsizetype(2) << 10, qsizetype(64) << 10, qsizetype(2) << 20}) {
        QByteArray address = "https://img.example.com/";
        while (address.size() < length)
            address += "468x60~";
        address.truncate(length);
        const QUrl url(QString::fromLatin1(address));
        const QUrl page(QStringLiteral("https://news.example.cn/"));
        std::vector<double> longTimes;
        FilterSet::MatchCost cost;
        for (int k = 0; k < 7; ++k) {
            cost = {};
            const Clock::time_point t = Clock::now();
            (void)filters->match(url, page, ResourceType::Image, &cost);
            longTimes.push_back(micros(Clock::now() - t));
        }
        std::printf("long address of 468x60~, %lld KiB: median %.3f ms (goal <= 1 ms at 64 KiB), "
                    "%llu buckets and %llu rules tried\n",
                    static_cast<long long>(length >> 10), percentile(longTimes, 0.5) / 1000,
                    static_cast<unsigned long long>(cost.buckets),
                    static_cast<unsigned long long>(cost.rules));
    }

    std::vector<double> css;
    std::size_t cssBytes = 0;
    for (const QString &host : {QStringLiteral("www.sina.com.cn"), QStringLiteral("news.163.com"),
                                QStringLiteral("www.people.com.cn"), QStringLiteral("example.org")}) {
        const Clock::time_point t = Clock::now();
        cssBytes += std::size_t(filters->hidingCss(host).size());
        css.push_back(micros(Clock::now() - t));
    }
    std::printf("hiding stylesheet: median %.0f us for %zu characters on average\n", percentile(css, 0.5),
                cssBytes / css.size());
    return 0;
}
