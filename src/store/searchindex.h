#pragma once

// The trigram accelerator of the full-text search. Each snippet table may have
// a trigram index over the columns people search (title, body, link) that the
// title query uses as a candidate filter; the same LIKE then decides on every
// candidate, so the list shows what the plain scan shows, in the same order.
//
// The index is a contentless FTS5 table "ztfts_<table>" kept in step by three
// triggers on the snippet table. The triggers run inside the writer's own
// transaction, so every write path (and every other program writing the file
// with SQLite) keeps the index in step, and a crash never leaves it behind.
// A row is indexed exactly when the index's size table holds its ID; that lets
// an index be filled in small transactions while the program goes on writing,
// and makes "complete" a comparison of two counts.
//
// Virtual tables and their shadow tables never appear in the table lists, and
// isSnippetTable does not look at them: a file with the index opens in a
// version without it, and a file without it gets it here.

#include "store/engine.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace zettors
{

// The index table of a snippet table, and its triggers.
QString searchIndexName(const QString &table);
// The columns the index covers.
QStringList searchIndexColumns();

// The SQLite library offers FTS5 with the trigram tokenizer.
bool searchIndexSupported();
// The setting searchIndex: on unless it is "0".
bool searchIndexEnabled();

// Creates the index table and its triggers when one of them is missing or not
// as this version writes them (anything left of an older or damaged index is
// dropped first). Runs in the caller's transaction; the new index is empty
// until fillSearchIndex has run. Does nothing when the setting is off or FTS5
// is missing. False with db.error() on failure.
bool ensureSearchIndex(Connection &db, const QString &table);
// Drops the index table and the triggers (none there is no error).
bool dropSearchIndex(Connection &db, const QString &table);
// The index table and all three triggers exist as this version writes them.
bool hasSearchIndex(Connection &db, const QString &table);
// Every row of the table is indexed and nothing else is.
bool searchIndexComplete(Connection &db, const QString &table);

struct IndexFillResult {
    qint64 added = 0;      // rows indexed by this call
    bool complete = false; // the index now covers the whole table
    bool cancelled = false;
    EngineError error;
};
// Indexes the rows that are not indexed yet, in ascending ID order, one
// transaction per chunk of about chunkMilliseconds of work, pausing between
// chunks so that other connections can write. Creates the index first when it
// is missing; rebuilds it once from nothing when a finished pass finds it
// holding rows the table does not. Marks it ready when complete. A duration
// of 0 or less fills everything in one transaction.
IndexFillResult fillSearchIndex(const QString &connString, const QString &table,
                                int chunkMilliseconds = 40,
                                const std::atomic_bool *cancel = nullptr);
// For a batch of inserts inside one transaction (an import): each insert
// statement through the trigger costs the index a flush of its own, so the
// batch rather adds its rows to the index at its end, several times faster.
// The constructor takes the insert trigger away inside the caller's
// transaction; finish() indexes the rows added since and puts it back, still
// inside it. A batch that commits without finish() leaves the index without
// its trigger, which reads as damaged: it is not used and is rebuilt.
class SearchIndexDeferral final
{
public:
    SearchIndexDeferral(Connection &db, const QString &table);
    // A batch rolled back got its trigger back: the index is as it was.
    ~SearchIndexDeferral();
    Q_DISABLE_COPY_MOVE(SearchIndexDeferral)
    // False with the connection's error() when the index could not catch up;
    // the caller then rolls back (or commits without the index).
    bool finish();
    bool active() const { return m_active; }

private:
    Connection &m_db;
    QString m_table;
    bool m_active = false;
    bool m_wasReady = false;
    qint64 m_lastId = 0;
};

// What a batch insert calls before each insert on a connection it holds: in
// an open transaction, the first call takes the insert trigger away
// (SearchIndexDeferral) and queues the catch-up to run before the commit.
void deferSearchIndexToCommit(Connection &db, const QString &table);

// Drops the index of every table of the database and forgets them.
EngineError dropAllSearchIndexes(const QString &connString);

// Whether this process knows the index of (database file, table) to be
// complete: only then does the title query use it. Thread-safe.
bool searchIndexReady(const QString &dbPath, const QString &table);
void setSearchIndexReady(const QString &dbPath, const QString &table, bool ready);

// The MATCH expression that finds a superset of the values the LIKE pattern
// matches: trigrams that cover the pattern's literal runs of three or more
// characters, joined by AND. Empty when the index cannot serve the pattern
// (no such run), and then the query scans.
QString searchIndexMatch(const QString &likePattern);

} // namespace zettors
