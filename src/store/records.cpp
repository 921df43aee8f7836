/*
 * Stores, edits, duplicates, deletes and reads back the records of a snippet table. Text to be
 * written passes through storedBody first: digest and derived title come from its `body`, ZTTEXT
 * gets its `value`, so inserting and later editing to equal text give equal digests while the
 * tidyText setting stays the same. The SQL is put together from fixed text and quoted identifiers,
 * and the values are bound in an order that has to match the column lists. Functions taking a
 * ConnectionState open a connection for that one call; the overloads taking a Connection work on
 * the caller's and begin no transaction themselves.
 */
#include "store/records.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/blanks.h"
#include "startup/clock.h"
#include "startup/errortext.h"
#include "startup/settingskeys.h"
#include "startup/wholecharacters.h"
#include "store/batch.h"
#include "store/clsmd5.h"
#include "store/dialect.h"
#include "store/normaliser.h"
#include "store/searchindex.h"

#include <QFile>

#include <sys/stat.h>

namespace zettors
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kTitleLength = 50;
// The order is shared: kNewRecordRow and newRecordValues follow it for new rows, and the INSERT
// ... SELECT copies use it on both sides. ID is left out so that a copied row gets an ID of its
// own.
const QString kColumns = QStringLiteral("ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5");

// The limit works differently for the two callers. With a first line of 80 characters before a
// line break, capLongLine cuts the title to 50, and without it all 80 stay. A text with no line
// break is cut to 50 either way, and one that starts with a line break gives an empty title.
QString firstLineTitle(const QString &text, bool capLongLine)
{
    qsizetype n = text.indexOf(kCrLf);
    if (n < 0 || (capLongLine && n > kTitleLength))
        n = kTitleLength;
    return leftWhole(text, int(n)).remove(kCrLf);
}

// "...主题: subject CR LF": the rest of the line after the marker and one more
// character, when the marker is not at the very start and a line break follows.
QString subjectTitle(const QString &text)
{
    const qsizetype k = text.indexOf(QStringLiteral("主题:"));
    // Covers both a missing marker (-1) and one at the very start (0).
    if (k <= 0)
        return {};
    const qsizetype e = text.indexOf(kCrLf, k + 5);
    if (e < 0)
        return {};
    // The marker is three characters long, so k + 4 also skips the one after it. In "A主题: Hi" CR
    // LF, k is 1 and e is 7: two characters from position 5 on, "Hi".
    return text.mid(k + 4, e - k - 4);
}

QString storedNow()
{
    return toStoredDate(Clock::now());
}

// The tidyText setting, read again only when the settings file changed: a
// folder import stores thousands of bodies in a row.
bool tidyTextOn()
{
    // What the last reading of the setting was based on, and its outcome. It lives as long as the
    // process, and `tidy` is true until a first reading.
    struct Seen {
        QString file;
        struct stat info = {};
        bool exists = false;
        bool tidy = true;
    };
    static Seen seen;
    const QString file = app().settingsFile;
    struct stat info = {};
    const bool exists = !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &info) == 0;
    // Inode, size and time are compared together because one alone can miss a change: turning "1"
    // into "0" keeps the size, and a file put in place by renaming may carry an old time but has
    // another inode. Without a file before and now, the same path is enough.
    const bool same =
        file == seen.file && exists == seen.exists &&
        (!exists || (info.st_ino == seen.info.st_ino && info.st_size == seen.info.st_size &&
                     info.st_mtim.tv_sec == seen.info.st_mtim.tv_sec &&
                     info.st_mtim.tv_nsec == seen.info.st_mtim.tv_nsec));
    if (!same) {
        seen.file = file;
        seen.exists = exists;
        // This state was taken before the setting is read below, so a change made in between shows
        // as a difference at the next call and is read then.
        seen.info = info;
        // Nothing but "0", blanks around it ignored, turns tidying off.
        seen.tidy = readSetting(Setting::tidyText).trimmed() != QLatin1String("0");
    }
    return seen.tidy;
}

QString failureMessage(const EngineError &error)
{
    // Both values go into a single arg call, so a "%2" that happens to stand in the description is
    // not replaced by the number.
    return QStringLiteral("%1 (%2)").arg(error.description, QString::number(error.number));
}

} // namespace

bool tidyTextWhenStoring()
{
    return tidyTextOn();
}

StoredBody storedBody(const QString &text)
{
    // Tidied, the stored value also loses its outer blanks, as a quoted
    // literal would; as typed, it keeps them (the indentation of its first
    // line). Either way the digest is taken of the body before that step.
    if (tidyTextOn()) {
        const QString body = trimText(text);
        return {body, sqlTextValue(body)};
    }
    const QString body = keepShape(text);
    return {body, body};
}

QString sqlTextValue(const QString &text)
{
    return trimBlanks(text);
}

