// A portal page loaded in the main pane with the ad filter and without it. The benchmark is the
// engine's proxy (every address but loopback is asked through it, the host in the request line) and
// serves a news portal: the page, its own style sheet, script and pictures, a CDN's library, fonts
// and sprite, and 30 ad and tracker resources of hosts on the lists (Baidu's ad union and
// statistics, CNZZ, Google's ad and analytics hosts, Tencent, Alimama, Sina's ads). Each answer
// waits 100-300 ms, fixed for each resource, so every round sees the same network.
//
// Each load runs in a process of its own (no cache carried over), filtered and unfiltered in turn.
// Prints the requests that reached the server, the bytes it served and the time from the start of
// the load to loadFinished, filtered against unfiltered. Goal: at least 40 % fewer requests and
// bytes, and a shorter load. Needs a display (run it under xvfb-run).
//
//   bench_adblock_portal [rounds] [compiled filters]
#include <AdBlock.h>
#include <BrowserPane.h>
#include <FilterSet.h>
#include <PageMenu.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int LoadTimeoutMs = 120000;
const QByteArray PortalHost = "www.portal.example";
const QByteArray CdnHost = "static.portalcdn.example";

enum class Kind { Page, Script, Style, Picture, Frame };

struct Resource
{
    Kind kind;
    QByteArray body;
    int delayMs;
};

// A number fixed by the address: the same resource gets the same size and delay in every run.
quint32 seedOf(const QByteArray &address)
{
    quint32 h = 2166136261u;
    for (char c : address)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

QByteArray filler(quint32 seed, int size)
{
    QByteArray text;
    text.reserve(size);
    quint64 state = seed | 1;
    while (text.size() < size) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        text += QByteArray::number(state >> 20, 36);
    }
    text.truncate(size);
    return text;
}

QByteArray bodyOf(Kind kind, const QByteArray &address, int size)
{
    const quint32 seed = seedOf(address);
    switch (kind) {
    case Kind::Script:
        return "var v" + QByteArray::number(seed) + " = \"" + filler(seed, size) + "\";\n";
    case Kind::Style:
        return "/* " + filler(seed, size) + " */ body { margin: 0 }\n";
    case Kind::Picture:
        return "GIF89a" + filler(seed, size); // the bytes count, not the picture
    case Kind::Frame:
        return "<!DOCTYPE html><html><body><p>" + filler(seed, size) + "</p></body></html>";
    case Kind::Page:
        break;
    }
    return {};
}

QByteArray contentType(Kind kind)
{
    switch (kind) {
    case Kind::Page:
    case Kind::Frame:
        return "text/html; charset=utf-8";
    case Kind::Script:
        return "text/javascript";
    case Kind::Style:
        return "text/css";
    case Kind::Picture:
        return "image/gif";
    }
    return "application/octet-stream";
}

struct Pull
{
    QByteArray address;
    Kind kind;
    int size;
};

// The page's own resources and the CDN's.
const std::vector<Pull> &ownPulls()
{
    static const std::vector<Pull> pulls = {
        {"http://" + PortalHost + "/css/portal.css", Kind::Style, 60000},
        {"http://" + PortalHost + "/js/portal.js", Kind::Script, 90000},
        {"http://" + PortalHost + "/img/logo.gif", Kind::Picture, 8000},
        {"http://" + PortalHost + "/img/headline1.gif", Kind::Picture, 45000},
        {"http://" + PortalHost + "/img/headline2.gif", Kind::Picture, 38000},
        {"http://" + PortalHost + "/img/headline3.gif", Kind::Picture, 41000},
        {"http://" + CdnHost + "/lib/jquery-3.6.0.min.js", Kind::Script, 89000},
        {"http://" + CdnHost + "/lib/swiper.min.js", Kind::Script, 140000},
        {"http://" + CdnHost + "/css/fonts.css", Kind::Style, 12000},
        {"http://" + CdnHost + "/img/sprite.gif", Kind::Picture, 30000},
    };
    return pulls;
}

