/*
 * Turns a LIKE pattern into an FTS5 MATCH expression that finds at least the rows the LIKE would,
 * and builds the SQL that joins those hits with rows the index has not taken in yet. The pattern
 * is cut into literal runs; searchIndexPlan tries trigrams on them first and character pairs
 * after, and the plan's kind then selects the index table in the candidate and count queries.
 * Which characters may go into a trigram is found once per process by a probe in memory. The set
 * of ready indexes is shared between threads and sits behind one mutex.
 */
#include "store/searchindex.h"

#include "startup/settingskeys.h"
#include "store/cjkgrams.h"
#include "store/likepattern.h"
#include "store/searchindexschema.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace zettors
{

namespace
{

// Longest keyword part that gives trigrams; a pasted paragraph needs no more
// to narrow the candidates down.
constexpr int kMaxTrigrams = 48;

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

// Puts each character that likeFold changes into its own row of a probe table, then asks for the
// folded form and sees which rows come back. A folded character is unsafe as soon as one of its
// originals is not found. If a statement fails, its rows are not found either, so a failure only
// makes more characters unsafe.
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
    // With detail=none the index keeps no positions, so a query term must be a single token. That
    // is why each probe text is exactly three characters long.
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
    // Sorting puts the originals of one folded character side by side for the grouping below, and
    // makes the unsafe list come out in ascending order, which the binary search in indexable
    // needs.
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
            // Row IDs start at 1, pairs at 0. A hit counts only when its pair belongs to the group
            // asked for.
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

// ---- the process's knowledge of sound indexes ------------------------------

QMutex g_readyMutex;
QSet<QString> g_ready;

QString readyKey(const QString &dbPath, const QString &table)
{
    // SQLite compares table names without regard to ASCII case.
    QString name = table;
    // Only A to Z are lowered (65 + 32 = 97), so Notes and NOTES share a key while letters beyond
    // ASCII keep their case.
    for (QChar &c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return QFileInfo(dbPath).absoluteFilePath() + QLatin1Char('\n') + name;
}

// Makes an FTS5 string: a quote inside is doubled, so a"b becomes "a""b" and cannot end the term
// early.
QString quotedTerm(const std::u32string &chars)
{
    QString term = QString::fromUcs4(chars.data(), qsizetype(chars.size()));
    term.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + term + QLatin1Char('"');
}

std::vector<std::u32string> literalRunsOf(const QString &likePattern)
{
    // The view handed to LikePattern points into bytes, which must therefore live until the runs
    // have been made.
    const QByteArray bytes = likePattern.toUtf8();
    return LikePattern(std::string_view(bytes.constData(), size_t(bytes.size()))).literalRuns();
}

} // namespace

QString searchIndexName(const QString &table)
{
    return QStringLiteral("ztfts_") + table;
}

QString searchBigramIndexName(const QString &table)
{
    return QStringLiteral("ztcjk_") + table;
}

QString searchIndexLogName(const QString &table)
{
    return QStringLiteral("ztlog_") + table;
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

void forgetSearchIndexesOf(const QString &dbPath)
{
    // The line break that ends the prefix keeps notes.db from also matching notes.db2.
    const QString prefix = QFileInfo(dbPath).absoluteFilePath() + QLatin1Char('\n');
    QMutexLocker lock(&g_readyMutex);
    for (auto it = g_ready.begin(); it != g_ready.end();) {
        if (it->startsWith(prefix))
            it = g_ready.erase(it);
        else
            ++it;
    }
}

// For a pattern with the literal run notes the result is "not" AND "ote" AND "tes". The terms say
// nothing about order or distance, so a hit is only a candidate.
QString searchIndexMatch(const QString &likePattern)
{
    if (!searchIndexSupported())
        return {};
    std::vector<std::u32string> trigrams;
    for (const std::u32string &run : literalRunsOf(likePattern)) {
        // Characters the index folds differently split a run.
        std::u32string part;
        // Every trigram of the part: each one the index does not hold rules
        // candidates out, and a rare one rules out nearly all of them.
        auto take = [&] {
            // Adding to at, and not subtracting from the unsigned size, keeps a part of fewer than
            // three characters from wrapping around; it gives no trigram.
            for (size_t at = 0; at + 3 <= part.size(); ++at) {
                std::u32string trigram = part.substr(at, 3);
                if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end())
                    trigrams.push_back(std::move(trigram));
            }
            part.clear();
        };
        // A trigram must not reach across a skipped character, as the text has no such neighbours:
        // with x unsafe, abxcde gives only cde.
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
        // With 95 trigrams the step is 94 / 47 = 2, so positions 0, 2, 4 and so on up to 94 are
        // taken. More than 48 entries make the step larger than 1, so no position comes twice.
        for (int k = 0; k < kMaxTrigrams; ++k)
            spread.push_back(trigrams[size_t(k) * (trigrams.size() - 1) / (kMaxTrigrams - 1)]);
        trigrams = std::move(spread);
    }
    QStringList terms;
    for (const std::u32string &trigram : trigrams)
        terms << quotedTerm(trigram);
    return terms.join(QStringLiteral(" AND "));
}

// A run of three such characters gives two overlapping pairs; the last character adds nothing of
// its own because the second pair covers it. Characters of other kinds add no term and so set no
// condition.
QString searchBigramMatch(const QString &likePattern)
{
    if (!searchIndexSupported())
        return {};
    QStringList terms;
    auto add = [&terms](const QString &term) {
        if (!terms.contains(term))
            terms << term;
    };
    for (const std::u32string &run : literalRunsOf(likePattern)) {
        for (size_t at = 0; at < run.size(); ++at) {
            if (!isCjkGramChar(run[at]))
                continue;
            const bool next = at + 1 < run.size() && isCjkGramChar(run[at + 1]);
            const bool before = at > 0 && isCjkGramChar(run[at - 1]);
            if (next)
                add(quotedTerm(run.substr(at, 2)));
            else if (!before)
                add(quotedTerm(run.substr(at, 1)) + QLatin1Char('*'));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

SearchIndexPlan searchIndexPlan(const QString &likePattern)
{
    SearchIndexPlan plan;
    plan.match = searchIndexMatch(likePattern);
    if (!plan.match.isEmpty()) {
        plan.kind = SearchIndexKind::Trigrams;
        return plan;
    }
    plan.match = searchBigramMatch(likePattern);
    if (!plan.match.isEmpty())
        plan.kind = SearchIndexKind::Bigrams;
    return plan;
}

// Leaves ?1 to the surrounding statement. UNION drops duplicates, so a logged row that is also a
// hit comes once. An ID from the log may belong to a deleted row, so the outer query has to look
// it up in the table. A kind of None would name the trigram index, so callers need a plan that has
// a match.
QString searchIndexCandidatesSql(const QString &table, SearchIndexKind kind)
{
    const QString index = quoteIdentifier(
        kind == SearchIndexKind::Bigrams ? searchBigramIndexName(table) : searchIndexName(table));
    return QStringLiteral("SELECT rowid AS ztcandidate FROM %1 WHERE %1 MATCH ?2 "
                          "UNION SELECT id FROM %2 UNION SELECT ID FROM %3 WHERE ID > %4")
        .arg(index, quoteIdentifier(searchIndexLogName(table)), quoteIdentifier(table),
             watermarkSql(table));
}

// The inner LIMIT stops the index walk early. With limit 1000 and 300 hits, the backlog is counted
// only up to 700, so the sum stays within the limit.
qint64 countSearchIndexCandidates(Connection &db, const QString &table, const SearchIndexPlan &plan,
                                  qint64 limit)
{
    const QString index =
        quoteIdentifier(plan.kind == SearchIndexKind::Bigrams ? searchBigramIndexName(table)
                                                              : searchIndexName(table));
    Statement count(
        db,
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT ?)")
            .arg(index),
        {plan.match, limit});
    if (!count.next())
        return limit; // an error shows again in the query, which handles it
    const qint64 hits = count.integer(0);
    return hits >= limit ? limit : hits + searchIndexBacklog(db, table, limit - hits);
}

// The LIMIT applies to the log and the new rows together, so a large backlog is not counted to its
// end. A failed count gives limit too, which reads as far behind.
qint64 searchIndexBacklog(Connection &db, const QString &table, qint64 limit)
{
    Statement count(db,
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 UNION ALL "
                                   "SELECT 1 FROM %2 WHERE ID > %3 LIMIT ?)")
                        .arg(quoteIdentifier(searchIndexLogName(table)), quoteIdentifier(table),
                             watermarkSql(table)),
                    {limit});
    return count.next() ? std::min(count.integer(0), limit) : limit;
}

} // namespace zettors
