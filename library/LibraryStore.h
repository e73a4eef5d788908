#pragma once

#include "LibraryTypes.h"
#include "Sqlite.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace lorvik::library {

// The library's file and every step on it, on the thread that calls it: `Library` runs one of these
// on a thread of its own; tests call it directly.
//
// The file is SQLite in write-ahead mode with synchronous=NORMAL: a process killed at any moment loses
// nothing that was committed (the log is written before the commit returns; only a power failure may
// lose the last commits, never the file). Secure deletion is on, so that removed rows are overwritten
// in the file; a clear also compacts the search index and the file (VACUUM) and empties the log, so
// that what was cleared is gone from the bytes on disk.
class LibraryStore
{
public:
    static constexpr const char *FileName = "library.db";

    enum class Opened {
        Ready,      // an existing library
        Created,    // a new, empty one
        MovedAside, // the file at the path was not a library, or damaged: moved aside, a new one made
        Failed,     // no library this run (a folder that may not be written, a file of a newer version)
    };
    struct OpenResult
    {
        Opened outcome = Opened::Failed;
        QString movedTo; // where a damaged file went
        QString reason;  // why it failed
    };

    LibraryStore() = default;
    ~LibraryStore() = default;
    LibraryStore(const LibraryStore &) = delete;
    LibraryStore &operator=(const LibraryStore &) = delete;

    // Opens folder/library.db, making the folder (0700) and the file (0600) when missing and taking
    // group and other access away from both when they have it. A file that is not a library is
    // renamed library.db.damaged-YYYYmmdd-HHMMSS (now's local time) and a new library made; an empty
    // file simply becomes the library. Runs the schema's migrations.
    OpenResult open(const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QString path() const { return m_path; }

    // Called once, with the reason, at the first failure to read or write after opening (a full disk,
    // the folder made read-only); later failures are quiet. Logged under lorvik.library as well.
    void setFailureHandler(std::function<void(const QString &)> handler) { m_onFailure = std::move(handler); }

    // Writes the visits, then the articles (each replacing the one of its address), in one
    // transaction: all of them or, on a failure, none.
    bool write(const QList<Visit> &visits, const QList<Article> &articles);

    qint64 visitCount();
    // Visits newest first: rows offset .. offset+limit-1, or the limit rows after key.
    QList<Visit> visits(qint64 offset, int limit);
    QList<Visit> visitsAfter(const VisitKey &key, int limit);
    std::optional<Article> article(const QString &address);
    // The articles whose pages were read last, newest first.
    QList<ArticleSummary> recentArticles(int limit);

    // Articles whose title or text holds every space-separated part of query (see SearchText.h):
    // those with a match in the title first, then by relevance weighed with how recently each was
    // read. now is the moment recency is measured from.
    SearchResults search(const QString &query, int offset, int limit,
                         const QDateTime &now = QDateTime::currentDateTime());

    // Removes a visit, and its page's article when no other visit to that address is left. The rows
    // are overwritten in the file at once; the article's words leave the search index's older
    // segments when they are next merged or at the next clear, which compacts the whole index.
    bool deleteVisit(qint64 id);
    // Removes the visits from since on (all of them when since is invalid) and the articles no
    // remaining visit leads to, then scrubs them from the file.
    bool clear(const QDateTime &since);

private:
    enum class Check { Library, Damaged, Failed };
    Check openAndCheck();
    bool moveAside(const QDateTime &now, QString *movedTo);
    void fail(const QString &what);
    bool removeArticle(qint64 id);
    bool scrub();

    sql::Database m_db;
    QString m_path;
    QString m_openError; // why opening failed before SQLite had a say
    std::function<void(const QString &)> m_onFailure;
    bool m_failed = false;
};

} // namespace lorvik::library
