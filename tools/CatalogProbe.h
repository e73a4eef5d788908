#pragma once

#include "CatalogTool.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace lorvik {

// `lorvik-catalog probe`: asks every newspaper's address whether it still answers. It reads a
// catalog file or a source file and never writes one.

// One newspaper to ask.
struct ProbeTarget
{
    QString category;
    QString name;
    QString address;
    std::optional<qint16> index; // in a catalog file
    int line = 0;                // in a source file
};

// The newspapers of a file: a catalog file (one whose section "1" holds a "num") as the program
// loads it, else a source file, whose lines that cannot be read are problems. Addresses are taken
// as written, so that the probe can say what is wrong with one that is no http or https address.
struct ProbeInput
{
    bool catalogFile = false;
    std::vector<ProbeTarget> targets;
    std::vector<CatalogProblem> problems;
};
ProbeInput probeInput(const QByteArray &file);

// Whether an address may be requested: an http or https address naming a host that is neither this
// machine nor a private or link-local network (localhost, 127.0.0.0/8, ::1, 10.0.0.0/8,
// 172.16.0.0/12, 192.168.0.0/16, 169.254.0.0/16, fc00::/7, fe80::/10, 0.0.0.0). A host name is judged
// by its text only: it is not looked up first.
enum class AddressKind { Requestable, NotHttp, NoHost, Local };
AddressKind addressKind(const QUrl &url);

// What became of one newspaper's address.
struct ProbeOutcome
{
    enum Kind {
        Reachable, // answered 2xx at the address itself
        Moved,     // answered 2xx after one or more redirects, at finalAddress
        Failed,    // an HTTP status of 400 or more, a network error, the time limit, a redirect loop
        Skipped,   // not requested: not an http or https address, no host, or a local one
    } kind = Failed;
    QList<int> statuses;     // every HTTP status on the way, redirects included
    QString finalAddress;    // where the redirects led (a refused one too); empty without one
    bool downgraded = false; // a redirect led from https to http
    QString method;          // the request that gave the last answer: "HEAD" or "GET"
    QString error;           // for scripts: "http-404", "timeout", "connection-refused", ...
    QString reason;          // in words
    qint64 elapsedMs = 0;    // from the first request to the outcome
};

struct ProbeOptions
{
    int timeoutMs = 15000;   // for each request: a server that says nothing for this long has failed
    int perHost = 6;         // requests at once to one host, as a browser allows itself
    int atOnce = 16;         // requests at once in all
    int maxRedirects = 10;   // redirects followed for one newspaper
    bool allowLocal = false; // request local addresses too
};

// One redirect as the probe judges it, from the address that answered with it and the addresses
// asked so far for this newspaper (the first included): the next address to ask, or the reason to
// stop (more than maxRedirects, an address that is no http or https one, a local one unless allowed,
// one asked before). downgrade: the step leads from https to http.
struct RedirectStep
{
    std::optional<QUrl> next;
    bool downgrade = false;
    QString error;
    QString reason;
};
RedirectStep judgeRedirect(const QUrl &from, const QString &location, const QList<QUrl> &asked,
                           const ProbeOptions &options);

// Asks every target, several at once: HEAD first, GET when HEAD is refused (405, 501) or answered
// oddly (any other status of 400 or more, or a broken answer); a GET is abandoned as soon as its
// headers are in, so an endless body costs nothing. Redirects are followed one by one, so that each
// step is checked (no loop, no more than maxRedirects, never to a local address unless allowed).
class CatalogProber : public QObject
{
public:
    explicit CatalogProber(const ProbeOptions &options, QObject *parent = nullptr);
    ~CatalogProber() override;

    // Runs until every target has its outcome, in the order of the targets. progress is called
    // after each outcome with the number done.
    std::vector<ProbeOutcome> run(const std::vector<ProbeTarget> &targets,
                                  const std::function<void(std::size_t done)> &progress = {});

private:
    struct Job;

    void pump();
    void startRequest(Job *job);
    void handleAnswer(Job *job, QNetworkReply *reply);
    void finish(Job *job, ProbeOutcome::Kind kind, const QString &error, const QString &reason);
    void requeue(Job *job);

    ProbeOptions m_options;
    QNetworkAccessManager m_network;      // the system's proxy settings
    QNetworkAccessManager m_localNetwork; // never through a proxy
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<ProbeOutcome> m_outcomes;
    std::deque<Job *> m_waiting;
    QHash<QString, int> m_activePerHost;
    int m_active = 0;
    std::size_t m_done = 0;
    std::function<void(std::size_t)> m_progress;
    std::function<void()> m_allDone;
};

// Whether every address answered: each newspaper reachable or moved.
bool everyAddressAnswered(const std::vector<ProbeOutcome> &outcomes);

// The report as the tool prints it: a line per newspaper ("category / name <address>: outcome
// (seconds)") and the summary; or the same as JSON for scripts.
QString probeReportLine(const ProbeTarget &target, const ProbeOutcome &outcome);
QString probeSummary(const std::vector<ProbeOutcome> &outcomes, qint64 elapsedMs);
QByteArray probeJson(const QString &file, const ProbeInput &input, const std::vector<ProbeOutcome> &outcomes,
                     qint64 elapsedMs);

} // namespace lorvik
