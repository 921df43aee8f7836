/*
 * Runs SQL for the store on either a SQLite file or a server session behind one interface. A
 * Connection picks its engine from the connection string when it is constructed; from then on each
 * operation branches on whether a server session is present. For a file, the header is judged on a
 * read-only handle before a writing one is opened, and statements that are run repeatedly are kept
 * prepared. Statement reads rows through the connection it was given, which must outlive it.
 * Errors are collected in the connection, where the next statement or exec clears them, so a
 * caller has to read an error before it runs anything else.
 */
#include "store/engine.h"

#include "startup/bilingual.h"
#include "startup/serverconnstring.h"
#include "store/dialect.h"
#include "store/serverengine.h"
#include "store/sqlfunctions.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zettors
{

namespace
{

// In milliseconds. It is read when a file is opened, so a change leaves connections that are
// already open as they were.
std::atomic<int> g_busyTimeout{5000};

// What the first bytes of an existing file say about it. SQLite itself would
// only notice a foreign file on the first read, and a write could follow; so
// the file is judged on a read-only connection before it is opened for
// writing. The bytes are read through that connection's own file handle:
// SQLite's locks are POSIX locks, which any close() of another descriptor of
// the same file would drop for every connection of the process, also one in
// the middle of a transaction. SQLite's own handles know this and keep the
// descriptor until the locks are gone.
struct HeaderCheck {
    bool ok = true;
    bool wal = false; // the file is in write-ahead-log mode
    QString description;
};

// head holds the file's first bytes, at most 100 and fewer for a shorter file; the size tests
// below keep the reads within it.
HeaderCheck judgeHeader(const QString &path, const QByteArray &head, qint64 size)
{
    HeaderCheck result;
    if (size == 0)
        return result; // an empty file is an empty SQLite database
    // The signature is 16 bytes long, its final zero byte included.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        // A SQLite header takes 100 bytes, so a file of 60 bytes with the right signature was cut
        // off.
        if (size < 100) {
            result.ok = false;
            result.description =
                L("The database file '%1' is truncated.", "数据库文件 '%1' 不完整。").arg(path);
        }
        // Bytes 18 and 19 are the header's write and read format versions; the value 2 stands for
        // write-ahead logging.
        result.wal = head.size() >= 20 && (head.at(18) == 2 || head.at(19) == 2);
        return result;
    }
    result.ok = false;
    // For a file shorter than this range mid() returns what there is, and the last branch reports
    // it.
    const QByteArray kind = head.mid(4, 15);
    if (kind == "Standard Jet DB") {
        result.description = L("'%1' is a Microsoft Access database (Jet format), not a SQLite "
                               "database; it cannot be opened here.",
                               "'%1' 是 Microsoft Access 数据库 (Jet 格式), 不是 SQLite "
                               "数据库, 无法在此打开。")
                                 .arg(path);
    } else if (kind == "Standard ACE DB") {
        result.description = L("'%1' is a Microsoft Access database (ACE format), not a SQLite "
                               "database; it cannot be opened here.",
                               "'%1' 是 Microsoft Access 数据库 (ACE 格式), 不是 SQLite "
                               "数据库, 无法在此打开。")
                                 .arg(path);
    } else {
        result.description =
            L("'%1' is not a SQLite database.", "'%1' 不是 SQLite 数据库。").arg(path);
    }
    return result;
}

// The first 100 bytes and the size of the file behind db, read through
// SQLite's own handle (no lock is taken, as SQLite reads its header itself).
bool readHeader(sqlite3 *db, QByteArray &head, qint64 &size)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    sqlite3_int64 bytes = 0;
    if (file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
        return false;
    size = bytes;
    head = QByteArray(100, '\0');
    // A file of fewer than 100 bytes gives a short read, which is no failure: SQLite fills the
    // rest of the buffer with zeros.
    const int rc = file->pMethods->xRead(file, head.data(), 100, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return false;
    // Cuts the zero padding off again, so that judgeHeader sees bytes of the file alone.
    head.truncate(int(std::min<qint64>(size, 100)));
    return true;
}

// A "file:" URI for path (absolute), so that query parameters can be given.
QByteArray fileUri(const QString &path, bool immutable)
{
    // Characters with a meaning in a URI are escaped, or they would end or change the path:
    // "a#b.db" becomes "a%23b.db". The slashes stay as separators.
    QByteArray uri = QByteArrayLiteral("file:") +
                     QFile::encodeName(path).toPercentEncoding(QByteArrayLiteral("/")) +
                     QByteArrayLiteral("?mode=ro");
    // With immutable SQLite takes no locks and does not look for changes, so this is meant for a
    // file that nobody is writing.
    if (immutable)
        uri += QByteArrayLiteral("&immutable=1");
    return uri;
}

// Opens path read-only; nothing is created, no journal and no pragma touch
// the file. null with error set on failure.
sqlite3 *openReadOnly(const QString &path, bool immutable, EngineError &error)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(fileUri(path, immutable).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK)
        return db;
    // SQLite usually hands out a handle even when opening fails. The system's error is read from
    // it before it is closed, and it tells more, such as a missing permission, than SQLite's
    // general text.
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    const QString why = systemError != 0 ? QString::fromLocal8Bit(strerror(systemError))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    error.number = kErrCannotOpen;
    error.description = L("Cannot open the file '%1': %2", "无法打开文件 '%1': %2").arg(path, why);
    return nullptr;
}

// Opens path read-only and judges its header; the connection is returned for
// the caller to keep or close (closing it never releases another
// connection's locks).
sqlite3 *openAndJudge(const QString &path, HeaderCheck &check, EngineError &error)
{
    sqlite3 *db = openReadOnly(path, false, error);
    if (!db)
        return nullptr;
    QByteArray head;
    qint64 size = 0;
    if (!readHeader(db, head, size)) {
        sqlite3_close_v2(db);
        error.number = kErrCannotOpen;
        error.description = L("Cannot read the file '%1'.", "无法读取文件 '%1'。").arg(path);
        return nullptr;
    }
    // Filled in on success too: the constructor needs the write-ahead-log flag from it.
    check = judgeHeader(path, head, size);
    if (!check.ok) {
        sqlite3_close_v2(db);
        error.number = kErrCannotOpen;
        error.description = check.description;
        return nullptr;
    }
    return db;
}

// The numbers callers test are kept; everything else is SQLite's primary code.
qint64 numberFor(int code, const QString &message)
{
    // SQLite reports these cases with its general error code, so only the message tells them
    // apart; they have to be tested before the code is looked at.
    if (message.startsWith(QLatin1String("no such table")))
        return kErrNoSuchTable;
    if (message.startsWith(QLatin1String("table ")) &&
        message.endsWith(QLatin1String("already exists")))
        return kErrTableExists;
    if (message.startsWith(QLatin1String("there is already another table")) ||
        message.startsWith(QLatin1String("duplicate column name")))
        return kErrTableExists;
    // Extended codes carry the primary code in their low byte: 1555, a primary key violation,
    // gives 1555 & 0xff = 19, the general constraint error.
    const int primary = code & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return kErrCannotOpen;
    // A failure must not get the number 0, which stands for no error.
    return primary == SQLITE_OK ? kErrEngine : primary;
}

// Parameters count from 1. The byte buffers made here end with the function, so SQLITE_TRANSIENT
// tells SQLite to take its own copy before the call returns.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(),
                            static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        // Dates are stored as text, in the one form that toStoredDate gives.
        const QByteArray text = toStoredDate(value.toDateTime()).toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

} // namespace

