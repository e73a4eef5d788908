#pragma once

#include "SearchText.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace lorvik::library {

// One page read: a row of its own each time, so that the history can say when a page was read.
struct Visit
{
    qint64 id = 0; // given by the library; 0 in a visit being recorded
    QString address;
    QString title;
    QString paper; // the newspaper's name in the catalog, or empty
    QDateTime at;
    bool hasArticle = false; // in rows read back: an article of this address is kept
};

// Where a page of visits starts when read by key (newest first): the last row of the page before.
struct VisitKey
{
    QDateTime at;
    qint64 id = 0;
};

// The article of a page, as the reader view found it; one per address, a later one replacing it.
struct Article
{
    qint64 id = 0;
    QString address;
    QString title;
    QString byline;
    QString site;
    QString published; // the date as the page gave it, or empty
    QString text;      // the cleaned text
    QString markup;    // the reader page's markup
    QStringList pictures;
    // For an article in traditional characters, the caller's simplified form of its title and text:
    // searched beside the original, never shown.
    QString simplifiedTitle;
    QString simplifiedText;
    QDateTime keptAt;
    QDateTime lastRead; // in articles read back: the last visit to its address
};

// An article in a list (the last read, a search result), without its text.
struct ArticleSummary
{
    qint64 id = 0;
    QString address;
    QString title;
    QString site;
    QString published;
    QDateTime lastRead;
};

// A search result: the article, and a line of its text around the match with the matched words'
// places (title marks in the title), for a view that draws them as it likes; nothing in either text
// is markup.
struct SearchHit
{
    ArticleSummary article;
    QList<search::TextRange> titleMarks;
    search::Snippet snippet;
};

struct SearchResults
{
    QString query;
    int offset = 0;
    QList<SearchHit> hits;
    bool more = false; // a later page has results
};

// How far back a clear reaches.
enum class ClearSpan { LastHour, Today, All };

// The first moment a clear of span removes, seen at now: an hour ago, today's local midnight, or an
// invalid time for everything.
QDateTime clearStart(ClearSpan span, const QDateTime &now);

} // namespace lorvik::library

Q_DECLARE_METATYPE(lorvik::library::Visit)
Q_DECLARE_METATYPE(lorvik::library::Article)
