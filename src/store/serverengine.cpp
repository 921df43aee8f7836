/*
 * Runs the program's SQL on PostgreSQL through libpq, over one connection per thread and server
 * key, and turns results and failures into the program's own values and error numbers. A caller
 * gets the thread's session from acquire, which connects when needed and prepares the connection,
 * then passes statements to run or rows to copyIn. Failed results go through failWith, which picks
 * the error number and frees them; a good result of run belongs to the caller, who wraps it in a
 * ServerResult. Typed passwords and the prompt are shared between threads under g_passwordLock,
 * while sessions stay with the thread that opened them.
 */
#include "store/serverengine.h"

#include "startup/bilingual.h"
#include "store/serverwait.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <libpq-fe.h>

#include <vector>

namespace zettors
{

namespace
{

// Guards g_passwords and g_prompt. It is not recursive, so nothing that could come back to acquire
// may run while it is held.
QMutex g_passwordLock;
QHash<QString, QString> g_passwords; // per server key, for this run only
ServerPasswordPrompt g_prompt;

// Per thread because libpq does not allow two threads to use one connection at the same time.
thread_local QHash<QString, std::shared_ptr<ServerSession>> t_sessions;

void ignoreNotice(void *, const char *) {}

// libpq's messages end with a line break and may span lines.
QString cleanMessage(const char *message)
{
    QString text = QString::fromUtf8(message ? message : "").trimmed();
    // The pair goes first: replacing the bare line break before it would leave the tab in the
    // text.
    text.replace(QLatin1String("\n\t"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Maps the five-character SQLSTATE, where the first two characters name the class. Exact states
// must be tested before the class they belong to.
qint64 numberForState(const QByteArray &state)
{
    // libpq's own failures carry no state: the connection is gone.
    if (state.isEmpty())
        return kErrCannotOpen;
    if (state == "42P01")
        return kErrNoSuchTable;
    if (state == "42P07" || state == "42701" || state == "42710")
        return kErrTableExists;
    // The prefix is 57P and not 57, so a server shutting down (57P01) counts as a lost connection,
    // while a cancelled statement (57014) falls through to kErrEngine.
    if (state.startsWith("08") || state.startsWith("28") || state == "3D000" ||
        state.startsWith("57P"))
        return kErrCannotOpen;
    // What belongs to the one row carries the numbers a file gives it, so a
    // folder import skips that file and goes on: a refused value (a
    // constraint, or a trigger that raises, as SQLite's RAISE does), a value
    // too large for the server's limits, a value of the wrong kind.
    if (state.startsWith("23") || state == "P0001")
        return 19; // SQLITE_CONSTRAINT
    // Must stay above the test for class 22: 22001, a text too long for its column, would
    // otherwise be reported as a value of the wrong kind.
    if (state == "54000" || state == "22001")
        return 18; // SQLITE_TOOBIG
    if (state.startsWith("22"))
        return 20; // SQLITE_MISMATCH
    return kErrEngine;
}

QByteArray paramText(const QVariant &value)
{
    // QVariant would write a bool as "true" or "false", which an integer column refuses; 1 and 0
    // are read by both integer and boolean columns. Dates go through toStoredDate so that they get
    // the stored form.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::QDateTime:
        return toStoredDate(value.toDateTime()).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

// A value in COPY's text format: backslash, tab and line breaks escaped.
void appendCopyValue(QByteArray &out, const QVariant &value)
{
    // The null marker cannot be confused with a text that reads \N, because the backslash of such
    // a text is doubled below.
    if (!value.isValid() || value.isNull()) {
        out += "\\N";
        return;
    }
    const QByteArray text = paramText(value);
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none of them equals a tab, a line break or a backslash.
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

QList<std::pair<QByteArray, QByteArray>> parametersWith(const ServerAddress &address,
                                                        const QString &password)
{
    QList<std::pair<QByteArray, QByteArray>> parameters = address.libpqParameters();
    // Appended after the address's own pairs: when a keyword is repeated, libpq takes the last
    // value that is not empty, so these win.
    parameters.append(
        {QByteArray("connect_timeout"), QByteArray::number(kServerConnectTimeoutSeconds)});
    parameters.append({QByteArray("client_encoding"), QByteArray("UTF8")});
    parameters.append({QByteArray("application_name"), QByteArray("zettors")});
    // A null password means none is known. The keyword is then left out and libpq looks in its own
    // sources, such as the password file.
    if (!password.isNull())
        parameters.append({"password", password.toUtf8()});
    return parameters;
}

PGconn *connectWith(const ServerAddress &address, const QString &password)
{
    const QList<std::pair<QByteArray, QByteArray>> parameters = parametersWith(address, password);
    const LibpqParameters arrays(parameters);
    // The last argument 0 makes libpq take the database name literally and not expand it as a
    // connection string. A failed attempt also returns a connection object, which the caller must
    // free with PQfinish.
    return PQconnectdbParams(arrays.keys(), arrays.values(), 0);
}

} // namespace

void setServerPasswordPrompt(ServerPasswordPrompt prompt)
{
    QMutexLocker lock(&g_passwordLock);
    g_prompt = std::move(prompt);
}

void closeServerSessions()
{
    // Drops only this thread's references. A connection closes when the last shared_ptr to its
    // session goes, so one still held by a running operation stays open until then.
    t_sessions.clear();
}

QList<std::pair<QByteArray, QByteArray>> serverConnectParameters(const ServerAddress &address)
{
    QString password;
    {
        QMutexLocker lock(&g_passwordLock);
        password = g_passwords.value(address.key());
    }
    return parametersWith(address, password);
}

bool hasServerSession(const ServerAddress &address)
{
    // Uses value(), which adds no empty entry for an unknown key as operator[] would.
    const auto session = t_sessions.value(address.key());
    return session && session->isUsable();
}

QString noPasswordGivenText()
{
    return L(" (no password was given: see the password file ~/.pgpass)",
             " (没有提供密码: 请参见密码文件 ~/.pgpass)");
}

QString cleanServerMessage(const char *message)
{
    return cleanMessage(message);
}

QString serverProgramName(const QString &name)
{
    // An empty name comes back unchanged. One character outside a-z, 0-9 and underscore is enough
    // to keep the spelling: record_id becomes RECORD_ID, but recordId stays as it is.
    bool folded = !name.isEmpty();
    for (const QChar c : name)
        folded = folded && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_');
    return folded ? name.toUpper() : name;
}

QString serverPlaceholders(const QString &sql)
{
    // Copies the statement once from left to right, with quote holding the mark that opened the
    // current quoted part. A doubled quote closes and reopens that part at once, so in 'it''s ?'
    // the question mark stays text. "a = ? AND b = ?" becomes "a = $1 AND b = $2", and "?2"
    // becomes "$2". Numbered placeholders do not advance next.
    QString out;
    out.reserve(sql.size() + 8);
    int next = 1;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != u'?') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && sql.at(j).isDigit())
            ++j;
        if (j > i + 1) {
            out += u'$' + sql.mid(i + 1, j - i - 1);
            // The loop's own ++i then lands on the first character after the digits.
            i = j - 1;
        } else {
            out += u'$' + QString::number(next++);
        }
    }
    return out;
}

std::shared_ptr<ServerSession> ServerSession::acquire(const ServerAddress &address,
                                                      EngineError &error)
{
    error = {};
    if (!address.isValid()) {
        error = {kErrCannotOpen, address.error};
        return nullptr;
    }
    const QString key = address.key();
    if (auto existing = t_sessions.value(key)) {
        // A lost connection is not retried behind the caller's back: the
        // operation that met it reported it; this one starts afresh.
        if (existing->isUsable())
            return existing;
        t_sessions.remove(key);
    }

    QString password;
    {
        QMutexLocker lock(&g_passwordLock);
        password = g_passwords.value(key);
    }
    PGconn *conn = connectWith(address, password);
    // PQconnectionNeedsPassword is true only when the server asked for a password and none was
    // available, so another failure, such as an unreachable host, opens no dialog.
    if (PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn)) {
        ServerPasswordPrompt prompt;
        // The prompt is a dialog: only the window's thread may show one.
        const QCoreApplication *application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) {
            // The prompt is copied under the lock but called after it is released. A dialog can
            // stay open for long, and meanwhile other threads need the lock to read their
            // passwords.
            QMutexLocker lock(&g_passwordLock);
            prompt = g_prompt;
        }
        QString typed;
        if (prompt && prompt(address.displayName(), typed)) {
            PQfinish(conn);
            conn = connectWith(address, typed);
            // Only a password that connected is remembered, so a mistyped one is not used again by
            // the next acquire.
            if (PQstatus(conn) == CONNECTION_OK) {
                QMutexLocker lock(&g_passwordLock);
                g_passwords.insert(key, typed);
            }
        }
    }
    // Reached with either the first connection or the one made with the typed password. Both the
    // password flag and the message are read from conn, so they must be taken before PQfinish.
    if (PQstatus(conn) != CONNECTION_OK) {
        const bool wantsPassword = PQconnectionNeedsPassword(conn);
        error = {kErrCannotOpen, cleanMessage(PQerrorMessage(conn))};
        if (wantsPassword)
            error.description += noPasswordGivenText();
        PQfinish(conn);
        return nullptr;
    }
    // Without a processor of its own, libpq prints the server's notices to the standard error
    // stream.
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    // The constructor is private, so make_shared cannot be used. Once m_conn is set the session
    // owns the connection, and the early return below closes it through the destructor.
    std::shared_ptr<ServerSession> session(new ServerSession);
    session->m_conn = conn;
    session->m_displayName = address.displayName();
    // A search whose word is in many records gathers their rows in a bitmap
    // and sorts them: with the server's default 4 MB the bitmap turns lossy
    // at a few million records and every row of its pages is tested again
    // (three times slower at ten million). Raised to 64 MB, never lowered.
    PGresult *setup = PQexec(conn, "SET DateStyle = 'ISO, YMD'; SET client_min_messages = warning; "
                                   "SET standard_conforming_strings = on; "
                                   "SELECT set_config('work_mem', '65536kB', false) FROM "
                                   "pg_settings WHERE name = 'work_mem' AND setting::bigint < "
                                   "65536");
    // PQexec returns the result of the last statement, or of the one that failed, so one check
    // covers the whole setup. The SELECT gives PGRES_TUPLES_OK even without a row: a server at
    // 4096 kB gets one row and is raised, one at 131072 kB gets none and keeps its value.
    const bool ok = PQresultStatus(setup) == PGRES_TUPLES_OK;
    if (!ok)
        error = {kErrCannotOpen, cleanMessage(PQresultErrorMessage(setup))};
    PQclear(setup);
    if (!ok)
        return nullptr;
    // Stored only after the setup succeeded, so a session found in the map has the date style and
    // string rules that the rest relies on.
    t_sessions.insert(key, session);
    return session;
}

ServerSession::~ServerSession()
{
    PQfinish(m_conn);
}

bool ServerSession::isUsable() const
{
    // Reads libpq's local state and sends nothing. A server that has gone away is noticed only
    // when an operation on the connection fails.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

bool ServerSession::inTransaction() const
{
    // A failed transaction counts as open too, since the server waits for its end.
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

PGresult *ServerSession::run(const QString &sql, const QVariantList &params, EngineError &error)
{
    error = {};
    if (!isUsable()) {
        error = {kErrCannotOpen,
                 L("The connection to the server was lost.", "与服务器的连接已断开。")};
        return nullptr;
    }
    // Conversion happens for statements without parameters too.
    const QByteArray text = serverPlaceholders(sql).toUtf8();
    PGresult *result = nullptr;
    if (params.isEmpty()) {
        // PQexec accepts several statements separated by semicolons; PQexecParams, used below,
        // accepts just one.
        result = PQexec(m_conn, text.constData());
    } else {
        // Owns the bytes that values points to, so it must live until PQexecParams returns. A null
        // takes a place in values but none in storage, so the two do not share indexes.
        std::vector<QByteArray> storage;
        storage.reserve(size_t(params.size()));
        std::vector<const char *> values;
        for (const QVariant &value : params) {
            if (!value.isValid() || value.isNull()) {
                values.push_back(nullptr);
                continue;
            }
            storage.push_back(paramText(value));
            values.push_back(storage.back().constData());
        }
        // No types are given, so the server infers them from the statement. The final 0 asks for
        // results as text, which ServerResult's number conversions expect.
        result = PQexecParams(m_conn, text.constData(), int(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0);
    }
    // If libpq could not even make a result, the pointer is null and its status reads as a fatal
    // error, so that case goes to failWith as well.
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return result;

    failWith(result, error);
    return nullptr;
}

bool ServerSession::copyIn(const QString &table, const QStringList &columns,
                           const QList<QVariantList> &rows, EngineError &error)
{
    error = {};
    if (!isUsable()) {
        error = {kErrCannotOpen,
                 L("The connection to the server was lost.", "与服务器的连接已断开。")};
        return false;
    }
    // The table and column names enter the statement as given, so any quoting they need is up to
    // the caller. Each row must hold one value per column, in the same order, or the server
    // refuses the whole COPY.
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u','));
    PGresult *started = PQexec(m_conn, sql.toUtf8().constData());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    if (!copying) {
        failWith(started, error);
        return false;
    }
    PQclear(started);
    // Sent in pieces of about a megabyte: the whole batch never sits in
    // memory twice.
    QByteArray buffer;
    bool sent = true;
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                buffer += '\t';
            appendCopyValue(buffer, row.at(i));
        }
        buffer += '\n';
        // Tested after a whole row, so a piece may exceed 1048576 bytes by up to the length of its
        // last row.
        if (buffer.size() >= (1 << 20)) {
            sent = PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
            if (!sent)
                break;
        }
    }
    if (sent && !buffer.isEmpty())
        sent = PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) == 1;
    // A message instead of null makes the server fail the COPY on purpose, so the rows sent so far
    // are not kept.
    PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent");
    bool ok = true;
    // Results must be read until null comes back, or the connection stays busy and refuses the
    // next statement. Only the first failure fills error; later ones are just freed.
    while (PGresult *result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) == PGRES_COMMAND_OK) {
            PQclear(result);
            continue;
        }
        if (ok)
            failWith(result, error);
        else
            PQclear(result);
        ok = false;
    }
    // Covers a failed send for which no result reported an error.
    if (ok && !sent) {
        error = {kErrCannotOpen, cleanMessage(PQerrorMessage(m_conn))};
        ok = false;
    }
    return ok;
}

