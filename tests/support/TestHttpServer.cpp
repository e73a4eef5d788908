#include "TestHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace lorvik::test {

TestHttpServer::TestHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::handleConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::listen()
{
    // Port 0 lets the system choose a free port; port() and url() are meaningful only after this
    // succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl TestHttpServer::url(const QByteArray &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QString::fromLatin1(path)));
}

void TestHttpServer::page(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    Page &page = m_pages[path];
    page.body = body;
    page.contentType = contentType;
}

void TestHttpServer::headers(const QByteArray &path, const QByteArray &lines)
{
    // Each line needs its own "\r\n", because the lines go into the response as they are,
    // replacing the default Cache-Control. Calling this, cutOff or delay for a path with no page()
    // creates an entry with a null body, which still answers 404.
    m_pages[path].headers = lines;
}

void TestHttpServer::cutOff(const QByteArray &path, qsizetype bytes, int holdMs)
{
    // The response declares the whole body's length but sends only `bytes` of it, then waits
    // holdMs before disconnecting.
    m_pages[path].cutOffAt = bytes;
    m_pages[path].holdMs = holdMs;
}

QByteArray TestHttpServer::Request::header(const QByteArray &name) const
{
    // Lines are trimmed, so a trailing "\r" does not matter. The first matching header wins, a
    // name is matched without regard to case, and a missing header gives empty bytes.
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void TestHttpServer::delay(const QByteArray &path, int ms)
{
    m_pages[path].delayMs = ms;
}

QList<QByteArray> TestHttpServer::pathsRequested() const
{
    QList<QByteArray> paths;
    // Paths keep their query strings and are listed in arrival order, including those that got a
    // 404.
    for (const Request &r : m_requests)
        paths.append(r.path);
    return paths;
}

bool TestHttpServer::wasRequested(const QByteArray &pathPrefix) const
{
    for (const Request &r : m_requests)
        if (r.path.startsWith(pathPrefix))
            return true;
    return false;
}

void TestHttpServer::handleConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleReadable(socket); });
        // The socket is deleted later rather than at once, because this runs inside one of its own
        // signals.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::handleReadable(QTcpSocket *socket)
{
    // The buffer lives across readyRead signals until a whole request has arrived.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops so that several requests arriving in one read (pipelining) are each answered.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            const QByteArray l = line.trimmed().toLower();
            if (l.startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const qsizetype firstLineEnd = buffer.indexOf('\n');
        Request request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length),
                        buffer.mid(firstLineEnd + 1, headerEnd - firstLineEnd - 1)};
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        // The query is dropped before lookup; for example, "/a?x=1" is looked up as "/a".
        const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                              : request.path.indexOf('?'));
        const auto found = m_pages.constFind(path);
        const bool known = found != m_pages.constEnd() && !found->body.isNull();
        const QByteArray body = known ? found->body : QByteArray("<html><body>not found</body></html>");
        const QByteArray type = known ? found->contentType : QByteArray("text/html; charset=utf-8");
        const QByteArray extra =
            known && !found->headers.isEmpty() ? found->headers : QByteArray("Cache-Control: no-store\r\n");
        QByteArray response = (known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n");
        response += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n" + extra + "Connection: keep-alive\r\n\r\n";
        if (known && found->cutOffAt >= 0) {
            // The connection is dropped before the body is whole; whatever else came on it is dropped too.
            socket->write(response + body.left(found->cutOffAt));
            buffer.clear();
            QTimer::singleShot(found->holdMs, socket, [socket] { socket->disconnectFromHost(); });
            return;
        }
        response += body;
        // The delay applies even to a 404 for a path that has an entry. A delayed response can be
        // overtaken by a later request on the same connection that has no delay.
        const int delayMs = found != m_pages.constEnd() ? found->delayMs : 0;
        if (delayMs > 0) {
            // Using the socket as the timer's context means the write is dropped if the socket is
            // destroyed first.
            QTimer::singleShot(delayMs, socket, [socket, response] { socket->write(response); });
        } else {
            socket->write(response);
        }
    }
}

} // namespace lorvik::test
