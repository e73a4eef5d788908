#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text the search index holds and the queries asked of it. The index's tokenizer (unicode61)
// makes a token of each run of letters and digits; Chinese has no spaces, so a whole sentence would be
// one token and no word inside it could be found. The search form therefore puts a space on each side
// of every Chinese (and Japanese kana) character: each is a token of its own, and a query of any
// number of characters is a phrase of those tokens, found wherever they stand in a row. Latin words
// stay whole words, found in any case and without their accents.
namespace lorvik::library::search {

// A stretch of a text, in UTF-16 units as QString counts them.
struct TextRange
{
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The text as the index is given it: "人民日报 2024年" becomes " 人  民  日  报  2024 年 ".
QString searchForm(const QString &text);
// The same text as pairs of neighbouring characters: " 人民 民日 日报  2024 年 " (a character alone
// stays alone). A query of two characters or more is looked for as a phrase of its pairs: each pair is
// much rarer than either of its characters, so the index has far fewer places to compare.
QString pairForm(const QString &text);

// The reader's words, as the index's query language: each space-separated part a phrase, quoted as a
// string with its own quotes doubled, so that nothing in it is read as an operator (`OR`, `NEAR`,
// `*`, `:`, `^`, parentheses and quotes are searched as text, or dropped with the tokenizer's other
// punctuation), looked for in the pairs' columns, or in the characters' columns when a Chinese
// character stands alone in it. Parts must all be found: anywhere, or all in the title for inTitle.
// Empty when the query holds no letter or digit at all.
struct Expression
{
    QString anywhere;
    QString inTitle;
};
Expression matchExpression(const QString &query);

// The query's parts, each as its tokens folded for comparison (lower case, accents removed).
QList<QStringList> queryTokens(const QString &query);

// Where the query's phrases stand in text, compared token by token as the index does; sorted, not
// overlapping.
QList<TextRange> findPhrases(const QString &text, const QList<QStringList> &phrases);

// A short piece of a text around its first marked range, on one line, with the ranges that fall
// inside it (moved to the piece's own positions). An ellipsis shows where the text was cut.
struct Snippet
{
    QString text;
    QList<TextRange> marks;
};
Snippet makeSnippet(const QString &text, const QList<TextRange> &ranges, int width = 120);

} // namespace lorvik::library::search
