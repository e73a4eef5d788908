/*
 * Tells which addresses are web or filtered ones and turns hosts into the site keys config.ini
 * keeps. siteKeyOfHost wraps a host in an http address so that siteKey reads it through QUrl's ACE
 * form. siteKey then accepts the result only if isSiteKey does: dotted labels or an IPv6 literal.
 */
#include "WebAddress.h"

#include <algorithm>
#include <initializer_list>

namespace lorvik {

namespace {

bool isHostLabels(const QString &key)
{
    if (key.isEmpty() || key.size() > 253)
        return false;
    qsizetype labelStart = 0;
    // The loop runs one past the end so the last label is measured too; "a..b" or a trailing dot
    // gives an empty label and fails.
    for (qsizetype i = 0; i <= key.size(); ++i) {
        if (i == key.size() || key[i] == u'.') {
            const qsizetype length = i - labelStart;
            if (length == 0 || length > 63)
                return false;
            labelStart = i + 1;
            continue;
        }
        const char16_t c = key[i].unicode();
        // Unlike a zoom host, '_' is allowed and a label may start or end with '-'.
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

bool isIpv6Literal(const QString &key)
{
    // Upper-case hex digits and any other character are refused before QUrl is asked.
    if (!key.contains(u':') || key.size() > 45)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || u == u':' || u == u'.'))
            return false;
    }
    // QUrl checks the literal's shape (one "::" at most, eight groups, an IPv4 tail).
    const QUrl url(QStringLiteral("http://[") + key + QStringLiteral("]/"), QUrl::StrictMode);
    // A literal that QUrl writes back differently is refused, so a key matches the form siteKey
    // produces.
    return url.isValid() && url.host() == key;
}

bool hasHostAndScheme(const QUrl &address, std::initializer_list<QLatin1String> schemes)
{
    // The empty host excludes qrc:, data: and script addresses.
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme();
    return std::any_of(schemes.begin(), schemes.end(), [&](QLatin1String s) { return scheme == s; });
}

} // namespace

bool isWebAddress(const QUrl &address)
{
    return hasHostAndScheme(address, {QLatin1String("http"), QLatin1String("https")});
}

bool isFilteredAddress(const QUrl &address)
{
    return hasHostAndScheme(address, {QLatin1String("http"), QLatin1String("https"), QLatin1String("ws"),
                                      QLatin1String("wss")});
}

QString siteKey(const QUrl &address)
{
    // FullyEncoded gives the ACE (xn--) form of an international name.
    QString key = address.host(QUrl::FullyEncoded).toLower();
    if (key.endsWith(u'.'))
        key.chop(1);
    return isSiteKey(key) ? key : QString();
}

QString siteKeyOfHost(const QString &host)
{
    if (host.isEmpty())
        return {};
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(host);
    return siteKey(address);
}

bool isSiteKey(const QString &key)
{
    return isHostLabels(key) || isIpv6Literal(key);
}

} // namespace lorvik