// Takes the value up to the next semicolon, without outer blanks and quotes: 'Data
// Source="/home/n.db";x=1' gives /home/n.db, the value starting at position 12. A text with an
// equals sign but without this key yields an empty path, which the constructor reports as an
// error.
QString dataSourceOf(const QString &connString)
{
    static const QLatin1String key("Data Source=");
    const qsizetype at = connString.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 && connString.contains(QLatin1Char('=')))
        return {};
    // A text without any attribute is a bare path.
    const qsizetype start = at < 0 ? 0 : at + key.size();
    qsizetype end = connString.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        end = connString.size();
    QString source = connString.mid(start, end - start).trimmed();
    if (source.size() >= 2 && source.startsWith(QLatin1Char('"')) &&
        source.endsWith(QLatin1Char('"')))
        source = source.mid(1, source.size() - 2);
    return source;
}

// Names cannot be bound as parameters, so they are written into the SQL in this form. A quote
// inside is doubled: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- Connection -------------------------------------------------------------

void Connection::setBusyTimeout(int milliseconds)
{
    g_busyTimeout = milliseconds;
}

int Connection::busyTimeout()
{
    return g_busyTimeout;
}

// On failure the connection keeps no database handle and m_error holds the reason. Messages name
// the path as the caller gave it, while the file is opened by its absolute path.
Connection::Connection(const QString &connString, Mode mode)
{
    if (isServerConnString(connString)) {
        const ServerAddress address = parseServerConnString(connString);
        m_path = address.displayName();
        m_server = ServerSession::acquire(address, m_error);
        return;
    }
    m_path = dataSourceOf(connString);
    if (m_path.isEmpty()) {
        setError(kErrCannotOpen,
                 L("The connection string names no data source.", "连接字符串中没有数据源。"));
        return;
    }
    const QFileInfo info(m_path);
    const QString absolute = info.absoluteFilePath();
    sqlite3 *probe = nullptr;
    HeaderCheck header;
    if (info.exists()) {
        // Folders, pipes and devices are no database (and a pipe would block).
        if (!info.isFile()) {
            setError(kErrCannotOpen,
                     L("'%1' is not a database file.", "'%1' 不是数据库文件。").arg(m_path));
            return;
        }
        probe = openAndJudge(absolute, header, m_error);
        if (!probe) {
            // The check worked with the absolute path; the message goes back to the one the caller
            // knows.
            m_error.description.replace(absolute, m_path);
            return;
        }
    } else if (mode != Mode::Create) {
        // A missing file gets past this point only in Create mode, so a read-only connection below
        // has a probe to take over.
        setError(kErrCannotOpen, L("Could not find file '%1'.", "找不到文件 '%1'。").arg(m_path));
        return;
    }

    if (mode == Mode::ReadOnly) {
        // A file in write-ahead-log mode that nobody has open would get its
        // -wal and -shm files created beside it by a reader; read as it
        // stands on disk instead.
        if (header.wal && !QFileInfo::exists(absolute + QStringLiteral("-wal"))) {
            // Without a -wal file no committed changes wait outside the main file, so reading that
            // file alone gives the complete database.
            sqlite3_close_v2(probe);
            probe = openReadOnly(absolute, true, m_error);
            if (!probe)
                return;
        }
        // The handle on which the header was judged becomes the connection; the file is not opened
        // a second time.
        m_db = probe;
        sqlite3_busy_timeout(m_db, g_busyTimeout);
        registerSqlFunctions(m_db);
        return;
    }
    // In Create mode for a new file there is no probe; closing null does nothing.
    sqlite3_close_v2(probe);

    // Without the CREATE flag a file that vanished since the check above is an error and is not
    // replaced by an empty database.
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    // An absolute path can never be read as a "file:" URI.
    const int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the handle is closed.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close_v2(db);
        setError(kErrCannotOpen,
                 QStringLiteral("%1: '%2'")
                     .arg(message.isEmpty() ? sqlite3_errstr(rc) : message, m_path));
        return;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, g_busyTimeout);
    // The rollback journal keeps the database one self-contained file between
    // statements, so the folder can be copied whenever the program is idle.
    if (!exec(QStringLiteral("PRAGMA journal_mode=DELETE")) ||
        !exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        // A database that refuses these settings counts as not opened, although SQLite did open
        // it.
        const EngineError failure = m_error;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_error = failure;
        return;
    }
    // SQLite keeps such functions per connection, so every handle that is kept has to get them,
    // the read-only one above included.
    registerSqlFunctions(m_db);
}

