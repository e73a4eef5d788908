#pragma once

#include <QList>
#include <QMutex>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace lorvik::test {

// Every address the browser engine asks for, whatever its scheme, host or pane. The engine calls
// the interceptor on its own thread, hence the lock; read the addresses through urls().
class RequestRecorder : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    QList<QUrl> urls() const;

private:
    mutable QMutex m_mutex;
    QList<QUrl> m_urls;
};

} // namespace lorvik::test
