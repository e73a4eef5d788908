// The library's file: its schema and migrations, the history's queries, clearing that leaves nothing
// in the file's bytes, damaged files, folders that cannot be written, and the file's modes.
#include "LibraryTestSupport.h"

#include <FileSizeLimit.h>

#include <LibrarySchema.h>
#include <SearchText.h>
#include <Sqlite.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lorvik::library;
using namespace lorvik::library::test;

namespace {

const QDateTime Now = at("2026-12-14T15:00:00");

qint64 pragma(const QString &path, const char *name)
{
    sql::Database db;
    if (!db.open(path))
        return -1;
    return db.value(name);
}

// A fresh folder gets a library file with the current schema version, the store's application id,
// write-ahead journaling and all four tables. A second open of the same folder reports Ready
// instead of Created.
TEST(LibraryFile, ANewLibraryHasTheCurrentSchemaInWriteAheadMode)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("library"));
    LibraryStore store;
    ASSERT_EQ(store.open(folder).outcome, LibraryStore::Opened::Created);
    EXPECT_EQ(store.path(), folder + QStringLiteral("/library.db"));
    store.close();
    sql::Database db;
    ASSERT_TRUE(db.open(folder + QStringLiteral("/library.db")));
    EXPECT_EQ(db.value("PRAGMA user_version"), schema::currentVersion());
    EXPECT_EQ(db.value("PRAGMA application_id"), schema::ApplicationId);
    auto *mode = db.prepared("PRAGMA journal_mode");
    ASSERT_TRUE(mode && mode->next());
    EXPECT_EQ(mode->text(0), QStringLiteral("wal"));
    // The count is 4 only if the visits, articles, article_texts and article_search objects all
    // exist.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_schema WHERE name IN "
                       "('visits', 'articles', 'article_texts', 'article_search')"),
              4);

    // Opening again without closing the first store must find the existing file and leave it as it
    // is.
    LibraryStore again;
    EXPECT_EQ(again.open(folder).outcome, LibraryStore::Opened::Ready);
}

// Builds a version-1 file by hand, with rows laid out as that version stored them, then lets
// LibraryStore::open migrate it to the current version.
TEST(LibraryFile, AFileOfTheFirstVersionIsMigratedAndKeepsItsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.db"));
    {
        sql::Database v1;
        ASSERT_TRUE(v1.open(path));
        // Writes the application id by hand so that the open below accepts the file as a library,
        // reporting Ready, instead of moving it aside.
        ASSERT_TRUE(v1.exec("PRAGMA application_id = 1280266838"));
        // Runs only the first migration, so the file stops at user_version 1.
        ASSERT_TRUE(schema::migrate(v1, 1));
        ASSERT_EQ(v1.value("PRAGMA user_version"), 1);
        // Two visits to one address, at 1000 and 5000 ms, and one article kept at 2000 ms. The
        // migration must take lastRead from the later visit, not from kept_at.
        ASSERT_TRUE(v1.exec(
            "INSERT INTO visits (address, title, visited_at) VALUES ('http://a/', '旧的', 1000);"
            "INSERT INTO visits (address, title, visited_at) VALUES ('http://a/', '旧的', 5000);"
            "INSERT INTO articles (id, address, title, kept_at) VALUES (7, 'http://a/', '旧文章', 2000);"))
            << v1.errorText().toStdString();
        auto *texts = v1.prepared("INSERT INTO article_texts (id, text) VALUES (7, ?)");
        // Article texts are stored as qCompress'd UTF-8 blobs, keyed by the article id.
        ASSERT_TRUE(texts && texts->bindBlob(1, qCompress(QStringLiteral("第一版的文字").toUtf8())).run());
        // The index row shares rowid 7 with the article. Its four columns hold the same
        // single-character and pair forms that the store itself writes.
        auto *index = v1.prepared("INSERT INTO article_search (rowid, title, body, title_pairs, body_pairs) "
                                  "VALUES (7, ?, ?, ?, ?)");
        ASSERT_TRUE(index);
        ASSERT_TRUE(index->bind(1, search::searchForm(QStringLiteral("旧文章")))
                        .bind(2, search::searchForm(QStringLiteral("第一版的文字")))
                        .bind(3, search::pairForm(QStringLiteral("旧文章")))
                        .bind(4, search::pairForm(QStringLiteral("第一版的文字")))
                        .run());
    }
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Ready);
    EXPECT_EQ(pragma(path, "PRAGMA user_version"), schema::currentVersion());
    EXPECT_EQ(store.visitCount(), 2);
    const QList<ArticleSummary> recent = store.recentArticles(5);
    ASSERT_EQ(recent.size(), 1);
    // 5000 is the later of the two visits. The article's own kept_at of 2000 would be the wrong
    // answer.
    EXPECT_EQ(recent[0].lastRead.toMSecsSinceEpoch(), 5000)
        << "the last visit's time, filled by the migration";
    // "一版" has two characters, so it is looked up as a pair in body_pairs, the column filled by
    // pairForm above.
    const SearchResults found = store.search(QStringLiteral("一版"), 0, 10, Now);
    ASSERT_EQ(found.hits.size(), 1);
    EXPECT_EQ(found.hits[0].snippet.text, QStringLiteral("第一版的文字"));

    // a later visit moves the article up, through the new column
    ASSERT_TRUE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
    // The visit at Now is later than 5000 ms, so the article's lastRead moves up to Now.
    EXPECT_EQ(store.recentArticles(1).value(0).lastRead, Now);
}

