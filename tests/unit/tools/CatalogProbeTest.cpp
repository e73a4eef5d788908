// lorvik-catalog probe, run as a real process against servers on 127.0.0.1 that the test starts:
// nothing leaves the machine.

#include "ToolRun.h"

#include <CatalogProbe.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lorvik;

namespace {

// An HTTP server on 127.0.0.1 whose pages each misbehave in their own way. Every connection is served
// by a thread of its own and closed after one answer.
//   /ok        200              /moved     301 to /ok             /missing   404
//   /hostile   404 with terminal control sequences for its reason phrase
//   /nohead    405 to HEAD; to GET 200 and a body that never ends
//   /silent    reads the request and never answers                /closes    closes without answering
//   /loop      302 to /loop2, which sends 302 back to /loop
//   /hold      answers only once six requests are open at once (or two seconds have passed)
class MisbehavingServer
{
public:
    // Binds port 0 on the loopback address so the kernel picks a free port, then reads it back
    // with getsockname. On failure the test is marked failed, but the object is still built, with
    // port 0 and no acceptor thread.
    MisbehavingServer()
    {
        // SIGPIPE is ignored for the whole test process, so writing to a client that hung up
        // returns an error instead of ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 64) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ADD_FAILURE() << "no server on 127.0.0.1";
            return;
        }
        m_port = ntohs(address.sin_port);
        // Started last, once the port is known, because it reads m_listener and m_stop.
        m_acceptor = std::thread([this] { acceptConnections(); });
    }

