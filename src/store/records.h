#pragma once

// Record operations on the current table. Each opens its own connection,
// runs its statements and closes it; results and errors come back as values
// and the window decides what the list and the status pane show.
//
// Text values are bound as statement parameters, never spliced into SQL, but
// they are stored exactly as a quoted literal would store them: outer U+0020
// blanks removed, quotes kept (sqlTextValue).

#include "startup/connstring.h"
#include "store/engine.h"

#include <QList>
#include <QString>

namespace zettors
{

class Connection;

// Error numbers of conditions the record operations detect themselves.
inline constexpr qint64 kErrNoCurrentRecord = 3021; // no row with the requested ID
inline constexpr qint64 kErrNoSuchField = 3265;     // the table has no column at that position

// Single quotes doubled, leading and trailing U+0020 removed (no outer quotes).
QString quoteSql(const QString &text);
// The value that quoteSql's literal stands for: outer U+0020 removed, quotes intact.
QString sqlTextValue(const QString &text);

// Whether bodies are tidied when stored (the tidyText setting, default on).
bool tidyTextWhenStoring();

// A body as it is stored: `body` is what the digest and the title are taken
// of, `value` what goes into ZTTEXT. Tidied (trimText) unless tidyText is
// off; then as typed, only its line breaks made CR LF and the ones at its end
// removed (keepShape).
struct StoredBody {
    QString body;
    QString value;
};
StoredBody storedBody(const QString &text);

// The title rules. insertTitle: a "主题:" subject line after the start of the
// text, else the first line cut to 50 characters. modifyTitle: the whole first
// line, or the first 50 characters of a text without a line break. Both take
// the normalised text and return the title before blanks are trimmed. A cut
// never splits a surrogate pair (the title is one unit shorter instead).
QString insertTitle(const QString &text);
QString modifyTitle(const QString &text);

struct InsertResult {
    qint32 id = 0; // 0 when the insert failed
    QString title; // the stored title, unquoted (the list item text)
    EngineError error;
    QString messageText() const; // the message box text on failure: "description (number)"
};
// Normalises and digests the body, derives the title when empty, takes the
// link from handOverLink when empty, and always clears handOverLink.
InsertResult insertRecord(const ConnectionState &conn, const QString &text, const QString &title,
                          const QString &link, QString &handOverLink);
// The same on a connection the caller holds (batch imports, one transaction).
InsertResult insertRecord(Connection &db, const QString &table, const QString &text,
                          const QString &title, const QString &link, QString &handOverLink);

// Several records, each as insertRecord makes it, in one statement (one
// round trip to a server). All go in or none: on failure, nothing of it is
// stored and error() of db says why.
struct NewRecord {
    QString text, title, link;
};
bool insertRecords(Connection &db, const QString &table, const QList<NewRecord> &records,
                   QString &handOverLink);

struct ModifyResult {
    QString title; // the stored title, unquoted
    QString date;  // the stored date ("YYYY-MM-DD HH:MM:SS"); empty on failure
    EngineError error;
    QString statusText() const; // "modRecord - description (number)"; empty without error
};
// text: the record text to store (the caller substitutes the visible record
// box's text when it has none); type: the type box's text.
ModifyResult modRecord(const ConnectionState &conn, qint32 id, const QString &text,
                       const QString &type);

EngineError dupRecord(const ConnectionState &conn, qint32 id);
// "dupRecord - ID > description (number)"; empty without error.
QString dupRecordStatus(qint32 id, const EngineError &error);

struct DeleteResult {
    int deleted = 0; // the deletes done before a failure stay done
    EngineError error;
    QString statusText() const; // "delRecord - description (number)"; empty without error
};
DeleteResult delRecord(const ConnectionState &conn, const QList<qint32> &ids);

struct RecordText {
    qint32 id = 0;
    QString title, text, type, date, link; // date in the general date format
    bool digestMissing = false;            // the stored digest is null
    EngineError error;                     // fields read before an error are kept
    QString statusText() const; // "getRecText - ID > description (number)"; empty without error
};
RecordText getRecText(const ConnectionState &conn, qint32 id);
RecordText getRecText(Connection &db, const QString &table, qint32 id);

// Copies the records into target (same database); the copies get the current
// date. On a failure the records copied before it stay copied.
EngineError copyRecords(const ConnectionState &conn, const QString &target,
                        const QList<qint32> &ids);

} // namespace zettors
