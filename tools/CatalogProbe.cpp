/*
 * Checks whether each newspaper address of a built catalog or a catalog source answers over HTTP,
 * and reports the results as text lines, a summary and JSON. probeInput turns the file into
 * targets. CatalogProber::run makes one Job per target, settles unrequestable addresses at once as
 * Skipped and queues the rest. pump starts queued jobs within the overall and per-host limits.
 * startRequest sends a HEAD, or a GET when needed, and handleAnswer reads only the status and
 * Location before it follows a redirect checked by judgeRedirect, asks again or calls finish. run
 * blocks in a local event loop until finish has counted every target.
 */
#include "CatalogProbe.h"

#include <CatalogFile.h>
#include <Profile.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>

namespace lorvik {

namespace {

// Sent as the User-Agent header of every request, HEAD and GET alike.
const QByteArray UserAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) lorvik-catalog");

// The proxy the desktop's settings (http_proxy and the like) name for each request.
class SystemProxies : public QNetworkProxyFactory
{
public:
    // Each request gets the proxy that systemProxyForQuery names for its address. This factory is
    // given only to m_network.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

bool isLocalAddress(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4); // an IPv4-mapped IPv6 address too
    if (isIpv4) {
        // The address is rebuilt from the plain number so that the IPv4 subnets below match a
        // mapped address too.
        const QHostAddress plain(ipv4);
        for (const char *subnet : {"127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                                   "169.254.0.0/16", "0.0.0.0/8"}) {
            if (plain.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet))))
                return true;
        }
        return false;
    }
    // IPv6 covers loopback, the unspecified address, unique-local (fc00::/7) and link-local
    // addresses.
    for (const char *subnet : {"::1/128", "::/128", "fc00::/7", "fe80::/10"}) {
        if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet))))
            return true;
    }
    return false;
}

// Where a redirect was before, as the loop check compares it.
QString visitKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments).toString();
}

struct NetworkFailure
{
    QString error;
    QString reason;
};

// Maps a Qt network error to a short code for the JSON "error" field and to a reason for people to
// read. Only the TLS, proxy, protocol and default cases add Qt's own error text.
NetworkFailure networkFailure(QNetworkReply::NetworkError error, const QString &text)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return {QStringLiteral("connection-refused"), QStringLiteral("连接被拒绝")};
    case QNetworkReply::RemoteHostClosedError:
        return {QStringLiteral("connection-closed"), QStringLiteral("服务器没有回答就关闭了连接")};
    case QNetworkReply::HostNotFoundError:
        return {QStringLiteral("host-not-found"), QStringLiteral("找不到主机")};
    case QNetworkReply::TimeoutError:
        return {QStringLiteral("timeout"), QStringLiteral("连接超时")};
    case QNetworkReply::SslHandshakeFailedError:
        return {QStringLiteral("tls"), QStringLiteral("TLS 握手失败：%1").arg(text)};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return {QStringLiteral("network-unavailable"), QStringLiteral("网络不可用")};
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return {QStringLiteral("proxy"), QStringLiteral("代理服务器出错：%1").arg(text)};
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return {QStringLiteral("protocol"), QStringLiteral("回答不合 HTTP 协议：%1").arg(text)};
    default:
        return {QStringLiteral("network"), QStringLiteral("网络错误：%1").arg(text)};
    }
}

QString seconds(qint64 ms)
{
    // Turns milliseconds into seconds with two decimals, for example 1234 into "1.23".
    return QString::number(double(ms) / 1000.0, 'f', 2);
}

QString statusChain(const QList<int> &statuses)
{
    QStringList parts;
    for (const int status : statuses)
        parts.append(QString::number(status));
    // For example {301, 200} becomes "301 → 200".
    return parts.join(QStringLiteral(" → "));
}