TEST(LibraryHistory, VisitsComeNewestFirstByPositionOrByKey)
{
    QTemporaryDir dir;
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    QList<Visit> visits;
    // Seven visits a minute apart, spread over three addresses, each titled with its index so that
    // the order can be read back.
    for (int i = 0; i < 7; ++i)
        visits.append(
            visit(QStringLiteral("http://p/%1").arg(i % 3), Now.addSecs(60 * i), QString::number(i)));
    // This visit has the same time as visit 6 but is written after it. The expected order puts "7"
    // before "6", so ties in time go to the later-written visit.
    visits.append(visit(QStringLiteral("http://p/same-time"), Now.addSecs(60 * 6), QStringLiteral("7")));
    ASSERT_TRUE(store.write(
        visits, {article(QStringLiteral("http://p/1"), QStringLiteral("一"), QStringLiteral("文"))}));

    EXPECT_EQ(store.visitCount(), 8);
    QStringList byOffset;
    // Offsets 0, 3 and 6 give pages of 3, 3 and 2 visits, covering all eight.
    for (qint64 offset = 0; offset < 8; offset += 3) {
        for (const Visit &v : store.visits(offset, 3))
            byOffset.append(v.title);
    }
    EXPECT_EQ(byOffset, QStringList({"7", "6", "5", "4", "3", "2", "1", "0"}));

    QStringList byKey;
    QList<Visit> page = store.visits(0, 3);
    while (!page.isEmpty()) {
        for (const Visit &v : page)
            byKey.append(v.title);
        // Keyset paging: each page starts after the last visit's time and id. The loop ends on the
        // first empty page.
        page = store.visitsAfter({page.last().at, page.last().id}, 3);
    }
    EXPECT_EQ(byKey, byOffset);

    const QList<Visit> all = store.visits(0, 100);
    for (const Visit &v : all)
        EXPECT_EQ(v.hasArticle, v.address == QStringLiteral("http://p/1")) << v.title.toStdString();
    // The newest visits are at 360 seconds, where visits 6 and 7 tie.
    EXPECT_EQ(all.first().at, Now.addSecs(360));
}