// Ad and tracker resources as portals pull them.
const std::vector<Pull> &adPulls()
{
    static const std::vector<Pull> pulls = {
        {"http://hm.baidu.com/hm.js?0f9d2c7a1b3e4d5f", Kind::Script, 42000},
        {"http://hm.baidu.com/hm.gif?si=0f9d2c7a&rnd=1", Kind::Picture, 43},
        {"http://hmcdn.baidu.com/static/tongji/plugins/UrlChangeTracker.js", Kind::Script, 6000},
        {"http://pos.baidu.com/s?hei=250&wid=300&di=u1234567", Kind::Frame, 18000},
        {"http://cpro.baidustatic.com/cpro/ui/c.js", Kind::Script, 56000},
        {"http://dup.baidustatic.com/js/ds.js", Kind::Script, 64000},
        {"http://cbjs.baidu.com/js/m.js", Kind::Script, 21000},
        {"http://eclick.baidu.com/a.js?tu=u1234567", Kind::Script, 9000},
        {"http://s4.cnzz.com/z_stat.php?id=1000012345&web_id=1000012345", Kind::Script, 12000},
        {"http://c.cnzz.com/core.php?web_id=1000012345&t=z", Kind::Script, 31000},
        {"http://z12.cnzz.com/stat.htm?id=1000012345&r=&lg=zh-cn", Kind::Picture, 43},
        {"http://w.cnzz.com/c.php?id=1000012345", Kind::Script, 7000},
        {"http://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js", Kind::Script, 98000},
        {"http://googleads.g.doubleclick.net/pagead/ads?client=ca-pub-1234&format=300x250", Kind::Frame,
         35000},
        {"http://securepubads.g.doubleclick.net/tag/js/gpt.js", Kind::Script, 72000},
        {"http://stats.g.doubleclick.net/r/collect?v=1&tid=UA-1234-1", Kind::Picture, 35},
        {"http://www.googletagservices.com/tag/js/gpt.js", Kind::Script, 70000},
        {"http://www.googletagmanager.com/gtag/js?id=G-PORTAL1234", Kind::Script, 110000},
        {"http://www.google-analytics.com/analytics.js", Kind::Script, 50000},
        {"http://www.google-analytics.com/collect?v=1&t=pageview&tid=UA-1234-1", Kind::Picture, 35},
        {"http://tajs.qq.com/stats?sId=12345678", Kind::Script, 15000},
        {"http://pingjs.qq.com/h5/stats.js?v2.0.4", Kind::Script, 18000},
        {"http://gdt.qq.com/gdt_mview.fcg?posid=1234&count=1", Kind::Script, 26000},
        {"http://qzs.gdtimg.com/union/res/union_sdk/page/unjs/sdk.js", Kind::Script, 47000},
        {"http://ope.tanx.com/ex?i=mm_12345678_1234_5678", Kind::Script, 14000},
        {"http://atanx.alicdn.com/t/tanxssp.js", Kind::Script, 33000},
        {"http://log.mmstat.com/v.gif?logtype=1&cache=1234", Kind::Picture, 43},
        {"http://d1.sina.com.cn/litong/zhitou/sinaads/release/sinaads.js", Kind::Script, 83000},
        {"http://d5.sina.com.cn/201912/banner_960x90.gif", Kind::Picture, 52000},
        {"http://ulogs.umeng.com/unify.gif?k=portal", Kind::Picture, 43},
    };
    return pulls;
}

QByteArray tagFor(const Pull &pull)
{
    switch (pull.kind) {
    case Kind::Script:
        return "<script src=\"" + pull.address + "\"></script>\n";
    case Kind::Style:
        return "<link rel=\"stylesheet\" href=\"" + pull.address + "\">\n";
    case Kind::Picture:
        return "<img src=\"" + pull.address + "\" width=\"120\" height=\"60\">\n";
    case Kind::Frame:
        return "<iframe src=\"" + pull.address + "\" width=\"300\" height=\"250\"></iframe>\n";
    case Kind::Page:
        break;
    }
    return {};
}

// Every resource of the portal by its absolute address.
std::map<QByteArray, Resource> portal()
{
    std::map<QByteArray, Resource> site;
    auto delayOf = [](const QByteArray &address) { return 100 + int(seedOf(address) % 201); };
    QByteArray head;
    QByteArray body;
    for (const std::vector<Pull> *pulls : {&ownPulls(), &adPulls()}) {
        for (const Pull &pull : *pulls) {
            site[pull.address] = {pull.kind, bodyOf(pull.kind, pull.address, pull.size),
                                  delayOf(pull.address)};
            (pull.kind == Kind::Script || pull.kind == Kind::Style ? head : body) += tagFor(pull);
        }
    }
    const QByteArray page = "http://" + PortalHost + "/";
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                      QStringLiteral("门户首页").toUtf8() + "</title>\n" + head + "</head><body><h1>" +
                      QStringLiteral("今日要闻").toUtf8() + "</h1>\n" + body;
    for (int i = 0; i < 40; ++i)
        html += "<p class=\"news\">" + QStringLiteral("新闻标题 %1：").arg(i).toUtf8() +
                filler(seedOf(page) + i, 200) + "</p>\n";
    html += "</body></html>\n";
    site[page] = {Kind::Page, html, delayOf(page)};
    // The same portal without its ads and trackers, and a small page.
    QByteArray plain = html;
    for (const Pull &pull : adPulls())
        plain.replace(tagFor(pull), QByteArray());
    site["http://" + PortalHost + "/plain"] = {Kind::Page, plain, delayOf(page)};
    site["http://" + PortalHost + "/small"] = {Kind::Page, "<!DOCTYPE html><html><body>small</body></html>",
                                               0};
    return site;
}