QString kindName(ProbeOutcome::Kind kind)
{
    // Gives the "outcome" value used in the JSON report.
    switch (kind) {
    case ProbeOutcome::Reachable:
        return QStringLiteral("reachable");
    case ProbeOutcome::Moved:
        return QStringLiteral("moved");
    case ProbeOutcome::Failed:
        return QStringLiteral("failed");
    case ProbeOutcome::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

} // namespace

ProbeInput probeInput(const QByteArray &file)
{
    ProbeInput input;
    // A file that has the count key in the newspaper section is read as a built catalog. Anything
    // else is parsed as a source, and its problems are collected in input.problems.
    if (ProfileIndex::parse(file).find(CatalogNewspaperSection, CatalogCountKey)) {
        input.catalogFile = true;
        const CatalogListing listing = listCatalogFile(file);
        for (const CatalogListing::Newspaper &paper : listing.newspapers)
            input.targets.push_back(
                {listing.categories[std::size_t(paper.category)], paper.name, paper.address, paper.index, 0});
        return input;
    }
    const SourceCatalog source = parseCatalogSource(file, &input.problems, SourceAddresses::AsWritten);
    for (const SourceCategory &category : source.categories) {
        for (const SourceNewspaper &paper : category.newspapers)
            input.targets.push_back({category.name, paper.name, paper.address, std::nullopt, paper.line});
    }
    return input;
}

AddressKind addressKind(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return AddressKind::NotHttp;
    QString host = url.host().toLower();
    // Trailing dots are removed, so "localhost." and "127.0.0.1." still count as local.
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return AddressKind::NoHost;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return AddressKind::Local;
    QHostAddress address;
    // setAddress succeeds only for a literal IP address. Host names are not resolved here, so only
    // literal addresses are tested against the local ranges.
    if (address.setAddress(host) && isLocalAddress(address))
        return AddressKind::Local;
    return AddressKind::Requestable;
}

// Holds the state of one target across its HEAD, any repeated HEAD, the GET and redirects. Jobs
// live in m_jobs until run returns, which keeps the raw Job pointers in m_waiting and in the
// lambdas valid.
struct CatalogProber::Job
{
    std::size_t target = 0;
    QUrl url; // the address asked now
    bool get = false;
    bool headAskedAgain = false; // a HEAD broken off once was asked again before a GET
    int redirects = 0;
    QList<QUrl> asked; // every address asked, redirects included
    ProbeOutcome outcome;
    QElapsedTimer clock;
    // handleAnswer releases the slot under this host, not under the host of job->url, which
    // changes once a redirect is followed.
    QString host; // whose slot the running request holds
    QNetworkReply *reply = nullptr;
    QTimer deadline;
    // Set by the deadline before abort(), so handleAnswer reports a timeout instead of the error
    // that the abort produces.
    bool timedOut = false;
};

CatalogProber::CatalogProber(const ProbeOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    // Redirects are handled by hand on both managers so that judgeRedirect checks every step.
    // m_localNetwork never uses a proxy and carries the local addresses, which are requested only
    // with allowLocal.
    m_network.setProxyFactory(new SystemProxies);
    m_localNetwork.setProxy(QNetworkProxy::NoProxy);
    for (QNetworkAccessManager *network : {&m_network, &m_localNetwork})
        network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CatalogProber::~CatalogProber() = default;

std::vector<ProbeOutcome> CatalogProber::run(const std::vector<ProbeTarget> &targets,
                                             const std::function<void(std::size_t)> &progress)
{
    // The outcomes are sized first so that finish can store each outcome at its target's index in
    // any order.
    m_outcomes.assign(targets.size(), {});
    m_progress = progress;
    m_done = 0;
    QEventLoop loop;
    // Called by finish once the last target is counted, to leave loop.exec().
    m_allDone = [&loop] { loop.quit(); };

    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto job = std::make_unique<Job>();
        job->target = i;
        job->url = QUrl(targets[i].address);
        job->deadline.setSingleShot(true);
        Job *const j = job.get();
        // abort() may run handleAnswer through the finished signal before returning, which clears
        // j->reply. Only when it did not is handleAnswer called here, so the reply is never
        // handled twice.
        connect(&job->deadline, &QTimer::timeout, this, [this, j] {
            if (QNetworkReply *reply = j->reply) {
                j->timedOut = true;
                reply->abort(); // which finishes the reply, and so hands it to handleAnswer
                if (j->reply == reply)
                    handleAnswer(j, reply);
            }
        });
        m_jobs.push_back(std::move(job));
        // Jobs that are settled here finish before any request starts. If every target is settled
        // this way, m_done already equals the count, and the check before loop.exec() keeps the
        // loop from waiting for ever.
        switch (addressKind(j->url)) {
        case AddressKind::NotHttp:
            finish(j, ProbeOutcome::Skipped, QStringLiteral("not-http"),
                   QStringLiteral("不是 http 或 https 地址"));
            continue;
        case AddressKind::NoHost:
            finish(j, ProbeOutcome::Skipped, QStringLiteral("no-host"), QStringLiteral("地址中没有主机名"));
            continue;
        case AddressKind::Local:
            if (!m_options.allowLocal) {
                finish(j, ProbeOutcome::Skipped, QStringLiteral("local-address"),
                       QStringLiteral("本机或内网地址，没有请求（加 --allow-local 才请求）"));
                continue;
            }
            break;
        case AddressKind::Requestable:
            break;
        }
        // The first address goes into asked, so a redirect back to it is caught as a loop.
        j->asked.append(j->url);
        m_waiting.push_back(j);
    }
    pump();
    if (m_done < targets.size())
        loop.exec();
    // m_allDone captures the local loop, so it is cleared before returning. Clearing m_jobs also
    // destroys their timers.
    m_allDone = {};
    m_jobs.clear();
    return m_outcomes;
}

void CatalogProber::pump()
{
    // Waiting jobs are taken in list order until atOnce requests are running. A job whose host
    // already has perHost requests is passed over so that other hosts can go ahead, and it stays
    // in place for a later pump.
    for (auto it = m_waiting.begin(); it != m_waiting.end() && m_active < m_options.atOnce;) {
        Job *job = *it;
        // Host names are lower-cased, so "A.cn" and "a.cn" share one count.
        const QString host = job->url.host().toLower();
        if (m_activePerHost.value(host) >= m_options.perHost) {
            ++it;
            continue;
        }
        it = m_waiting.erase(it);
        job->host = host;
        ++m_activePerHost[host];
        ++m_active;
        startRequest(job);
    }
}

void CatalogProber::startRequest(Job *job)
{
    QNetworkRequest request(job->url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "zh-CN,zh;q=0.9");
    // The manager is chosen per request, because a redirect may lead from a public address to a
    // local one.
    QNetworkAccessManager &network = addressKind(job->url) == AddressKind::Local ? m_localNetwork : m_network;
    // The clock starts only on the first request, so elapsedMs covers every retry and redirect of
    // the newspaper.
    if (!job->clock.isValid())
        job->clock.start();
    QNetworkReply *reply = job->get ? network.get(request) : network.head(request);
    job->reply = reply;
    job->timedOut = false;
    // A GET is answered as soon as its headers are in: the body is never read.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, job, reply] {
        if (job->reply == reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            handleAnswer(job, reply);
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply] {
        if (job->reply == reply)
            handleAnswer(job, reply);
    });
    // The deadline is restarted for each request, so timeoutMs limits every hop on its own and not
    // the newspaper as a whole.
    job->deadline.start(m_options.timeoutMs);
}

