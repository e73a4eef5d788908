#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace lorvik::test {

// A small HTTP/1.1 server on 127.0.0.1 for the browser tests. It serves fixed pages by path and
// records every request it receives. It runs on the test's own event loop.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // with its query
        QByteArray body;
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool listen(); // on 127.0.0.1, on a free port
    quint16 port() const;
    QUrl url(const QByteArray &path) const;

    // Serves body for the path (query ignored). Unknown paths get a small 404 page.
    void page(const QByteArray &path, const QByteArray &body,
              const QByteArray &contentType = "text/html; charset=utf-8");
    // Holds the answer to this path back for the given time (a page that is still loading).
    void delay(const QByteArray &path, int ms);

    const QList<Request> &requests() const { return m_requests; }
    QList<QByteArray> pathsRequested() const;
    bool wasRequested(const QByteArray &pathPrefix) const;
    void clear() { m_requests.clear(); }

private:
    void handleConnection();
    void handleReadable(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    struct Page
    {
        QByteArray body;
        QByteArray contentType;
        int delayMs = 0;
    };
    QHash<QByteArray, Page> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace lorvik::test
