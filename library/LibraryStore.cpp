/*
 * Keeps the library in one SQLite file inside a folder made private to its owner. open prepares
 * the folder, and openAndCheck then looks at the file's first bytes, its application id and its
 * schema version. A damaged or foreign file is moved aside once, a new one is made, and the schema
 * is migrated. Every other method answers empty or false when no file is open, and resets each
 * prepared statement after reading it. Each article's row, compressed texts and search words share
 * one id and are written and removed together.
 */
#include "LibraryStore.h"

#include "LibraryLog.h"
#include "LibrarySchema.h"
#include "SearchText.h"

#include <PlatformLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvik::library {

namespace {

// The first 16 bytes of every SQLite database file; a non-empty file that starts otherwise is
// treated as damaged and is not handed to SQLite.
constexpr QByteArrayView SqliteHeader("SQLite format 3\0", 16);

// Times go to the file as milliseconds since 1970 (UTC) and come back from them, as the schema
// keeps them.
qint64 msecs(const QDateTime &t)
{
    return t.toMSecsSinceEpoch();
}

QDateTime fromMsecs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// Takes group and other access away; the owner's own bits stay as they are, so that a folder the
// reader made read-only stays read-only. Nothing to do for a file that is not there.
bool keepPrivate(const QString &path)
{
    struct stat st = {};
    const QByteArray name = QFile::encodeName(path);
    // A path that cannot be examined counts as done only when it does not exist, so a missing side
    // file of the log is not a failure.
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if ((st.st_mode & 077) == 0)
        return true;
    // Clearing the group and other bits keeps the owner's bits and the special bits: 0755 becomes
    // 0700, 0644 becomes 0600.
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

bool isDamage(int code)
{
    // Extended result codes keep the primary code in their low byte, so SQLITE_CORRUPT_VTAB, for
    // one, counts as damage too.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What the index is given of an article: the title and the text together with their simplified
// forms, so that either is found, each as characters and as pairs.
struct IndexedForms
{
    QString title, body, titlePairs, bodyPairs;
};

IndexedForms indexedForms(const QString &title, const QString &simplifiedTitle, const QString &text,
                          const QString &simplifiedText)
{
    // The simplified form is added on a line of its own only when it is given, so an article
    // without one does not put the same words in twice.
    const QString t = simplifiedTitle.isEmpty() ? title : title + QLatin1Char('\n') + simplifiedTitle;
    const QString b = simplifiedText.isEmpty() ? text : text + QLatin1Char('\n') + simplifiedText;
    return {search::searchForm(t), search::searchForm(b), search::pairForm(t), search::pairForm(b)};
}

// Marks of the phrases in text, or in its simplified form when only that holds them and it keeps
// the text's length, as a character-for-character conversion does.
QList<search::TextRange> marksIn(const QString &text, const QString &simplified,
                                 const QList<QStringList> &phrases)
{
    QList<search::TextRange> found = search::findPhrases(text, phrases);
    // Equal length lets ranges found in the simplified form stand for the same positions in the
    // text shown.
    if (found.isEmpty() && !simplified.isEmpty() && simplified.size() == text.size())
        found = search::findPhrases(simplified, phrases);
    return found;
}

// An article's long texts are kept compressed: they are the largest thing kept, and read back only
// to show the article again or, for a page of search results, to cut their snippets. The search
// index has its own form of them.
QByteArray pack(const QString &text)
{
    // An empty text is kept as an empty blob, the column's default, and unpack turns an empty blob
    // back into an empty string without uncompressing it.
    return text.isEmpty() ? QByteArray() : qCompress(text.toUtf8());
}

QString unpack(const QByteArray &packed)
{
    return packed.isEmpty() ? QString() : QString::fromUtf8(qUncompress(packed));
}

// The column order must match the SELECT in visits and visitsAfter: id, address, title, paper,
// time, and whether an article has that address.
Visit visitFrom(const sql::Statement &row)
{
    Visit v;
    v.id = row.integer(0);
    v.address = row.text(1);
    v.title = row.text(2);
    v.paper = row.text(3);
    v.at = fromMsecs(row.integer(4));
    v.hasArticle = row.integer(5) != 0;
    return v;
}

// Reads the column order shared by recentArticles and the search queries: id, address, title,
// site, published, last read.
ArticleSummary summaryFrom(const sql::Statement &row)
{
    ArticleSummary a;
    a.id = row.integer(0);
    a.address = row.text(1);
    a.title = row.text(2);
    a.site = row.text(3);
    a.published = row.text(4);
    a.lastRead = fromMsecs(row.integer(5));
    return a;
}

} // namespace

QDateTime clearStart(ClearSpan span, const QDateTime &now)
{
    // LastHour starts 3600 seconds before now. Today starts at local midnight of now's date, so at
    // 14:30 it clears the last 14.5 hours. All gives an invalid time, which clear takes as
    // everything.
    switch (span) {
    case ClearSpan::LastHour:
        return now.addSecs(-3600);
    case ClearSpan::Today:
        return QDateTime(now.toLocalTime().date(), QTime(0, 0));
    case ClearSpan::All:
        break;
    }
    return QDateTime();
}

LibraryStore::OpenResult LibraryStore::open(const QString &folder, const QDateTime &now)
{
    // Closing first lets open be called again on an open store; resetting m_failed lets the new
    // file report its own first failure.
    close();
    m_failed = false;
    OpenResult result;
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat st = {};
    // An existing folder is accepted here; the stat below then makes sure that what exists is a
    // directory and not a file of that name.
    if (::mkdir(folderName.constData(), 0700) != 0 && errno != EEXIST) {
        result.reason = QStringLiteral("cannot make the folder: %1").arg(systemErrorText(errno));
    } else if (::stat(folderName.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        result.reason = QStringLiteral("not a folder");
    } else if (!keepPrivate(folder)) {
        result.reason = QStringLiteral("cannot keep the folder private: %1").arg(systemErrorText(errno));
    }
    // Set even when the folder failed, so later messages can name the path.
    m_path = QDir(folder).filePath(QString::fromLatin1(FileName));
    if (!result.reason.isEmpty()) {
        qCWarning(lcLibrary) << folder << result.reason;
        return result;
    }

    // Decided before the file is touched: a missing or empty file is reported as Created and an
    // existing one as Ready, unless a later step changes the outcome.
    result.outcome =
        QFileInfo::exists(m_path) && QFileInfo(m_path).size() > 0 ? Opened::Ready : Opened::Created;
    Check check = openAndCheck();
    // A damaged file gets one move and one retry; if the new file is damaged or fails too, the
    // outcome below is Failed.
    if (check == Check::Damaged) {
        close();
        if (!moveAside(now, &result.movedTo)) {
            result.outcome = Opened::Failed;
            result.reason =
                QStringLiteral("cannot move the damaged file aside: %1").arg(systemErrorText(errno));
            qCWarning(lcLibrary) << m_path << result.reason;
            return result;
        }
        qCWarning(lcLibrary) << m_path << "is not a library or is damaged; moved to" << result.movedTo;
        result.outcome = Opened::MovedAside;
        check = openAndCheck();
    }
    if (check != Check::Library) {
        result.outcome = Opened::Failed;
        // openAndCheck sets m_openError for system errors and a newer schema; otherwise the
        // connection's own error says why.
        result.reason = !m_openError.isEmpty() ? m_openError : m_db.errorText();
        qCWarning(lcLibrary) << m_path << "cannot be opened:" << result.reason;
        close();
    }
    return result;
}

LibraryStore::Check LibraryStore::openAndCheck()
{
    m_openError.clear();
    const QByteArray name = QFile::encodeName(m_path);
    QFile existing(m_path);
    // An empty file passes, since SQLite takes it for a new database; a non-empty file whose first
    // bytes differ from the header, even a shorter one, is damaged.
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray head = existing.read(SqliteHeader.size());
        if (!head.isEmpty() && head != SqliteHeader)
            return Check::Damaged;
    } else {
        // Created with mode 0600 and O_EXCL, so a new file never exists with wider access. EEXIST
        // means the file is there but could not be read, and SQLite is left to report that.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            m_openError = systemErrorText(errno);
            return Check::Failed;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // The log and shared-memory files may be left from an earlier run; keepPrivate skips the ones
    // that are missing.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (!keepPrivate(m_path + QLatin1String(suffix))) {
            m_openError = systemErrorText(errno);
            return Check::Failed;
        }
    }

    if (!m_db.open(m_path))
        return isDamage(m_db.errorCode()) ? Check::Damaged : Check::Failed;
    // Reading the schema is the first step that reads the file's pages: a damaged one fails here.
    const qint64 tables = m_db.value("SELECT count(*) FROM sqlite_schema");
    if (tables < 0)
        return isDamage(m_db.errorCode()) ? Check::Damaged : Check::Failed;
    const qint64 applicationId = m_db.value("PRAGMA application_id");
    const qint64 version = m_db.value("PRAGMA user_version");
    // Only a file that already holds tables must carry the id; an empty database is given it
    // below.
    if (tables > 0 && applicationId != schema::ApplicationId)
        return Check::Damaged; // another program's database
    // Checked after the id, so a library of this program with a newer schema fails without being
    // moved aside.
    if (version > schema::currentVersion()) {
        m_openError = QStringLiteral("made by a newer version of the program (schema %1)").arg(version);
        return Check::Failed;
    }
    // WAL lets reads go on while a write runs, secure_delete overwrites deleted content, and
    // busy_timeout waits up to 5 seconds for a lock held elsewhere.
    if (m_db.value("PRAGMA journal_mode = WAL") < 0 || !m_db.exec("PRAGMA synchronous = NORMAL") ||
        !m_db.exec("PRAGMA secure_delete = ON") || !m_db.exec("PRAGMA busy_timeout = 5000"))
        return isDamage(m_db.errorCode()) ? Check::Damaged : Check::Failed;
    if (tables == 0) {
        const QByteArray setId = "PRAGMA application_id = " + QByteArray::number(schema::ApplicationId);
        if (!m_db.exec(setId.constData()))
            return Check::Failed;
    }
    // A new file is at version 0, so it runs every step.
    if (!schema::migrate(m_db))
        return isDamage(m_db.errorCode()) ? Check::Damaged : Check::Failed;
    // The side files exist only once WAL is on, so their access is narrowed again; a failure here
    // does not stop the open.
    for (const char *suffix : {"-wal", "-shm"})
        keepPrivate(m_path + QLatin1String(suffix));
    return Check::Library;
}

bool LibraryStore::moveAside(const QDateTime &now, QString *movedTo)
{
    // The time keeps names apart; when a name is already taken, -2, -3 and so on are added until a
    // free one is found.
    const QString base =
        m_path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // Only the main file's rename must succeed; the side files are moved when they exist, and
    // their renames are not checked.
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The damaged file's log and index belong to it, not to the library made in its place.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            ::rename(QFile::encodeName(side).constData(),
                     QFile::encodeName(target + QLatin1String(suffix)).constData());
    }
    *movedTo = target;
    return true;
}

