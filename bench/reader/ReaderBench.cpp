// The time from F9 to the reader view on screen, for a short article in a small portal, for an
// article in a portal page of a newspaper's usual size (about 200 KB), for the same in traditional
// characters shown in simplified ones (the conversion is part of the way) and for a page of 5 MB.
// For each: to the reader page filled with the article, and to the first picture of it on screen
// (the article's title drawn in ink on the reader's paper); then the way cut into its steps: the
// finder's answer, the reader page asked for (after the conversion, for the traditional article), its
// address in the pane, loaded, the article sent to it (only a page too long to come whole), filled,
// and on screen. Last, the finder's script alone in the page, the same text as the program gives it
// and a text new each time (what compiling it costs), then once in each of new pages of the site,
// and its parts timed in the page.
// Prints the median, the fastest and the slowest of several rounds; asserts nothing.
//
// It waits in the event loop the way the program runs (QEventLoop::exec), not with QTest's waiting,
// which sleeps between its turns of the loop and so slows down every step the browser engine takes
// on the main thread. From F9 to the filled reader page nothing but the program's own signal ends the
// wait; only what has no signal (the picture on screen) is looked for on a timer.
//
//   xvfb-run -a build/bin/bench_reader [/article /portal /traditional /big]
//   (as root also QTWEBENGINE_DISABLE_SANDBOX=1)

#include <ReaderPages.h>

#include <BrowserPane.h>
#include <ChineseUi.h>
#include <ReaderMode.h>
#include <TestHttpServer.h>
#include <frmMain.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace lorvik;
using namespace lorvik::test;
using namespace lorvik::test::reader;

