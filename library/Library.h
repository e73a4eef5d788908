#pragma once

#include "LibraryTypes.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

namespace lorvik::library {

class LibraryWorker;

// The reader's library, for the window's thread: every page read (recordVisit) and the articles found
// on them (keepArticle), the history's pages, an article by its address, the last articles read, the
// search, and clearing. One LibraryStore on a thread of its own owns the file; each call here only
// hands a request over and returns at once. Writes made in one turn of the event loop are written
// together, in one transaction, at the next turn; a request made after a write sees it.
//
// Each answer comes to its `done` on this object's thread, in the order asked, and never after this
// object is gone. Without a library (the folder cannot be written, the file is of a newer version)
// every request is answered, empty: a count of 0, no rows, false.
//
// A history view is a lazy model: countVisits for its row count, visits(offset, limit) for the rows
// as they come into sight (or visitsAfter the last row shown), grouped by the day of each row's time;
// after changed() it counts again. The reader view hands over recordVisit for every page shown and
// keepArticle for every article found, and asks article(address) to show a kept one again.
//
// The destructor writes what is still waiting and closes the file: it waits for the library's thread.
class Library : public QObject
{
    Q_OBJECT

public:
    // Opens folder/library.db on the library's thread (see LibraryStore::open).
    explicit Library(const QString &folder, QObject *parent = nullptr);
    ~Library() override;

    void recordVisit(const Visit &visit);
    void keepArticle(const Article &article);

    void countVisits(std::function<void(qint64)> done);
    // Visits newest first, by position (a model that knows the count) or after a row already shown.
    void visits(qint64 offset, int limit, std::function<void(QList<Visit>)> done);
    void visitsAfter(const VisitKey &key, int limit, std::function<void(QList<Visit>)> done);
    void article(const QString &address, std::function<void(std::optional<Article>)> done);
    void recentArticles(int limit, std::function<void(QList<ArticleSummary>)> done);
    // See LibraryStore::search; the query is the reader's words, never a query language.
    void search(const QString &query, int offset, int limit, std::function<void(SearchResults)> done);

    void deleteVisit(qint64 id, std::function<void(bool)> done = {});
    // Clears the span seen from now (the last hour, today, everything); the cleared pages and
    // articles are gone from the file when done is called.
    void clear(ClearSpan span, std::function<void(bool)> done = {});
    void clearSince(const QDateTime &since, std::function<void(bool)> done = {});

Q_SIGNALS:
    // The library is open and answers.
    void ready();
    // The file at the path was damaged or not a library: it was renamed to damagedPath and a new,
    // empty library made. For a notice to the reader.
    void movedAside(const QString &damagedPath);
    // The first failure (no library this run, a full disk, a read-only folder); later ones are quiet.
    void failed(const QString &reason);
    // Visits or articles were written, deleted or cleared: views showing them may read them again.
    void changed();

private:
    void flush();
    // Runs work on the library's thread, then reply with its result on this thread.
    template <typename Result, typename Work> void ask(Work work, std::function<void(Result)> done);

    QThread m_thread;
    LibraryWorker *m_worker = nullptr;
    QList<Visit> m_visits;
    QList<Article> m_articles;
    bool m_flushScheduled = false;
};

} // namespace lorvik::library
