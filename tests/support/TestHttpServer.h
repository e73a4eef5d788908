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
        QByteArray headers; // the header lines as received, after the request line

        // The value of a header (name without regard to case), or empty text.
        QByteArray header(const QByteArray &name) const;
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
    // Answers this path with these header lines (each ended by CRLF) in place of the usual
    // "Cache-Control: no-store": a cookie, a cache lifetime, an attachment's name.
    void headers(const QByteArray &path, const QByteArray &lines);
    // Sends this path's headers and only the first bytes of its body, then drops the connection after
    // holdMs: a download broken off halfway, or (with a long hold) one still under way.
    void cutOff(const QByteArray &path, qsizetype bytes, int holdMs = 0);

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
        QByteArray headers;
        qsizetype cutOffAt = -1; // -1: the whole body
        int holdMs = 0;
    };
    QHash<QByteArray, Page> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace lorvik::test