namespace {

constexpr int TimeoutMs = 120000;
const QRgb LightPaper = qRgb(0xfc, 0xfc, 0xfa);

// The reader's paper left of the text column, and ink where the title stands.
bool readerViewOnScreen(BrowserPane *wb)
{
    const QImage image = wb->grab(QRect(0, 0, wb->width(), 160)).toImage();
    const qreal ratio = image.devicePixelRatio();
    if ((image.pixel(QPointF(QPointF(2, 120) * ratio).toPoint()) & 0xFFFFFF) != (LightPaper & 0xFFFFFF))
        return false;
    for (int y = int(50 * ratio); y < image.height(); y += 2)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 2)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

// An article as a newspaper's portal serves it: the article three times as long, among columns of
// other headlines with styles and scripts of the portal, until the page is about `bytes` long.
QByteArray portalArticlePage(qsizetype bytes)
{
    QList<QString> paragraphs;
    for (int round = 0; round < 3; ++round)
        paragraphs += articleParagraphs();
    QByteArray head =
        "<meta property=\"article:published_time\" content=\"2024-05-01T08:30:00+08:00\"><style>";
    for (int i = 0; i < 200; ++i)
        head += ".col" + QByteArray::number(i) + " li a{color:#333;font-size:14px;line-height:1.8}";
    head += "</style>";
    QByteArray columns;
    for (int column = 0; head.size() + columns.size() < bytes * 9 / 10; ++column) {
        QStringList headlines;
        for (int i = 0; i < 20; ++i)
            headlines << QStringLiteral("第%1栏第%2条：各地积极推进重点工作，多项举措落地见效")
                             .arg(column + 1)
                             .arg(i + 1);
        columns += headlineList("column", QStringLiteral("第%1栏").arg(column + 1), headlines);
        columns += "<script>window.portalColumns = (window.portalColumns || 0) + 1;</script>";
    }
    return page(ArticleTitle + QStringLiteral(" - 示例日报"), head,
                portalTop() + "<div id=\"main\">" + articleBody(paragraphs, "/pictures/wetland.png") +
                    "</div>" + columns + portalBottom());
}

// The portal's article in traditional characters, as a Hong Kong paper writes it; the reader view
// shows it in simplified ones.
QByteArray traditionalPortalPage(qsizetype bytes)
{
    const QList<QString> once{
        QStringLiteral("本報訊 香港特區政府今日宣佈，將於下月推出新一輪經濟發展措施，協助中小企業應對挑戰。"
                       "有關措施涵蓋融資、培訓及市場推廣等多個範疇，預計惠及數以萬計的企業。"),
        QStringLiteral("天氣乾燥，專家提醒市民注意頭髮及皮膚護理，多喝水，避免長時間在戶外活動。"
                       "醫生表示，秋冬季節是呼吸道疾病的高發期，長者及兒童尤其需要留意。"),
        QStringLiteral("乾隆年間的宮廷檔案顯示，當時已有專門的藥方用於頭髮保養。博物館將於明年舉辦專題"
                       "展覽，展出相關文物逾百件，歡迎市民參觀。"),
        QStringLiteral("業界普遍認為，新措施有助穩定就業，但亦有議員指出，政府應進一步檢討現行政策，確保"
                       "資源用得其所，令更多基層市民受惠。"),
    };
    // Each paragraph twice over, and the four of them over and over: a long article.
    QList<QString> paragraphs;
    for (int round = 0; round < 4; ++round)
        for (const QString &paragraph : once)
            paragraphs += paragraph + paragraph;
    QByteArray columns;
    for (int column = 0; columns.size() < bytes * 9 / 10; ++column) {
        QStringList headlines;
        for (int i = 0; i < 20; ++i)
            headlines << QStringLiteral("第%1欄第%2條：各區積極推進重點工作，多項舉措落地見效")
                             .arg(column + 1)
                             .arg(i + 1);
        columns += headlineList("column", QStringLiteral("第%1欄").arg(column + 1), headlines);
    }
    return page(QStringLiteral("香港經濟發展新措施 - 示例澳門日報"), {},
                portalTop() + "<div id=\"main\">" + articleBody(paragraphs, "/pictures/wetland.png") +
                    "</div>" + columns + portalBottom());
}

// Runs the event loop until the condition holds, looked at every `everyMs` milliseconds; false after
// the timeout. Only for what has no signal: a timer of a millisecond wakes the main thread, where the
// engine's own tasks run too, a thousand times a second.
bool runUntil(const std::function<bool()> &done, int everyMs = 1, int timeoutMs = TimeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(everyMs);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Calls start with a function to call when what it started is done, and runs the event loop until
// then, as the program's own loop runs: nothing else wakes it. False after the timeout.
bool runUntilDone(const std::function<void(const std::function<void()> &done)> &start)
{
    QEventLoop loop;
    bool finished = false;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return finished;
}

// Steps of the way, each from the end of the one before.
enum Step { Found, Requested, Committed, Loaded, Sent, Filled, Painted, StepCount };
const char *const StepNames[StepCount] = {
    "  F9 to the finder's answer",
    "  answer to the reader page asked for",
    "  asked for to its address in the pane",
    "  address to loaded",

    "  loaded to the article sent",
    "  sent to filled",
    "  filled to on screen",
};

struct Figures
{
    int sameProcess = 0; // rounds whose reader page stayed in the newspaper's page process
    int newProcess = 0;  // rounds whose newspaper's page came in a process new to it
    std::vector<double> filled;
    std::vector<double> painted;
    std::vector<double> steps[StepCount];
};

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void print(const char *what, const std::vector<double> &ms)
{
    std::printf("  %-40s median %8.1f ms   fastest %8.1f ms   slowest %8.1f ms   (%zu rounds)\n", what,
                median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

bool pageIsShown(BrowserPane *wb, const QUrl &url)
{
    return runUntil([&] {
        if (wb->url() != url || wb->page()->isLoading())
            return false;
        // the newspaper's white page is on screen
        const QImage shot = wb->grab(QRect(2, wb->height() / 2, 4, 4)).toImage();
        return (shot.pixel(1, 1) & 0xFFFFFF) == 0xFFFFFF;
    });
}

QString resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Lets the page settle, as a reader would before pressing F9.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs script in the page's world and waits for its answer; nothing after the timeout.
std::optional<QVariant> runScript(BrowserPane *wb, const QString &script, quint32 world)
{
    std::optional<QVariant> answer;
    runUntilDone([&](const std::function<void()> &done) {
        wb->page()->runJavaScript(script, world, [&answer, done](const QVariant &value) {
            answer = value;
            done();
        });
    });
    return answer;
}

// The finder's script alone, run in the page as the reader mode runs it (Readability, the cleaning,
// the finder), the same text each time, as the program gives it, and then with a different last
// line each time, which the engine has to compile anew: what compiling it costs on each F9.
bool measureFinder(frmMain &window, const QUrl &url, int rounds)
{
    auto *wb = window.findChild<BrowserPane *>(QStringLiteral("wb"));
    wb->Navigate(url.toString());
    if (!pageIsShown(wb, url))
        return false;
    const QString script =
        resource(QStringLiteral(":/reader/readability/Readability-readerable.js")) + u'\n' +
        resource(QStringLiteral(":/reader/readability/Readability.js")) + u'\n' +
        resource(QStringLiteral(":/reader/clean.js")) + u'\n' +
        resource(QStringLiteral(":/reader/extract.js")) +
        QStringLiteral("({\"maxElements\":250000,\"sampleChars\":20000,\"maxContentChars\":16000000})");
    constexpr quint32 World = QWebEngineScript::UserWorld + 7;
    for (const bool anew : {false, true}) {
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            if (!runScript(wb, anew ? script + QStringLiteral("\n// %1").arg(round) : script, World))
                return false;
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        print(anew ? "  the finder alone, compiled anew" : "  the finder alone, the same script", ms);
    }
    // Then once in each of new pages of the site, in the process that showed the site before: the
    // engine's cache of compiled scripts holds the finder, the page's script world is new.
    {
        std::vector<double> ms;
        for (int round = 0; round < rounds; ++round) {
            const QUrl next(url.toString() + QStringLiteral("?round=%1").arg(round));
            wb->Navigate(next.toString());
            if (!pageIsShown(wb, next))
                return false;
            settle();
            QElapsedTimer clock;
            clock.start();
            if (!runScript(wb, script, World))
                return false;
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        print("  the finder alone, first in a new page", ms);
    }
    // The finder's own parts, timed in the page: the quick test, the copy of the page, Readability's
    // reading of the copy, and the rebuilding of what it found.
    const QString parts =
        script.left(script.lastIndexOf(QStringLiteral("(function (limits)"))) + QStringLiteral(R"(
        (function () {
          var t = [performance.now()];
          isProbablyReaderable(document, { minContentLength: 70, minScore: 14 });
          t.push(performance.now());
          var copy = document.cloneNode(true);
          t.push(performance.now());
          var article = new Readability(copy, { maxElemsToParse: 250000 }).parse();
          t.push(performance.now());
          cleanArticle(article.content, location.href, article.title).body.innerHTML;
          t.push(performance.now());
          return t.slice(1).map(function (end, i) { return end - t[i]; });
        })())");
    const char *const partNames[] = {"    the quick test", "    the copy of the page", "    Readability",
                                     "    the rebuilding"};
    std::vector<double> partMs[4];
    for (int round = 0; round < rounds; ++round) {
        const std::optional<QVariant> answered = runScript(wb, parts, World);
        const QVariantList answer = answered ? answered->toList() : QVariantList();
        if (answer.size() != 4)
            return false;
        for (int part = 0; part < 4; ++part)
            partMs[part].push_back(answer[part].toDouble());
    }
    for (int part = 0; part < 4; ++part)
        print(partNames[part], partMs[part]);
    return true;
}

bool measure(frmMain &window, const QUrl &url, int rounds, Figures &figures)
{
    auto *wb = window.findChild<BrowserPane *>(QStringLiteral("wb"));
    auto *reader = window.findChild<ReaderMode *>(QStringLiteral("readerMode"));
    qint64 lastProcess = -1;
    for (int round = 0; round < rounds; ++round) {
        wb->Navigate(url.toString());
        if (!pageIsShown(wb, url))
            return false;
        settle();

        QElapsedTimer clock;
        double at[StepCount];
        std::fill(std::begin(at), std::end(at), -1.0);
        const auto stepAt = [&](ReaderMode::Step step) {
            const Step which = step == ReaderMode::Step::ArticleFound    ? Found
                               : step == ReaderMode::Step::PageRequested ? Requested
                               : step == ReaderMode::Step::PageLoaded    ? Loaded
                                                                         : Sent;
            at[which] = clock.nsecsElapsed() / 1e6;
        };
        const QMetaObject::Connection steps = QObject::connect(reader, &ReaderMode::stepReached, stepAt);
        const QMetaObject::Connection committedAt = QObject::connect(wb, &QWebEngineView::urlChanged, [&] {
            if (reader->isShowing() && at[Committed] < 0)
                at[Committed] = clock.nsecsElapsed() / 1e6;
        });
        const QMetaObject::Connection filledAt = QObject::connect(
            reader, &ReaderMode::readerShown, [&] { at[Filled] = clock.nsecsElapsed() / 1e6; });
        const qint64 newspaperProcess = wb->page()->renderProcessPid();
        figures.newProcess += newspaperProcess != lastProcess;
        lastProcess = newspaperProcess;
        QMetaObject::Connection shown;
        const bool filled = runUntilDone([&](const std::function<void()> &done) {
            shown = QObject::connect(reader, &ReaderMode::readerShown, reader, done);
            clock.start();
            QTest::keyClick(wb->focusProxy(), Qt::Key_F9);
        });
        QObject::disconnect(shown);
        QObject::disconnect(steps);
        QObject::disconnect(filledAt);
        QObject::disconnect(committedAt);
        if (!filled)
            return false;
        figures.filled.push_back(at[Filled]);
        figures.sameProcess += wb->page()->renderProcessPid() == newspaperProcess;
        // Each look copies the view's picture back from the graphics: every 4 ms, not every 1.
        if (!runUntil([&] { return readerViewOnScreen(wb); }, 4))
            return false;
        at[Painted] = clock.nsecsElapsed() / 1e6;
        figures.painted.push_back(at[Painted]);
        // A step not passed (a reader page that comes with its article needs no sending) takes no time.
        for (int step = 1; step < StepCount; ++step)
            if (at[step] < 0)
                at[step] = at[step - 1];
        for (int step = 0; step < StepCount; ++step)
            figures.steps[step].push_back(at[step] - (step == 0 ? 0.0 : at[step - 1]));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    installChineseUi(app);

    TestHttpServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "no local server\n");
        return 1;
    }
    server.page("/home", page(QStringLiteral("home"), {}, "<p>home</p>"));
    server.page("/ad", page(QStringLiteral("ad"), {}, "<p>ad</p>"));
    server.page("/pictures/wetland.png", pngPicture({320, 200}, qRgb(0x30, 0x90, 0x60)), "image/png");
    const QByteArray typical = articlePage();
    const QByteArray portal = portalArticlePage(200 * 1024);
    const QByteArray traditional = traditionalPortalPage(200 * 1024);
    const QByteArray big = bigArticlePage(5 * 1024 * 1024);
    server.page("/article", typical);
    server.page("/portal", portal);
    server.page("/traditional", traditional);
    server.page("/big", big);

    QTemporaryDir folder;
    frmMain window({.programFolder = folder.path(),
                    .homePage = server.url("/home"),
                    .adPage = server.url("/ad"),
                    .trayIcon = false});
    window.Load();
    window.show();
    window.activateWindow();
    if (!runUntil([&] { return window.isActiveWindow(); })) {
        std::fprintf(stderr, "the window never became active\n");
        return 1;
    }

    struct Case
    {
        const char *name;
        QByteArray path;
        qsizetype bytes;
        int rounds;
    };
    const Case cases[] = {
        {"a short article in a small portal", "/article", typical.size(), 15},
        {"an article in a portal page of a newspaper's usual size", "/portal", portal.size(), 15},
        {"the same in traditional characters, shown in simplified ones", "/traditional", traditional.size(),
         15},
        {"a 5 MB page", "/big", big.size(), 5}};
    std::printf("bench_reader: F9 to the reader view\n");
    // Given paths (as "/portal"), only those pages are measured.
    const QStringList only = QCoreApplication::arguments().mid(1);
    for (const Case &c : cases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.path)))
            continue;
        Figures figures;
        if (!measure(window, server.url(c.path), c.rounds, figures)) {
            std::fprintf(stderr, "%s: the reader view did not come\n", c.name);
            return 1;
        }
        std::printf("%s (%lld bytes):\n", c.name, static_cast<long long>(c.bytes));
        print("F9 to the article in the reader page", figures.filled);
        print("F9 to the reader view on screen", figures.painted);
        for (int step = 0; step < StepCount; ++step)
            print(StepNames[step], figures.steps[step]);
        std::printf("  the reader page in the newspaper's page process in %d of %zu rounds\n",
                    figures.sameProcess, figures.filled.size());
        // Leaving the reader page (an address of the program's own) for the newspaper's is a change of
        // site, which the engine answers with a new process: each round's F9 is then the first in its
        // process, as a reader's first F9 on a site is, and the finder's script is compiled anew.
        std::printf("  the newspaper's page in a process new to it in %d of %zu rounds\n", figures.newProcess,
                    figures.filled.size());
        if (c.path != "/big" && !measureFinder(window, server.url(c.path), c.rounds)) {
            std::fprintf(stderr, "%s: the finder did not answer\n", c.name);
            return 1;
        }
    }
    return 0;
}
