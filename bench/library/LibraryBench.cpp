// Prints how fast the reader's library searches when full, how large its file grows against the text
// it keeps, and what recording a visit or keeping an article costs the window's thread.
#include <Library.h>
#include <LibraryStore.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lorvik::library;

namespace {

// Words of news Chinese, most frequent first; a word's weight falls with its rank (Zipf), so that the
// text has a few very common characters and a long tail, as real articles do.
const char *const Words[] = {
    "的",     "是",     "在",       "了",         "和",   "有",   "我们",     "发展",     "中国",   "经济",
    "工作",   "企业",   "记者",     "表示",       "一个", "社会", "国家",     "建设",     "市场",   "政府",
    "人民",   "问题",   "进行",     "地区",       "城市", "全国", "今年",     "已经",     "主要",   "提高",
    "推进",   "服务",   "项目",     "技术",       "管理", "创新", "合作",     "国际",     "政策",   "改革",
    "加强",   "生产",   "投资",     "活动",       "文化", "教育", "群众",     "农村",     "环境",   "安全",
    "增长",   "部门",   "消费",     "产业",       "资金", "保护", "质量",     "医疗",     "交通",   "科技",
    "历史",   "旅游",   "体育",     "健康",       "研究", "学生", "学校",     "公司",     "银行",   "价格",
    "能源",   "数据",   "网络",     "平台",       "系统", "制度", "会议",     "代表",     "委员",   "领导",
    "干部",   "基层",   "社区",     "居民",       "家庭", "孩子", "老人",     "就业",     "收入",   "住房",
    "土地",   "粮食",   "农业",     "工业",       "制造", "出口", "进口",     "贸易",     "金融",   "税收",
    "财政",   "预算",   "规划",     "目标",       "任务", "措施", "方案",     "标准",     "法律",   "法院",
    "检察",   "公安",   "案件",     "调查",       "报告", "统计", "显示",     "同比",     "上涨",   "下降",
    "稳定",   "恢复",   "回暖",     "明显",       "积极", "重要", "重大",     "全面",     "深入",   "持续",
    "推动",   "促进",   "实现",     "完成",       "开展", "组织", "召开",     "举行",     "发布",   "宣布",
    "签署",   "协议",   "双方",     "各国",       "世界", "亚洲", "欧洲",     "美国",     "日本",   "北京",
    "上海",   "广州",   "深圳",     "天津",       "重庆", "成都", "武汉",     "杭州",     "南京",   "西安",
    "长江",   "黄河",   "气温",     "降雨",       "天气", "台风", "地震",     "救援",     "志愿者", "博物馆",
    "图书馆", "音乐会", "电影节",   "运动员",     "冠军", "比赛", "奥运会",   "世界杯",   "足球",   "篮球",
    "乒乓球", "春节",   "中秋",     "国庆",       "假期", "游客", "景区",     "高铁",     "航班",   "机场",
    "地铁",   "公交",   "道路",     "桥梁",       "隧道", "港口", "物流",     "快递",     "外卖",   "电商",
    "直播",   "短视频", "人工智能", "新能源汽车", "芯片", "卫星", "火箭",     "空间站",   "实验",   "发现",
    "专家",   "学者",   "教授",     "医生",       "护士", "患者", "疫苗",     "碳中和",   "绿色",   "生态",
    "森林",   "湿地",   "候鸟",     "大熊猫",     "非遗", "传统", "乡村振兴", "共同富裕",
};

// Latin words go into about one word in 60 of the text, each with a space on both sides. The
// Latin-word queries below ask for some of them in other letter cases ("iphone", "nba").
const char *const Latin[] = {"GDP", "CPI", "Beijing", "Shanghai", "AI", "APEC", "WHO", "NBA", "5G", "iPhone"};
// Each article's site is drawn evenly from these papers, and the visit recorded with it takes the
// same name as its paper.
const char *const Papers[] = {"人民日报", "光明日报",   "经济日报", "北京晚报", "新民晚报",
                              "羊城晚报", "南方都市报", "钱江晚报", "扬子晚报", "华西都市报"};

// One seeded random source feeds words, texts and articles. With the same seed and the same order
// of calls, every run builds the same library.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed)
    {
        // Word weights go as 1/(rank+3), and the cumulative sums are kept for drawing. The first
        // three totals are 0.333, 0.583 and 0.783; the +3 keeps the first word from taking too
        // much of the text.
        double total = 0;
        for (size_t rank = 0; rank < std::size(Words); ++rank) {
            total += 1.0 / double(rank + 3);
            m_cumulative.push_back(total);
        }
        for (const char *w : Words)
            m_words.append(QString::fromUtf8(w));
    }

