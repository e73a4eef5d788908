#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <memory>

namespace lorvik::filter {

// How many backtracking steps one match of a rule's regular expression may take. The guard at parse
// time refuses the shapes known to backtrack without end; this stops the rest. A usual rule on a
// usual address takes a few hundred steps; a rule that reaches the limit answers "no match" and is
// logged.
constexpr std::uint32_t kRegexMatchLimit = 100000;

// A rule's regular expression, compiled once (PCRE2, the library Qt's own is made of, on UTF-8) and
// run with the match limit above. May be used from any thread.
class RuleRegex
{
public:
    enum Result { NoMatch, Match, LimitReached };

    // Null when the expression does not compile.
    static std::shared_ptr<const RuleRegex> compile(QByteArrayView source, bool matchCase);
    static bool isValid(QByteArrayView source, bool matchCase);

    Result match(QByteArrayView subject) const;

    ~RuleRegex();
    RuleRegex(const RuleRegex &) = delete;
    RuleRegex &operator=(const RuleRegex &) = delete;

private:
    RuleRegex() = default;
    struct Code;
    Code *m_code = nullptr;
};

} // namespace lorvik::filter
