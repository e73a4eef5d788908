#pragma once

#include <QString>
#include <QUrl>

namespace lorvik {

// An address on the web (http or https, with a host): one that means the same page to another
// browser, that the filter asks about, that a page may open in a new window. The built-in pages
// (qrc:), script and data addresses never are.
bool isWebAddress(const QUrl &address);

// A web address or a WebSocket one (ws, wss): what the ad filter looks at among a page's requests.
bool isFilteredAddress(const QUrl &address);

// The key a site is kept under in config.ini: the host in lower case and in its ASCII (ACE) form,
// without a trailing dot; IPv6 literals without their brackets. Empty for an address without a host,
// or a host that is no key (isSiteKey).
//   http://News.Example.CN./a  -> news.example.cn
//   http://人民网.中国/         -> xn--gmq282eogn.xn--fiqs8s
//   http://[::1]:8080/         -> ::1
QString siteKey(const QUrl &address);

// The site key of a host name as an address gives it (QUrl::host(): Unicode or ASCII, any case).
QString siteKeyOfHost(const QString &host);

// Whether a text read from config.ini is a site key: dot-separated labels of a-z, 0-9, '-' and '_'
// (no empty label, none over 63, 253 in all), or an IPv4 or IPv6 literal.
bool isSiteKey(const QString &key);

} // namespace lorvik