    QString word()
    {
        // x is uniform below the total, and lower_bound finds the first sum at or above it. For
        // example, x = 0.5 lies between 0.333 and 0.583, so the result is rank 1, "是".
        const double x = m_random.generateDouble() * m_cumulative.back();
        const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), x) - m_cumulative.begin();
        return m_words[int(at)];
    }

    // Adds whole words until the text reaches `characters` UTF-16 units, so it overshoots by up to
    // one word, a Latin word and punctuation. The extra 40 of reserve covers that, and a final "。"
    // is always appended.
    QString text(int characters)
    {
        QString t;
        t.reserve(characters + 40);
        int sentence = 0;
        while (t.size() < characters) {
            if (m_random.bounded(60) == 0)
                t += QLatin1Char(' ') + QString::fromLatin1(Latin[m_random.bounded(int(std::size(Latin)))]) +
                     QLatin1Char(' ');
            t += word();
            // The threshold is drawn anew on every word, so a clause ends after 7 words at the
            // earliest and after 16 at the latest, when the count passes 15 whatever is drawn.
            if (++sentence > 6 + int(m_random.bounded(10))) {
                // One clause end in three is a full stop with a line break; the markup turns those
                // breaks into paragraphs.
                t += m_random.bounded(3) == 0 ? QStringLiteral("。\n") : QStringLiteral("，");
                sentence = 0;
            }
        }
        return t + QStringLiteral("。");
    }

    // n goes into the address and the picture, so articles with different n are distinct. The text
    // runs to at least 1450–1549 characters and the title to 10–19, with its line breaks removed.
    Article article(int n, const QDateTime &when)
    {
        Article a;
        a.address = QStringLiteral("https://news.example.cn/%1/%2.html")
                        .arg(when.toString(QStringLiteral("yyyyMMdd")))
                        .arg(n);
        a.title = text(10 + int(m_random.bounded(10))).remove(QStringLiteral("\n"));
        a.site = QString::fromUtf8(Papers[m_random.bounded(int(std::size(Papers)))]);
        a.byline = QStringLiteral("记者 ") + word();
        a.published = when.date().toString(Qt::ISODate);
        a.text = text(1450 + int(m_random.bounded(100)));
        a.markup = QStringLiteral("<p>") +
                   QString(a.text).replace(QLatin1Char('\n'), QStringLiteral("</p><p>")) +
                   QStringLiteral("</p>");
        a.pictures = QStringList{QStringLiteral("https://img.example.cn/%1.jpg").arg(n)};
        a.keptAt = when;
        return a;
    }

    QRandomGenerator &random() { return m_random; }

private:
    QRandomGenerator m_random;
    std::vector<double> m_cumulative;
    QStringList m_words;
};