void LibraryStore::close()
{
    m_db.close();
}

void LibraryStore::fail(const QString &what)
{
    // Later failures are neither logged nor passed to the handler until the next open.
    if (m_failed)
        return;
    m_failed = true;
    // The reason is read from the connection, so fail must be called before another statement
    // replaces its error.
    const QString reason = what + QStringLiteral(": ") + m_db.errorText();
    qCWarning(lcLibrary) << m_path << reason;
    if (m_onFailure)
        m_onFailure(reason);
}

bool LibraryStore::write(const QList<Visit> &visits, const QList<Article> &articles)
{
    if (!isOpen())
        return false;
    // Visits and articles of one batch share one transaction, committed only after every row of
    // the batch has been written.
    sql::Transaction transaction(m_db);
    if (!transaction.began()) {
        fail(QStringLiteral("cannot write"));
        return false;
    }
    auto *insertVisit =
        m_db.prepared("INSERT INTO visits (address, title, paper, visited_at) VALUES (?, ?, ?, ?)");
    // max keeps last_read from moving back when a visit carries an older time than one already
    // recorded.
    auto *touchArticle =
        m_db.prepared("UPDATE articles SET last_read = max(last_read, ?1) WHERE address = ?2");
    if (!insertVisit || !touchArticle) {
        fail(QStringLiteral("cannot write"));
        return false;
    }
    // Visits go before articles, so an article kept in the same batch as its visit takes that
    // visit's time as last_read.
    for (const Visit &v : visits) {
        // A visit without a valid time is stamped with the time it is written.
        const qint64 at = msecs(v.at.isValid() ? v.at : QDateTime::currentDateTime());
        if (!insertVisit->bind(1, v.address).bind(2, v.title).bind(3, v.paper).bind(4, at).run() ||
            !touchArticle->bind(1, at).bind(2, v.address).run()) {
            fail(QStringLiteral("cannot write a visit"));
            return false;
        }
    }

    auto *existing = m_db.prepared("SELECT id FROM articles WHERE address = ?");
    auto *insertArticle =
        m_db.prepared("INSERT INTO articles (address, title, byline, site, published, kept_at, last_read) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                      "        coalesce((SELECT max(visited_at) FROM visits WHERE address = ?1), ?6))");
    auto *insertTexts = m_db.prepared(
        "INSERT INTO article_texts (id, text, markup, pictures, simplified_title, simplified_text) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    auto *index = m_db.prepared(
        "INSERT INTO article_search (rowid, title, body, title_pairs, body_pairs) VALUES (?, ?, ?, ?, ?)");
    // Every statement is prepared before the loop, so a failed preparation stops the batch before
    // any article is written.
    if (!existing || !insertArticle || !insertTexts || !index) {
        fail(QStringLiteral("cannot write"));
        return false;
    }
    for (const Article &a : articles) {
        existing->bind(1, a.address);
        const qint64 oldId = existing->next() ? existing->integer(0) : 0;
        // Reset after reading, so the statement can be bound again for the next article.
        existing->reset();
        // A kept address is replaced, not updated: removeArticle drops the old row, its texts and
        // its search words before the new row goes in, so the unique address never collides.
        if (oldId != 0 && !removeArticle(oldId)) {
            fail(QStringLiteral("cannot replace an article"));
            return false;
        }
        const qint64 keptAt = msecs(a.keptAt.isValid() ? a.keptAt : QDateTime::currentDateTime());
        if (!insertArticle->bind(1, a.address)
                 .bind(2, a.title)
                 .bind(3, a.byline)
                 .bind(4, a.site)
                 .bind(5, a.published)
                 .bind(6, keptAt)
                 .run()) {
            fail(QStringLiteral("cannot write an article"));
            return false;
        }
        // The new row's id is also the texts' id and the search index's rowid, so all three are
        // joined by one number.
        const qint64 id = m_db.lastInsertId();
        const IndexedForms forms = indexedForms(a.title, a.simplifiedTitle, a.text, a.simplifiedText);
        if (!insertTexts->bind(1, id)
                 .bindBlob(2, pack(a.text))
                 .bindBlob(3, pack(a.markup))
                 .bind(4, a.pictures.join(QLatin1Char('\n')))
                 .bind(5, a.simplifiedTitle)
                 .bindBlob(6, pack(a.simplifiedText))
                 .run() ||
            !index->bind(1, id)
                 .bind(2, forms.title)
                 .bind(3, forms.body)
                 .bind(4, forms.titlePairs)
                 .bind(5, forms.bodyPairs)
                 .run()) {
            fail(QStringLiteral("cannot write an article"));
            return false;
        }
    }
    if (!transaction.commit()) {
        fail(QStringLiteral("cannot write"));
        return false;
    }
    return true;
}