    // Order matters. m_stop is set first, so the acceptor and every serve loop, which poll in 50
    // ms steps, return. The acceptor is joined before the connection threads, so no thread is
    // added to m_connections while they are joined.
    ~MisbehavingServer()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::lock_guard lock(m_mutex);
        for (std::thread &connection : m_connections)
            connection.join();
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    // Every request line received, "HEAD /ok" and the like, in order.
    QStringList requests() const
    {
        // A copy is taken under the mutex, because connection threads append while the tool runs.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Peak number of /hold requests in flight at once, kept by serve.
    int mostHeldAtOnce() const { return m_mostHeld; }

private:
    // Polls with a 50 ms limit instead of blocking in accept, so a stop is noticed within about 50
    // ms. Each accepted socket gets its own thread, which closes it once serve returns, whichever
    // branch it took.
    void acceptConnections()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Guards m_connections against the destructor, which joins these threads under the
            // same mutex.
            std::lock_guard lock(m_mutex);
            m_connections.emplace_back([this, connection] {
                serve(connection);
                ::close(connection);
            });
        }
    }

    // Waits for the condition or the server's end, looking every few milliseconds; false at the end.
    template <typename Condition> bool waitUntil(Condition condition, std::chrono::milliseconds limit) const
    {
        // The return value says only whether the server is still running, not whether the
        // condition held, so a met condition and a timeout both give true.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!m_stop && !condition() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !m_stop;
    }

    // Loops because send may take only part of the buffer. It stops without a word on an error or
    // zero, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
    static void send(int connection, const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(connection, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // Each reply has an empty body and "Connection: close", one answer per connection. Extra
    // headers must each end in CRLF, as the Location lines do.
    static QByteArray answer(int status, const char *phrase, const QByteArray &headers = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase + "\r\n" + headers +
               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    }

    // Reads until the blank line that ends the headers, in 50 ms polls so that a stop is seen
    // while a client sends nothing. Any request body is left unread.
    void serve(int connection)
    {
        QByteArray request;
        while (!request.contains("\r\n\r\n")) {
            pollfd readable{connection, POLLIN, 0};
            if (m_stop)
                return;
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, got);
        }
        // The request line "HEAD /ok HTTP/1.1" splits into HEAD and /ok. A line with fewer than
        // two words gets no answer, and the connection is simply closed.
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        if (words.size() < 2)
            return;
        const QByteArray method = words[0];
        const QByteArray path = words[1];
        {
            // Recorded before answering, so /silent and /closes are counted even though they never
            // answer.
            std::lock_guard lock(m_mutex);
            m_requests.append(QString::fromLatin1(method + ' ' + path));
        }

        if (path == "/ok") {
            send(connection, answer(200, "OK"));
        } else if (path == "/moved") {
            send(connection, answer(301, "Moved Permanently", "Location: /ok\r\n"));
        } else if (path == "/missing") {
            send(connection, answer(404, "Not Found"));
        } else if (path == "/hostile") {
            // A reason phrase that would retitle the terminal, ring and clear it.
            send(connection, answer(404, "\x1b]0;owned\x07\x1b[2J\x9b"));
        } else if (path == "/loop") {
            send(connection, answer(302, "Found", "Location: /loop2\r\n"));
        } else if (path == "/loop2") {
            // /loop sends a relative Location and /loop2 an absolute one back to /loop, so the
            // loop is made of both forms.
            send(connection, answer(302, "Found", "Location: " + url("/loop").toLatin1() + "\r\n"));
        } else if (path == "/nohead" && method == "HEAD") {
            // Only HEAD gets 405. A GET to /nohead falls through to the next branch.
            send(connection, answer(405, "Method Not Allowed", "Allow: GET\r\n"));
        } else if (path == "/nohead") {
            // No Content-Length is sent, so the body ends only when the connection closes, which
            // happens only at a stop or when the client goes.
            send(connection, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            while (!m_stop) {
                // Waits for room in the socket buffer in 50 ms steps, so a client that stops
                // reading cannot keep this thread from seeing m_stop.
                pollfd writable{connection, POLLOUT, 0};
                if (::poll(&writable, 1, 50) <= 0)
                    continue;
                if (::send(connection, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) <= 0)
                    return; // the client has gone
            }
        } else if (path == "/silent") {
            // Holds the connection open with no answer for up to an hour, in practice until the
            // server stops.
            waitUntil([] { return false; }, std::chrono::hours(1));
        } else if (path == "/closes") {
            // Returning here makes the connection thread close the socket without sending a byte.
            return;
        } else if (path.startsWith("/hold")) {
            // Counts this request in, then raises m_mostHeld to at least that count. On failure
            // compare_exchange_weak reloads most, and the loop ends once the stored peak is at
            // least held.
            const int held = ++m_held;
            int most = m_mostHeld;
            while (held > most && !m_mostHeld.compare_exchange_weak(most, held)) {
            }
            // Waits until six are in flight or another /hold has been released, for two seconds at
            // most. m_released, once set, is never cleared, so every later /hold answers at once.
            // A client that opens six together releases them all; one that opens fewer waits the
            // full two seconds.
            waitUntil([this] { return m_held >= 6 || m_released; }, std::chrono::seconds(2));
            m_released = true;
            // No longer held once the answer goes: the client may open its next request as soon as it
            // has the answer, before this thread would come back to count this one out.
            --m_held;
            send(connection, answer(200, "OK"));
        } else {
            // Any other path gets 500.
            send(connection, answer(500, "Internal Server Error"));
        }
    }

    // Set by the constructor only on success, and closed by the destructor.
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    // /hold requests in flight now; m_mostHeld below keeps the highest value it reached.
    std::atomic<int> m_held = 0;
    std::atomic<int> m_mostHeld = 0;
    std::atomic<bool> m_released = false;
    std::thread m_acceptor;
    // Guards m_connections and m_requests; mutable so that requests() const can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    QStringList m_requests;
};

// A port on 127.0.0.1 that nothing listens on: bound, then given up.
quint16 refusedPort()
{
    // Binds port 0 to get a free port from the kernel, then closes the socket without ever
    // listening on it.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// The environment the tool runs in: no proxy, so that nothing could be sent anywhere else.
QProcessEnvironment withoutProxies()
{
    // Both lowercase and uppercase names are removed, since programs read either.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Records a failure, with both output streams, when standard output is not JSON. report.object()
// is then empty, so later lookups give defaults instead of crashing.
QJsonObject parseReport(const ToolRun &run)
{
    QJsonParseError error;
    const QJsonDocument report = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString() << run.err.toStdString();
    return report.object();
}

// A missing or non-array "statuses" value gives an empty list.
QList<int> statusesOf(const QJsonObject &newspaper)
{
    QList<int> statuses;
    for (const QJsonValue &status : newspaper.value(QStringLiteral("statuses")).toArray())
        statuses.append(status.toInt());
    return statuses;
}

// The server is a member, so each test gets a fresh server, new port and empty request log, all
// stopped when the test ends.
class Probe : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A source file with one category and a newspaper per address, named after its path.
    QString source(const QStringList &addresses)
    {
        QByteArray text = "[本地]\n";
        for (const QString &address : addresses)
            text += "报" + QUrl(address).path().toUtf8() + QByteArray::number(text.count('\n')) + " = " +
                    address.toUtf8() + '\n';
        writeFile(path("source.txt"), text);
        return path("source.txt");
    }

    QTemporaryDir m_dir;
    MisbehavingServer m_server;
};

} // namespace

TEST(ProbeAddresses, OnlyHttpAddressesOfOtherMachinesAreRequested)
{
    const struct
    {
        const char *address;
        AddressKind kind;
    } cases[] = {
        {"https://www.people.com.cn/", AddressKind::Requestable},
        {"http://172.32.0.1/", AddressKind::Requestable},
        {"http://8.8.8.8/", AddressKind::Requestable},
        {"ftp://ftp.example.cn/", AddressKind::NotHttp},
        {"www.example.cn", AddressKind::NotHttp},
        {"mailto:someone@example.cn", AddressKind::NotHttp},
        {"http:///path", AddressKind::NoHost},
        {"http://127.0.0.1:8080/", AddressKind::Local},
        {"http://127.9.9.9/", AddressKind::Local},
        {"http://localhost/", AddressKind::Local},
        {"http://LOCALHOST./", AddressKind::Local},
        {"http://news.localhost/", AddressKind::Local},
        {"http://[::1]/", AddressKind::Local},
        {"http://[::ffff:127.0.0.1]/", AddressKind::Local},
        {"http://0.0.0.0/", AddressKind::Local},
        {"http://10.1.2.3/", AddressKind::Local},
        {"http://172.16.0.1/", AddressKind::Local},
        {"http://172.31.255.255/", AddressKind::Local},
        {"http://192.168.1.1/", AddressKind::Local},
        {"http://169.254.169.254/", AddressKind::Local},
        {"http://[fd00::1]/", AddressKind::Local},
        {"http://[fe80::1]/", AddressKind::Local},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(addressKind(QUrl(QString::fromLatin1(c.address))), c.kind);
    }
}

TEST_F(Probe, EachAddressGetsItsOutcome)
{
    // Refused is the only address not on the test's own server.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(refusedPort());
    const struct
    {
        QString address;
        const char *outcome;
        // Every status received, in order. /missing gives 404 twice, once to HEAD and once to the
        // GET that follows; /moved gives 301, then 200 after the redirect.
        QList<int> statuses;
        const char *error;  // "" for none
        const char *method; // the request that gave the last answer
        QString final;      // where redirects led, "" for none
    } cases[] = {
        {m_server.url("/ok"), "reachable", {200}, "", "HEAD", {}},
        {m_server.url("/moved"), "moved", {301, 200}, "", "HEAD", m_server.url("/ok")},
        {m_server.url("/missing"), "failed", {404, 404}, "http-404", "GET", {}},
        {m_server.url("/nohead"), "reachable", {405, 200}, "", "GET", {}},
        {m_server.url("/silent"), "failed", {}, "timeout", "HEAD", {}},
        {m_server.url("/closes"), "failed", {}, "connection-closed", "GET", {}},
        {refused, "failed", {}, "connection-refused", "HEAD", {}},
        {m_server.url("/loop"), "failed", {302, 302}, "redirect-loop", "HEAD", m_server.url("/loop")},
    };
    QStringList addresses;
    for (const auto &c : cases)
        addresses.append(c.address);
    // The order of cases is the order in the file, and the report is checked in that same order.
    const QString file = source(addresses);
    const QByteArray before = readFile(file);

    // --allow-local is needed because every address is on 127.0.0.1. The 1.5 second limit decides
    // how long /silent is waited for.
    const ToolRun run =
        runTool({"probe", file, "--json", "--allow-local", "--timeout", "1.5"}, withoutProxies());
    // Exit 1 because some addresses failed.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const QJsonObject report = parseReport(run);
    const QJsonArray newspapers = report.value(QStringLiteral("newspapers")).toArray();
    // ASSERT, so the indexed loop below never reads past the report.
    ASSERT_EQ(newspapers.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < newspapers.size(); ++i) {
        const auto &c = cases[i];
        const QJsonObject paper = newspapers[i].toObject();
        SCOPED_TRACE(c.address.toStdString() + "\n" + QJsonDocument(paper).toJson().toStdString());
        EXPECT_EQ(paper.value(QStringLiteral("address")).toString(), c.address);
        EXPECT_EQ(paper.value(QStringLiteral("category")).toString(), QStringLiteral("本地"));
        EXPECT_EQ(paper.value(QStringLiteral("line")).toInt(), i + 2);
        EXPECT_EQ(paper.value(QStringLiteral("outcome")).toString(), QString::fromLatin1(c.outcome));
        EXPECT_EQ(statusesOf(paper), c.statuses);
        EXPECT_EQ(paper.value(QStringLiteral("error")).toString(), QString::fromLatin1(c.error));
        EXPECT_EQ(paper.value(QStringLiteral("method")).toString(), QString::fromLatin1(c.method));
        EXPECT_EQ(paper.value(QStringLiteral("final")).toString(), c.final);
        // Every newspaper, whatever its outcome, carries a non-empty human-readable reason.
        EXPECT_FALSE(paper.value(QStringLiteral("reason")).toString().isEmpty());
    }
    // The time limit is the one given; nothing else waited for it.
    EXPECT_GE(newspapers[4].toObject().value(QStringLiteral("seconds")).toDouble(), 1.4);
    // Over the eight cases: reachable 2 (/ok, /nohead), moved 1 (/moved) and failed 5.
    const QJsonObject summary = report.value(QStringLiteral("summary")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("reachable")).toInt(), 2);
    EXPECT_EQ(summary.value(QStringLiteral("moved")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("failed")).toInt(), 5);
    EXPECT_EQ(summary.value(QStringLiteral("allAnswered")).toBool(), false);

    // HEAD first, GET only where HEAD was refused or answered oddly. (Qt itself asks a server that
    // closed the connection once more, so /closes may be asked twice each way.)
    const QStringList requests = m_server.requests();
    const std::string asked = requests.join(u'\n').toStdString();
    // For these pages GET must come after HEAD in the server's log; indexOf finds the first of
    // each.
    for (const char *page : {"/nohead", "/missing", "/closes"}) {
        const qsizetype head = requests.indexOf(QStringLiteral("HEAD ") + QLatin1String(page));
        const qsizetype get = requests.indexOf(QStringLiteral("GET ") + QLatin1String(page));
        EXPECT_TRUE(head >= 0 && get > head) << page << "\n" << asked;
    }
    // For these a HEAD answer was enough, so no GET may appear.
    for (const char *page : {"/ok", "/moved", "/silent", "/loop", "/loop2"}) {
        EXPECT_TRUE(requests.contains(QStringLiteral("HEAD ") + QLatin1String(page))) << page << "\n"
                                                                                      << asked;
        EXPECT_FALSE(requests.contains(QStringLiteral("GET ") + QLatin1String(page))) << page << "\n"
                                                                                      << asked;
    }
    EXPECT_EQ(requests.count(QStringLiteral("HEAD /loop")), 1) << asked; // the loop is seen, not run round
    // The file is as it was, and nothing was written beside it.
    EXPECT_EQ(readFile(file), before);
    // Hidden files are listed too, so a dot-named temporary file left beside the source would also
    // fail.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"source.txt"});
}