void CatalogProber::handleAnswer(Job *job, QNetworkReply *reply)
{
    // Stopping the deadline, clearing job->reply and disconnecting come first, so that neither the
    // timer nor later signals of this reply reach this job again.
    job->deadline.stop();
    job->reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Status 0 means no HTTP answer arrived, for example on refusal, a broken connection or a
    // timeout.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString location = QString::fromUtf8(reply->rawHeader("Location")).trimmed();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    if (!reply->isFinished())
        reply->abort(); // the headers are all that is wanted
    // deleteLater is used because this may be running inside one of the reply's own signals.
    reply->deleteLater();
    // The slot is given back before any requeue, so that the pump in requeue or finish can start
    // another request at once.
    --m_active;
    if (--m_activePerHost[job->host] <= 0)
        m_activePerHost.remove(job->host);
    job->outcome.method = job->get ? QStringLiteral("GET") : QStringLiteral("HEAD");

    if (job->timedOut) {
        finish(job, ProbeOutcome::Failed, QStringLiteral("timeout"),
               QStringLiteral("超时：%1 秒内没有回答").arg(seconds(m_options.timeoutMs)));
        return;
    }
    if (status == 0) {
        // A server that breaks off a HEAD may still answer a GET. A HEAD sent on a kept-alive
        // connection that the server closed meanwhile is broken off too, before the server saw it:
        // it is asked once more, on a new connection, before the GET.
        if (!job->get &&
            (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ProtocolFailure)) {
            // A HEAD broken off once is sent again. A second break switches to GET: HEAD, closed,
            // HEAD, closed, GET.
            if (job->headAskedAgain)
                job->get = true;
            job->headAskedAgain = true;
            requeue(job);
            return;
        }
        const NetworkFailure failure = networkFailure(error, errorText);
        finish(job, ProbeOutcome::Failed, failure.error, failure.reason);
        return;
    }
    job->outcome.statuses.append(status);
    // A 3xx without Location falls through. After a HEAD it is asked again as a GET, and after a
    // GET it fails as "http-3xx".
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        const RedirectStep step = judgeRedirect(job->url, location, job->asked, m_options);
        ++job->redirects;
        if (!step.next) {
            // Pointing url at the refused target makes finish record that address as finalAddress.
            job->url = job->url.resolved(QUrl(location));
            finish(job, ProbeOutcome::Failed, step.error, step.reason);
            return;
        }
        // Once any hop goes from https to http, the outcome stays marked as downgraded.
        job->outcome.downgraded = job->outcome.downgraded || step.downgrade;
        job->url = *step.next;
        job->asked.append(job->url);
        requeue(job);
        return;
    }
    if (status >= 200 && status < 300) {
        if (job->redirects > 0)
            finish(job, ProbeOutcome::Moved, {}, QStringLiteral("已迁移到 %1").arg(job->url.toString()));
        else
            finish(job, ProbeOutcome::Reachable, {}, QStringLiteral("可以访问"));
        return;
    }
    // The same address is asked again as a GET, and only the GET's status decides the failure.
    if (!job->get) {
        // HEAD refused (405, 501) or answered oddly: the page itself, headers only, decides.
        job->get = true;
        requeue(job);
        return;
    }
    QString reason = QStringLiteral("HTTP %1").arg(status);
    if (!phrase.isEmpty())
        reason += u' ' + phrase;
    if (job->redirects > 0)
        reason += QStringLiteral("（重定向到 %1 之后）").arg(job->url.toString());
    finish(job, ProbeOutcome::Failed, QStringLiteral("http-%1").arg(status), reason);
}

