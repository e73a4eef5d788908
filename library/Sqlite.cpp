/*
 * Implements the SQLite wrapper: a Database owns the connection and a cache of Statements keyed by
 * SQL text, each Statement reports step failures back to its Database through noteError, and a
 * Transaction drives BEGIN IMMEDIATE, COMMIT and ROLLBACK through Database::exec. close()
 * finalizes every cached statement before closing the connection, so statements never outlive
 * their handle.
 */
#include "Sqlite.h"

#include <QFile>

#include <sqlite3.h>

namespace lorvik::library::sql {

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 is destroyed when this
    // method returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_ok = false;
        m_db.noteError(rc);
    }
    return false;
}

bool Statement::run()
{
    // Cleared first so an error left from an earlier use does not make this run fail.
    m_ok = true;
    while (next()) {
    }
    const bool ok = m_ok;
    // ok is read before reset(), which sets m_ok back to true and clears the bindings for the next
    // use.
    reset();
    return ok;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_ok = true;
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer and 0 bytes, so it reads as an empty string.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Database::~Database()
{
    close();
}

bool Database::open(const QString &path)
{
    // Reopening drops the old connection and its cached statements.
    close();
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // Noted before close() so the message still comes from the handle sqlite3_open_v2 may have
        // returned despite failing.
        noteError(rc);
        close();
        return false;
    }
    // Extended codes make errorCode() tell, for example, which kind of I/O error happened.
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void Database::close()
{
    // Statements go first so each is finalized while its connection still exists.
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Database::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        noteError(rc);
        return false;
    }
    return true;
}

Statement *Database::prepared(const char *sql)
{
    // The key is a std::string copy of the text, so equal SQL from different pointers shares one
    // statement.
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        found->second->reset();
        return found->second.get();
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        noteError(rc);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    auto &slot = m_statements[sql];
    slot.reset(new Statement(*this, stmt));
    return slot.get();
}

qint64 Database::value(const char *sql, qint64 fallback)
{
    sqlite3_stmt *stmt = nullptr;
    // Prepared once and finalized below, never cached.
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        noteError(sqlite3_errcode(m_db));
        return fallback;
    }
    qint64 result = fallback;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        result = sqlite3_column_int64(stmt, 0);
    else if (rc != SQLITE_DONE)
        noteError(rc);
    sqlite3_finalize(stmt);
    return result;
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

void Database::noteError(int code)
{
    m_error = code;
    // Without a connection there is no message to read, so the generic text for the code is used.
    m_errorText = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_began = m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_began && !m_done)
        (void)m_db.exec("ROLLBACK");
}

bool Transaction::commit()
{
    if (!m_began || m_done)
        return false;
    // A failed COMMIT leaves m_done false, so the destructor still rolls back.
    m_done = m_db.exec("COMMIT");
    return m_done;
}

} // namespace lorvik::library::sql