TEST_F(Probe, TheTextReportHasALinePerNewspaperAndExitsZeroOnlyWhenEveryAddressAnswered)
{
    const QString good = source({m_server.url("/ok"), m_server.url("/moved")});
    const ToolRun answered = runTool({"probe", good, "--allow-local"}, withoutProxies());
    EXPECT_EQ(answered.exitCode, 0) << answered.out.toStdString() << answered.err.toStdString();
    // SkipEmptyParts drops the empty part after the final newline: two newspaper lines plus the
    // summary.
    const QStringList lines = answered.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << answered.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("本地 / 报/ok1 <%1>：可以访问（HTTP 200，").arg(m_server.url("/ok"))))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("：已迁移到 %1（HTTP 301 → 200，").arg(m_server.url("/ok"))))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("共 2 份报纸：可以访问 1，已迁移 1，失败 0，未检查 0")))
        << lines[2].toStdString();
    EXPECT_TRUE(answered.err.isEmpty()) << answered.err.toStdString(); // no terminal: no progress

    // Overwrites source.txt, since source always writes the same file.
    const QString bad = source({m_server.url("/ok"), m_server.url("/missing")});
    const ToolRun failed = runTool({"probe", bad, "--allow-local"}, withoutProxies());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.contains(QStringLiteral("：失败：HTTP 404 Not Found（")))
        << failed.out.toStdString();
}

