#include "RegistrableDomain.h"

#include "UrlMatch.h"

#include <cstdint>
#include <memory>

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

// Where the registrable domain starts in host: libpsl answers with a place in the name it is given.
qsizetype lookUpStart(QByteArrayView host)
{
    if (host.isEmpty() || isAddress(host))
        return 0;
    const psl_ctx_t *ctx = suffixList();
    const QByteArray zeroTerminated = host.toByteArray();
    const char *domain = ctx ? psl_registrable_domain(ctx, zeroTerminated.constData()) : nullptr;
    if (!domain || domain < zeroTerminated.constData() || domain > zeroTerminated.constData() + host.size())
        return 0;
    return domain - zeroTerminated.constData();
}

} // namespace

qsizetype registrableDomainStart(QByteArrayView host)
{
    // The same few hosts come back again and again: the answers for the last hosts are kept in a
    // table indexed by their hash, which a lookup reads without allocating. It is made on first use,
    // and like the rest of the filter it is used on one thread (see FilterSet).
    struct Entry
    {
        std::uint64_t hash = 0;
        QByteArray host;
        qsizetype start = -1;
    };
    constexpr std::size_t kEntries = 4096;
    static const std::unique_ptr<Entry[]> cache = std::make_unique<Entry[]>(kEntries);
    const std::uint64_t hash = hash64(host);
    Entry &e = cache[(hash ^ (hash >> 32)) & (kEntries - 1)];
    if (e.start >= 0 && e.hash == hash && e.host == host)
        return e.start;
    e.hash = hash;
    e.host = host.toByteArray();
    e.start = lookUpStart(host);
    return e.start;
}

QByteArray registrableDomain(QByteArrayView host)
{
    return host.sliced(registrableDomainStart(host)).toByteArray();
}

bool isThirdParty(QByteArrayView requestHost, QByteArrayView pageHost)
{
    if (pageHost.isEmpty() || requestHost == pageHost)
        return false;
    const qsizetype requestStart = registrableDomainStart(requestHost);
    const qsizetype pageStart = registrableDomainStart(pageHost);
    return requestHost.sliced(requestStart) != pageHost.sliced(pageStart);
}

} // namespace lorvik::filter