void ServerSession::failWith(pg_result *result, EngineError &error)
{
    // The connection is checked first, because a result from a lost one carries no useful state or
    // message.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        error = {kErrCannotOpen, cleanMessage(PQerrorMessage(m_conn))};
        if (error.description.isEmpty())
            error.description =
                L("The connection to the server was lost.", "与服务器的连接已断开。");
    } else {
        const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        error = {numberForState(QByteArray(state ? state : "")),
                 cleanMessage(primary ? primary : PQresultErrorMessage(result))};
    }
    // Freed only now: state and primary point into the result, and error already holds copies of
    // them.
    PQclear(result);
    // After this rollback the caller's transaction no longer exists. A caller that ignored the
    // error and went on would have its next statements committed one by one.
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

// ---- ServerResult -----------------------------------------------------------

ServerResult::~ServerResult()
{
    PQclear(m_result);
}

int ServerResult::rowCount() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int ServerResult::columnCount() const
{
    return m_result ? PQnfields(m_result) : 0;
}

QString ServerResult::columnName(int column) const
{
    if (!m_result)
        return {};
    // Names the server folded (unquoted when created) read as the program
    // writes them, in upper case.
    return serverProgramName(QString::fromUtf8(PQfname(m_result, column)));
}

bool ServerResult::isNull(int row, int column) const
{
    // A position past the last row or column reads as null, so text, integer and value need no
    // range check of their own. Negative positions are not caught.
    return !m_result || row >= PQntuples(m_result) || column >= PQnfields(m_result) ||
           PQgetisnull(m_result, row, column);
}

QString ServerResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

qint64 ServerResult::integer(int row, int column) const
{
    // A null reads as 0, so a caller that must tell the two apart asks isNull first.
    if (isNull(row, column))
        return 0;
    const char *value = PQgetvalue(m_result, row, column);
    if (PQftype(m_result, column) == 16) // bool: 't' or 'f'
        return value[0] == 't' ? 1 : 0;
    // Text that is not a whole number gives 0.
    return QByteArray(value).toLongLong();
}

QVariant ServerResult::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    // The cases are the server's built-in type numbers. Other types stay text: a numeric keeps all
    // its digits, and a bool comes out as "t" or "f" where integer gives 1 or 0.
    switch (PQftype(m_result, column)) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
        return QVariant(integer(row, column));
    case 700: // float4
    case 701: // float8
        return QVariant(QByteArray(PQgetvalue(m_result, row, column)).toDouble());
    default:
        return QVariant(text(row, column));
    }
}

int ServerResult::affectedRows() const
{
    // PQcmdTuples gives an empty string for a command without a row count, which becomes 0.
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : 0;
}

} // namespace zettors
