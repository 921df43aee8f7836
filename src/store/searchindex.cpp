#include "store/searchindex.h"

#include "startup/settingskeys.h"
#include "store/likepattern.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace zettors
{

namespace
{

// Longest keyword part that gives trigrams; a pasted paragraph needs no more
// to narrow the candidates down.
constexpr int kMaxTrigrams = 24;

QString triggerName(const QString &table, const char *suffix)
{
    return searchIndexName(table) + QLatin1String(suffix);
}

QString sizeTableName(const QString &table)
{
    return searchIndexName(table) + QStringLiteral("_docsize");
}

QString createIndexSql(const QString &table)
{
    return QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(ZTHEAD, ZTTEXT, ZTLINK, "
                          "content='', tokenize='trigram case_sensitive 0', detail=none)")
        .arg(quoteIdentifier(searchIndexName(table)));
}

// The three triggers. An update or delete removes a row's entry only when it
// is there (its ID is in the size table): while an index is being filled,
// rows that were not reached yet have none.
QStringList createTriggerSql(const QString &table)
{
    const QString index = quoteIdentifier(searchIndexName(table));
    const QString target = quoteIdentifier(table);
    const QString add = QStringLiteral("INSERT INTO %1(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                                       "VALUES (new.ID, new.ZTHEAD, new.ZTTEXT, new.ZTLINK);")
                            .arg(index);
    const QString remove =
        QStringLiteral("INSERT INTO %1(%1, rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                       "SELECT 'delete', old.ID, old.ZTHEAD, old.ZTTEXT, old.ZTLINK "
                       "WHERE EXISTS (SELECT 1 FROM %2 WHERE id = old.ID);")
            .arg(index, quoteIdentifier(sizeTableName(table)));
    return {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
            .arg(quoteIdentifier(triggerName(table, "_ai")), target, add),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
            .arg(quoteIdentifier(triggerName(table, "_ad")), target, remove),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF ID, ZTHEAD, ZTTEXT, ZTLINK ON %2 "
                       "BEGIN %3 %4 END")
            .arg(quoteIdentifier(triggerName(table, "_au")), target, remove, add),
    };
}

// The stored CREATE text of a schema object; empty when there is none.
QString schemaSql(Connection &db, const QString &type, const QString &name)
{
    Statement row(db,
                  QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = ? AND name = ? "
                                 "COLLATE NOCASE"),
                  {type, name});
    return row.next() ? row.text(0) : QString();
}

bool hasIndexedColumns(Connection &db, const QString &table)
{
    QStringList names;
    Statement query(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    while (query.next())
        names << query.text(0).toUpper();
    for (const QString &column : {QStringLiteral("ID"), QStringLiteral("ZTHEAD"),
                                  QStringLiteral("ZTTEXT"), QStringLiteral("ZTLINK")}) {
        if (!names.contains(column))
            return false;
    }
    return true;
}

qint64 countRows(Connection &db, const QString &table, bool &ok)
{
    Statement row(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
    ok = row.next();
    return ok ? row.integer(0) : 0;
}

// ---- which characters the index may be asked for ---------------------------

// A pattern character can go into a trigram only when the index folds every
// character that the LIKE takes for it to the same thing. The index folds
// with its own (older, smaller) table, so the classes where the two disagree
// are found once by asking an index in memory.
struct FoldCheck {
    bool supported = false;
    std::vector<char32_t> unsafe; // sorted folded characters
};

std::string utf8(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString();
}

FoldCheck checkFolding()
{
    FoldCheck check;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return check;
    }
    auto run = [db](const char *sql) {
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    if (!run("CREATE VIRTUAL TABLE probe USING fts5(x, content='', "
             "tokenize='trigram case_sensitive 0', detail=none)")) {
        sqlite3_close_v2(db);
        return check;
    }
    check.supported = true;

    // Every character beyond ASCII that the LIKE folds to another one,
    // followed by two caseless characters: each row holds one trigram.
    std::vector<std::pair<char32_t, char32_t>> pairs; // (folded, original)
    for (char32_t c = 0x80; c < 0x20000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t folded = likeFold(c);
        if (folded != c)
            pairs.emplace_back(folded, c);
    }
    std::sort(pairs.begin(), pairs.end());
    const std::u32string tail = U"\uE000\uE001";
    run("BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO probe(rowid, x) VALUES (?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string text = utf8(std::u32string(1, pairs[i].second) + tail);
        sqlite3_bind_int64(insert, 1, sqlite3_int64(i + 1));
        sqlite3_bind_text(insert, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    run("COMMIT");

    std::vector<bool> found(pairs.size(), false);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM probe WHERE probe MATCH ?", -1, &query, nullptr);
    for (size_t i = 0; i < pairs.size();) {
        const char32_t folded = pairs[i].first;
        const std::string match = '"' + utf8(std::u32string(1, folded) + tail) + '"';
        sqlite3_bind_text(query, 1, match.data(), int(match.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(query) == SQLITE_ROW) {
            const auto row = size_t(sqlite3_column_int64(query, 0));
            if (row >= 1 && row <= pairs.size() && pairs[row - 1].first == folded)
                found[row - 1] = true;
        }
        sqlite3_reset(query);
        size_t j = i;
        bool agrees = true;
        for (; j < pairs.size() && pairs[j].first == folded; ++j)
            agrees = agrees && found[j];
        if (!agrees)
            check.unsafe.push_back(folded);
        i = j;
    }
    sqlite3_finalize(query);
    sqlite3_close_v2(db);
    return check;
}

const FoldCheck &foldCheck()
{
    static const FoldCheck check = checkFolding();
    return check;
}

bool indexable(char32_t c)
{
    // Bytes that are not UTF-8 read as values beyond Unicode in the matcher.
    if (c > 0x10FFFF || c == 0)
        return false;
    const auto &unsafe = foldCheck().unsafe;
    return !std::binary_search(unsafe.begin(), unsafe.end(), c);
}

// ---- the process's knowledge of finished indexes ---------------------------

QMutex g_readyMutex;
QSet<QString> g_ready;

QString readyKey(const QString &dbPath, const QString &table)
{
    // SQLite compares table names without regard to ASCII case.
    QString name = table;
    for (QChar &c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return QFileInfo(dbPath).absoluteFilePath() + QLatin1Char('\n') + name;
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

} // namespace

QString searchIndexName(const QString &table)
{
    return QStringLiteral("ztfts_") + table;
}

QStringList searchIndexColumns()
{
    return {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"), QStringLiteral("ZTLINK")};
}

bool searchIndexSupported()
{
    return foldCheck().supported;
}

bool searchIndexEnabled()
{
    return readSetting(Setting::searchIndex).trimmed() != QLatin1String("0");
}

bool hasSearchIndex(Connection &db, const QString &table)
{
    if (schemaSql(db, QStringLiteral("table"), searchIndexName(table)) != createIndexSql(table))
        return false;
    const QStringList triggers = createTriggerSql(table);
    const char *suffixes[] = {"_ai", "_ad", "_au"};
    for (int i = 0; i < 3; ++i) {
        if (schemaSql(db, QStringLiteral("trigger"), triggerName(table, suffixes[i])) !=
            triggers.at(i))
            return false;
    }
    return true;
}

bool dropSearchIndex(Connection &db, const QString &table)
{
    for (const char *suffix : {"_ai", "_ad", "_au"}) {
        if (!db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") +
                     quoteIdentifier(triggerName(table, suffix))))
            return false;
    }
    // Only a virtual table of that name is the index; a user's own table
    // called so is left alone.
    const QString existing = schemaSql(db, QStringLiteral("table"), searchIndexName(table));
    if (existing.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive) &&
        !db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(searchIndexName(table))))
        return false;
    setSearchIndexReady(db.path(), table, false);
    return true;
}

bool ensureSearchIndex(Connection &db, const QString &table)
{
    if (!searchIndexEnabled() || !searchIndexSupported())
        return true;
    if (hasSearchIndex(db, table))
        return true;
    if (db.error().isError())
        return false;
    if (!hasIndexedColumns(db, table))
        return !db.error().isError();
    if (!dropSearchIndex(db, table) || !db.exec(createIndexSql(table)))
        return false;
    for (const QString &sql : createTriggerSql(table)) {
        if (!db.exec(sql))
            return false;
    }
    return true;
}

bool searchIndexComplete(Connection &db, const QString &table)
{
    bool ok = false;
    const qint64 rows = countRows(db, table, ok);
    if (!ok)
        return false;
    const qint64 indexed = countRows(db, sizeTableName(table), ok);
    return ok && rows == indexed;
}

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
    // The usual start: a complete index, which a read-only file can tell too.
    if (hasSearchIndex(db, table) && searchIndexComplete(db, table)) {
        result.complete = true;
        setSearchIndexReady(db.path(), table, true);
        return result;
    }
    bool ready = false;
    if (!inChunk(db, [&] {
            if (!ensureSearchIndex(db, table))
                return false;
            ready = hasSearchIndex(db, table) && searchIndexComplete(db, table);
            return !db.error().isError();
        }))
        return fail();
    if (ready) {
        result.complete = true;
        setSearchIndexReady(db.path(), table, true);
        return result;
    }
    if (!hasSearchIndex(db, table))
        return result; // the setting is off, or the table cannot have one

    const QString index = quoteIdentifier(searchIndexName(table));
    const QString source = quoteIdentifier(table);
    const QString boundSql =
        QStringLiteral("SELECT ID FROM %1 WHERE ID > ? ORDER BY ID LIMIT 1 OFFSET ?").arg(source);
    const QString fillSql =
        QStringLiteral("INSERT INTO %1(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                       "SELECT ID, ZTHEAD, ZTTEXT, ZTLINK FROM %2 WHERE ID > ? AND ID <= ? "
                       "AND NOT EXISTS (SELECT 1 FROM %3 WHERE id = %2.ID)")
            .arg(index, source, quoteIdentifier(sizeTableName(table)));
    constexpr qint64 kAll = std::numeric_limits<qint64>::max();
    qint64 done = std::numeric_limits<qint64>::min();
    // No chunk duration: everything in one transaction (a batch that holds
    // the file anyway, or a test).
    qint64 rowsPerChunk = chunkMilliseconds > 0 ? 256 : std::numeric_limits<qint32>::max();
    bool rebuilt = false;
    for (;;) {
        if (cancel && cancel->load()) {
            result.cancelled = true;
            return result;
        }
        QElapsedTimer timer;
        timer.start();
        bool finished = false;
        bool restart = false;
        qint64 upTo = kAll;
        const bool ok = inChunk(db, [&] {
            // The index may have been dropped or remade by another connection.
            if (!hasSearchIndex(db, table)) {
                restart = true;
                return !db.error().isError();
            }
            {
                Statement bound(db, boundSql, {done, rowsPerChunk - 1});
                if (bound.next())
                    upTo = bound.integer(0);
                if (bound.hasError())
                    return false;
            }
            if (!db.exec(fillSql, {done, upTo}))
                return false;
            result.added += db.changes();
            if (upTo != kAll)
                return true;
            finished = true;
            if (searchIndexComplete(db, table))
                return true;
            if (db.error().isError() || rebuilt)
                return false;
            // Entries of rows that are gone: start again from nothing.
            rebuilt = true;
            restart = true;
            finished = false;
            return dropSearchIndex(db, table) && ensureSearchIndex(db, table);
        });
        if (!ok)
            return fail();
        if (finished) {
            result.complete = true;
            setSearchIndexReady(db.path(), table, true);
            return result;
        }
        if (restart) {
            if (!hasSearchIndex(db, table))
                return result;
            done = std::numeric_limits<qint64>::min();
            continue;
        }
        done = upTo;
        // Chunks of about the asked duration, then a pause as long, so that a
        // writer waiting for the lock gets it.
        if (chunkMilliseconds > 0) {
            const qint64 elapsed = std::max<qint64>(1, timer.elapsed());
            rowsPerChunk = std::clamp<qint64>(rowsPerChunk * chunkMilliseconds / elapsed,
                                              rowsPerChunk / 2 + 1, rowsPerChunk * 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(chunkMilliseconds));
        }
    }
}

SearchIndexDeferral::SearchIndexDeferral(Connection &db, const QString &table)
    : m_db(db), m_table(table)
{
    if (!db.inTransaction() || !hasSearchIndex(db, table))
        return;
    {
        Statement last(db, QStringLiteral("SELECT max(ID) FROM %1").arg(quoteIdentifier(table)));
        if (!last.next())
            return;
        m_lastId = last.integer(0);
    }
    // Until finish() the index misses the batch's rows: no search of this
    // process may use it.
    m_wasReady = searchIndexReady(db.path(), table);
    setSearchIndexReady(db.path(), table, false);
    m_active =
        db.exec(QStringLiteral("DROP TRIGGER ") + quoteIdentifier(triggerName(table, "_ai")));
}

SearchIndexDeferral::~SearchIndexDeferral()
{
    if (m_active && m_wasReady && m_db.isOpen() && !m_db.inTransaction() &&
        hasSearchIndex(m_db, m_table))
        setSearchIndexReady(m_db.path(), m_table, true);
}

bool SearchIndexDeferral::finish()
{
    if (!m_active)
        return true;
    m_active = false;
    const QString fill =
        QStringLiteral("INSERT INTO %1(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                       "SELECT ID, ZTHEAD, ZTTEXT, ZTLINK FROM %2 WHERE ID > ? "
                       "AND NOT EXISTS (SELECT 1 FROM %3 WHERE id = %2.ID)")
            .arg(quoteIdentifier(searchIndexName(m_table)), quoteIdentifier(m_table),
                 quoteIdentifier(sizeTableName(m_table)));
    if (!m_db.exec(fill, {m_lastId}) || !m_db.exec(createTriggerSql(m_table).at(0)))
        return false;
    if (m_wasReady)
        setSearchIndexReady(m_db.path(), m_table, true);
    return true;
}

void deferSearchIndexToCommit(Connection &db, const QString &table)
{
    if (!db.inTransaction())
        return;
    const QString key = QStringLiteral("search index\n") + readyKey(db.path(), table);
    if (db.hasBeforeCommit(key))
        return;
    // Statements of the batch that failed before keep their own error.
    const EngineError before = db.error();
    auto deferral = std::make_shared<SearchIndexDeferral>(db, table);
    // Also remembered when there is nothing to defer, so the check runs once.
    db.beforeCommit(key, [deferral] { return deferral->finish(); });
    if (before.isError())
        db.setError(before.number, before.description);
}

EngineError dropAllSearchIndexes(const QString &connString)
{
    Connection db(connString);
    if (!db.isOpen())
        return db.error();
    if (!db.begin())
        return db.error();
    // Every trigger and virtual table this program named, whatever table they
    // belonged to; the shadow tables go with their virtual table.
    QStringList triggers, indexes;
    {
        Statement rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_schema "
                                          "WHERE substr(name, 1, 6) = 'ztfts_' "
                                          "AND type IN ('trigger', 'table')"));
        while (rows.next()) {
            if (rows.text(0) == QLatin1String("trigger"))
                triggers << rows.text(1);
            else if (rows.text(2).startsWith(QLatin1String("CREATE VIRTUAL TABLE"),
                                             Qt::CaseInsensitive))
                indexes << rows.text(1);
        }
        if (rows.hasError())
            return db.error();
    }
    for (const QString &name : std::as_const(triggers)) {
        if (!db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quoteIdentifier(name)))
            return db.error();
    }
    for (const QString &name : std::as_const(indexes)) {
        if (!db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(name)))
            return db.error();
    }
    if (!db.commit())
        return db.error();
    const QString prefix = QFileInfo(db.path()).absoluteFilePath() + QLatin1Char('\n');
    QMutexLocker lock(&g_readyMutex);
    for (auto it = g_ready.begin(); it != g_ready.end();) {
        if (it->startsWith(prefix))
            it = g_ready.erase(it);
        else
            ++it;
    }
    return {};
}