const Dialect &Connection::dialect() const
{
    return m_server ? serverDialect() : fileDialect();
}

Connection::~Connection()
{
    if (m_server) {
        // An operation that ends leaves no transaction open on the shared session.
        rollback();
        return;
    }
    // Goes before the close: while a prepared statement is left, sqlite3_close_v2 only postpones
    // closing, and the file would stay open.
    clearCache();
    if (m_db) {
        rollback();
        sqlite3_close_v2(m_db);
    }
}

void Connection::setError(qint64 number, const QString &description)
{
    m_error.number = number;
    m_error.description = description;
}

// sqlite3_errmsg describes the latest call on the handle, so this has to be called right after the
// one that failed, before a reset or finalize.
void Connection::setErrorFromEngine(int code)
{
    if (m_server)
        return; // a server's errors are set where they happen
    const QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    setError(numberFor(code, message), message);
}

void Connection::clearCache()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
}

// Runs SQL whose rows, if it gives any, are dropped. For a file the text may hold several
// statements; the parameters belong to the first, and a failure stops the run without undoing the
// statements before it, unless the caller has a transaction open.
bool Connection::exec(const QString &sql, const QVariantList &params)
{
    m_error = {};
    if (m_server) {
        ServerResult result(m_server->run(sql, params, m_error));
        m_serverChanges = result.affectedRows();
        return !m_error.isError();
    }
    if (!m_db) {
        setError(kErrCannotOpen, L("The database is not open.", "数据库未打开。"));
        return false;
    }
    // The key is the exact SQL text, so a caller that repeats a statement gains from this only if
    // the values are passed as parameters.
    if (sqlite3_stmt *cached = m_cache.value(sql)) {
        for (int i = 0; i < params.size(); ++i)
            bindValue(cached, i + 1, params.at(i));
        int rc;
        // The work is complete only when SQLite reports SQLITE_DONE, so statements that give rows
        // are stepped to their end as well.
        while ((rc = sqlite3_step(cached)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            setErrorFromEngine(rc);
        // A statement that is not reset stays active and can hold its lock. Clearing the bindings
        // drops copies of long texts and leaves no old value behind for a call with fewer
        // parameters.
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return rc == SQLITE_DONE;
    }
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    bool first = true;
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        // Moves tail to the start of the next statement: for "A; B" the first round prepares A and
        // leaves tail before B.
        int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &stmt, &tail);
        if (rc != SQLITE_OK) {
            setErrorFromEngine(rc);
            sqlite3_finalize(stmt);
            return false;
        }
        if (!stmt)
            break; // only blanks or comments were left
        // A statement that is all of the text, and not a transaction or
        // schema change, is kept for the next call.
        bool keep = false;
        if (first) {
            for (int i = 0; i < params.size(); ++i)
                bindValue(stmt, i + 1, params.at(i));
            first = false;
            // Three conditions: nothing but blanks follows, there are parameters, and the cache
            // holds fewer than 32 statements. The second is what leaves out transaction and schema
            // commands, which are run without parameters.
            keep = QByteArray(tail, static_cast<int>(end - tail)).trimmed().isEmpty() &&
                   !params.isEmpty() && m_cache.size() < 32;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            setErrorFromEngine(rc);
            sqlite3_finalize(stmt);
            return false;
        }
        if (keep) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            // Reached only after success; a failed statement was finalized above. From here on the
            // cache owns it, until clearCache.
            m_cache.insert(sql, stmt);
        } else {
            sqlite3_finalize(stmt);
        }
    }
    return true;
}