// Trims first, then doubles: " it's " becomes "it''s".
QString quoteSql(const QString &text)
{
    QString quoted = sqlTextValue(text);
    return quoted.replace(u'\'', QStringLiteral("''"));
}

// An empty subject falls back to the first line just as a missing one does. A subject title is not
// cut to 50 characters.
QString insertTitle(const QString &text)
{
    const QString subject = subjectTitle(text);
    return subject.isEmpty() ? firstLineTitle(text, true) : subject;
}

// Does not look for a subject line, so editing a record that got its title from one replaces that
// title by the first line.
QString modifyTitle(const QString &text)
{
    return firstLineTitle(text, false);
}

QString InsertResult::messageText() const
{
    return error.isError() ? failureMessage(error) : QString();
}

namespace
{

// A new record's values for "(?, ?, '', ?, ?, ?)": title, body, date, link,
// digest.
QVariantList newRecordValues(const QString &text, const QString &title, const QString &link,
                             QString &handOverLink)
{
    const StoredBody stored = storedBody(text);
    const QString &body = stored.body;
    // The digest covers the normalised body as it stands, before the outer
    // blanks that storing removes.
    const QString digest = clsMD5().MD5(body);
    // Has to come before handOverLink is cleared below. The link handed over serves one record: in
    // a batch the first record uses it up, even when that record brings a link of its own.
    const QString linkValue = sqlTextValue(link.isEmpty() ? handOverLink : link);
    // The title is derived from the normalised body, not from `text`, because the title rules look
    // for CR LF line breaks.
    const QString titleValue = sqlTextValue(title.isEmpty() ? insertTitle(body) : title);
    handOverLink.clear();
    return {titleValue, stored.value, storedNow(), linkValue, digest};
}

// Six columns but five parameters: ZTTYPE is the literal '' in third place, so a new record starts
// without a type.
const QString kNewRecordRow = QStringLiteral("(?, ?, '', ?, ?, ?)");

} // namespace

InsertResult insertRecord(Connection &db, const QString &table, const QString &text,
                          const QString &title, const QString &link, QString &handOverLink)
{
    InsertResult result;
    // handOverLink is cleared in here, before the statement runs, so it is gone even when the
    // insert fails.
    const QVariantList values = newRecordValues(text, title, link, handOverLink);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(quoteIdentifier(table), kColumns, kNewRecordRow);
    qint64 id = 0;
    if (!db.execInsert(sql, values, id)) {
        result.error = db.error();
        return result;
    }
    result.id = qint32(id);
    // The title is the first of the new record's values, so this depends on the order
    // newRecordValues returns.
    result.title = values.first().toString();
    return result;
}

