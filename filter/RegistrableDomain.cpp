#include "RegistrableDomain.h"

#include <QHash>

#include <libpsl.h>

namespace lorvik::filter {

namespace {

const psl_ctx_t *suffixList()
{
    // The newer of the list built into libpsl and the system's copy.
    static const psl_ctx_t *const ctx = [] {
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return ctx;
}

bool isAddress(QByteArrayView host)
{
    if (host.contains(':'))
        return true;
    for (char c : host) {
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    }
    return true;
}

QByteArray lookUp(QByteArrayView host)
{
    if (host.isEmpty() || isAddress(host))
        return host.toByteArray();
    const psl_ctx_t *ctx = suffixList();
    const QByteArray zeroTerminated = host.toByteArray();
    const char *domain = ctx ? psl_registrable_domain(ctx, zeroTerminated.constData()) : nullptr;
    return domain ? QByteArray(domain) : zeroTerminated;
}

} // namespace

QByteArray registrableDomain(QByteArrayView host)
{
    // The same few hosts come back again and again: each thread keeps their answers, up to a bound.
    thread_local QHash<QByteArray, QByteArray> cache;
    constexpr qsizetype kMaxCached = 4096;
    const QByteArray key = QByteArray::fromRawData(host.data(), host.size());
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QByteArray answer = lookUp(host);
    if (cache.size() >= kMaxCached)
        cache.clear();
    cache.insert(host.toByteArray(), answer);
    return answer;
}

bool isThirdParty(QByteArrayView requestHost, QByteArrayView pageHost)
{
    if (pageHost.isEmpty() || requestHost == pageHost)
        return false;
    return registrableDomain(requestHost) != registrableDomain(pageHost);
}

} // namespace lorvik::filter
