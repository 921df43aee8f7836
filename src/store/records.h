#pragma once

// Record operations on the current table. Each opens its own connection,
// runs its statements and closes it; results and errors come back as values
// and the window decides what the list and the status pane show.

#include "startup/connstring.h"
#include "store/engine.h"

#include <QList>
#include <QString>

namespace zettors {

class Connection;

// Single quotes doubled, leading and trailing U+0020 removed (no outer quotes).
QString quoteSql(const QString &text);

struct InsertResult {
    qint32 id = 0;      // 0 when the insert failed
    QString title;      // the stored title, unquoted (the list item text)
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

struct ModifyResult {
    QString title; // the stored title, unquoted
    EngineError error;
    QString statusText() const; // "modRecord - description (number)"; empty without error
};
ModifyResult modRecord(const ConnectionState &conn, qint32 id, const QString &text,
                       const QString &type);

EngineError dupRecord(const ConnectionState &conn, qint32 id);
QString dupRecordStatus(qint32 id, const EngineError &error);

struct DeleteResult {
    int deleted = 0; // the deletes done before a failure stay done
    EngineError error;
    QString statusText() const; // "delRecord - description (number)"
};
DeleteResult delRecord(const ConnectionState &conn, const QList<qint32> &ids);

struct RecordText {
    qint32 id = 0;
    QString title, text, type, date, link; // date in the general date format
    bool digestMissing = false;            // the stored digest is null
    EngineError error;                     // fields read before an error are kept
    QString statusText() const;            // "getRecText - ID > description (number)"
};
RecordText getRecText(const ConnectionState &conn, qint32 id);
RecordText getRecText(Connection &db, const QString &table, qint32 id);

EngineError copyRecords(const ConnectionState &conn, const QString &target,
                        const QList<qint32> &ids);

} // namespace zettors