TEST(LibraryHistory, AnArticleIsKeptOncePerAddressAndGoesWithItsLastVisit)
{
    QTemporaryDir dir;
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    Article first = article(QStringLiteral("http://a/"), QStringLiteral("初稿"), QStringLiteral("初稿正文"));
    first.pictures = QStringList{QStringLiteral("http://a/1.jpg"), QStringLiteral("http://a/2.png")};
    first.byline = QStringLiteral("记者 张三");
    first.published = QStringLiteral("2026-12-01");
    // Two visits to the same address carry one article, so lastRead is the later visit's time.
    ASSERT_TRUE(store.write({visit(first.address, Now), visit(first.address, Now.addSecs(10))}, {first}));
    const std::optional<Article> kept = store.article(first.address);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pictures, first.pictures);
    EXPECT_EQ(kept->byline, first.byline);
    EXPECT_EQ(kept->published, first.published);
    EXPECT_EQ(kept->markup, first.markup);
    EXPECT_EQ(kept->lastRead, Now.addSecs(10));

    Article second = article(first.address, QStringLiteral("改稿"), QStringLiteral("改后的正文"));
    // A second write to the same address, with no visits, replaces the title, the text and the
    // index entries.
    ASSERT_TRUE(store.write({}, {second}));
    EXPECT_EQ(store.article(first.address)->title, QStringLiteral("改稿"));
    EXPECT_TRUE(store.search(QStringLiteral("初稿"), 0, 10, Now).hits.isEmpty())
        << "the old words left the index";
    EXPECT_EQ(store.search(QStringLiteral("改后"), 0, 10, Now).hits.size(), 1);

    const QList<Visit> visits = store.visits(0, 10);
    ASSERT_EQ(visits.size(), 2);
    // visits[0] is the newest, at Now plus 10 seconds. Deleting it leaves the older visit, so
    // lastRead drops back to Now.
    ASSERT_TRUE(store.deleteVisit(visits[0].id));
    EXPECT_TRUE(store.article(first.address)) << "another visit still leads to it";
    EXPECT_EQ(store.article(first.address)->lastRead, Now);
    // Removing the last visit to an address removes its article and the article's search entries.
    ASSERT_TRUE(store.deleteVisit(visits[1].id));
    EXPECT_FALSE(store.article(first.address));
    EXPECT_TRUE(store.search(QStringLiteral("改后"), 0, 10, Now).hits.isEmpty());
    EXPECT_FALSE(store.deleteVisit(visits[1].id)) << "nothing left to delete";
}

TEST(LibraryHistory, TheLastArticlesReadComeNewestFirst)
{
    QTemporaryDir dir;
    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    const auto a = [](const char *address) {
        return article(QString::fromLatin1(address), QString(), QString());
    };
    // x, y and z are visited one second apart, so they are kept in the order z, y, x.
    ASSERT_TRUE(store.write({visit("x", Now), visit("y", Now.addSecs(1)), visit("z", Now.addSecs(2))},
                            {a("x"), a("y"), a("z")}));
    // A revisit of x with no article moves x to the top, so the two newest are x and z.
    ASSERT_TRUE(store.write({visit("x", Now.addSecs(3))}, {}));
    QStringList order;
    for (const ArticleSummary &s : store.recentArticles(2))
        order.append(s.address);
    EXPECT_EQ(order, QStringList({"x", "z"}));
}

TEST(LibraryClear, SpansStartAnHourAgoAtMidnightOrNever)
{
    // Half past midnight, so LastHour reaches back into the previous day while Today starts at
    // midnight.
    const QDateTime now = at("2026-12-14T00:30:00");
    EXPECT_EQ(clearStart(ClearSpan::LastHour, now), at("2026-12-13T23:30:00"));
    EXPECT_EQ(clearStart(ClearSpan::Today, now), at("2026-12-14T00:00:00"));
    // All gives an invalid time, which clear takes to mean no lower bound.
    EXPECT_FALSE(clearStart(ClearSpan::All, now).isValid());
}

// Each visit's article carries a word and a rare character of its own; what a clear removes must be
// gone from the file and its log, what it keeps must still be there (so the check can see them).
TEST(LibraryClear, WhatIsClearedIsGoneFromTheFileBytes)
{
    struct Page
    {
        const char *marker;
        const char *rare;
        qint64 secondsAgo;
    };
    // The pages are 10 minutes, 3 hours and 2 days old, newest first. Each has a Latin marker and
    // a rare character that appear nowhere else.
    const Page pages[] = {
        {"Freshmarkerqzv", "犇", 10 * 60},
        {"Middaymarkerqzv", "羴", 3 * 3600},
        {"Oldmarkerqzv", "鱻", 2 * 86400},
    };
    struct Case
    {
        ClearSpan span;
        int kept; // how many of the pages, from the oldest, stay
    };
    // With Now at 15:00, LastHour removes only the 10-minute page. Today also removes the page
    // from 3 hours ago, at noon. All removes every page.
    const Case cases[] = {{ClearSpan::LastHour, 2}, {ClearSpan::Today, 1}, {ClearSpan::All, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.span));
        QTemporaryDir dir;
        LibraryStore store;
        ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
        for (const Page &p : pages) {
            const QString marker = QString::fromLatin1(p.marker);
            const QString address = QStringLiteral("http://news/") + marker;
            // The title is the marker plus the rare character. The body repeats both, so each word
            // reaches the text store and the index.
            ASSERT_TRUE(store.write(
                {visit(address, Now.addSecs(-p.secondsAgo), marker)},
                {article(address, marker + QString::fromUtf8(p.rare),
                         QStringLiteral("正文 %1 说%2%2。").arg(marker, QString::fromUtf8(p.rare)))}));
        }
        ASSERT_TRUE(store.clear(clearStart(c.span, Now)));
        EXPECT_EQ(store.visitCount(), c.kept);
        store.close();

        // Cleared content could remain in either the main file or its write-ahead log, so both are
        // searched.
        const QByteArray bytes = fileBytes(store.path()) + fileBytes(store.path() + QStringLiteral("-wal"));
        ASSERT_FALSE(bytes.isEmpty());
        for (int i = 0; i < 3; ++i) {
            // The pages are listed newest first, so the kept ones are the last c.kept indexes. For
            // example, with kept at 2 the kept pages are 1 and 2.
            const bool kept = i >= 3 - c.kept;
            const QByteArray marker(pages[i].marker);
            EXPECT_EQ(bytes.contains(marker), kept) << pages[i].marker;
            EXPECT_EQ(bytes.contains(marker.toLower()), kept) << pages[i].marker << " in the index";
            EXPECT_EQ(bytes.contains(pages[i].rare), kept) << pages[i].marker;
        }

        LibraryStore reopened;
        ASSERT_EQ(reopened.open(dir.path()).outcome, LibraryStore::Opened::Ready);
        // The oldest page survives every span except All. The newest page is cleared by every
        // span.
        EXPECT_EQ(reopened.search(QString::fromUtf8(pages[2].rare), 0, 10, Now).hits.size(),
                  c.kept > 0 ? 1 : 0);
        EXPECT_TRUE(reopened.search(QString::fromUtf8(pages[0].rare), 0, 10, Now).hits.isEmpty());
    }
}