RedirectStep judgeRedirect(const QUrl &from, const QString &location, const QList<QUrl> &asked,
                           const ProbeOptions &options)
{
    // A relative Location is resolved against the address that answered.
    const QUrl next = from.resolved(QUrl(location));
    RedirectStep step;
    const AddressKind kind = addressKind(next);
    // asked holds the first address plus one per followed redirect, so with maxRedirects 5 the
    // sixth redirect finds 6 entries and is refused. At most maxRedirects redirects are followed.
    // The checks run in this order, so the count is reported before scheme, local and loop
    // problems.
    if (asked.size() > options.maxRedirects) {
        step.error = QStringLiteral("too-many-redirects");
        step.reason = QStringLiteral("重定向超过 %1 次").arg(options.maxRedirects);
    } else if (kind == AddressKind::NotHttp || kind == AddressKind::NoHost) {
        step.error = QStringLiteral("redirect-not-http");
        step.reason = QStringLiteral("重定向到的“%1”不是 http 或 https 地址").arg(next.toString());
    } else if (kind == AddressKind::Local && !options.allowLocal) {
        step.error = QStringLiteral("redirect-local");
        step.reason = QStringLiteral("重定向到本机或内网地址 %1，没有请求（加 --allow-local 才请求）")
                          .arg(next.toString());
    } else if (std::any_of(asked.begin(), asked.end(),
                           [&next](const QUrl &url) { return visitKey(url) == visitKey(next); })) {
        step.error = QStringLiteral("redirect-loop");
        step.reason = QStringLiteral("重定向循环：又回到 %1").arg(next.toString());
    } else {
        step.next = next;
        // Only a step from https to http counts as a downgrade.
        step.downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                         next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    }
    return step;
}