// The proxy and server: answers each request after its resource's delay, and counts what it sends.
class Server : public QObject
{
public:
    explicit Server(std::map<QByteArray, Resource> site) : m_site(std::move(site))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.erase(socket); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    qint64 bytes = 0;
    int requests = 0;
    bool immediate = false; // answers at once

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            ++requests;
            answerLater(socket, addressOf(head));
        }
    }

    // The request line holds the whole address when the engine asks through the proxy, the path
    // alone otherwise (then the host is in the Host header).
    static QByteArray addressOf(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        QByteArray target = lines.value(0).split(' ').value(1);
        if (target.startsWith("http://"))
            return target;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("host:"))
                return "http://" + line.mid(5).trimmed() + target;
        }
        return target;
    }

    void answerLater(QTcpSocket *socket, const QByteArray &address)
    {
        const auto found = m_site.find(address);
        QByteArray body = "not found";
        QByteArray type = "text/plain";
        QByteArray status = "404 Not Found";
        int delay = 100 + int(seedOf(address) % 201);
        if (found != m_site.end()) {
            body = found->second.body;
            type = contentType(found->second.kind);
            status = "200 OK";
            delay = found->second.delayMs;
        }
        const QByteArray answer =
            "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
            "\r\nCache-Control: no-store\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
            body;
        QTimer::singleShot(immediate ? 0 : delay, this,
                           [this, answer, guarded = QPointer<QTcpSocket>(socket)] {
                               if (!guarded)
                                   return;
                               guarded->write(answer);
                               bytes += answer.size();
                           });
    }

    QTcpServer m_server;
    std::map<QByteArray, Resource> m_site;
    std::map<QTcpSocket *, QByteArray> m_buffers;
};

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T() : v[v.size() / 2];
}

// The child: one load of the portal in a main pane, with the program's filter or without it.
// Prints the load time in milliseconds and the requests the filter blocked. With a count, a small
// page is loaded first (the engine started, the lists opened) and then the page that many times:
// prints the median of those loads.
int loadOnce(int argc, char **argv)
{
    const bool filtered = qstrcmp(argv[2], "filtered") == 0;
    const int repeats = argc > 5 ? atoi(argv[5]) : 0;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    double ms = -1;
    int blocked = 0;
    {
        lorvik::BrowserPane pane;
        QLabel title;
        lorvik::PageMenu menu(&pane, {});
        QPointer<lorvik::AdBlock> adBlock;
        if (filtered)
            adBlock = new lorvik::AdBlock(&pane, &title, &menu, QString::fromLocal8Bit(argv[4]));
        pane.resize(1280, 800);
        pane.show();
        QElapsedTimer clock;
        std::vector<double> times;
        int loads = repeats > 0 ? -1 : 0; // -1: the small page first
        QObject::connect(&pane, &QWebEngineView::loadFinished, &app, [&](bool ok) {
            if (!ok) {
                QCoreApplication::quit();
                return;
            }
            if (loads >= 0)
                times.push_back(clock.nsecsElapsed() / 1e6);
            if (++loads < repeats) {
                // The next load from a fresh turn of the event loop, as a reader's click would be.
                QTimer::singleShot(0, &app, [&] {
                    clock.start();
                    pane.Navigate2(QString::fromLocal8Bit(argv[3]));
                });
                return;
            }
            ms = median(times);
            if (adBlock)
                blocked = adBlock->blockedCount();
            QCoreApplication::quit();
        });
        QTimer::singleShot(LoadTimeoutMs, &app, [] { QCoreApplication::quit(); });
        clock.start();
        pane.Navigate2(repeats > 0 ? QString::fromLatin1("http://" + PortalHost + "/small")
                                   : QString::fromLocal8Bit(argv[3]));
        app.exec();
        delete adBlock;
    }
    std::printf("%.1f %d\n", ms, blocked);
    return ms < 0 ? 1 : 0;
}

struct Figures
{
    int requests = 0;
    qint64 bytes = 0;
    double ms = 0;
    int blocked = 0;
};

bool runLoad(bool filtered, const QString &filters, Server &server, Figures *figures,
             const QByteArray &path = "/", int repeats = 0)
{
    server.bytes = 0;
    server.requests = 0;
    QProcess child;
    QStringList env = QProcess::systemEnvironment();
    env.removeIf([](const QString &v) { return v.startsWith(QLatin1String("QTWEBENGINE_CHROMIUM_FLAGS=")); });
    env << QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--proxy-server=http://127.0.0.1:%1").arg(server.port());
    if (::geteuid() == 0)
        env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1");
    child.setEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--load"),
                 filtered ? QStringLiteral("filtered") : QStringLiteral("unfiltered"),
                 QString::fromLatin1("http://" + PortalHost + path), filters, QString::number(repeats)});
    loop.exec();
    // Answers still waiting for their delay when the page gave up on them are not counted: only
    // what the server sent.
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    figures->requests = server.requests;
    figures->bytes = server.bytes;
    figures->ms = out.value(0).toDouble();
    figures->blocked = out.value(1).toInt();
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

