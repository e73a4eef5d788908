#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over SQLite's C API: a connection that owns its prepared statements, a statement that
// binds and reads Qt's types, and a transaction that rolls back unless committed. Nothing here logs;
// a failing call returns false and the connection's errorText() says why.
namespace lorvik::library::sql {

class Database;

// One prepared statement, kept by its connection and reused: bind, step, read, and reset() before the
// next use. Text goes in and out as UTF-8.
class Statement
{
public:
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds are 1-based, as in SQL.
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, const QString &text);
    Statement &bindBlob(int index, const QByteArray &bytes);
    Statement &bindNull(int index);

    // True while a row is there to read; false at the end and on an error (then ok() is false).
    bool next();
    // Runs a statement that returns no rows; false on an error.
    [[nodiscard]] bool run();
    bool ok() const { return m_ok; }
    // Clears the bindings and makes the statement ready to run again.
    void reset();

    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    friend class Database;
    Statement(Database &db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}

    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_ok = true;
};

class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens or creates the file (read and write); false with errorText() on failure.
    [[nodiscard]] bool open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements that return no rows.
    [[nodiscard]] bool exec(const char *sql);
    // The statement for this text, prepared on first use and kept until the connection closes. The
    // text is the key: pass the same literal each time. Null when it cannot be prepared.
    Statement *prepared(const char *sql);
    // The first column of the first row of a one-off query, or fallback.
    qint64 value(const char *sql, qint64 fallback = -1);

    qint64 lastInsertId() const;
    int changes() const;
    // SQLite's result code of the last failure (SQLITE_FULL, SQLITE_CORRUPT...) and its words.
    int errorCode() const { return m_error; }
    QString errorText() const { return m_errorText; }

private:
    friend class Statement;
    void noteError(int code);

    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_statements;
    int m_error = 0;
    QString m_errorText;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool began() const { return m_began; }
    [[nodiscard]] bool commit();

private:
    Database &m_db;
    bool m_began = false;
    bool m_done = false;
};

} // namespace lorvik::library::sql