void CatalogProber::requeue(Job *job)
{
    // A newspaper under way goes before those not yet begun.
    m_waiting.push_front(job);
    pump();
}

void CatalogProber::finish(Job *job, ProbeOutcome::Kind kind, const QString &error, const QString &reason)
{
    ProbeOutcome &outcome = job->outcome;
    outcome.kind = kind;
    outcome.error = error;
    outcome.reason = reason;
    // Skipped jobs never start their clock and report 0 ms.
    outcome.elapsedMs = job->clock.isValid() ? job->clock.elapsed() : 0;
    // The last address is recorded only when a redirect was followed, and only once.
    if (outcome.finalAddress.isEmpty() && job->redirects > 0)
        outcome.finalAddress = job->url.toString();
    m_outcomes[job->target] = outcome;
    ++m_done;
    if (m_progress)
        m_progress(m_done);
    if (m_done == m_outcomes.size() && m_allDone)
        m_allDone();
    // Pumping here lets a newly freed slot start the next waiting job.
    pump();
}

bool everyAddressAnswered(const std::vector<ProbeOutcome> &outcomes)
{
    // all_of gives true for an empty list, so probeJson also requires at least one outcome.
    return std::all_of(outcomes.begin(), outcomes.end(), [](const ProbeOutcome &o) {
        return o.kind == ProbeOutcome::Reachable || o.kind == ProbeOutcome::Moved;
    });
}

QString probeReportLine(const ProbeTarget &target, const ProbeOutcome &outcome)
{
    const QString who = QStringLiteral("%1 / %2 <%3>").arg(target.category, target.name, target.address);
    switch (outcome.kind) {
    case ProbeOutcome::Reachable:
        return QStringLiteral("%1：可以访问（HTTP %2，%3 秒）")
            .arg(who, statusChain(outcome.statuses), seconds(outcome.elapsedMs));
    case ProbeOutcome::Moved:
        return QStringLiteral("%1：已迁移到 %2%3（HTTP %4，%5 秒）")
            .arg(who, outcome.finalAddress,
                 outcome.downgraded ? QStringLiteral("，从 https 降为 http") : QString(),
                 statusChain(outcome.statuses), seconds(outcome.elapsedMs));
    case ProbeOutcome::Failed:
        return QStringLiteral("%1：失败：%2（%3 秒）").arg(who, outcome.reason, seconds(outcome.elapsedMs));
    case ProbeOutcome::Skipped:
        return QStringLiteral("%1：未检查：%2").arg(who, outcome.reason);
    }
    return who;
}

