/*
 * Records each requested URL under the mutex and hands back a copy of the list taken under the
 * same lock.
 */
#include "RequestRecorder.h"

#include <QMutexLocker>
#include <QWebEngineUrlRequestInfo>

namespace lorvik::test {

void RequestRecorder::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    QMutexLocker lock(&m_mutex);
    m_urls.append(info.requestUrl());
}

QList<QUrl> RequestRecorder::urls() const
{
    QMutexLocker lock(&m_mutex);
    return m_urls;
}

} // namespace lorvik::test