// Inside a transaction: the article's row, its texts, and its words in the index. The index holds
// no copy of what it was given, so the words to remove are made again from the kept texts.
bool LibraryStore::removeArticle(qint64 id)
{
    auto *texts = m_db.prepared("SELECT a.title, t.simplified_title, t.text, t.simplified_text "
                                "FROM articles a JOIN article_texts t ON t.id = a.id WHERE a.id = ?");
    auto *unindex = m_db.prepared(
        "INSERT INTO article_search (article_search, rowid, title, body, title_pairs, body_pairs) "
        "VALUES ('delete', ?, ?, ?, ?, ?)");
    auto *deleteTexts = m_db.prepared("DELETE FROM article_texts WHERE id = ?");
    auto *deleteArticle = m_db.prepared("DELETE FROM articles WHERE id = ?");
    if (!texts || !unindex || !deleteTexts || !deleteArticle)
        return false;
    // Without a texts row there is nothing to take out of the index, and only the rows are
    // deleted.
    texts->bind(1, id);
    if (texts->next()) {
        // A contentless index removes words only when given the same values it was given. They are
        // rebuilt here with the same indexedForms that write used, so a change to indexedForms
        // leaves earlier articles' words behind.
        const IndexedForms forms =
            indexedForms(texts->text(0), texts->text(1), unpack(texts->blob(2)), unpack(texts->blob(3)));
        // Reset before the other statements run; the row's values were copied into forms.
        texts->reset();
        if (!unindex->bind(1, id)
                 .bind(2, forms.title)
                 .bind(3, forms.body)
                 .bind(4, forms.titlePairs)
                 .bind(5, forms.bodyPairs)
                 .run())
            return false;
    } else {
        texts->reset();
    }
    return deleteTexts->bind(1, id).run() && deleteArticle->bind(1, id).run();
}