// Without --allow-local the server's own address is skipped, and so are the two unusable ones, so
// the server must get no request at all.
TEST_F(Probe, LocalAddressesAreReportedButNotRequestedUnlessAllowed)
{
    const QString file = source(
        {m_server.url("/ok"), QStringLiteral("ftp://files.example/"), QStringLiteral("http:///no-host")});
    const ToolRun run = runTool({"probe", file, "--json"}, withoutProxies());
    EXPECT_EQ(run.exitCode, 1);
    const QJsonArray newspapers = parseReport(run).value(QStringLiteral("newspapers")).toArray();
    ASSERT_EQ(newspapers.size(), 3);
    const char *errors[] = {"local-address", "not-http", "no-host"};
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(newspapers[i].toObject().value(QStringLiteral("outcome")).toString(),
                  QStringLiteral("skipped"));
        EXPECT_EQ(newspapers[i].toObject().value(QStringLiteral("error")).toString(),
                  QString::fromLatin1(errors[i]));
    }
    EXPECT_EQ(m_server.requests(), QStringList());
}

TEST_F(Probe, NeverMoreThanSixRequestsToOneHostAtOnce)
{
    // Ten distinct paths on one host. The --timeout of 30 keeps the up to two-second hold in /hold
    // from turning into a timeout.
    QStringList addresses;
    for (int i = 0; i < 10; ++i)
        addresses.append(m_server.url("/hold") + QString::number(i));
    const ToolRun run =
        runTool({"probe", source(addresses), "--allow-local", "--timeout", "30"}, withoutProxies());
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_EQ(m_server.requests().size(), 10);
    EXPECT_LE(m_server.mostHeldAtOnce(), 6);
    // At least two at once rules out one-at-a-time requests; at most six is the limit under test.
    EXPECT_GE(m_server.mostHeldAtOnce(), 2); // several at once, not one after another
}

