#pragma once

#include "ResourceType.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace lorvik::filter {

class Verdict;

// The part of an address a pattern is matched against: its start, and for a pattern anchored at the
// end, its end. Longer addresses are rare and mostly tracking data.
constexpr qsizetype kMaxPatternSubject = 8192;

// The compiled filter lists, read from their file into memory of their own and read there in place
// (a file written over while the program runs changes nothing). A file that is damaged, truncated
// or of another kind is refused with a log line; the caller then runs without filtering. Copies
// share the bytes.
//
// One thread: the sets, their copies and the verdicts they give are used on one thread, the one that
// loads them. In the program that is the window's thread, where the page's request interceptor runs
// (it touches widgets) and where the hiding rules are asked for. Nothing here is locked: the regular
// expressions compiled on first use, the answers for recent pages and RegistrableDomain's table of
// hosts are plain caches.
class FilterSet
{
public:
    static std::optional<FilterSet> load(const QString &path);
    // The same from bytes already in memory; origin names them in the log.
    static std::optional<FilterSet> fromData(const QByteArray &data, const QString &origin = QString());

    // The work one match did, for tests and benchmarks: the index buckets walked and the rules tried.
    struct MatchCost
    {
        quint64 buckets = 0;
        quint64 rules = 0;
    };

    // An important block wins; else a block loses to an exception for the request or to a document
    // exception for the page. For a page's own address (Document) page may be left empty. A host's
    // trailing dot ("ads.cn.") is not part of its name. Time linear in the address's length: each
    // bucket is walked once, and a pattern reads at most kMaxPatternSubject bytes of it.
    Verdict match(const QUrl &request, const QUrl &page, ResourceType type, MatchCost *cost = nullptr) const;
    // A stylesheet hiding what the element hiding rules hide on pages of pageHost; empty when
    // nothing is hidden there.
    QString hidingCss(const QString &pageHost) const;

    qsizetype requestRuleCount() const;
    qsizetype selectorCount() const;

    struct Data;

private:
    explicit FilterSet(std::shared_ptr<const Data> d) : m_d(std::move(d)) {}
    static std::optional<FilterSet> open(std::shared_ptr<Data> d, const QString &origin);

    std::shared_ptr<const Data> m_d;
};

// What the lists say about one request, and which rule said it (for the explain tool and the blocked
// page). It holds the rule's number and gives the rule's text when asked; it keeps its set's bytes.
class Verdict
{
public:
    enum Decision { NoMatch, Blocked, Allowed };
    Decision decision = NoMatch;
    bool blocked() const { return decision == Blocked; }
    // The rule as written in its list, and the list's name as it was compiled; empty for NoMatch.
    QString rule() const;
    QString list() const;

    Verdict() = default;

private:
    friend class FilterSet;
    Verdict(Decision d, std::shared_ptr<const FilterSet::Data> set, std::uint32_t rule)
        : decision(d), m_set(std::move(set)), m_rule(rule)
    {}
    std::shared_ptr<const FilterSet::Data> m_set;
    std::uint32_t m_rule = 0;
};

} // namespace lorvik::filter