qint64 LibraryStore::visitCount()
{
    if (!isOpen())
        return 0;
    auto *count = m_db.prepared("SELECT count(*) FROM visits");
    // A statement that cannot be prepared counts as an empty library.
    const qint64 n = count && count->next() ? count->integer(0) : 0;
    if (count)
        count->reset();
    return n;
}

QList<Visit> LibraryStore::visits(qint64 offset, int limit)
{
    QList<Visit> rows;
    if (!isOpen())
        return rows;
    // Ordering by time and then id fixes the order among visits of the same millisecond, so offset
    // pages neither repeat nor skip rows.
    auto *page = m_db.prepared("SELECT v.id, v.address, v.title, v.paper, v.visited_at, "
                               "       EXISTS (SELECT 1 FROM articles a WHERE a.address = v.address) "
                               "FROM visits v ORDER BY v.visited_at DESC, v.id DESC LIMIT ? OFFSET ?");
    if (!page)
        return rows;
    page->bind(1, qint64(limit)).bind(2, offset);
    while (page->next())
        rows.append(visitFrom(*page));
    page->reset();
    return rows;
}

QList<Visit> LibraryStore::visitsAfter(const VisitKey &key, int limit)
{
    QList<Visit> rows;
    if (!isOpen())
        return rows;
    // Keyset paging: the row-value comparison takes rows strictly after the key in this order. For
    // key (1000, 7) it gives rows older than 1000, or at 1000 with an id below 7, so visits
    // written meanwhile do not shift the next page.
    auto *page = m_db.prepared("SELECT v.id, v.address, v.title, v.paper, v.visited_at, "
                               "       EXISTS (SELECT 1 FROM articles a WHERE a.address = v.address) "
                               "FROM visits v WHERE (v.visited_at, v.id) < (?, ?) "
                               "ORDER BY v.visited_at DESC, v.id DESC LIMIT ?");
    if (!page)
        return rows;
    page->bind(1, msecs(key.at)).bind(2, key.id).bind(3, qint64(limit));
    while (page->next())
        rows.append(visitFrom(*page));
    page->reset();
    return rows;
}