TEST_F(Probe, ACatalogFileIsProbedAsTheProgramLoadsIt)
{
    // The catalog is built by the tool itself, so probe reads the same file the program loads.
    writeFile(path("source.txt"), "[本地]\n甲 = " + m_server.url("/ok").toUtf8() +
                                      "\n乙 = " + m_server.url("/missing").toUtf8() + "\n");
    ASSERT_EQ(runTool({"build", path("source.txt"), "-o", path("lorvik.dll")}).exitCode, 0);
    const ToolRun run = runTool({"probe", path("lorvik.dll"), "--json", "--allow-local"}, withoutProxies());
    const QJsonObject report = parseReport(run);
    EXPECT_EQ(report.value(QStringLiteral("kind")).toString(), QStringLiteral("catalog"));
    const QJsonArray newspapers = report.value(QStringLiteral("newspapers")).toArray();
    ASSERT_EQ(newspapers.size(), 2);
    EXPECT_EQ(newspapers[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("甲"));
    // For a catalog the report gives the loaded index of each newspaper, here 0 and 1 in source
    // order.
    EXPECT_EQ(newspapers[0].toObject().value(QStringLiteral("index")).toInt(), 0);
    EXPECT_EQ(newspapers[0].toObject().value(QStringLiteral("outcome")).toString(),
              QStringLiteral("reachable"));
    EXPECT_EQ(newspapers[1].toObject().value(QStringLiteral("index")).toInt(), 1);
    EXPECT_EQ(newspapers[1].toObject().value(QStringLiteral("error")).toString(), QStringLiteral("http-404"));
}

TEST_F(Probe, NoiseAndBadCommandLinesEndWithAMessage)
{
    // 5000 bytes computed from the loop index, the same on every run.
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise += char((i * 7919) % 251);
    writeFile(path("noise.dll"), noise);
    const ToolRun run = runTool({"probe", path("noise.dll")}, withoutProxies());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(path("noise.dll") + u':')) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("没有找到报纸"))) << run.err.toStdString();

    // A missing file is exit 1. A missing path, a zero timeout and an unknown option are
    // command-line errors, exit 2.
    EXPECT_EQ(runTool({"probe", path("absent.dll")}).exitCode, 1);
    EXPECT_EQ(runTool({"probe"}).exitCode, 2);
    EXPECT_EQ(runTool({"probe", path("noise.dll"), "--timeout", "0"}).exitCode, 2);
    EXPECT_EQ(runTool({"probe", path("noise.dll"), "--frobnicate"}).exitCode, 2);
}

