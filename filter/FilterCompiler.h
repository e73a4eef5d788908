#pragma once

#include "FilterParser.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace lorvik::filter {

// What compiling read: rules kept, lines skipped by kind, and the first problems with list and line.
struct CompileReport
{
    struct Problem
    {
        QString list;
        qint64 line = 0;
        QString reason;
    };
    qint64 linesRead = 0;
    qint64 comments = 0;
    qint64 networkRules = 0;
    qint64 cosmeticRules = 0;
    qint64 duplicates = 0;
    qint64 cancelled = 0; // removed by a badfilter rule
    QMap<QString, qint64> skipped;
    QList<Problem> problems; // the first kMaxProblems

    static constexpr int kMaxProblems = 50;
    qint64 skippedTotal() const;
};

// Reads filter lists and writes the compiled file that FilterSet maps. Lists are outside input: a
// bad line is skipped and counted, and each line is read in time linear in its length.
class FilterCompiler
{
public:
    void addList(const QString &name, QByteArrayView text);
    // The compiled file. Rules cancelled by a badfilter rule of any list added are left out.
    QByteArray build();
    const CompileReport &report() const { return m_report; }

private:
    struct StoredNetwork
    {
        NetworkRule rule;
        quint16 list;
    };
    QList<QString> m_lists;
    QList<StoredNetwork> m_network;
    QList<CosmeticRule> m_cosmetic;
    QSet<QString> m_seen;
    QSet<QString> m_badfilters;
    CompileReport m_report;
};

} // namespace lorvik::filter