std::optional<Article> LibraryStore::article(const QString &address)
{
    if (!isOpen())
        return std::nullopt;
    auto *row = m_db.prepared(
        "SELECT a.id, a.address, a.title, a.byline, a.site, a.published, a.kept_at, a.last_read, "
        "       t.text, t.markup, t.pictures, t.simplified_title, t.simplified_text "
        "FROM articles a JOIN article_texts t ON t.id = a.id WHERE a.address = ?");
    if (!row)
        return std::nullopt;
    row->bind(1, address);
    std::optional<Article> found;
    if (row->next()) {
        Article a;
        a.id = row->integer(0);
        a.address = row->text(1);
        a.title = row->text(2);
        a.byline = row->text(3);
        a.site = row->text(4);
        a.published = row->text(5);
        a.keptAt = fromMsecs(row->integer(6));
        a.lastRead = fromMsecs(row->integer(7));
        a.text = unpack(row->blob(8));
        a.markup = unpack(row->blob(9));
        // Pictures were joined with line breaks; an empty string gives an empty list.
        a.pictures = row->text(10).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        a.simplifiedTitle = row->text(11);
        a.simplifiedText = unpack(row->blob(12));
        found = a;
    }
    row->reset();
    return found;
}

QList<ArticleSummary> LibraryStore::recentArticles(int limit)
{
    QList<ArticleSummary> rows;
    if (!isOpen())
        return rows;
    // Newest reading first, with id breaking ties.
    auto *recent = m_db.prepared("SELECT id, address, title, site, published, last_read FROM articles "
                                 "ORDER BY last_read DESC, id DESC LIMIT ?");
    if (!recent)
        return rows;
    recent->bind(1, qint64(limit));
    while (recent->next())
        rows.append(summaryFrom(*recent));
    recent->reset();
    return rows;
}

