#include "FakeStatusNotifierWatcher.h"

namespace lorvik::test {

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath,
                                                           const QDBusMessage &message)
{
    // Items name either their own bus name (object /StatusNotifierItem) or an object path on the
    // connection that calls.
    const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
    const QString service = isPath ? message.service() : serviceOrPath;
    const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
    m_items.append(service + QLatin1Char('|') + path);
    Q_EMIT StatusNotifierItemRegistered(service + path);
}

} // namespace lorvik::test
