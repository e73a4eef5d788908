#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace lorvik::filter {

// The registrable domain of a host by the public suffix list: "sina.com.cn" for "news.sina.com.cn",
// "a.github.io" for "a.github.io". An address, a bare suffix or a single label is its own answer.
// It keeps a table of its last answers: called from the filter's one thread (see FilterSet).
QByteArray registrableDomain(QByteArrayView host);
// Where that registrable domain starts in host (0 when it is the whole host).
qsizetype registrableDomainStart(QByteArrayView host);

// Whether a request to requestHost made by a page on pageHost goes to another site. A request
// without a page is first-party.
bool isThirdParty(QByteArrayView requestHost, QByteArrayView pageHost);

} // namespace lorvik::filter
