#pragma once

// Filter sets made from list text in the test, and verdicts printed readably in failures.

#include <FilterCompiler.h>
#include <FilterSet.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline const char *decisionName(lorvik::filter::Verdict::Decision d)
{
    switch (d) {
    case lorvik::filter::Verdict::Blocked:
        return "blocked";
    case lorvik::filter::Verdict::Allowed:
        return "allowed";
    case lorvik::filter::Verdict::NoMatch:
        break;
    }
    return "no match";
}

// The list compiled under the name "test.txt" and opened from the compiled bytes.
inline lorvik::filter::FilterSet filterSetOf(const QByteArray &list)
{
    lorvik::filter::FilterCompiler compiler;
    compiler.addList(QStringLiteral("test.txt"), list);
    std::optional<lorvik::filter::FilterSet> set = lorvik::filter::FilterSet::fromData(compiler.build());
    if (!set)
        ADD_FAILURE() << "the compiled list was refused";
    return set ? *set : *lorvik::filter::FilterSet::fromData(lorvik::filter::FilterCompiler().build());
}
