#pragma once

// The index behind the full-text search. Each snippet table may have two
// contentless FTS5 tables over the columns people search (title, body, link):
// "ztfts_<table>" holds trigrams, "ztcjk_<table>" the character pairs of
// Chinese, Japanese and Korean runs (cjkgrams.h), for keywords of one or two
// such characters. The title query takes its candidates from them and the
// same LIKE decides on every candidate, so the list shows what the plain scan
// shows, in the same order.
//
// Writers never tokenise. The index covers the rows up to its watermark, the
// highest ID it holds; rows past it are new and the search scans them. Three
// plain SQL triggers (so every program writing the file with SQLite keeps
// them) write down in the log table "ztlog_<table>" each row at or below the
// watermark that is changed, inserted or deleted, with the values the index
// holds for it; the search takes every logged row as a candidate. The index
// catches up in the background (fillSearchIndex, on its own connection, in
// short transactions): it forgets the logged rows' old values, adds their new
// ones, then adds the rows past the watermark in bulk, merges its segments
// and gives free pages back.
//
// Virtual tables, their shadow tables and the log never appear in the table
// lists, and isSnippetTable does not look at them: a file with the index
// opens in a version without it, and a file without it gets it here.

#include "store/engine.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace zettors
{

// The index tables of a snippet table, and its log.
QString searchIndexName(const QString &table);
QString searchBigramIndexName(const QString &table);
QString searchIndexLogName(const QString &table);
// The columns the index covers.
QStringList searchIndexColumns();

// The SQLite library offers FTS5 with the trigram tokenizer.
bool searchIndexSupported();
// The setting searchIndex: on unless it is "0".
bool searchIndexEnabled();

// Creates the index tables, the log and the triggers when one of them is
// missing or not as this version writes them (anything left of an older or
// damaged index is dropped first). Runs in the caller's transaction; the new
// index is empty (every row is past its watermark) until fillSearchIndex has
// run. Does nothing when the setting is off or FTS5 is missing. False with
// db.error() on failure.
bool ensureSearchIndex(Connection &db, const QString &table);
// Drops the index tables, the log and the triggers (none there is no error).
bool dropSearchIndex(Connection &db, const QString &table);
// Every object of the index exists as this version writes it.
bool hasSearchIndex(Connection &db, const QString &table);
// The index has caught up: nothing logged, no row past the watermark, and it
// holds exactly the table's rows.
bool searchIndexComplete(Connection &db, const QString &table);

struct IndexFillResult {
    qint64 added = 0;      // rows past the watermark indexed by this call
    qint64 revised = 0;    // logged rows brought up to date
    bool complete = false; // the index has caught up with the table
    bool cancelled = false;
    EngineError error;
};
// Catches the index up, one transaction per chunk of about chunkMilliseconds
// of work, pausing between chunks so that other connections can write: first
// the logged rows, then the rows past the watermark in ascending ID order,
// then the segments are merged and free pages given back (a file made with
// incremental auto-vacuum) the same way. Creates the index first when it is
// missing; rebuilds it once from nothing when it finds it holding rows the
// table does not. Marks it ready as soon as it is sound. A duration of 0 or
// less does everything in one transaction each.
IndexFillResult fillSearchIndex(const QString &connString, const QString &table,
                                int chunkMilliseconds = 150,
                                const std::atomic_bool *cancel = nullptr);

// Drops the index of every table of the database and forgets them.
EngineError dropAllSearchIndexes(const QString &connString);

// Whether this process knows the index of (database file, table) to be sound:
// only then does the title query use it. Thread-safe.
bool searchIndexReady(const QString &dbPath, const QString &table);
void setSearchIndexReady(const QString &dbPath, const QString &table, bool ready);

// The MATCH expression for the trigram index that finds a superset of the
// values the LIKE pattern matches: every trigram of the pattern's literal
// runs of three or more characters, joined by AND. Empty when the index
// cannot serve the pattern (no such run).
QString searchIndexMatch(const QString &likePattern);
// The same for the character-pair index: each pair of neighbouring Chinese,
// Japanese or Korean characters in a literal run, and each such character
// that has no neighbour of its kind, as a prefix. Empty when there is none.
QString searchBigramMatch(const QString &likePattern);

enum class SearchIndexKind { None, Trigrams, Bigrams };
struct SearchIndexPlan {
    SearchIndexKind kind = SearchIndexKind::None;
    QString match; // the MATCH expression for the kind's index
};
// Which index serves the pattern: trigrams when the pattern has a run of
// three, else character pairs, else none (the query scans).
SearchIndexPlan searchIndexPlan(const QString &likePattern);

// A subquery of the IDs that may match, as column ztcandidate: the index's
// hits for the MATCH expression bound as ?2, the logged rows and the rows
// past the watermark. Used inside a statement, it reads one state of the
// index.
QString searchIndexCandidatesSql(const QString &table, SearchIndexKind kind);
// How many candidates that subquery gives, counted up to limit (then limit).
qint64 countSearchIndexCandidates(Connection &db, const QString &table, const SearchIndexPlan &plan,
                                  qint64 limit);
// How far the index is behind: logged rows plus rows past the watermark,
// counted up to limit.
qint64 searchIndexBacklog(Connection &db, const QString &table, qint64 limit);

} // namespace zettors