TEST(LibraryDamage, AFileThatIsNotALibraryIsMovedAsideAndANewOneMade)
{
    QByteArray random(64 * 1024, Qt::Uninitialized);
    // A fixed seed makes the bytes the same on every run. The call fills all 64 KiB as 16384
    // 32-bit words.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    QByteArray damagedLibrary;
    {
        QTemporaryDir source;
        LibraryStore store;
        ASSERT_NE(store.open(source.path()).outcome, LibraryStore::Opened::Failed);
        ASSERT_TRUE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
        store.close();
        damagedLibrary = fileBytes(store.path());
        // The file must be longer than 8192 bytes so that the overwrite of bytes 4096 to 8191
        // falls inside it.
        ASSERT_GT(damagedLibrary.size(), 8192);
        damagedLibrary.replace(4096, 4096, QByteArray(4096, '\xA5')); // the schema's page
        damagedLibrary.replace(100, 50, QByteArray(50, '\xA5'));      // and the first page's header
    }
    QByteArray foreign;
    {
        // A valid SQLite file with another schema and no application id set, so only its contents
        // mark it as foreign.
        QTemporaryDir source;
        sql::Database db;
        ASSERT_TRUE(db.open(source.filePath(QStringLiteral("other.db"))));
        ASSERT_TRUE(db.exec("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('别人的');"));
        db.close();
        foreign = fileBytes(source.filePath(QStringLiteral("other.db")));
    }
    struct Case
    {
        const char *what;
        QByteArray bytes;
        LibraryStore::Opened outcome;
    };
    // An empty file is treated as no library at all: a new one is made in its place and nothing is
    // moved.
    const Case cases[] = {
        {"random bytes", random, LibraryStore::Opened::MovedAside},
        {"a text file", QByteArray("[settings]\nzoom=120\n中文\n"), LibraryStore::Opened::MovedAside},
        {"another program's database", foreign, LibraryStore::Opened::MovedAside},
        {"a damaged library", damagedLibrary, LibraryStore::Opened::MovedAside},
        {"an empty file", QByteArray(), LibraryStore::Opened::Created},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("library.db"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size());
        file.close();

        LibraryStore store;
        // The Now given here stamps the name that a damaged file is moved to.
        const LibraryStore::OpenResult result = store.open(dir.path(), Now);
        ASSERT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
        if (c.outcome == LibraryStore::Opened::MovedAside) {
            EXPECT_EQ(result.movedTo, path + QStringLiteral(".damaged-20261214-150000"));
            // The moved file keeps its exact bytes, so nothing the reader had is lost.
            EXPECT_EQ(fileBytes(result.movedTo), c.bytes);
        } else {
            EXPECT_TRUE(result.movedTo.isEmpty());
        }
        // Whatever the outcome, the store opened here must accept writes.
        ASSERT_TRUE(store.write({visit(QStringLiteral("http://b/"), Now)}, {}));
        EXPECT_EQ(store.visitCount(), 1);
    }
}

