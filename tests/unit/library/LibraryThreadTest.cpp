// The library's owner thread: requests answered on the caller's thread and in order, writes seen by
// the requests after them, the notices of a damaged file and of a failure, and nothing lost at the end.
#include "LibraryTestSupport.h"

#include <Library.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace lorvik::library;
using namespace lorvik::library::test;

namespace {

// Runs the event loop until done() holds or a generous limit passes; false then.
template <typename Done> bool waitFor(Done done)
{
    // Waits at most 30 seconds, letting queued answers and signals run in steps of up to 50 ms
    // each.
    QDeadlineTimer limit(30000);
    while (!done() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Checked once more after the loop so that a condition met during the last round still counts.
    return done();
}

TEST(LibraryThread, AnswersComeOnTheCallersThreadInOrderAndSeeEarlierWrites)
{
    QTemporaryDir dir;
    Library library(dir.path());
    bool ready = false;
    int changes = 0;
    // The library itself is the connection context, so these slots run on the thread the library
    // belongs to, which here is the test's own.
    QObject::connect(&library, &Library::ready, &library, [&] { ready = true; });
    QObject::connect(&library, &Library::changed, &library, [&] { ++changes; });

    library.recordVisit(
        visit(QStringLiteral("http://a/"), QDateTime::currentDateTime(), QStringLiteral("甲")));
    library.keepArticle(
        article(QStringLiteral("http://a/"), QStringLiteral("经济新闻"), QStringLiteral("稳中向好")));
    QStringList order;
    qint64 count = -1;
    SearchResults results;
    std::optional<Article> kept;
    library.countVisits([&](qint64 n) {
        // Each answer must arrive on the thread the Library object belongs to, not on some other
        // thread.
        EXPECT_EQ(QThread::currentThread(), library.thread());
        order.append(QStringLiteral("count"));
        count = n;
    });
    library.search(QStringLiteral("经济"), 0, 10, [&](const SearchResults &r) {
        order.append(QStringLiteral("search"));
        results = r;
    });
    library.article(QStringLiteral("http://a/"), [&](const std::optional<Article> &a) {
        order.append(QStringLiteral("article"));
        kept = a;
    });
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; })) << "three answers";
    EXPECT_TRUE(ready);
    // Answers come in the order of the requests, and the count and the search already see the
    // visit and article queued before them.
    EXPECT_EQ(order, QStringList({"count", "search", "article"}));
    EXPECT_EQ(count, 1);
    ASSERT_EQ(results.hits.size(), 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, QStringLiteral("经济新闻"));
    EXPECT_TRUE(waitFor([&] { return changes >= 1; })) << "a change after the write";

    bool cleared = false;
    library.clear(ClearSpan::All, [&](bool ok) { cleared = ok; });
    ASSERT_TRUE(waitFor([&] { return cleared; })) << "the clear's answer";
    // Seeded with one entry so that the wait below ends only when the answer replaces it with an
    // empty list.
    QList<Visit> rows{Visit()};
    library.visits(0, 10, [&](const QList<Visit> &r) { rows = r; });
    ASSERT_TRUE(waitFor([&] { return rows.isEmpty(); })) << "no visits after the clear";
}

TEST(LibraryThread, ADamagedFileIsReportedForANotice)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("library.db")));
        // Fills the library file with bytes that are not a library before the Library opens the
        // folder.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("garbage, not a library") > 0);
    }
    Library library(dir.path());
    QString movedTo;
    bool ready = false;
    QObject::connect(&library, &Library::movedAside, &library, [&](const QString &path) { movedTo = path; });
    QObject::connect(&library, &Library::ready, &library, [&] { ready = true; });
    ASSERT_TRUE(waitFor([&] { return ready; })) << "the library opened";
    EXPECT_TRUE(movedTo.startsWith(dir.filePath(QStringLiteral("library.db.damaged-"))))
        << movedTo.toStdString();
    // The damaged file is moved aside under a damaged- name with its bytes unchanged, not deleted.
    EXPECT_EQ(fileBytes(movedTo), QByteArray("garbage, not a library"));
}

TEST(LibraryThread, WithoutALibraryEveryRequestIsAnsweredEmpty)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    // A regular file is given as the library's folder, so the library cannot be opened.
    Library library(notAFolder);
    QStringList failures;
    QObject::connect(&library, &Library::failed, &library, [&](const QString &r) { failures.append(r); });
    library.recordVisit(visit(QStringLiteral("http://a/"), QDateTime::currentDateTime()));
    qint64 count = -1;
    bool searched = false;
    library.countVisits([&](qint64 n) { count = n; });
    library.search(QStringLiteral("经济"), 0, 10,
                   [&](const SearchResults &r) { searched = r.hits.isEmpty(); });
    ASSERT_TRUE(waitFor([&] { return count == 0 && searched; })) << "empty answers";
    // By the time both answers have come, exactly one failure has been reported for the write and
    // the two requests together.
    EXPECT_EQ(failures.size(), 1);
}

TEST(LibraryThread, WritesStillWaitingAreWrittenAtTheEnd)
{
    QTemporaryDir dir;
    {
        // The Library is destroyed at the end of this block right after queuing 50 writes, without
        // waiting for any answer.
        Library library(dir.path());
        for (int i = 0; i < 50; ++i)
            library.recordVisit(visit(QStringLiteral("http://a/%1").arg(i), QDateTime::currentDateTime()));
    }
    // A store opened directly on the same folder shows whether every queued write reached the
    // file.
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Ready);
    EXPECT_EQ(store.visitCount(), 50);
}

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any test runs, so that waitFor's processEvents has an
    // event dispatcher to drive.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
