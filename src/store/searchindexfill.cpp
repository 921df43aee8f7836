// The catch-up of the search index: logged rows first, then the rows past
// the watermark, then merging and handing free pages back, each in short
// transactions on the caller's own connection.
#include "store/cjkgrams.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/searchindexschema.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace zettors
{

namespace
{

constexpr qint64 kAll = std::numeric_limits<qint64>::max();
// Stands for no value. As the watermark of an empty index it lets ID > watermark begin at the
// table's first row.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

// A quick no for text without such characters; a false yes only costs a call of appendCjkGrams.
// Bytes from 0xE3 up begin characters from U+3000 on. Continuation bytes (up to 0xBF) and two-byte
// starts (up to 0xDF) stay below, so é (C3 A9) does not count, while an emoji that starts with F0
// does.
bool mayHoldCjk(std::string_view text)
{
    // Mostly ASCII: eight bytes at a time until a byte of a three-byte
    // character shows up.
    const char *p = text.data();
    size_t left = text.size();
    while (left >= 8) {
        uint64_t word;
        // Copied because p need not be aligned for a 64-bit read. The mask tests the top bit of
        // all eight bytes at once.
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            break;
        p += 8;
        left -= 8;
    }
    for (; left > 0; ++p, --left) {
        if (static_cast<unsigned char>(*p) >= 0xE3)
            return true;
    }
    return false;
}

// ztcjkgrams(title, text, link): the character-pair words of the three
// values, or NULL when they hold none.
void cjkGramsFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i) {
        const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
        if (!data)
            continue;
        // The byte count is asked for after the text, as the text call may convert the value.
        const std::string_view text(data, size_t(sqlite3_value_bytes(argv[i])));
        if (mayHoldCjk(text))
            appendCjkGrams(text, out);
    }
    if (out.empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// The function exists on this connection only and has to be there before the FillSql statements
// that call it. It must give the same words for the same text every time, because forgetting a row
// works by naming the words it was added with.
bool registerGrams(Connection &db)
{
    const int rc =
        sqlite3_create_function_v2(db.handle(), "ztcjkgrams", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, cjkGramsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        db.setErrorFromEngine(rc);
    return rc == SQLITE_OK;
}

// Transaction of one chunk: its work, then commit; false with db.error().
template <typename Work> bool inChunk(Connection &db, Work work)
{
    if (!db.begin())
        return false;
    if (!work()) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Reads one integer. No row and NULL both give none; ok is only ever turned false, so one flag can
// gather several calls.
qint64 single(Connection &db, const QString &sql, const QVariantList &params, bool &ok,
              qint64 none = kNone)
{
    Statement row(db, sql, params);
    if (!row.next()) {
        ok = ok && !row.hasError();
        return none;
    }
    return row.isNull(0) ? none : row.integer(0);
}

// The statements of one table's catch-up.
struct FillSql {
    QString loggedRange, forgetOld, forgetOldGrams, addLogged, addLoggedGrams, dropLogged;
    QString watermark, bound, add, addGrams;

    explicit FillSql(const QString &table)
    {
        const QString index = quoteIdentifier(searchIndexName(table));
        const QString grams = quoteIdentifier(searchBigramIndexName(table));
        const QString gramSizes =
            quoteIdentifier(searchIndexSizeTable(searchBigramIndexName(table)));
        const QString log = quoteIdentifier(searchIndexLogName(table));
        const QString source = quoteIdentifier(table);
        // Takes the lowest logged IDs, up to the limit. Their first and last ID bound the other
        // statements, and as they are neighbours in the log, BETWEEN hits exactly these rows
        // within the transaction.
        loggedRange = QStringLiteral("SELECT min(id), max(id), max(indexed) FROM "
                                     "(SELECT id, indexed FROM %1 ORDER BY id LIMIT ?)")
                          .arg(log);
        // A contentless FTS5 table does not keep the text, so a delete must be given the very
        // values that were indexed; the log has them. Only rows with indexed = 1 have an entry to
        // take out.
        forgetOld = QStringLiteral("INSERT INTO %1(%1, rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                                   "SELECT 'delete', id, ZTHEAD, ZTTEXT, ZTLINK FROM %2 "
                                   "WHERE id BETWEEN ? AND ? AND indexed = 1")
                        .arg(index, log);
        // A row without such characters got no entry in the pair index, and deleting one that is
        // not there could damage the index; the size table shows which rows have one.
        forgetOldGrams = QStringLiteral("INSERT INTO %1(%1, rowid, grams) SELECT 'delete', l.id, "
                                        "ztcjkgrams(l.ZTHEAD, l.ZTTEXT, l.ZTLINK) FROM %2 l "
                                        "WHERE l.id BETWEEN ? AND ? AND l.indexed = 1 "
                                        "AND EXISTS (SELECT 1 FROM %3 WHERE id = l.id)")
                             .arg(grams, log, gramSizes);
        // Rows deleted from the table are in the log but not in the source, so they are forgotten
        // above and not added again.
        addLogged = QStringLiteral("INSERT INTO %1(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                                   "SELECT ID, ZTHEAD, ZTTEXT, ZTLINK FROM %2 WHERE ID IN "
                                   "(SELECT id FROM %3 WHERE id BETWEEN ? AND ?)")
                        .arg(index, source, log);
        addLoggedGrams = QStringLiteral("INSERT INTO %1(rowid, grams) SELECT ID, g FROM "
                                        "(SELECT ID, ztcjkgrams(ZTHEAD, ZTTEXT, ZTLINK) AS g "
                                        "FROM %2 WHERE ID IN "
                                        "(SELECT id FROM %3 WHERE id BETWEEN ? AND ?)) "
                                        "WHERE g IS NOT NULL")
                             .arg(grams, source, log);
        dropLogged = QStringLiteral("DELETE FROM %1 WHERE id BETWEEN ? AND ?").arg(log);
        // Taken from the trigram index, because the pair index leaves out rows that have no words
        // for it.
        watermark = QStringLiteral("SELECT max(id) FROM %1")
                        .arg(quoteIdentifier(searchIndexSizeTable(searchIndexName(table))));
        // Gives the ID of the last row of the next chunk, or no row when fewer are left. Counting
        // rows and not IDs keeps chunks even where IDs have gaps.
        bound = QStringLiteral("SELECT ID FROM %1 WHERE ID > ? ORDER BY ID LIMIT 1 OFFSET ?")
                    .arg(source);
        add = QStringLiteral("INSERT INTO %1(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                             "SELECT ID, ZTHEAD, ZTTEXT, ZTLINK FROM %2 WHERE ID > ? AND ID <= ?")
                  .arg(index, source);
        addGrams = QStringLiteral("INSERT INTO %1(rowid, grams) SELECT ID, g FROM "
                                  "(SELECT ID, ztcjkgrams(ZTHEAD, ZTTEXT, ZTLINK) AS g FROM %2 "
                                  "WHERE ID > ? AND ID <= ?) WHERE g IS NOT NULL")
                       .arg(grams, source);
    }
};

// Sizes the next chunk from how long the last one took.
qint64 nextChunk(qint64 size, qint64 elapsed, int chunkMilliseconds)
{
    if (chunkMilliseconds <= 0)
        return size;
    return std::clamp<qint64>(size * chunkMilliseconds / std::max<qint64>(1, elapsed), size / 2 + 1,
                              size * 2);
}

bool cancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load();
}

void waitWhileHeld(int chunkMilliseconds, const std::atomic_bool *cancel)
{
    while (chunkMilliseconds > 0 && searchIndexBuildsHeld() && !cancelled(cancel))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void pause(int chunkMilliseconds, const std::atomic_bool *cancel)
{
    if (chunkMilliseconds <= 0)
        return;
    // Long enough for a writer that waits for the lock to get it.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(20, chunkMilliseconds / 4)));
    waitWhileHeld(chunkMilliseconds, cancel);
}

// Merges the segments of one index into one, a few pages per transaction.
bool mergeSegments(Connection &db, const QString &indexTable, int chunkMilliseconds,
                   const std::atomic_bool *cancel)
{
    const QString index = quoteIdentifier(indexTable);
    if (chunkMilliseconds <= 0)
        return db.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('optimize')").arg(index));
    const QString merge = QStringLiteral("INSERT INTO %1(%1, rank) VALUES('merge', ?)").arg(index);
    qint64 pages = 500;
    for (;;) {
        // Stopping here leaves the index whole, only in more segments, so it counts as success.
        if (cancelled(cancel))
            return true;
        QElapsedTimer timer;
        timer.start();
        const int before = sqlite3_total_changes(db.handle());
        // A negative page count merges every segment, as an optimize does.
        if (!inChunk(db, [&] { return db.exec(merge, {-pages}); }))
            return false;
        // Less than two changes: there was nothing left to merge.
        if (sqlite3_total_changes(db.handle()) - before < 2)
            return true;
        pages = nextChunk(pages, timer.elapsed(), chunkMilliseconds);
        pause(chunkMilliseconds, cancel);
    }
}

// In a file made with incremental auto-vacuum, hands the free pages back.
bool giveBackFreePages(Connection &db, int chunkMilliseconds, const std::atomic_bool *cancel)
{
    bool ok = true;
    if (single(db, QStringLiteral("PRAGMA auto_vacuum"), {}, ok, 0) != 2)
        return ok;
    qint64 pages = chunkMilliseconds > 0 ? 2000 : 0; // 0: all of them
    for (;;) {
        if (cancelled(cancel))
            return true;
        if (single(db, QStringLiteral("PRAGMA freelist_count"), {}, ok, 0) <= 0)
            return ok;
        QElapsedTimer timer;
        timer.start();
        if (!inChunk(db, [&] {
                return db.exec(QStringLiteral("PRAGMA incremental_vacuum(%1)").arg(pages));
            }))
            return false;
        if (pages == 0)
            return true;
        pages = nextChunk(pages, timer.elapsed(), chunkMilliseconds);
        pause(chunkMilliseconds, cancel);
    }
}

} // namespace

// Each pass of the loop is one transaction that looks at the log first, so rows changed during a
// pause are taken up before more new rows are added. The result tells the outcome: complete,
// cancelled, an error, or none of these when there is no index to fill.
IndexFillResult fillSearchIndex(const QString &connString, const QString &table,
                                int chunkMilliseconds, const std::atomic_bool *cancel)
{
    IndexFillResult result;
    Connection db(connString);
    if (!db.isOpen()) {
        result.error = db.error();
        return result;
    }
    auto fail = [&] {
        result.error = db.error();
        if (!result.error.isError())
            result.error = {kErrEngine, QStringLiteral("search index: ") + table};
        return result;
    };
    // The usual start: a sound index that has caught up, which a read-only
    // file can tell too.
    if (hasSearchIndex(db, table) && searchIndexComplete(db, table)) {
        result.complete = true;
        setSearchIndexReady(db.path(), table, true);
        return result;
    }
    if (!registerGrams(db))
        return fail();
    if (!inChunk(db, [&] { return ensureSearchIndex(db, table); }))
        return fail();
    if (!hasSearchIndex(db, table))
        return result; // the setting is off, or the table cannot have one
    // Ready though perhaps still empty: the candidate query adds the logged rows and those past
    // the watermark itself, so searches miss nothing while the fill goes on.
    setSearchIndexReady(db.path(), table, true);

    const FillSql sql(table);
    const bool oneGo = chunkMilliseconds <= 0;
    // Without a time limit one chunk is meant to take everything; otherwise both sizes start at
    // 256 and follow the clock.
    qint64 logPerChunk = oneGo ? std::numeric_limits<qint32>::max() : 256;
    qint64 rowsPerChunk = logPerChunk;
    bool rebuilt = false;
    waitWhileHeld(chunkMilliseconds, cancel);
    for (;;) {
        if (cancelled(cancel)) {
            result.cancelled = true;
            return result;
        }
        QElapsedTimer timer;
        timer.start();
        enum { More, Logged, CaughtUp, Gone } step = More;
        const bool ok = inChunk(db, [&] {
            // The index may have been dropped or remade by another connection.
            if (!hasSearchIndex(db, table)) {
                step = Gone;
                return !db.error().isError();
            }
            bool fine = true;
            qint64 first = kNone, last = kNone, worst = 0;
            {
                // The block ends the read of the log before the statements below change it.
                Statement range(db, sql.loggedRange, {logPerChunk});
                if (range.next() && !range.isNull(0)) {
                    first = range.integer(0);
                    last = range.integer(1);
                    worst = range.integer(2);
                }
                fine = !range.hasError();
            }
            if (!fine)
                return false;
            const bool mustRebuild = worst == 2;
            if (first != kNone && !mustRebuild) {
                step = Logged;
                // Old values go before new ones come in, and the log rows are dropped last, since
                // the other statements take their IDs from them. All five share the transaction,
                // so no reader sees a row that is missing from both log and index.
                const QVariantList bounds{first, last};
                if (!db.exec(sql.forgetOld, bounds) || !db.exec(sql.forgetOldGrams, bounds) ||
                    !db.exec(sql.addLogged, bounds) || !db.exec(sql.addLoggedGrams, bounds) ||
                    !db.exec(sql.dropLogged, bounds))
                    return false;
                result.revised += db.changes();
                return true;
            }
            if (!mustRebuild) {
                // With IDs 1 to 600 and chunks staying at 256 rows, an empty index gives upTo 256,
                // then 512, then no row and so kAll for the last 88.
                const qint64 watermark = single(db, sql.watermark, {}, fine);
                const qint64 upTo =
                    single(db, sql.bound, {watermark, rowsPerChunk - 1}, fine, kAll);
                if (!fine || !db.exec(sql.add, {watermark, upTo}))
                    return false;
                // Read now, as the next statement replaces the count.
                result.added += db.changes();
                if (!db.exec(sql.addGrams, {watermark, upTo}))
                    return false;
                if (upTo != kAll)
                    return true;
                if (searchIndexComplete(db, table)) {
                    step = CaughtUp;
                    return true;
                }
                if (db.error().isError())
                    return false;
            }
            // A second mismatch after a rebuild is a failure; without this the loop could rebuild
            // for ever.
            if (rebuilt)
                return false;
            // Entries of rows that are gone, or of values nobody logged:
            // start again from nothing.
            rebuilt = true;
            // Dropping takes the log along, and with it any mark that asked for the rebuild. step
            // stays More, so the next passes fill the new index from the first row.
            return dropSearchIndex(db, table) && ensureSearchIndex(db, table) &&
                   (setSearchIndexReady(db.path(), table, true), true);
        });
        if (!ok)
            return fail();
        if (step == Gone)
            return result;
        if (step == CaughtUp)
            break;
        // The two sizes are kept apart because a logged row can cost a removal and an insertion, a
        // new row only an insertion.
        if (step == Logged)
            logPerChunk = nextChunk(logPerChunk, timer.elapsed(), chunkMilliseconds);
        else
            rowsPerChunk = nextChunk(rowsPerChunk, timer.elapsed(), chunkMilliseconds);
        pause(chunkMilliseconds, cancel);
    }
    // Whatever was added lies in many small segments, and the pages of the
    // ones merged away are free.
    if (result.added + result.revised > 0) {
        if (!mergeSegments(db, searchIndexName(table), chunkMilliseconds, cancel) ||
            !mergeSegments(db, searchBigramIndexName(table), chunkMilliseconds, cancel) ||
            !giveBackFreePages(db, chunkMilliseconds, cancel))
            return fail();
    }
    // Also reached when a cancel cut the merging short, as the rows are all indexed by then.
    result.complete = true;
    return result;
}

} // namespace zettors