namespace {

// How many outcomes of each kind, by ProbeOutcome::Kind.
std::array<int, 4> countKinds(const std::vector<ProbeOutcome> &outcomes)
{
    // Each kind is counted at the index of its enum value, which is how probeSummary and probeJson
    // read it back.
    std::array<int, 4> counts{};
    for (const ProbeOutcome &outcome : outcomes)
        ++counts[outcome.kind];
    return counts;
}

} // namespace

QString probeSummary(const std::vector<ProbeOutcome> &outcomes, qint64 elapsedMs)
{
    const std::array<int, 4> counts = countKinds(outcomes);
    return QStringLiteral("共 %1 份报纸：可以访问 %2，已迁移 %3，失败 %4，未检查 %5；用时 %6 秒。")
        .arg(outcomes.size())
        .arg(counts[ProbeOutcome::Reachable])
        .arg(counts[ProbeOutcome::Moved])
        .arg(counts[ProbeOutcome::Failed])
        .arg(counts[ProbeOutcome::Skipped])
        .arg(seconds(elapsedMs));
}

QByteArray probeJson(const QString &file, const ProbeInput &input, const std::vector<ProbeOutcome> &outcomes,
                     qint64 elapsedMs)
{
    QJsonArray newspapers;
    const std::array<int, 4> counts = countKinds(outcomes);
    // outcomes[i] belongs to input.targets[i], as run returns them in target order.
    for (std::size_t i = 0; i < input.targets.size(); ++i) {
        const ProbeTarget &target = input.targets[i];
        const ProbeOutcome &outcome = outcomes[i];
        QJsonArray statuses;
        for (const int status : outcome.statuses)
            statuses.append(status);
        newspapers.append(QJsonObject{
            {QStringLiteral("category"), target.category},
            {QStringLiteral("name"), target.name},
            {QStringLiteral("address"), target.address},
            {QStringLiteral("index"), target.index ? QJsonValue(*target.index) : QJsonValue()},
            {QStringLiteral("line"), target.line > 0 ? QJsonValue(target.line) : QJsonValue()},
            {QStringLiteral("outcome"), kindName(outcome.kind)},
            {QStringLiteral("statuses"), statuses},
            {QStringLiteral("final"),
             outcome.finalAddress.isEmpty() ? QJsonValue() : QJsonValue(outcome.finalAddress)},
            {QStringLiteral("downgraded"), outcome.downgraded},
            {QStringLiteral("method"), outcome.method.isEmpty() ? QJsonValue() : QJsonValue(outcome.method)},
            {QStringLiteral("error"), outcome.error.isEmpty() ? QJsonValue() : QJsonValue(outcome.error)},
            {QStringLiteral("reason"), outcome.reason},
            {QStringLiteral("seconds"), double(outcome.elapsedMs) / 1000.0},
        });
    }
    QJsonArray problems;
    for (const CatalogProblem &problem : input.problems)
        problems.append(QJsonObject{{QStringLiteral("line"), problem.line},
                                    {QStringLiteral("message"), problem.message}});
    const QJsonObject report{
        {QStringLiteral("file"), file},
        {QStringLiteral("kind"), input.catalogFile ? QStringLiteral("catalog") : QStringLiteral("source")},
        {QStringLiteral("newspapers"), newspapers},
        {QStringLiteral("problems"), problems},
        {QStringLiteral("summary"),
         QJsonObject{
             {QStringLiteral("total"), int(outcomes.size())},
             {QStringLiteral("reachable"), counts[ProbeOutcome::Reachable]},
             {QStringLiteral("moved"), counts[ProbeOutcome::Moved]},
             {QStringLiteral("failed"), counts[ProbeOutcome::Failed]},
             {QStringLiteral("skipped"), counts[ProbeOutcome::Skipped]},
             {QStringLiteral("seconds"), double(elapsedMs) / 1000.0},
             {QStringLiteral("allAnswered"),
              input.problems.empty() && !outcomes.empty() && everyAddressAnswered(outcomes)},
         }},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

} // namespace lorvik