SearchResults LibraryStore::search(const QString &query, int offset, int limit, const QDateTime &now)
{
    SearchResults results;
    results.query = query;
    results.offset = offset;
    const search::Expression expression = search::matchExpression(query);
    // An empty expression, a limit under 1 or a negative offset gives no hits, with the query and
    // offset still set.
    if (!isOpen() || expression.anywhere.isEmpty() || limit <= 0 || offset < 0)
        return results;

    // Ranking reads every match's words, which for a common character is most of the library: only
    // the RankedWindow articles kept last among the matches are ranked, and older matches follow
    // them, newest first. Article ids grow with the time an article was kept.
    static constexpr int RankedWindow = 2000;
    auto *windowStart = m_db.prepared(
        "SELECT rowid FROM article_search WHERE article_search MATCH ? ORDER BY rowid DESC LIMIT 1 OFFSET ?");
    // Ranked on small rows only; the texts are read for the page's rows alone. bm25 is negative,
    // better when lower: it is made up to half again better for an article read today, less as the
    // article's last reading lies further back (a month halves the bonus).
    auto *ranked = m_db.prepared(
        "SELECT a.id, a.address, a.title, a.site, a.published, a.last_read "
        "FROM article_search s JOIN articles a ON a.id = s.rowid "
        "WHERE article_search MATCH ?1 AND s.rowid >= ?6 "
        "ORDER BY s.rowid IN (SELECT rowid FROM article_search WHERE article_search MATCH ?2) DESC, "
        "         bm25(article_search, 4.0, 1.0, 4.0, 1.0) "
        "           * (1.0 + 0.5 / (1.0 + max(0, ?3 - a.last_read) / 2592000000.0)) "
        "LIMIT ?4 OFFSET ?5");
    auto *older = m_db.prepared(
        "SELECT a.id, a.address, a.title, a.site, a.published, a.last_read "
        "FROM article_search s JOIN articles a ON a.id = s.rowid "
        "WHERE article_search MATCH ?1 AND s.rowid < ?2 ORDER BY s.rowid DESC LIMIT ?3 OFFSET ?4");
    auto *texts =
        m_db.prepared("SELECT text, simplified_text, simplified_title FROM article_texts WHERE id = ?");
    if (!windowStart || !ranked || !older || !texts)
        return results;

    // Gets the rowid of the 2000th newest match. With fewer matches there is no such row:
    // firstRanked stays 0, every match is ranked (rowid >= 0), and the older query is skipped.
    windowStart->bind(1, expression.anywhere).bind(2, qint64(RankedWindow - 1));
    const qint64 firstRanked = windowStart->next() ? windowStart->integer(0) : 0;
    windowStart->reset();

    QList<ArticleSummary> rows;
    const qint64 wanted = qint64(limit) + 1; // one more tells whether a later page has any
    // A page that starts inside the window is ranked first and topped up from older matches; a
    // page past the window reads only older ones. Offset 1990, limit 20: ranked gives the ten rows
    // at 1990 to 1999, and older adds eleven from its offset 0. Offset 2010 skips ranking, and
    // older starts at 10.
    if (offset < RankedWindow || firstRanked == 0) {
        // Matches whose title holds the query come first. bm25 weighs title and title pairs four
        // times the body, and 2592000000 ms is 30 days.
        ranked->bind(1, expression.anywhere)
            .bind(2, expression.inTitle)
            .bind(3, msecs(now))
            .bind(4, wanted)
            .bind(5, qint64(offset))
            .bind(6, firstRanked);
        while (ranked->next())
            rows.append(summaryFrom(*ranked));
        ranked->reset();
    }
    if (firstRanked != 0 && rows.size() < wanted) {
        older->bind(1, expression.anywhere)
            .bind(2, firstRanked)
            .bind(3, wanted - rows.size())
            .bind(4, std::max<qint64>(0, offset - RankedWindow));
        while (older->next())
            rows.append(summaryFrom(*older));
        older->reset();
    }
    // Reading limit + 1 rows tells whether a later page has any; the extra row is then cut off.
    results.more = rows.size() > limit;
    rows.resize(std::min<qsizetype>(rows.size(), limit));

    // Marks come from the query's phrases: a title's marks may come from its simplified title, and
    // the snippet's marks from the simplified text.
    const QList<QStringList> phrases = search::queryTokens(query);
    for (const ArticleSummary &row : rows) {
        SearchHit hit;
        hit.article = row;
        texts->bind(1, row.id);
        if (texts->next()) {
            const QString text = unpack(texts->blob(0));
            hit.titleMarks = marksIn(row.title, texts->text(2), phrases);
            hit.snippet = search::makeSnippet(text, marksIn(text, unpack(texts->blob(1)), phrases));
        }
        texts->reset();
        results.hits.append(hit);
    }
    return results;
}