// id is 0 when the statement succeeds but adds no row.
bool Connection::execInsert(const QString &sql, const QVariantList &params, qint64 &id)
{
    id = 0;
    if (!m_server) {
        if (!exec(sql, params))
            return false;
        // SQLite keeps the last row ID from earlier inserts. When an INSERT OR IGNORE skips its
        // row, the change count is 0, and the test avoids returning the ID of another record.
        id = sqlite3_changes(m_db) > 0 ? sqlite3_last_insert_rowid(m_db) : 0;
        return true;
    }
    m_error = {};
    // The clause is appended as text, so the SQL must be a single INSERT without a closing
    // semicolon or a RETURNING of its own.
    ServerResult result(m_server->run(sql + QStringLiteral(" RETURNING ID"), params, m_error));
    m_serverChanges = result.affectedRows();
    if (m_error.isError())
        return false;
    if (result.rowCount() > 0)
        id = result.integer(0, 0);
    return true;
}

// Opens no transaction itself. For a file, a failure leaves the rows inserted before it in place,
// so a caller that wants all or nothing wraps the call in begin and commit, as copyRows does. Each
// row needs one value per column, in the order of columns.
bool Connection::insertRows(const QString &table, const QStringList &columns,
                            const QList<QVariantList> &rows)
{
    m_error = {};
    if (m_server) {
        QStringList quoted;
        for (const QString &column : columns)
            quoted << dialect().quoteColumn(column);
        return m_server->copyIn(quoteIdentifier(table), quoted, rows, m_error);
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(table), columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    // The text is the same for each row, so exec prepares it for the first one and, if the cache
    // has room, finds it there for the rest.
    for (const QVariantList &row : rows) {
        if (!exec(sql, row))
            return false;
    }
    return true;
}

qint64 Connection::lastInsertId() const
{
    if (m_server) {
        // Kept apart from m_error, which goes on telling about the operation before.
        EngineError ignored;
        ServerResult result(m_server->run(QStringLiteral("SELECT lastval()"), {}, ignored));
        return result.integer(0, 0);
    }
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    if (m_server)
        return m_serverChanges;
    return m_db ? sqlite3_changes(m_db) : 0;
}

// IMMEDIATE takes a file's write lock at once: if another connection holds it, the wait and the
// failure come here and not at a write in the middle of the work. Work still queued from an
// earlier transaction is discarded first.
bool Connection::begin()
{
    m_beforeCommit.clear();
    return exec(m_server ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

bool Connection::commit()
{
    // Queued work of a transaction that is already gone was undone with it.
    const auto queued = std::exchange(m_beforeCommit, {});
    // SQLite can roll a transaction back by itself after a serious error such as a full disk.
    if (inTransaction()) {
        // The work runs in the order it was queued and inside the transaction, so its changes are
        // committed together with the rest. If an item fails, the later ones are skipped and the
        // transaction stays open: the caller has to roll back.
        for (const auto &item : queued) {
            // Cleared for each item, so that an error found below comes from this one.
            m_error = {};
            if (!item.second()) {
                // Work that fails without giving a reason gets an error that names its key, so
                // false never comes without an error.
                if (!m_error.isError())
                    setError(kErrEngine, item.first + QStringLiteral(": failed before commit"));
                return false;
            }
        }
    }
    // Also run when a file's transaction is already gone: SQLite then reports an error, and the
    // caller learns that nothing was committed.
    return exec(QStringLiteral("COMMIT"));
}

// Does nothing when no transaction is open, so error paths and the destructor can call it without
// asking first.
void Connection::rollback()
{
    if (m_server && m_server->inTransaction()) {
        // exec clears m_error, but the caller usually wants to read the error that led to the
        // rollback.
        const EngineError kept = m_error;
        exec(QStringLiteral("ROLLBACK"));
        m_error = kept;
    }
    // Autocommit is off exactly while a transaction is open. The direct call leaves m_error as it
    // is.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // After the rollback: queued work may look at what it left.
    m_beforeCommit.clear();
}

// The first work queued under a key stays and later ones are dropped, so a task asked for by many
// writes runs once per commit. It has to be queued after begin, which empties the queue.
void Connection::beforeCommit(const QString &key, std::function<bool()> work)
{
    if (hasBeforeCommit(key))
        return;
    m_beforeCommit.append({key, std::move(work)});
}

bool Connection::hasBeforeCommit(const QString &key) const
{
    return std::any_of(m_beforeCommit.begin(), m_beforeCommit.end(),
                       [&key](const auto &item) { return item.first == key; });
}

bool Connection::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    return m_db && !sqlite3_get_autocommit(m_db);
}

// Leaves out what the user did not make as a table. For a file, a table ztlog_Notes is hidden only
// while a table Notes exists; without it, it is listed like the others. If the query fails, the
// list is empty and the connection holds the error.
QStringList Connection::tables()
{
    QStringList names;
    if (m_server) {
        // Tables of the session's schema in creation order (their oids grow).
        Statement query(*this, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace "
                                              "n ON n.oid = c.relnamespace WHERE c.relkind IN "
                                              "('r', 'p') AND n.nspname = current_schema() "
                                              "ORDER BY c.oid"));
        while (query.next())
            names << query.text(0);
        return names;
    }
    // sqlite_schema's rowid follows creation; renaming keeps a table's row.
    // Virtual tables and their shadow tables only ever serve as indexes.
    Statement query(*this,
                    QStringLiteral("SELECT s.name FROM sqlite_schema s "
                                   "WHERE s.type = 'table' AND substr(s.name, 1, 7) <> 'sqlite_' "
                                   "AND NOT EXISTS (SELECT 1 FROM pragma_table_list t "
                                   "WHERE t.schema = 'main' AND t.name = s.name "
                                   "AND t.type IN ('shadow', 'virtual')) "
                                   // The search index's log of a table.
                                   "AND NOT (substr(s.name, 1, 6) = 'ztlog_' AND EXISTS "
                                   "(SELECT 1 FROM sqlite_schema o WHERE o.type = 'table' "
                                   "AND o.name = substr(s.name, 7))) "
                                   "ORDER BY s.rowid"));
    while (query.next())
        names << query.text(0);
    return names;
}

// ---- Statement --------------------------------------------------------------

Statement::Statement(Connection &connection, const QString &sql, const QVariantList &params)
    : m_connection(connection)
{
    // Clears an older error, so that one found after reading belongs to this statement.
    connection.setError(0, {});
    if (ServerSession *server = connection.server()) {
        EngineError error;
        // On a server the query runs here and its result is held, so an SQL error shows at once.
        // For a file the statement is only prepared here, and errors in running it appear in
        // next().
        pg_result *result = server->run(sql, params, error);
        if (error.isError()) {
            connection.setError(error.number, error.description);
            m_failed = true;
            return;
        }
        m_rows = std::make_unique<ServerResult>(result);
        return;
    }
    if (!connection.handle()) {
        connection.setError(kErrCannotOpen, L("The database is not open.", "数据库未打开。"));
        m_failed = true;
        return;
    }
    const QByteArray text = sql.toUtf8();
    // Only the first statement of the text is prepared; what follows it is ignored, unlike in
    // exec.
    const int rc = sqlite3_prepare_v2(connection.handle(), text.constData(),
                                      static_cast<int>(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        connection.setErrorFromEngine(rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
        return;
    }
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params.at(i));
}

Statement::~Statement()
{
    // Ends a file's read even when not all rows were fetched. For a server statement the pointer
    // is null, which SQLite accepts.
    sqlite3_finalize(m_stmt);
}

// For a file, values have to be bound before the first next(): SQLite refuses them while a
// statement is being stepped.
void Statement::bind(int index, const QVariant &value)
{
    // A server statement runs with the parameters given to the constructor.
    if (m_stmt)
        bindValue(m_stmt, index, value);
}

// Moves to the next row; the first call goes to the first row. False means the end or a failure,
// so a caller that must know which asks for the error afterwards.
bool Statement::next()
{
    if (m_rows) {
        if (m_row + 1 >= m_rows->rowCount()) {
            // Parks the position behind the last row, so further calls return false again.
            m_row = m_rows->rowCount();
            return false;
        }
        ++m_row;
        return true;
    }
    if (!m_stmt || m_failed)
        return false;
    // The end is not remembered for a file: stepping again after it would start the query anew, so
    // callers stop at the first false.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_connection.setErrorFromEngine(rc);
        m_failed = true;
    }
    return false;
}

int Statement::columnCount() const
{
    if (m_rows)
        return m_rows->columnCount();
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int column) const
{
    if (m_rows)
        return m_rows->columnName(column);
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

bool Statement::isNull(int column) const
{
    if (m_rows)
        return m_rows->isNull(m_row, column);
    // A statement that could not be prepared reads as NULL in every column.
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    if (m_rows)
        return m_rows->text(m_row, column);
    if (!m_stmt)
        return {};
    // This call comes before sqlite3_column_bytes because it may convert the value to UTF-8, and
    // the length asked for afterwards is that of the converted text.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return {};
    // Given the length, a text with a zero character inside is read whole.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

qint64 Statement::integer(int column) const
{
    if (m_rows)
        return m_rows->integer(m_row, column);
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

QVariant Statement::value(int column) const
{
    if (m_rows)
        return m_rows->value(m_row, column);
    if (!m_stmt)
        return {};
    // SQLite stores a type with each value, not just with the column, so it is asked for each row.
    // It is read before the value, since reading can convert it.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        // Copies the bytes, because SQLite's buffer lasts only until the next step.
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    // NULL becomes an invalid QVariant, which bindValue writes back as NULL.
    default:
        return {};
    }
}

} // namespace zettors