double fewer(double filtered, double unfiltered)
{
    return unfiltered > 0 ? 100.0 * (unfiltered - filtered) / unfiltered : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--load") == 0)
        return loadOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString filters =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LORVIK_COMPILED_FILTERS);
    const std::optional<lorvik::filter::FilterSet> lists = lorvik::filter::FilterSet::load(filters);
    if (!lists) {
        std::fprintf(stderr, "bench_adblock_portal: cannot load %s\n", qPrintable(filters));
        return 1;
    }
    const QUrl page(QString::fromLatin1("http://" + PortalHost + "/"));
    int onTheLists = 0;
    for (const Pull &pull : adPulls()) {
        const auto type = pull.kind == Kind::Script    ? lorvik::filter::ResourceType::Script
                          : pull.kind == Kind::Picture ? lorvik::filter::ResourceType::Image
                                                       : lorvik::filter::ResourceType::Subdocument;
        if (lists->match(QUrl(QString::fromLatin1(pull.address)), page, type).blocked())
            ++onTheLists;
        else
            std::printf("  not on the lists: %s\n", pull.address.constData());
    }

    Server server(portal());
    if (!server.listen())
        return 1;
    std::vector<Figures> plain, filteredRuns;
    for (int i = 0; i < rounds; ++i) {
        for (const bool filtered : {false, true}) {
            Figures f;
            if (!runLoad(filtered, filters, server, &f)) {
                std::fprintf(stderr, "bench_adblock_portal: a load did not finish\n");
                return 1;
            }
            std::printf("round %d %-10s %3d requests %9lld bytes %8.1f ms (%d blocked)\n", i + 1,
                        filtered ? "filtered" : "unfiltered", f.requests, static_cast<long long>(f.bytes),
                        f.ms, f.blocked);
            std::fflush(stdout);
            (filtered ? filteredRuns : plain).push_back(f);
        }
    }
    auto medianOf = [](const std::vector<Figures> &runs, auto field) {
        std::vector<double> v;
        for (const Figures &f : runs)
            v.push_back(double(f.*field));
        return median(v);
    };
    const double pr = medianOf(plain, &Figures::requests), fr = medianOf(filteredRuns, &Figures::requests);
    const double pb = medianOf(plain, &Figures::bytes), fb = medianOf(filteredRuns, &Figures::bytes);
    const double pm = medianOf(plain, &Figures::ms), fm = medianOf(filteredRuns, &Figures::ms);
    std::printf("portal with %zu own and CDN resources and %zu ad and tracker resources (%d on the lists), "
                "100-300 ms per answer; median of %d rounds\n",
                ownPulls().size(), adPulls().size(), onTheLists, rounds);
    std::printf("              requests   bytes served   load time\n");
    std::printf("  unfiltered  %8.0f   %12.0f   %7.1f ms\n", pr, pb, pm);
    std::printf("  filtered    %8.0f   %12.0f   %7.1f ms\n", fr, fb, fm);
    std::printf("  filtered: %.1f %% fewer requests, %.1f %% fewer bytes, load %.1f %% shorter "
                "(goal: >= 40 %% fewer requests and bytes, a shorter load)\n",
                fewer(fr, pr), fewer(fb, pb), fewer(fm, pm));

    // What the filter itself costs a page: the portal without ads, every answer at once, loaded
    // again and again after a first page (the engine up, the lists open).
    constexpr int Repeats = 9;
    server.immediate = true;
    std::vector<double> plainMs, filteredMs;
    for (int i = 0; i < rounds; ++i) {
        for (const bool filtered : {false, true}) {
            Figures f;
            if (!runLoad(filtered, filters, server, &f, "/plain", Repeats)) {
                std::fprintf(stderr, "bench_adblock_portal: a load did not finish\n");
                return 1;
            }
            (filtered ? filteredMs : plainMs).push_back(f.ms);
        }
    }
    std::printf("the portal without ads, answers at once, median of %d loads in each of %d processes:\n"
                "  unfiltered %.1f ms, filtered %.1f ms: the filter's own cost %.1f ms a page "
                "(element hiding style sheet, request checks)\n",
                Repeats, rounds, median(plainMs), median(filteredMs), median(filteredMs) - median(plainMs));
    return 0;
}