bool LibraryStore::deleteVisit(qint64 id)
{
    if (!isOpen())
        return false;
    sql::Transaction transaction(m_db);
    // RETURNING gives the deleted visit's address. No row means there was no such visit, and false
    // is returned without counting as a failure.
    auto *address = m_db.prepared("DELETE FROM visits WHERE id = ? RETURNING address");
    auto *orphan = m_db.prepared("SELECT a.id FROM articles a WHERE a.address = ? "
                                 "AND NOT EXISTS (SELECT 1 FROM visits v WHERE v.address = a.address)");
    auto *relast = m_db.prepared(
        "UPDATE articles SET last_read = coalesce("
        "    (SELECT max(visited_at) FROM visits WHERE visits.address = articles.address), kept_at) "
        "WHERE address = ?");
    if (!transaction.began() || !address || !orphan || !relast) {
        fail(QStringLiteral("cannot delete a visit"));
        return false;
    }
    address->bind(1, id);
    const QString page = address->next() ? address->text(0) : QString();
    address->reset();
    if (page.isNull())
        return false;
    // An article goes with its page's last visit; otherwise its last_read is recomputed from the
    // visits left, falling back to kept_at.
    orphan->bind(1, page);
    const qint64 articleId = orphan->next() ? orphan->integer(0) : 0;
    orphan->reset();
    if ((articleId != 0 && !removeArticle(articleId)) || !relast->bind(1, page).run() ||
        !transaction.commit()) {
        fail(QStringLiteral("cannot delete a visit"));
        return false;
    }
    // The log still holds the pages as they were before: emptying it leaves the overwritten ones.
    (void)m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return true;
}

bool LibraryStore::clear(const QDateTime &since)
{
    if (!isOpen())
        return false;
    {
        // The transaction lives in its own block, so it is finished before scrub, as VACUUM cannot
        // run inside a transaction.
        sql::Transaction transaction(m_db);
        bool ok = transaction.began();
        // An invalid time clears everything; 'delete-all' is how a contentless index is emptied,
        // since it holds no text to delete by.
        if (!since.isValid()) {
            ok = ok && m_db.exec("DELETE FROM visits; DELETE FROM article_texts; DELETE FROM articles;"
                                 "INSERT INTO article_search (article_search) VALUES ('delete-all');");
        } else {
            auto *visits = m_db.prepared("DELETE FROM visits WHERE visited_at >= ?");
            // Every article left without any visit is removed, not only those whose visits fell in
            // the span.
            auto *orphans =
                m_db.prepared("SELECT a.id FROM articles a "
                              "WHERE NOT EXISTS (SELECT 1 FROM visits v WHERE v.address = a.address)");
            auto *relast = m_db.prepared(
                "UPDATE articles SET last_read = coalesce("
                "    (SELECT max(visited_at) FROM visits WHERE visits.address = articles.address), kept_at) "
                "WHERE last_read >= ?");
            ok = ok && visits && orphans && relast && visits->bind(1, msecs(since)).run();
            QList<qint64> gone;
            // The ids are collected and the read is finished before removeArticle runs its own
            // statements; orphans->ok() tells whether the read ended without an error.
            if (ok) {
                while (orphans->next())
                    gone.append(orphans->integer(0));
                ok = orphans->ok();
                orphans->reset();
            }
            for (qint64 id : gone)
                ok = ok && removeArticle(id);
            // Articles last read within the span take their latest remaining visit's time, or
            // kept_at.
            ok = ok && relast->bind(1, msecs(since)).run();
        }
        if (!ok || !transaction.commit()) {
            fail(QStringLiteral("cannot clear"));
            return false;
        }
    }
    return scrub();
}

// What was deleted is overwritten where it lay (secure_delete), the index's segments that still hold
// removed words are merged away, the file is rebuilt without its free pages, and the log that held
// the old pages is emptied.
bool LibraryStore::scrub()
{
    // Order matters: VACUUM rewrites the file after optimize has merged the index, and the
    // checkpoint then empties the log that VACUUM wrote through.
    if (!m_db.exec("INSERT INTO article_search (article_search) VALUES ('optimize')") ||
        !m_db.exec("VACUUM") || !m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)")) {
        fail(QStringLiteral("cannot compact after a clear"));
        return false;
    }
    return true;
}

} // namespace lorvik::library
