/*
 * Hands every request from the window's thread to a LibraryWorker on a thread of its own, and
 * brings each answer back by a queued call to this object. recordVisit and keepArticle gather
 * writes and post one flush per turn of the event loop. Every request flushes first, so on the
 * worker's queue a write always runs before any request made after it. The worker owns the
 * LibraryStore, and only lambdas running on the library's thread touch it. The destructor flushes,
 * waits for the close, then stops the thread, whose finished signal deletes the worker.
 */
#include "Library.h"

#include "LibraryStore.h"

#include <QMetaObject>

namespace lorvik::library {

// Lives on the library's thread and owns the store there.
class LibraryWorker : public QObject
{
public:
    // Touched only from lambdas queued to the worker, so it is used on the library's thread alone.
    LibraryStore store;
};

Library::Library(const QString &folder, QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("library"));
    // Made without a parent so it can be moved to the thread; it is freed by deleteLater once the
    // thread finishes.
    m_worker = new LibraryWorker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();

    // Queued first, so the open runs before any request posted later; folder is copied into the
    // lambda.
    QMetaObject::invokeMethod(m_worker, [this, worker = m_worker, folder] {
        // The handler is called on the library's thread; it posts the signal to this object's
        // thread.
        worker->store.setFailureHandler([this](const QString &reason) {
            QMetaObject::invokeMethod(
                this, [this, reason] { Q_EMIT failed(reason); }, Qt::QueuedConnection);
        });
        const LibraryStore::OpenResult result = worker->store.open(folder);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // Only Failed skips ready, so a moved-aside file gives movedAside and then ready.
                if (result.outcome == LibraryStore::Opened::MovedAside)
                    Q_EMIT movedAside(result.movedTo);
                if (result.outcome == LibraryStore::Opened::Failed)
                    Q_EMIT failed(result.reason);
                else
                    Q_EMIT ready();
            },
            Qt::QueuedConnection);
    });
}

Library::~Library()
{
    // Posts the waiting writes ahead of the close, so the blocking close runs after them.
    flush();
    // Quitting drops what is still queued: the close waits for the writes posted before it.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->store.close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void Library::recordVisit(const Visit &visit)
{
    // One posted flush serves a whole burst: three visits in one turn give one flush and one
    // transaction.
    m_visits.append(visit);
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QMetaObject::invokeMethod(this, &Library::flush, Qt::QueuedConnection);
    }
}

void Library::keepArticle(const Article &article)
{
    m_articles.append(article);
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QMetaObject::invokeMethod(this, &Library::flush, Qt::QueuedConnection);
    }
}

void Library::flush()
{
    // Reset first, so a write made after this flush schedules a new one.
    m_flushScheduled = false;
    if (m_visits.isEmpty() && m_articles.isEmpty())
        return;
    QMetaObject::invokeMethod(
        m_worker, [this, worker = m_worker, visits = std::move(m_visits), articles = std::move(m_articles)] {
            // changed is posted only when the whole batch was written.
            if (worker->store.write(visits, articles))
                QMetaObject::invokeMethod(
                    this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
        });
    // Clearing leaves the moved-from lists certainly empty for the next writes.
    m_visits.clear();
    m_articles.clear();
}

template <typename Result, typename Work> void Library::ask(Work work, std::function<void(Result)> done)
{
    // Flushing before queueing the work lets the request see every earlier write.
    flush();
    QMetaObject::invokeMethod(m_worker,
                              [this, worker = m_worker, work = std::move(work), done = std::move(done)] {
                                  Result result = work(worker->store);
                                  QMetaObject::invokeMethod(
                                      this,
                                      [done, result = std::move(result)] {
                                          // done may be empty, as the defaulted deletes and clears
                                          // allow; the reply is still posted, so answers keep
                                          // their order.
                                          if (done)
                                              done(result);
                                      },
                                      Qt::QueuedConnection);
                              });
}

void Library::countVisits(std::function<void(qint64)> done)
{
    ask<qint64>([](LibraryStore &store) { return store.visitCount(); }, std::move(done));
}

void Library::visits(qint64 offset, int limit, std::function<void(QList<Visit>)> done)
{
    ask<QList<Visit>>([=](LibraryStore &store) { return store.visits(offset, limit); }, std::move(done));
}

void Library::visitsAfter(const VisitKey &key, int limit, std::function<void(QList<Visit>)> done)
{
    ask<QList<Visit>>([=](LibraryStore &store) { return store.visitsAfter(key, limit); }, std::move(done));
}

void Library::article(const QString &address, std::function<void(std::optional<Article>)> done)
{
    ask<std::optional<Article>>([=](LibraryStore &store) { return store.article(address); }, std::move(done));
}

void Library::recentArticles(int limit, std::function<void(QList<ArticleSummary>)> done)
{
    ask<QList<ArticleSummary>>([=](LibraryStore &store) { return store.recentArticles(limit); },
                               std::move(done));
}

void Library::search(const QString &query, int offset, int limit, std::function<void(SearchResults)> done)
{
    ask<SearchResults>([=](LibraryStore &store) { return store.search(query, offset, limit); },
                       std::move(done));
}

void Library::deleteVisit(qint64 id, std::function<void(bool)> done)
{
    ask<bool>(
        [this, id](LibraryStore &store) {
            // changed is posted while the work runs and the reply only after it returns, so views
            // hear changed() before done is called.
            const bool ok = store.deleteVisit(id);
            if (ok)
                QMetaObject::invokeMethod(
                    this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
            return ok;
        },
        std::move(done));
}

void Library::clear(ClearSpan span, std::function<void(bool)> done)
{
    // All gives an invalid start, which the store takes as clearing everything.
    clearSince(clearStart(span, QDateTime::currentDateTime()), std::move(done));
}

void Library::clearSince(const QDateTime &since, std::function<void(bool)> done)
{
    ask<bool>(
        [this, since](LibraryStore &store) {
            const bool ok = store.clear(since);
            if (ok)
                QMetaObject::invokeMethod(
                    this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
            return ok;
        },
        std::move(done));
}

} // namespace lorvik::library