TEST(ProbeRedirects, EachStepIsCheckedBeforeItIsTaken)
{
    // judgeRedirect is called directly; allowLocal changes per case, while maxRedirects stays 3.
    ProbeOptions options;
    options.maxRedirects = 3;
    const QUrl start(QStringLiteral("https://paper.example/a/"));
    const struct
    {
        const char *what;
        const char *location;
        int askedBefore; // addresses asked so far, the first included
        bool allowLocal;
        const char *next; // "" when the step is refused
        bool downgrade;
        const char *error;
    } cases[] = {
        {"relative path", "b/index.html", 1, false, "https://paper.example/a/b/index.html", false, ""},
        {"absolute path", "/news", 1, false, "https://paper.example/news", false, ""},
        {"another host", "https://www.paper.example/", 1, false, "https://www.paper.example/", false, ""},
        {"https to http", "http://paper.example/a/", 1, false, "http://paper.example/a/", true, ""},
        {"back to the start", "https://paper.example/a/#top", 1, false, "", false, "redirect-loop"},
        {"back to the start, dots", "/a/./", 1, false, "", false, "redirect-loop"},
        {"the last one allowed", "/c", 3, false, "https://paper.example/c", false, ""},
        {"one too many", "/d", 4, false, "", false, "too-many-redirects"},
        {"to this machine", "http://127.0.0.1/", 1, false, "", false, "redirect-local"},
        {"to this machine, allowed", "http://127.0.0.1/", 1, true, "http://127.0.0.1/", true, ""},
        {"to another scheme", "ftp://paper.example/", 1, false, "", false, "redirect-not-http"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QUrl> asked{start};
        // asked holds the start plus placeholder steps, so its size is askedBefore. With
        // maxRedirects 3, a size of 3 still allows the step and 4 is refused.
        for (int i = 1; i < c.askedBefore; ++i)
            asked.append(QUrl(QStringLiteral("https://paper.example/step%1").arg(i)));
        options.allowLocal = c.allowLocal;
        // Locations are resolved against start, so "b/index.html" under /a/ gives /a/b/index.html.
        // A fragment or "./" that leads back to the start counts as a loop. downgrade is set when
        // https would become http, even when the step is allowed.
        const RedirectStep step = judgeRedirect(start, QString::fromLatin1(c.location), asked, options);
        EXPECT_EQ(step.next ? step.next->toString() : QString(), QString::fromLatin1(c.next));
        EXPECT_EQ(step.downgrade, c.downgrade);
        EXPECT_EQ(step.error, QString::fromLatin1(c.error));
        // A reason is given exactly when the step is refused.
        EXPECT_EQ(step.reason.isEmpty(), step.next.has_value());
    }
}

TEST_F(Probe, ProgressShowsOnATerminalOnly)
{
    // script(1) gives the tool a terminal for its standard error (and its output).
    const QString file = source({m_server.url("/ok"), m_server.url("/moved")});
    QProcess terminal;
    terminal.setProcessEnvironment(withoutProxies());
    // script -q runs quietly, -e passes on the command's exit code and -c runs the command under a
    // pseudo-terminal. The typescript goes to /dev/null, so its standard output carries what the
    // terminal showed.
    terminal.start(QStringLiteral("script"),
                   {"-qec", QStringLiteral("'%1' probe '%2' --allow-local").arg(LORVIK_CATALOG_TOOL, file),
                    "/dev/null"});
    // A two-minute cap on the whole run under script.
    ASSERT_TRUE(terminal.waitForFinished(120000)) << "script did not finish";
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    EXPECT_EQ(terminal.exitCode(), 0) << shown.toStdString();
    // The leading carriage return shows the progress line being rewritten in place.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r正在检查：2/2"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("共 2 份报纸"))) << shown.toStdString();
}

// Whatever the catalog and the servers say reaches a terminal as text to read, never as commands.
TEST_F(Probe, ControlCharactersFromServersReachTheTerminalOnlyAsText)
{
    // /hostile's reason phrase carries escape, bell and CSI bytes.
    const QString file = source({m_server.url("/hostile"), m_server.url("/ok")});
    QProcess terminal;
    terminal.setProcessEnvironment(withoutProxies());
    terminal.start(QStringLiteral("script"),
                   {"-qec", QStringLiteral("'%1' probe '%2' --allow-local").arg(LORVIK_CATALOG_TOOL, file),
                    "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(120000)) << "script did not finish";
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_EQ(terminal.exitCode(), 1) << shown.toStdString();
    // The progress line's own "clear to the end of the line" is the only sequence the terminal gets.
    QByteArray rest = shown;
    // The progress line's clear-to-end sequence is removed, and any escape or bell byte left would
    // have come from the server.
    rest.replace("\x1b[K", "");
    EXPECT_FALSE(rest.contains('\x1b') || rest.contains('\x07')) << shown.toStdString();
    // The hostile phrase appears with its bytes written as backslash escapes.
    EXPECT_TRUE(shown.contains("HTTP 404 \\x1b]0;owned\\x07\\x1b[2J")) << shown.toStdString();

    // Read by a script, the report is the same text.
    const ToolRun piped = runTool({"probe", file, "--allow-local"}, withoutProxies());
    EXPECT_TRUE(piped.out.contains(QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J"))) << piped.out.toStdString();
    // Piped, every character is a newline or not a control character.
    for (const QChar c : piped.out + piped.err)
        EXPECT_TRUE(c == u'\n' || c.category() != QChar::Other_Control) << int(c.unicode());
}
