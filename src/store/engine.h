#pragma once

// The database engine adapter: SQLite behind the small interface the store
// needs. One Connection per operation (open, work, close); a batch may keep one
// connection and one transaction. Errors are values (EngineError), never thrown.

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace zettors
{

class Dialect;
class ServerSession;
class ServerResult;

// Error numbers callers test for keep the values users have seen for years.
inline constexpr qint64 kErrCannotOpen = -2147467259;  // database cannot be opened
inline constexpr qint64 kErrNoSuchTable = -2147217865; // table does not exist
inline constexpr qint64 kErrTableExists = -2147217887; // table (or column) already exists
// A new database file is asked for where a file already exists.
inline constexpr qint64 kErrDatabaseExists = -2147217897;
// Every other engine failure is numbered with SQLite's primary result code
// (1..28) and keeps SQLite's message, for example:
inline constexpr qint64 kErrEngine = 1;   // SQL error, constraint and the like (SQLITE_ERROR)
inline constexpr qint64 kErrBusy = 5;     // another connection holds the lock (SQLITE_BUSY)
inline constexpr qint64 kErrReadOnly = 8; // the file cannot be written (SQLITE_READONLY)

struct EngineError {
    qint64 number = 0; // 0 = no error
    QString description;
    bool isError() const { return number != 0; }
};

class Connection final
{
public:
    // ReadOnly: for looking at a file the program may not own (the database
    // menu, table listings); no journal mode or other pragma is set, nothing
    // is created beside it.
    enum class Mode { ReadWrite, Create, ReadOnly };

    // Opens the data source of a connection string ("...;Data Source=<path>").
    // Only Mode::Create may create a missing file. A file that is not a SQLite
    // database is refused on a read-only look before it is opened for
    // writing, so it is never written to. Nothing here opens the file other
    // than through SQLite, whose locks would otherwise be dropped for every
    // connection of the process. Check isOpen() / error().
    // A connection string with Provider=PostgreSQL names a server table
    // instead: the connection is then the program's session with that server.
    explicit Connection(const QString &connString, Mode mode = Mode::ReadWrite);
    ~Connection();
    Q_DISABLE_COPY_MOVE(Connection)

    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    // The engine's own spelling of the statements that differ.
    const Dialect &dialect() const;
    bool isServer() const { return m_server != nullptr; }
    // The failure of the last call that failed; exec(), begin(), commit() and
    // a new Statement clear it when they start.
    const EngineError &error() const { return m_error; }
    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

    // Runs the statements of sql in order, discarding any rows; the positional
    // '?' parameters belong to the first one. A single statement with
    // parameters stays prepared for the next call with the same text.
    bool exec(const QString &sql, const QVariantList &params = {});
    // One INSERT into a snippet table; id is the identity of the row it made
    // (0 when it made none). On a server the statement returns it itself
    // (RETURNING ID), so the insert costs one round trip, not two.
    bool execInsert(const QString &sql, const QVariantList &params, qint64 &id);
    qint64 lastInsertId() const;
    // Adds rows to a table (values in the order of columns, names as the
    // program writes them): one prepared INSERT per row on a file, one COPY
    // for all of them on a server. Stops at the first failure.
    bool insertRows(const QString &table, const QStringList &columns,
                    const QList<QVariantList> &rows);
    int changes() const;

    bool begin(); // BEGIN IMMEDIATE: a batch takes the write lock up front
    // Runs the work queued with beforeCommit, then COMMIT. When queued work
    // fails, nothing is committed and the transaction stays open for the
    // caller to roll back.
    bool commit();
    void rollback(); // keeps the error that made the caller roll back
    bool inTransaction() const;
    // Work that belongs to the open transaction and must run inside it just
    // before it commits (one item per key, in the order queued). A rollback,
    // a transaction the engine ended by itself, or a new begin() drops it.
    void beforeCommit(const QString &key, std::function<bool()> work);
    bool hasBeforeCommit(const QString &key) const;

    // How long a statement waits for another connection's lock (default 5000 ms).
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();

    // User tables in creation order, without SQLite's own or helper tables.
    QStringList tables();
    ServerSession *server() const { return m_server.get(); }

    // Sets the error from the connection's last SQLite failure (used by Statement).
    void setErrorFromEngine(int code);
    void setError(qint64 number, const QString &description);

private:
    void clearCache();

    sqlite3 *m_db = nullptr;
    QString m_path;
    EngineError m_error;
    // exec() keeps single statements prepared: a batch runs the same few
    // statements thousands of times on one connection.
    QHash<QString, sqlite3_stmt *> m_cache;
    QList<std::pair<QString, std::function<bool()>>> m_beforeCommit;
    std::shared_ptr<ServerSession> m_server;
    int m_serverChanges = 0;
};

// Sets the busy timeout for a stretch of work and puts the old one back. The
// window's start uses a short one: a notebook another program has locked
// must not keep the window from appearing.
class ScopedBusyTimeout final
{
public:
    explicit ScopedBusyTimeout(int milliseconds) : m_previous(Connection::busyTimeout())
    {
        Connection::setBusyTimeout(milliseconds);
    }
    ~ScopedBusyTimeout() { Connection::setBusyTimeout(m_previous); }
    Q_DISABLE_COPY_MOVE(ScopedBusyTimeout)

private:
    int m_previous;
};

// One prepared statement; finalised by the destructor.
class Statement final
{
public:
    Statement(Connection &connection, const QString &sql, const QVariantList &params = {});
    ~Statement();
    Q_DISABLE_COPY_MOVE(Statement)

    bool isValid() const { return m_stmt != nullptr || m_rows != nullptr; }
    void bind(int index, const QVariant &value); // 1-based; a null QVariant binds NULL

    // Steps to the next row: true while a row is there; false at the end or on
    // error (then the connection's error() is set and hasError() is true).
    bool next();
    bool hasError() const { return m_failed; }

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const; // null reads as empty text
    qint64 integer(int column) const;
    QVariant value(int column) const; // null, integer, real or text

private:
    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
    std::unique_ptr<ServerResult> m_rows; // on a server: the whole result, fetched
    int m_row = -1;
};

// A table name as a quoted SQLite identifier: "name" with '"' doubled.
QString quoteIdentifier(const QString &name);

// The Data Source attribute of a connection string (case-insensitive key, up to
// the next ';', blanks and surrounding double quotes removed); empty when none.
// A text without any "key=" attribute is taken as a bare path.
QString dataSourceOf(const QString &connString);

// Dates. Stored: "YYYY-MM-DD HH:MM:SS", which sorts. Written by the program as
// "yyyy-m-d h:m:s", the general date format, or a file time; all go through
// toStoredDate. Empty text when the input is not a date.
QString toStoredDate(const QString &dateText);
QString toStoredDate(const QDateTime &dateTime);
// The general date format shown to the user: the locale's short date and time,
// always with a four-digit year and with seconds. Text that is not a date is
// returned as it is.
QString toGeneralDate(const QString &storedDate);
QString generalDateFormat();
// The same for a given locale instead of the system's.
QString toStoredDate(const QString &dateText, const QLocale &locale);
QString toGeneralDate(const QString &storedDate, const QLocale &locale);
QString generalDateFormat(const QLocale &locale);

} // namespace zettors
