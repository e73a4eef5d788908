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
    m_pages[path] = Page{body, contentType, m_pages.value(path).delayMs};
}

void TestHttpServer::delay(const QByteArray &path, int ms)
{
    m_pages[path].delayMs = ms;
}

QList<QByteArray> TestHttpServer::pathsRequested() const
{
    QList<QByteArray> paths;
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
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::handleReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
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
        Request request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length)};
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                              : request.path.indexOf('?'));
        const auto found = m_pages.constFind(path);
        const bool known = found != m_pages.constEnd() && !found->body.isNull();
        const QByteArray body = known ? found->body : QByteArray("<html><body>not found</body></html>");
        const QByteArray type = known ? found->contentType : QByteArray("text/html; charset=utf-8");
        QByteArray response = (known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n");
        response += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n" + body;
        const int delayMs = found != m_pages.constEnd() ? found->delayMs : 0;
        if (delayMs > 0) {
            QTimer::singleShot(delayMs, socket, [socket, response] { socket->write(response); });
        } else {
            socket->write(response);
        }
    }
}

} // namespace lorvik::test