bool searchIndexReady(const QString &dbPath, const QString &table)
{
    QMutexLocker lock(&g_readyMutex);
    return g_ready.contains(readyKey(dbPath, table));
}

void setSearchIndexReady(const QString &dbPath, const QString &table, bool ready)
{
    QMutexLocker lock(&g_readyMutex);
    if (ready)
        g_ready.insert(readyKey(dbPath, table));
    else
        g_ready.remove(readyKey(dbPath, table));
}

QString searchIndexMatch(const QString &likePattern)
{
    if (!searchIndexSupported())
        return {};
    const QByteArray bytes = likePattern.toUtf8();
    const LikePattern pattern(std::string_view(bytes.constData(), size_t(bytes.size())));
    std::vector<std::u32string> trigrams;
    for (const std::u32string &run : pattern.literalRuns()) {
        // Characters the index folds differently split a run.
        std::u32string part;
        // Trigrams side by side, and the last one, cover every character; the
        // overlapping ones between them would narrow the candidates little
        // and cost the index a list each.
        auto take = [&] {
            auto add = [&](size_t at) {
                std::u32string trigram = part.substr(at, 3);
                if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
                    trigrams.push_back(std::move(trigram));
            };
            if (part.size() >= 3) {
                for (size_t i = 0; i + 3 <= part.size(); i += 3)
                    add(i);
                add(part.size() - 3);
            }
            part.clear();
        };
        for (const char32_t c : run) {
            if (indexable(c))
                part += c;
            else
                take();
        }
        take();
    }
    if (trigrams.empty())
        return {};
    // Any subset still finds every match; keep the ends and spread the rest.
    if (trigrams.size() > size_t(kMaxTrigrams)) {
        std::vector<std::u32string> spread;
        for (int k = 0; k < kMaxTrigrams; ++k)
            spread.push_back(trigrams[size_t(k) * (trigrams.size() - 1) / (kMaxTrigrams - 1)]);
        trigrams = std::move(spread);
    }
    QStringList terms;
    for (const std::u32string &trigram : trigrams) {
        QString term = QString::fromUcs4(trigram.data(), qsizetype(trigram.size()));
        term.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        terms << QLatin1Char('"') + term + QLatin1Char('"');
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace zettors