bool insertRecords(Connection &db, const QString &table, const QList<NewRecord> &records,
                   QString &handOverLink)
{
    // Without a record there would be nothing after VALUES and the statement would be invalid.
    // handOverLink keeps its value in this case.
    if (records.isEmpty())
        return true;
    QVariantList values;
    // Five bound values per record, all in one statement: 100 records bind 500. The engine's limit
    // on parameters per statement therefore bounds the size of a batch.
    values.reserve(records.size() * 5);
    QStringList rows;
    for (const NewRecord &record : records) {
        values += newRecordValues(record.text, record.title, record.link, handOverLink);
        rows << kNewRecordRow;
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(quoteIdentifier(table), kColumns, rows.join(u','));
    return db.exec(sql, values);
}

InsertResult insertRecord(const ConnectionState &conn, const QString &text, const QString &title,
                          const QString &link, QString &handOverLink)
{
    Connection db(conn.connString);
    if (!db.isOpen()) {
        // newRecordValues is not reached on this path, so the link has to be cleared here to keep
        // the promise that it always is.
        handOverLink.clear();
        InsertResult result;
        result.error = db.error();
        return result;
    }
    return insertRecord(db, conn.table, text, title, link, handOverLink);
}

QString ModifyResult::statusText() const
{
    return error.isError() ? errorText("modRecord", error.description, error.number) : QString();
}

ModifyResult modRecord(const ConnectionState &conn, qint32 id, const QString &text,
                       const QString &type)
{
    ModifyResult result;
    const StoredBody stored = storedBody(text);
    const QString &body = stored.body;
    const QString digest = clsMD5().MD5(body);
    const QString titleValue = sqlTextValue(modifyTitle(body));

    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    // ZTLINK is not in the list: an edit leaves the record's link as it was.
    const QString sql =
        QStringLiteral("UPDATE %1 SET ZTHEAD=?, ZTTEXT=?, ZTTYPE=?, ZTDATE=?, ZTMD5=? WHERE ID=?")
            .arg(quoteIdentifier(conn.table));
    // Taken once and kept, so that the date handed back is the very one stored and not a second
    // look at the clock.
    const QString date = storedNow();
    if (!db.exec(sql, {titleValue, stored.value, sqlTextValue(type), date, digest, id})) {
        result.error = db.error();
        return result;
    }
    // Another program (or another window on a shared table) deleted the
    // record: nothing was stored, and the caller must keep the text.
    if (db.changes() == 0) {
        result.error = {kErrNoCurrentRecord,
                        L("The record was deleted elsewhere; the text is kept as a new snippet "
                          "that is not saved yet.",
                          "该记录已在别处被删除; 文本作为尚未保存的新记录保留。")};
        return result;
    }
    result.title = titleValue;
    result.date = date;
    return result;
}

// The copy takes over every column but the ID, including date and digest, unlike copyRecords,
// which gives its copies a new date. An ID that is not in the table copies no row and is not an
// error.
EngineError dupRecord(const ConnectionState &conn, qint32 id)
{
    Connection db(conn.connString);
    if (!db.isOpen())
        return db.error();
    const QString table = quoteIdentifier(conn.table);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE ID=?").arg(table, kColumns);
    if (!db.exec(sql, {id}))
        return db.error();
    return {};
}

QString dupRecordStatus(qint32 id, const EngineError &error)
{
    return error.isError() ? errorText("dupRecord", id, error.description, error.number)
                           : QString();
}

QString DeleteResult::statusText() const
{
    return error.isError() ? errorText("delRecord", error.description, error.number) : QString();
}

DeleteResult delRecord(const ConnectionState &conn, const QList<qint32> &ids)
{
    DeleteResult result;
    Connection db(conn.connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(quoteIdentifier(conn.table));
    // The callback reports whether the statement ran, not whether a row went: an ID that is
    // already gone does not stop the batch.
    const BatchResult batch =
        runBatch(db, int(ids.size()), [&](int i) { return db.exec(sql, {ids.at(i)}); });
    result.deleted = batch.done;
    result.error = batch.error;
    return result;
}

QString RecordText::statusText() const
{
    return error.isError() ? errorText("getRecText", id, error.description, error.number)
                           : QString();
}

RecordText getRecText(Connection &db, const QString &table, qint32 id)
{
    RecordText record;
    record.id = id; // the status text names the requested record even when nothing is read
    Statement row(db, QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(quoteIdentifier(table)),
                  {id});
    if (!row.isValid()) {
        record.error = db.error();
        return record;
    }
    if (!row.next()) {
        // next() gives false both for a failed read and for an empty result; only the first has an
        // error to fetch from the connection.
        if (row.hasError())
            record.error = db.error();
        else
            record.error = {kErrNoCurrentRecord,
                            L("There is no record with this ID.", "没有此 ID 的记录。")};
        return record;
    }
    // Columns are read by position, not by name, so the table must have them in the order ID,
    // title, body, type, date, link, digest; further ones are ignored. The check runs per column:
    // a table with five fills positions 0 to 4 and then reports column 5 as missing.
    for (int field = 0; field <= 6; ++field) {
        if (field >= row.columnCount()) {
            record.error = {kErrNoSuchField,
                            L("The table has no column %1.", "数据表没有第 %1 列。").arg(field)};
            return record;
        }
        switch (field) {
        case 0:
            record.id = qint32(row.integer(0));
            break;
        case 1:
            record.title = row.text(1);
            break;
        case 2:
            record.text = row.text(2);
            break;
        case 3:
            record.type = row.text(3);
            break;
        case 4:
            record.date = toGeneralDate(row.text(4));
            break;
        case 5:
            record.link = row.text(5);
            break;
        case 6:
            // Only a null counts as missing; an empty digest does not.
            record.digestMissing = row.isNull(6);
            break;
        }
    }
    return record;
}

RecordText getRecText(const ConnectionState &conn, qint32 id)
{
    Connection db(conn.connString);
    if (!db.isOpen()) {
        RecordText record;
        // Set here as well, since the overload that normally does it is not reached and statusText
        // names the ID.
        record.id = id;
        record.error = db.error();
        return record;
    }
    return getRecText(db, conn.table, id);
}

EngineError copyRecords(const ConnectionState &conn, const QString &target,
                        const QList<qint32> &ids)
{
    Connection db(conn.connString);
    if (!db.isOpen())
        return db.error();
    const QString to = quoteIdentifier(target);
    const QString copy = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE ID=?")
                             .arg(to, kColumns, quoteIdentifier(conn.table));
    const QString redate = QStringLiteral("UPDATE %1 SET ZTDATE=? WHERE ID=?").arg(to);
    const BatchResult batch = runBatch(db, int(ids.size()), [&](int i) {
        // Receives the ID of the new row in the target table, which the UPDATE needs, as it
        // differs from the source ID. It starts at 0 for each record, so an earlier copy's ID
        // cannot be taken for this one's.
        qint64 copied = 0;
        if (!db.execInsert(copy, {ids.at(i)}, copied))
            return false;
        // No such record: nothing was copied.
        if (copied == 0)
            return true;
        return db.exec(redate, {storedNow(), copied});
    });
    return batch.error;
}

} // namespace zettors
