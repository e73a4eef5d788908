// The page cache across a restart. A page of about 2 MB of pictures and scripts that may be kept for
// a day is served on 127.0.0.1; a fresh program folder visits it through the program's own browser
// profile (webdata), the process ends, and a new process visits it again from the same folder.
// Prints the bytes the server sent and the time from the request to the page's load for each visit.
// Goal: the visit after the restart fetches under 5 % of the first visit's bytes.
// Needs a display (run it under xvfb-run).
//
//   bench_revisit [runs]
#include <BrowserPane.h>
#include <ProgramFolder.h>
#include <WebProfile.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int Pictures = 8; // about 200 KB each
constexpr int Scripts = 2;  // about 200 KB each
constexpr int VisitTimeoutMs = 120000;

struct Resource
{
    QByteArray type;
    QByteArray cacheControl;
    QByteArray body;
};

QByteArray noisePicture(int seed)
{
    QRandomGenerator random(seed);
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

QByteArray bulkyScript(int seed)
{
    QRandomGenerator random(seed);
    QByteArray text;
    while (text.size() < 200 * 1024)
        text += QByteArray::number(random.generate64(), 36);
    return "var bulk" + QByteArray::number(seed) + " = \"" + text + "\";\n";
}

// The newspaper: the page itself is checked each time (as a news page is), the rest may be kept a day.
std::map<QByteArray, Resource> newspaper()
{
    std::map<QByteArray, Resource> site;
    QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>重访</title>";
    for (int i = 0; i < Scripts; ++i) {
        const QByteArray path = "/script" + QByteArray::number(i) + ".js";
        site[path] = {"text/javascript", "max-age=86400", bulkyScript(i)};
        body += "<script src=\"" + path + "\"></script>";
    }
    body += "</head><body><h1>重访</h1>";
    for (int i = 0; i < Pictures; ++i) {
        const QByteArray path = "/picture" + QByteArray::number(i) + ".png";
        site[path] = {"image/png", "max-age=86400", noisePicture(100 + i)};
        body += "<img src=\"" + path + "\" width=\"128\" height=\"128\">";
    }
    body += "</body></html>";
    site["/page.html"] = {"text/html; charset=utf-8", "no-cache", body};
    return site;
}

// Serves the newspaper and counts what it sends.
class Server : public QObject
{
public:
    explicit Server(std::map<QByteArray, Resource> site) : m_site(std::move(site))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_server.serverPort()) + path;
    }
    qint64 bytes = 0;
    int requests = 0;

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray path = buffer.left(buffer.indexOf('\r')).split(' ').value(1);
            buffer.remove(0, end + 4);
            const auto found =
                m_site.find(path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?')));
            const bool known = found != m_site.end();
            const QByteArray body = known ? found->second.body : QByteArray("not found");
            QByteArray head = known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
            head += "Content-Type: " + (known ? found->second.type : QByteArray("text/plain")) +
                    "\r\nCache-Control: " + (known ? found->second.cacheControl : QByteArray("no-store")) +
                    "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
            socket->write(head + body);
            bytes += head.size() + body.size();
            ++requests;
        }
    }

    QTcpServer m_server;
    std::map<QByteArray, Resource> m_site;
    std::map<QTcpSocket *, QByteArray> m_buffers;
};

// The child: one run of a program on the folder, which opens the page and ends once it has loaded.
// Prints the load time in milliseconds.
int visit(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const std::unique_ptr<QWebEngineProfile> profile =
        lorvik::openWebProfile(lorvik::programFiles(QString::fromLocal8Bit(argv[2])).webData);
    double ms = -1;
    {
        lorvik::BrowserPane pane(nullptr, profile.get());
        pane.resize(945, 574);
        pane.show();
        QElapsedTimer clock;
        QObject::connect(&pane, &QWebEngineView::loadFinished, &app, [&](bool ok) {
            ms = ok ? clock.nsecsElapsed() / 1e6 : -1;
            QCoreApplication::quit();
        });
        QTimer::singleShot(VisitTimeoutMs, &app, [] { QCoreApplication::quit(); });
        clock.start();
        pane.Navigate2(QString::fromLocal8Bit(argv[3]));
        app.exec();
    }
    std::printf("%.1f\n", ms);
    return ms < 0 ? 1 : 0;
}

struct Figures
{
    qint64 bytes = 0;
    int requests = 0;
    double ms = 0;
};

bool runVisit(const QString &self, const QString &folder, Server &server, Figures *figures)
{
    server.bytes = 0;
    server.requests = 0;
    QProcess child;
    QStringList env = QProcess::systemEnvironment();
    if (::geteuid() == 0)
        env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1");
    child.setEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    child.start(self, {QStringLiteral("--visit"), folder, QString::fromLatin1(server.url("/page.html"))});
    loop.exec();
    figures->bytes = server.bytes;
    figures->requests = server.requests;
    figures->ms = child.readAllStandardOutput().trimmed().toDouble();
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T() : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--visit") == 0)
        return visit(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    Server server(newspaper());
    if (!server.listen())
        return 1;

    std::vector<qint64> firstBytes, againBytes;
    std::vector<int> firstRequests, againRequests;
    std::vector<double> firstMs, againMs;
    qint64 pageBytes = 0;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir folder; // a program folder of its own: webdata starts empty
        Figures first, again;
        if (!runVisit(QCoreApplication::applicationFilePath(), folder.path(), server, &first) ||
            !runVisit(QCoreApplication::applicationFilePath(), folder.path(), server, &again)) {
            std::fprintf(stderr, "bench_revisit: a visit did not load the page\n");
            return 1;
        }
        pageBytes = first.bytes;
        firstBytes.push_back(first.bytes);
        againBytes.push_back(again.bytes);
        firstRequests.push_back(first.requests);
        againRequests.push_back(again.requests);
        firstMs.push_back(first.ms);
        againMs.push_back(again.ms);
    }
    const qint64 fb = median(firstBytes), ab = median(againBytes);
    std::printf("revisit of a page of %.2f MiB (%d pictures, %d scripts) on 127.0.0.1, median of %d runs\n",
                pageBytes / 1048576.0, Pictures, Scripts, runs);
    std::printf("                         bytes fetched   requests   load time\n");
    std::printf("  first visit           %13lld   %8d   %7.1f ms\n", static_cast<long long>(fb),
                median(firstRequests), median(firstMs));
    std::printf("  after a restart       %13lld   %8d   %7.1f ms\n", static_cast<long long>(ab),
                median(againRequests), median(againMs));
    std::printf("  after a restart: %.2f %% of the first visit's bytes (goal: under 5 %%)\n",
                fb > 0 ? 100.0 * ab / fb : 0);
    return 0;
}