// Takes its vector by value and sorts that copy. It picks the nearest rank, rounded: with 60
// samples, p = 0.95 gives index 0.95·59 + 0.5 = 56.55, so 56. The min keeps p = 1 inside the
// vector.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Turns the event loop in slices of up to 20 ms for at most 120 s. It returns done() once more, so
// false means the limit ran out first.
template <typename Done> bool waitFor(Done done)
{
    QDeadlineTimer limit(120000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The article count comes from LORVIK_LIBRARY_ARTICLES when that is set, and is 20000
    // otherwise.
    const int articles = qEnvironmentVariableIsSet("LORVIK_LIBRARY_ARTICLES")
                             ? qEnvironmentVariableIntValue("LORVIK_LIBRARY_ARTICLES")
                             : 20000;
    QTemporaryDir dir;
    // LORVIK_LIBRARY_KEEP=1 leaves the filled library behind for a look with sqlite3.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("LORVIK_LIBRARY_KEEP"));
    std::printf("library folder %s\n", qPrintable(dir.path()));
    Generator generator(20261214);
    const QDateTime now = QDateTime::currentDateTime();

    // Filling, as the library's thread would: batches of visits with their articles.
    LibraryStore store;
    // The first open only has to avoid Failed; the reopen after filling must report Ready.
    if (store.open(dir.path()).outcome == LibraryStore::Opened::Failed)
        return 1;
    qint64 textBytes = 0;
    qint64 keptBytes = 0;
    QStringList samples; // texts to take long queries from
    QElapsedTimer fill;
    fill.start();
    // Batches hold 100 articles; the last one is cut short by the min when the count is not a
    // multiple of 100.
    constexpr int Batch = 100;
    for (int n = 0; n < articles; n += Batch) {
        QList<Visit> visits;
        QList<Article> batch;
        for (int i = n; i < std::min(articles, n + Batch); ++i) {
            // Article i is dated (articles − i)·600 s before now: ten minutes apart, the newest
            // ten minutes back. With 20000 articles, the oldest is about 139 days old.
            const QDateTime when = now.addSecs(-qint64(articles - i) * 600);
            Article a = generator.article(i, when);
            // textBytes counts only the cleaned text. keptBytes adds the title, markup, address
            // and pictures, but not the byline, site or date.
            textBytes += a.text.toUtf8().size();
            keptBytes += a.text.toUtf8().size() + a.title.toUtf8().size() + a.markup.toUtf8().size() +
                         a.address.toUtf8().size() + a.pictures.join(QLatin1Char('\n')).toUtf8().size();
            // Every 997th text is kept for long queries: i = 0, 997, … 19940, which is 21 texts
            // for 20000 articles.
            if (i % 997 == 0)
                samples.append(a.text);
            Visit v;
            v.address = a.address;
            v.title = a.title;
            v.paper = a.site;
            v.at = when;
            visits.append(v);
            batch.append(a);
        }
        // Each write takes one batch of visits together with their articles.
        if (!store.write(visits, batch))
            return 1;
    }
    // Closing and reopening before measuring settles the file. Its size is the database plus its
    // write-ahead log ("-wal").
    const double fillSeconds = fill.elapsed() / 1000.0;
    store.close();
    if (store.open(dir.path()).outcome != LibraryStore::Opened::Ready)
        return 1;
    const qint64 fileBytes =
        QFileInfo(store.path()).size() + QFileInfo(store.path() + QStringLiteral("-wal")).size();
    std::printf("library of %d articles filled in %.1f s (%.2f ms an article, on the library's thread)\n",
                articles, fillSeconds, fillSeconds * 1000.0 / articles);
    std::printf(
        "file %.1f MB; cleaned text %.1f MB (%.2fx); everything kept (text, markup, title, addresses) "
        "%.1f MB (%.2fx)\n",
        fileBytes / 1e6, textBytes / 1e6, double(fileBytes) / double(textBytes), keptBytes / 1e6,
        double(fileBytes) / double(keptBytes));

    // Searches, top 20 with snippets, each query warmed once and then timed.
    struct QueryClass
    {
        const char *name;
        QStringList queries;
    };
    // Cuts a run of `length` characters from sample k mod the sample count. It starts at 100 + 37k
    // and steps by 13, wrapping, until the run has no space, "，", "。", Latin letter or digit. For
    // k = 2 it tries 174, then 187, then 200 and so on.
    auto piece = [&](int length, int k) {
        const QString &t = samples[k % samples.size()];
        for (int at = 100 + 37 * k;; at = (at + 13) % int(t.size() - length)) {
            const QString p = t.mid(at, length);
            if (!p.contains(QRegularExpression(QStringLiteral("[\\s，。A-Za-z0-9]"))))
                return p;
        }
    };
    const QList<QueryClass> classes{
        {"1 character",
         {QStringLiteral("的"), QStringLiteral("济"), QStringLiteral("熊"), QStringLiteral("铁"),
          QStringLiteral("鸟")}},
        {"2 characters",
         {QStringLiteral("经济"), QStringLiteral("发展"), QStringLiteral("芯片"), QStringLiteral("台风"),
          QStringLiteral("游客")}},
        {"3 characters",
         {QStringLiteral("志愿者"), QStringLiteral("博物馆"), QStringLiteral("发展中"),
          QStringLiteral("经济的"), QStringLiteral("短视频")}},
        {"8 characters", {piece(8, 0), piece(8, 1), piece(8, 2), piece(8, 3), piece(8, 4)}},
        {"Latin word",
         {QStringLiteral("Beijing"), QStringLiteral("GDP"), QStringLiteral("iphone"), QStringLiteral("APEC"),
          QStringLiteral("nba")}},
    };
    // Twelve timed runs for each of five queries make 60 samples per class.
    constexpr int Runs = 12;
    std::printf("\nsearch, top 20 with snippets (goal: median <= 30 ms, p95 <= 80 ms)\n");
    for (const QueryClass &c : classes) {
        std::vector<double> ms;
        int hits = 0;
        for (const QString &q : c.queries) {
            // An untimed first search warms caches, so the timings that follow exclude it.
            store.search(q, 0, 20, now);
            for (int r = 0; r < Runs; ++r) {
                QElapsedTimer t;
                t.start();
                const SearchResults results = store.search(q, 0, 20, now);
                ms.push_back(t.nsecsElapsed() / 1e6);
                // Hits are summed over the timed runs only, so the printed figure is the mean per
                // run.
                hits += int(results.hits.size());
            }
        }
        std::printf("  %-13s median %6.2f ms  p95 %6.2f ms  (%zu runs, %.1f results a query)\n", c.name,
                    percentile(ms, 0.5), percentile(ms, 0.95), ms.size(), double(hits) / double(ms.size()));
    }
    // The store is closed before the Library opens the same folder.
    store.close();

    // The caller's side: what recording a visit or keeping an article costs the window's thread,
    // through the owner, with the library full.
    std::printf("\ncost on the caller's thread (goal <= 0.5 ms)\n");
    Library library(dir.path());
    bool ready = false;
    // Using the library as the connection's context ties the lambda to the library's lifetime.
    QObject::connect(&library, &Library::ready, &library, [&] { ready = true; });
    if (!waitFor([&] { return ready; }))
        return 1;
    constexpr int Calls = 2000;
    std::vector<double> visitMs, articleMs, turnMs;
    for (int i = 0; i < Calls; ++i) {
        // Numbers from articles upward keep these addresses apart from those written while
        // filling.
        Article a = generator.article(articles + i, now);
        Visit v;
        v.address = a.address;
        v.title = a.title;
        v.at = now;
        QElapsedTimer t;
        t.start();
        // Only the call on this thread is timed. The writes themselves wait for the turn of the
        // loop below.
        library.recordVisit(v);
        visitMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        library.keepArticle(std::move(a));
        articleMs.push_back(t.nsecsElapsed() / 1e6);
        // Every tenth call turns the event loop once and times that turn.
        if (i % 10 == 9) {
            // the turn of the event loop that hands the waiting writes over
            t.restart();
            QCoreApplication::processEvents();
            turnMs.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    qint64 count = 0;
    // The wait ends once the answered count passes the fill's count, that is, once visits recorded
    // here have reached the library. If no such answer comes, the program exits with 1 after 120
    // s.
    library.countVisits([&](qint64 n) { count = n; });
    if (!waitFor([&] { return count > articles; }))
        return 1;
    std::printf("  recordVisit   median %.4f ms  p95 %.4f ms\n", percentile(visitMs, 0.5),
                percentile(visitMs, 0.95));
    std::printf("  keepArticle   median %.4f ms  p95 %.4f ms\n", percentile(articleMs, 0.5),
                percentile(articleMs, 0.95));
    std::printf("  handing over 10 visits and 10 articles: median %.4f ms  p95 %.4f ms\n",
                percentile(turnMs, 0.5), percentile(turnMs, 0.95));

    // A clear of the last hour (the articles kept just now): the library's thread is busy for this
    // long, the window's thread not at all.
    QElapsedTimer clearing;
    clearing.start();
    bool cleared = false;
    // cleared turns true only when the clear reports success, so a failed clear waits out the
    // limit and exits with 1.
    library.clear(ClearSpan::LastHour, [&](bool ok) { cleared = ok; });
    if (!waitFor([&] { return cleared; }))
        return 1;
    // The time runs from the clear being asked for to its answer, including the event loop's
    // waiting in 20 ms slices.
    std::printf(
        "\nclearing the last hour (%d visits and articles) and compacting: %.1f s on the library's thread\n",
        Calls, clearing.elapsed() / 1000.0);
    return 0;
}