TEST(LibraryDamage, ASecondDamagedFileInTheSameSecondGetsANameOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.db"));
    // Both opens happen at the same Now, so the second damaged file finds the first name taken and
    // gets "-2" added.
    for (const char *expected : {".damaged-20261214-150000", ".damaged-20261214-150000-2"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a library") > 0);
        file.close();
        LibraryStore store;
        EXPECT_EQ(store.open(dir.path(), Now).movedTo, path + QLatin1String(expected));
    }
}

// The library's folder and file are the reader's alone, whatever the mask or the modes were.
TEST(LibraryModes, TheFolderAndTheFileAreTheOwnersAlone)
{
    // With mask 022, new files would come out 0644 and folders 0755. The 0700 and 0600 checks
    // below show that the store sets these modes itself.
    const mode_t mask = ::umask(022);
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("new"));
    LibraryStore store;
    ASSERT_EQ(store.open(made).outcome, LibraryStore::Opened::Created);
    ASSERT_TRUE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
    EXPECT_EQ(modeOf(made), mode_t(0700));
    EXPECT_EQ(modeOf(store.path()), mode_t(0600));
    // The write-ahead log and the shared-memory file get the same owner-only mode as the main
    // file.
    EXPECT_EQ(modeOf(store.path() + QStringLiteral("-wal")), mode_t(0600));
    EXPECT_EQ(modeOf(store.path() + QStringLiteral("-shm")), mode_t(0600));
    store.close();

    // Both modes are loosened while the store is closed. The reopen below must tighten them again.
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(store.path()).constData(), 0644), 0);
    ASSERT_EQ(store.open(made).outcome, LibraryStore::Opened::Ready);
    EXPECT_EQ(modeOf(made), mode_t(0700));
    EXPECT_EQ(modeOf(store.path()), mode_t(0600));
    ::umask(mask);
}

// Root passes every permission check; the test gives up the capabilities that let it, for its own
// thread's lifetime of the object.
class WithoutOverride
{
public:
    WithoutOverride()
    {
        // Version 3 of the capability interface uses two data structs, the lower and upper 32-bit
        // halves, and both are saved for the destructor.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Clears only the effective bits and leaves the permitted set unchanged. That is why the
        // destructor can raise them again. All three capabilities lie in the lower half.
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        ::syscall(SYS_capset, &m_header, lowered);
    }
    ~WithoutOverride() { ::syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
};

TEST(LibraryFailure, AFolderThatCannotBeWrittenGivesNoLibraryAndNoCrash)
{
    WithoutOverride plainUser;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("library"));
    // Mode 0500 lets the owner read and enter the folder but not create the library file in it.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0500), 0);

    LibraryStore store;
    const LibraryStore::OpenResult result = store.open(folder);
    EXPECT_EQ(result.outcome, LibraryStore::Opened::Failed);
    EXPECT_FALSE(result.reason.isEmpty());
    // After a failed open, every call gives false, zero or an empty result instead of touching a
    // file.
    EXPECT_FALSE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
    EXPECT_EQ(store.visitCount(), 0);
    EXPECT_TRUE(store.search(QStringLiteral("经济"), 0, 10, Now).hits.isEmpty());
    EXPECT_FALSE(store.clear(QDateTime()));
    EXPECT_EQ(modeOf(folder), mode_t(0500)) << "the reader's choice is left alone";
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST(LibraryFailure, AFileWhereTheFolderShouldBeIsLeftAlone)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("library"));
    QFile file(notAFolder);
    // A regular file at the folder's path must make the open fail with that file's mode and
    // contents unchanged.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("mine") == 4);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(notAFolder).constData(), 0644), 0);
    LibraryStore store;
    EXPECT_EQ(store.open(notAFolder).outcome, LibraryStore::Opened::Failed);
    EXPECT_EQ(modeOf(notAFolder), mode_t(0644));
    EXPECT_EQ(fileBytes(notAFolder), QByteArray("mine"));
}

