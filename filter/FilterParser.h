#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace lorvik::filter {

// A request rule as read from a list line: the pattern without its anchors and options, lower case
// unless the rule asks for case, and the options it keeps.
struct NetworkRule
{
    enum Party : std::uint8_t { AnyParty, ThirdPartyOnly, FirstPartyOnly };

    QByteArray pattern; // regular expression source when regex is set
    QString text;       // the line as written, for the explain tool
    std::uint32_t types = 0;
    QList<QByteArray> includeDomains; // page hosts the rule is limited to (domain=)
    QList<QByteArray> excludeDomains; // page hosts it never applies on (domain=~)
    Party party = AnyParty;
    bool exception = false;
    bool important = false;
    bool matchCase = false;
    bool hostAnchor = false; // ||
    bool leftAnchor = false; // |
    bool rightAnchor = false;
    bool regex = false;
    bool badfilter = false; // cancels the rule that is written the same without this option
};

// An element hiding rule: hide what the selector finds, on the pages of includeDomains (all pages
// when empty) except those of excludeDomains; an exception takes the selector off those pages.
struct CosmeticRule
{
    QString selector;
    QList<QByteArray> includeDomains;
    QList<QByteArray> excludeDomains;
    bool exception = false;
};

struct ParsedLine
{
    enum Kind : std::uint8_t { Empty, Comment, Network, Cosmetic, Skipped };
    Kind kind = Empty;
    QString skipReason; // for Skipped: the kind of rule or fault, as the compile report counts it
    NetworkRule network;
    CosmeticRule cosmetic;
};

// The longest line read; a longer one is skipped whole.
constexpr qsizetype kMaxLineLength = 65536;
// The longest regular expression accepted in a rule.
constexpr qsizetype kMaxRegexLength = 1024;

// One list line (without its line break) to a rule, a comment, or a reason to skip it. A line that
// is not fully understood is skipped, never read in part: it blocks and hides nothing. Takes time
// linear in the line's length.
ParsedLine parseFilterLine(QByteArrayView line);

// True when a regular expression repeats a group that can match in more than one way (one holding a
// quantifier, an optional item or alternatives: the shapes that backtrack without end), or has back
// references. Quoted text (\Q...\E) and comments ((?#...)) are read as what they are.
bool isCatastrophicRegex(QByteArrayView regex);

// Whether a rule blocks a whole site ("||ads.example.com^", with options or without): a page
// there is an ad page, and opening it from a link is refused too. Rules for paths never are.
bool isWholeSiteRule(const QString &rule);

} // namespace lorvik::filter