TEST(LibraryFailure, AFolderMadeReadOnlyAfterOpeningFailsOnceThenQuietly)
{
    WithoutOverride plainUser;
    QTemporaryDir dir;
    LibraryStore store;
    QStringList failures;
    // Collects every reason that the store reports, so that the number of reports can be counted.
    store.setFailureHandler([&](const QString &reason) { failures.append(reason); });
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    ASSERT_TRUE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
    ASSERT_EQ(::chmod(QFile::encodeName(store.path()).constData(), 0400), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(store.path() + QStringLiteral("-wal")).constData(), 0400), 0);
    // The file, its log and the folder are all made read-only, so a new connection can read but
    // not write.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    // SQLite keeps its descriptors open, so a new connection shows the change: the history can
    // still be read, but nothing written.
    store.close();
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Ready);
    EXPECT_FALSE(store.write({visit(QStringLiteral("http://b/"), Now)}, {}));
    // A second failing write must not report again.
    EXPECT_FALSE(store.write({visit(QStringLiteral("http://c/"), Now)}, {}));
    EXPECT_EQ(failures.size(), 1) << "one report, then quiet";
    EXPECT_EQ(store.visitCount(), 1) << "what was there is still read";
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

TEST(LibraryFailure, AFullDiskFailsTheWriteOnceAndKeepsWhatWasWritten)
{
    QTemporaryDir dir;
    LibraryStore store;
    QStringList failures;
    store.setFailureHandler([&](const QString &reason) { failures.append(reason); });
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Created);
    ASSERT_TRUE(store.write({visit(QStringLiteral("http://a/"), Now)}, {}));
    // 400000 copies of one character, large enough that writing it fails under the size limit set
    // below.
    const QString big = QString(400000, QChar(0x4E2D));
    {
        // The file-size limit holds only inside this block. Once it ends, the write further down
        // succeeds again.
        FileSizeLimit full(256 * 1024);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(store.write({visit(QStringLiteral("http://b/"), Now)},
                                 {article(QStringLiteral("http://b/"), QStringLiteral("大"), big)}));
        // A second failed write during the same shortage adds no second report.
        EXPECT_FALSE(store.write({}, {article(QStringLiteral("http://c/"), QStringLiteral("大"), big)}));
    }
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(store.visitCount(), 1) << "the failed batch left nothing half-written";
    EXPECT_TRUE(store.write({visit(QStringLiteral("http://d/"), Now)}, {})) << "room again, writes again";
    EXPECT_EQ(store.visitCount(), 2);
}

// A process killed while it writes: every batch it had committed is in the file when it is opened
// again.
TEST(LibraryDurability, AKilledWriterLosesNothingItCommitted)
{
    QTemporaryDir dir;
    int pipeFds[2];
    // The child writes each committed batch number into the pipe, so the parent knows which
    // batches were complete.
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child: writes batches of 20 visits and one article until it is killed. Each batch number is
    // sent only after write has returned true.
    if (child == 0) {
        ::close(pipeFds[0]);
        LibraryStore store;
        if (store.open(dir.path()).outcome == LibraryStore::Opened::Failed)
            ::_exit(2);
        for (int batch = 1;; ++batch) {
            QList<Visit> visits;
            for (int i = 0; i < 20; ++i)
                visits.append(visit(QStringLiteral("http://k/%1/%2").arg(batch).arg(i), Now));
            if (!store.write(visits, {article(QStringLiteral("http://k/%1/0").arg(batch),
                                              QStringLiteral("题"), QString(2000, QChar(0x5B57)))}))
                ::_exit(3);
            if (::write(pipeFds[1], &batch, sizeof batch) != sizeof batch)
                ::_exit(4);
        }
    }
    ::close(pipeFds[1]);
    int committed = 0;
    // Reads until at least 30 batches are reported, then kills the child with SIGKILL, most likely
    // during a later write.
    for (int batch = 0; committed < 30 && ::read(pipeFds[0], &batch, sizeof batch) == sizeof batch;)
        committed = batch;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Drains the numbers sent before the kill. Those batches had been committed too.
    for (int batch = 0; ::read(pipeFds[0], &batch, sizeof batch) == sizeof batch;)
        committed = batch;
    ::close(pipeFds[0]);
    ASSERT_GE(committed, 30) << "the writer committed batches before it was killed";

    LibraryStore store;
    ASSERT_EQ(store.open(dir.path()).outcome, LibraryStore::Opened::Ready);
    // At least 20 visits for each reported batch. A batch in flight may have landed as well, hence
    // at least rather than exactly.
    EXPECT_GE(store.visitCount(), committed * 20);
    // The article of the last reported batch must have survived the kill.
    EXPECT_TRUE(store.article(QStringLiteral("http://k/%1/0").arg(committed)));
}

} // namespace
