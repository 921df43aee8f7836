/*
 * Checks the full-text index kept beside a notebook table by running each search twice, through
 * the index and as a plain scan, and comparing ids in list order. An index is first created, then
 * filled; writes made after that are covered by a watermark and a log until the next fill. The
 * helpers open a new connection per call, so they see committed data, and they share a per-table
 * ready flag that decides whether dbQuery() may use the index. Small tables of patterns and texts
 * check how the match expressions are formed. The corpora come from fixed seeds, so a failure
 * repeats.
 */
#include "browse/fielddiscovery.h"
#include "browse/titlequery.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "store/cjkgrams.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "store/searchindex.h"
#include "store/searchindexbuilder.h"
#include "store/tables.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace zettors;
using zettors::test::SnippetFixture;
using zettors::test::TestEnvironment;

namespace
{

// The default columns of query(). The second list leaves out the body, so a word that stands only
// in ZTTEXT must not be found with it.
const QStringList kWithText = {"ZTHEAD", "ZTTEXT", "ZTLINK"};
const QStringList kTitleAndLink = {"ZTHEAD", "ZTLINK"};

// Words of the generated notebook: plain English, capitals, accents, letters
// whose case variants lie outside ASCII (Kelvin sign, long s, final sigma,
// Deseret), Chinese words of two and more characters, and the characters the
// search treats specially.
const char *const kWords[] = {
    "report",
    "harbour",
    "lantern",
    "quasarite",
    "meeting",
    "garden",
    "Report",
    "REPORT",
    "Café",
    "CAFÉ",
    "naïve",
    "Straße",
    "STRASSE",
    "σοφίας",
    "ΣΟΦΙΑΣ",
    "σοφιας",
    "\u212Aelvin",
    "kelvin",
    "\u017Ftar",
    "star",
    "数据",
    "数据库",
    "笔记本",
    "搜索引擎",
    "100%",
    "a_b",
    "[x]",
    "don't",
    "2024",
    "\U00010400\U00010428x",
    "\U00010428\U00010428x",
    "ÅNGSTRÖM",
    "\u212Bngström",
    "tab\there",
    "ǅemal",
    "ǆemal",
    // Case pairs newer than the index's own folding table.
    "\u1C80ера",
    "вера",
    "\u1C90\u1C91\u1C92",
    "\u10D0\u10D1\u10D2",
};

// bounded() excludes its upper limit, so the array size is a valid argument and each entry is
// equally likely. The size is cast to int to pick the signed overload.
QString word(QRandomGenerator &random)
{
    return QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]);
}

// Joins with single blanks and adds none at the ends; a count of 0 gives an empty string. Each
// word takes one draw from the generator, so a changed count shifts everything drawn after it.
QString words(QRandomGenerator &random, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << word(random);
    return out.join(QLatin1Char(' '));
}

// Adds count generated records through plain SQL, in one transaction.
void addCorpus(const ConnectionState &conn, int count, quint32 seed)
{
    // The seed alone decides the rows. Two calls with different seeds give different halves of a
    // notebook, and the same seed gives the same text again.
    QRandomGenerator random(seed);
    Connection db(conn.connString);
    // In a helper, a failing QVERIFY records the failure and returns from the helper, not from the
    // test that called it. The test goes on with whatever the helper has done so far.
    QVERIFY(db.begin());
    const QString sql =
        QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                       "VALUES (?, ?, ?, ?, ?, '')")
            .arg(quoteIdentifier(conn.table));
    for (int i = 0; i < count; ++i) {
        // About one row in a hundred gets a type of fourteen digits, the date followed by the row
        // number padded to six places: row 42 gives 20240101000042. The others get a null string.
        const QString type = random.bounded(100) == 0
                                 ? QStringLiteral("20240101%1").arg(i, 6, 10, QChar('0'))
                                 : QString();
        // Few distinct dates, so the ID decides the order of many rows.
        const QString date = QStringLiteral("2024-0%1-1%2 10:00:00")
                                 .arg(1 + random.bounded(9))
                                 .arg(random.bounded(10));
        // About a third of the rows get a path that contains a corpus word, so a keyword can match
        // through the link alone. The rest are split between a null QString and an empty QVariant,
        // which puts both kinds of missing link into the table.
        const QVariant link = random.bounded(3) == 0
                                  ? QVariant(QStringLiteral("/notes/%1.txt").arg(word(random)))
                                  : QVariant(random.bounded(2) ? QString() : QVariant());
        // The values stand in a braced list, which C++ evaluates from left to right. The title
        // words are therefore drawn before the body words, and the corpus does not depend on the
        // compiler.
        QVERIFY2(db.exec(sql, {words(random, 2 + random.bounded(4)),
                               words(random, 5 + random.bounded(25)), type, date, link}),
                 qPrintable(db.error().description));
    }
    QVERIFY(db.commit());
}

// Creates the index but does not index rows that are already there: in initTestCase() the fill
// that follows still reports all 5000 of them as added.
void ensureIndex(const ConnectionState &conn)
{
    Connection db(conn.connString);
    QVERIFY(db.begin());
    QVERIFY2(ensureSearchIndex(db, conn.table), qPrintable(db.error().description));
    QVERIFY(db.commit());
}

// After this the index holds the rows present now, and later writes count as changes to a filled
// index. A test that needs rows past the watermark has to add them after this call.
void buildIndex(const ConnectionState &conn)
{
    ensureIndex(conn);
    const IndexFillResult fill = fillSearchIndex(conn.connString, conn.table, 0);
    QVERIFY2(!fill.error.isError(), qPrintable(fill.error.description));
    QVERIFY(fill.complete);
    QVERIFY(searchIndexReady(dataSourceOf(conn.connString), conn.table));
}

// box is the text as typed. searchKeyword() turns it into the keyword here, and likePattern()
// makes the pattern from that keyword later, so both ways of searching start from the same value.
TitleQuery query(const QString &box, const QStringList &columns = kWithText)
{
    TitleQuery q;
    q.columns = columns;
    q.keyword = searchKeyword(box);
    return q;
}

// ids and titles are parallel lists in the order the query returned, so comparing two of them
// checks the sorting as well as the set of rows. usedIndex starts as false, so an Outcome returned
// early counts as not served.
struct Outcome {
    QList<qint32> ids;
    QStringList titles;
    bool usedIndex = false;
};

// The search as the window runs it, with the index taken as ready or not.
Outcome run(const ConnectionState &conn, const TitleQuery &q, bool indexReady)
{
    // The flag outlives this call: a run with false leaves the table marked as not ready for the
    // next dbQuery(). True only permits the index; dbQuery() may still decide to scan.
    setSearchIndexReady(dataSourceOf(conn.connString), conn.table, indexReady);
    Outcome out;
    const TitleQueryResult result = dbQuery(conn, q, &out.usedIndex);
    // QVERIFY does a plain return and so cannot stand in a function with a result. The error goes
    // to the log, where it explains a comparison that fails afterwards.
    if (result.error.isError())
        qWarning() << "dbQuery:" << result.messageText();
    for (const TitleRow &row : result.rows) {
        out.ids << row.id;
        out.titles << row.title;
    }
    return out;
}

// The statement must select the ID first and the title second. It ignores the ready flag, since it
// runs the given SQL as it stands.
Outcome rowsOf(const ConnectionState &conn, const QString &sql, const QVariantList &params)
{
    Outcome out;
    Connection db(conn.connString);
    Statement rows(db, sql, params);
    while (rows.next()) {
        out.ids << qint32(rows.integer(0));
        out.titles << rows.text(1);
    }
    // The loop ends in the same way after the last row and after an error, so the difference has
    // to be asked for here.
    if (!rows.isValid() || rows.hasError())
        qWarning() << "query:" << db.error().description;
    return out;
}

// The query through the index whatever it would cost; usedIndex is false when
// the index cannot serve the keyword at all.
Outcome throughIndex(const ConnectionState &conn, const TitleQuery &q)
{
    const QString pattern = likePattern(q.keyword);
    const SearchIndexPlan plan = searchIndexPlan(pattern);
    // An empty Outcome is not the same as no hits. Callers look at usedIndex before they compare
    // ids, or pass keywords the index is known to serve.
    if (plan.kind == SearchIndexKind::None)
        return {};
    // The LIKE pattern is bound along with the match expression because the latter is wider. The
    // pattern %aaaa% gives only the term "aaa", which a row with three letters a satisfies too;
    // the pattern sorts such rows out.
    Outcome out =
        rowsOf(conn, indexedTitleQuerySql(conn.table, q, plan.kind), {pattern, plan.match});
    out.usedIndex = true;
    return out;
}

// The reference for the comparisons: it reads the table itself and takes the pattern as its single
// parameter, so no state of the index can change its answer.
Outcome byScan(const ConnectionState &conn, const TitleQuery &q)
{
    return rowsOf(conn, titleQuerySql(conn.table, q), {likePattern(q.keyword)});
}

QList<qint64> ids(const ConnectionState &conn, const QString &sql)
{
    Connection db(conn.connString);
    Statement rows(db, sql);
    QList<qint64> out;
    while (rows.next())
        out << rows.integer(0);
    return out;
}

// Gives -1 when there is no row to read, so a statement that fails cannot pass for an expected
// count of 0.
qint64 count(const ConnectionState &conn, const QString &sql)
{
    Connection db(conn.connString);
    Statement row(db, sql);
    return row.next() ? row.integer(0) : -1;
}

// Counts the changes to already indexed rows that the index has not taken in yet. A complete fill
// brings this to 0; rows past the watermark are not counted.
qint64 logged(const ConnectionState &conn)
{
    return count(conn, QStringLiteral("SELECT count(*) FROM %1")
                           .arg(quoteIdentifier(searchIndexLogName(conn.table))));
}

// FTS5 keeps one row per indexed document in its _docsize table. Reading that shows what has been
// tokenised, whatever a search would return. It covers the trigram index; the bigram index has a
// table of its own.
QList<qint64> indexedIds(const ConnectionState &conn)
{
    return ids(conn, QStringLiteral("SELECT id FROM %1 ORDER BY id")
                         .arg(quoteIdentifier(searchIndexName(conn.table) + "_docsize")));
}

// After a catch-up every row is indexed, nothing else is, the index is
// sound, and searches through it find what the scan finds.
void expectInStep(const ConnectionState &conn, const QStringList &keywords)
{
    // This fill changes what is being tested. Checks on an index that lags behind, such as hits()
    // straight after a write, have to come before expectInStep().
    const IndexFillResult fill = fillSearchIndex(conn.connString, conn.table, 0);
    QVERIFY2(!fill.error.isError(), qPrintable(fill.error.description));
    QVERIFY(fill.complete);
    QCOMPARE(logged(conn), 0);
    // Whole id lists are compared, not counts, since one missing row and one left over would
    // cancel out in a count.
    QCOMPARE(indexedIds(conn),
             ids(conn,
                 QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(quoteIdentifier(conn.table))));
    {
        // The inner block closes this connection before the searches below open theirs.
        Connection db(conn.connString);
        QVERIFY(hasSearchIndex(db, conn.table));
        for (const QString &index :
             {searchIndexName(conn.table), searchBigramIndexName(conn.table)}) {
            // FTS5 takes commands as an insert into a column named like the table, hence the same
            // name twice. The statement fails if the index structure is inconsistent, so its
            // success is the check.
            QVERIFY2(db.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('integrity-check')")
                                 .arg(quoteIdentifier(index))),
                     qPrintable(db.error().description));
        }
    }
    for (const QString &keyword : keywords) {
        // The forced way comes first and must really have been used; otherwise the comparison with
        // the scan would say nothing about the index. The run() below then checks the choice
        // dbQuery() makes by itself.
        const Outcome indexed = throughIndex(conn, query(keyword));
        QVERIFY2(indexed.usedIndex, qPrintable(keyword));
        QCOMPARE(indexed.ids, byScan(conn, query(keyword)).ids);
        QCOMPARE(run(conn, query(keyword), true).ids, indexed.ids);
    }
    setSearchIndexReady(dataSourceOf(conn.connString), conn.table, true);
}

// Searches through the index without the scan as reference, so it also works while changes are
// pending. The keyword must be one the index can serve: for others the plan is None and the result
// is 0, the same as for no match.
int hits(const ConnectionState &conn, const QString &keyword)
{
    return int(throughIndex(conn, query(keyword)).ids.size());
}

// Counts tables and triggers alike by the three name prefixes, so 0 means that nothing of an index
// is left for any table. substr() is used because the underscore in the prefixes would be a
// wildcard in LIKE.
qint64 schemaObjects(const ConnectionState &conn)
{
    Connection db(conn.connString);
    Statement row(db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE "
                                     "substr(name, 1, 6) IN ('ztfts_', 'ztcjk_', 'ztlog_')"));
    return row.next() ? row.integer(0) : -1;
}

} // namespace

// m_corpus is filled once and then only read, because building it is the costly part. Tests that
// write make a SnippetFixture of their own, so they do not depend on the order in which they run.
class TestSearchIndex : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<SnippetFixture> m_corpus; // shared by the result comparisons

private slots:
    void initTestCase()
    {
        // Qt Test runs no test function when initTestCase() fails, so a SQLite without the needed
        // support ends the run here with one clear failure.
        QVERIFY(searchIndexSupported());
        m_env = std::make_unique<TestEnvironment>();
        // cleanup() and the test of the setting write settings, so the file is moved into the test
        // environment before anything else happens.
        app().settingsFile = m_env->path("zettors.ini");
        app().programFolder = m_env->root();
        m_corpus = std::make_unique<SnippetFixture>();
        // Half the notebook is indexed, half is written past the watermark.
        addCorpus(m_corpus->conn(), 5000, 1);
        // Created after the first 5000 rows on purpose: these were written with no trigger in
        // place, while the next 5000 are written with the triggers there.
        ensureIndex(m_corpus->conn());
        QCOMPARE(fillSearchIndex(m_corpus->conn().connString, "Memo", 0).added, qint64(5000));
        addCorpus(m_corpus->conn(), 5000, 2);
        // added counts what this fill took in, not the size of the index. It is 5000 again
        // although the index now holds 10000 rows.
        const IndexFillResult fill = fillSearchIndex(m_corpus->conn().connString, "Memo", 0);
        QVERIFY(fill.complete);
        QCOMPARE(fill.added, qint64(5000));
    }
    void cleanup()
    {
        // Runs after each test function and each data row. The setting is put back here and not in
        // the test that changes it, because a failed check leaves that test early and the index
        // would stay off for the tests after it.
        stopSearchIndexBuilds();
        writeSetting(Setting::searchIndex, "1");
    }
    void cleanupTestCase() { m_corpus.reset(); }

    // The text between wildcards falls into runs, and each run of three or more characters gives
    // its overlapping trigrams, folded to lower case, quoted and joined by AND. Shorter runs give
    // nothing. An empty expression means that trigrams cannot narrow the search, not that nothing
    // matches.
    void matchExpression_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("match");
        QTest::newRow("word") << "%report%"
                              << "\"rep\" AND \"epo\" AND \"por\" AND \"ort\"";
        QTest::newRow("folded") << "%RePort%"
                                << "\"rep\" AND \"epo\" AND \"por\" AND \"ort\"";
        QTest::newRow("every trigram") << "%abcdef%"
                                       << "\"abc\" AND \"bcd\" AND \"cde\" AND \"def\"";
        QTest::newRow("two chinese characters") << "%数据%"
                                                << "";
        // Length counts in characters, not bytes: these three take nine bytes in UTF-8 but form
        // one trigram.
        QTest::newRow("three chinese characters") << "%数据库%"
                                                  << "\"数据库\"";
        QTest::newRow("two letters") << "%ab%"
                                     << "";
        QTest::newRow("only wildcards") << "%"
                                        << "";
        QTest::newRow("underscores") << "%___%"
                                     << "";
        // Both runs, ab and cd, are one character short. They are not joined across the
        // underscore, which stands for a character that is not known.
        QTest::newRow("underscore splits") << "%ab_cd%"
                                           << "";
        QTest::newRow("underscore leaves a run") << "%a_bcd%"
                                                 << "\"bcd\"";
        // A class stands for one of several characters, so it ends a run like a wildcard and its
        // letters do not enter the expression.
        QTest::newRow("class splits") << "%[ab]cde%"
                                      << "\"cde\"";
        QTest::newRow("two runs") << "%abc%xyz%"
                                  << "\"abc\" AND \"xyz\"";
        // The trigram aaa occurs at two positions in aaaa, but asking for it twice would add no
        // condition.
        QTest::newRow("repeated trigram once") << "%aaaa%"
                                               << "\"aaa\"";
        // The run is a"bc with the trigrams a"b and "bc. Inside an FTS5 string a quote is written
        // twice, so the second term begins with three quotes: one opens the string and two stand
        // for the character.
        QTest::newRow("quote doubled") << "%a\"bc%"
                                       << "\"a\"\"b\" AND \"\"\"bc\"";
        QTest::newRow("underscore leaves two runs") << "%abcd_wxyz%"
                                                    << "\"abc\" AND \"bcd\" AND \"wxy\" AND "
                                                       "\"xyz\"";
        // Without a closing bracket there is no class, so the bracket counts as the first of three
        // literal characters.
        QTest::newRow("unclosed bracket is a letter") << "%[ab%"
                                                      << "\"[ab\"";
    }
    void matchExpression()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, match);
        QCOMPARE(searchIndexMatch(pattern), match);
    }

    // Covers the choice between the two indexes. A run of three characters goes to the trigrams;
    // shorter Chinese, kana or hangul runs go to the pairs; what neither can answer gets None and
    // is left to the scan.
    void bigramMatchExpression_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("match");
        QTest::addColumn<int>("kind");
        const int none = int(SearchIndexKind::None), pairs = int(SearchIndexKind::Bigrams),
                  trigrams = int(SearchIndexKind::Trigrams);
        QTest::newRow("two characters") << "%数据%"
                                        << "\"数据\"" << pairs;
        // Every such character in a text starts a gram, either with its neighbour or alone at the
        // end of its run. A prefix query for one character therefore finds it at any position.
        QTest::newRow("one character") << "%数%"
                                       << "\"数\"*" << pairs;
        // The letter x is dropped from the expression, so the index alone would also return rows
        // without it. The LIKE pattern has to check the rest.
        QTest::newRow("after a letter") << "%x数%"
                                        << "\"数\"*" << pairs;
        QTest::newRow("two runs") << "%数据%库%"
                                  << "\"数据\" AND \"库\"*" << pairs;
        QTest::newRow("kana and hangul") << "%カナ%한%"
                                         << "\"カナ\" AND \"한\"*" << pairs;
        QTest::newRow("three characters take trigrams") << "%数据库%"
                                                        << "" << trigrams;
        // These count as letters, not as characters without case, so no pair is formed and the
        // plan stays None.
        QTest::newRow("fullwidth letters have case") << "%Ａ%"
                                                     << "" << none;
        QTest::newRow("ideograph beyond the BMP") << "%\U00020000%"
                                                  << "" << none;
        QTest::newRow("latin") << "%ab%"
                               << "" << none;
    }
    void bigramMatchExpression()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, match);
        QFETCH(int, kind);
        // For the trigram rows the match column is left blank and only the chosen kind is checked;
        // their expressions are covered by matchExpression().
        if (kind != int(SearchIndexKind::Trigrams))
            QCOMPARE(searchBigramMatch(pattern), match);
        const SearchIndexPlan plan = searchIndexPlan(pattern);
        QCOMPARE(int(plan.kind), kind);
        if (kind == int(SearchIndexKind::Bigrams))
            QCOMPARE(plan.match, match);
    }

    // Each character gives a gram with the next one of its run, and the last gives one by itself;
    // a blank follows each gram. In ab数x据库. the letter x ends the first run after 数, and the
    // second run gives 据库 and then 库.
    void characterPairsOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grams");
        QTest::newRow("one run") << "文件系统"
                                 << "文件 件系 系统 统 ";
        QTest::newRow("runs and letters") << "ab数x据库."
                                          << "数 据库 库 ";
        QTest::newRow("one character") << "x文"
                                       << "文 ";
        QTest::newRow("punctuation ends a run") << "数，据"
                                                << "数 据 ";
        QTest::newRow("no such characters") << "plain text é"
                                            << "";
    }
    void characterPairsOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, grams);
        // The view below points into this array, so the bytes need a variable that lives through
        // the call.
        const QByteArray bytes = text.toUtf8();
        std::string out;
        appendCjkGrams(std::string_view(bytes.constData(), size_t(bytes.size())), out);
        QCOMPARE(QString::fromStdString(out), grams);
        // Bytes that are not UTF-8 end a run like any other character.
        std::string broken;
        // The bytes are a whole 数, the first two bytes of a character that is cut off, and a whole
        // 据. The broken piece must separate the two, so the pair 数据 does not arise.
        appendCjkGrams("\xE6\x95\xB0\xE6\x95\xE6\x8D\xAE", broken);
        QCOMPARE(QString::fromStdString(broken), QStringLiteral("数 据 "));
    }

    void longKeywordsKeepTheirEnds()
    {
        // 36 letters and digits and 18 Chinese characters, 54 in all and without a wildcard, form
        // one run with 52 different trigrams.
        const QString keyword = QStringLiteral(
            "abcdefghijklmnopqrstuvwxyz0123456789数据库笔记本搜索引擎文件系统目录表格");
        const QStringList terms = searchIndexMatch('%' + keyword + '%').split(" AND ");
        // The bound is 54 - 2 = 52, the number of trigrams in the run, so some must have been left
        // out. Leaving terms out only widens the set of candidates, but the first and the last
        // have to stay.
        QVERIFY(terms.size() < keyword.size() - 2);
        QCOMPARE(terms.first(), QStringLiteral("\"abc\""));
        QCOMPARE(terms.last(), QStringLiteral("\"录表格\""));
    }

    // A 1 needs a run of three characters or a short Chinese run. The rows with 0 have neither: re
    // is two letters, and ___ holds wildcards alone. With -1 the use of the index is left open,
    // yet the results are compared all the same.
    void sameResultsWithAndWithoutIndex_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("usesIndex"); // 1 yes, 0 no, -1 either (folding decides)
        QTest::newRow("rare word") << "quasarite" << 1;
        QTest::newRow("common word") << "report" << 1;
        QTest::newRow("capitals") << "REPORT" << 1;
        QTest::newRow("two words") << "harbour lantern" << 1;
        QTest::newRow("asterisk between") << "garden*meeting" << 1;
        QTest::newRow("accented capitals") << "CAFÉ" << 1;
        QTest::newRow("sharp s") << "straße" << 1;
        QTest::newRow("greek") << "σοφίας" << -1;
        QTest::newRow("final sigma") << "σοφιασ" << -1;
        QTest::newRow("kelvin") << "kelvin" << -1;
        QTest::newRow("long s") << "star" << -1;
        QTest::newRow("angstrom") << "ångström" << -1;
        QTest::newRow("deseret") << "\U00010400\U00010400x" << -1;
        QTest::newRow("titlecase digraph") << "ǆemal" << -1;
        QTest::newRow("rounded ve") << "вера" << -1;
        QTest::newRow("georgian") << "\u10D0\u10D1\u10D2" << -1;
        QTest::newRow("two chinese characters") << "数据" << 1;
        QTest::newRow("one chinese character") << "数" << 1;
        QTest::newRow("chinese pair and a word") << "笔记 report" << 1;
        QTest::newRow("three chinese characters") << "数据库" << 1;
        QTest::newRow("chinese and english") << "笔记本 report" << 1;
        QTest::newRow("underscore") << "rep_rt" << 1;
        // The class gives nothing, but eport still yields epo, por and ort, which is enough for
        // the index. The same holds for eeting in the next row.
        QTest::newRow("class") << "[rh]eport" << 1;
        QTest::newRow("negated class") << "[!x]eeting" << 1;
        QTest::newRow("percent sign") << "100%" << 1;
        QTest::newRow("quote") << "don't" << 1;
        QTest::newRow("digits") << "2024" << 1;
        QTest::newRow("tab") << "tab\the" << 1;
        QTest::newRow("nowhere") << "zzqqzz" << 1;
        QTest::newRow("long phrase") << "harbour lantern quasarite meeting garden report" << 1;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("asterisk only") << "*" << 0;
        QTest::newRow("underscores only") << "___" << 0;
        QTest::newRow("two letters") << "re" << 0;
    }
    void sameResultsWithAndWithoutIndex()
    {
        QFETCH(QString, box);
        QFETCH(int, usesIndex);
        const ConnectionState &conn = m_corpus->conn();
        // Two sort orders are tried: by date with the newest first, and by title with oldestFirst
        // set. As ids are compared in order, both ways of searching must sort alike, ties
        // included.
        for (const bool byTitle : {false, true}) {
            TitleQuery q = query(box);
            q.orderByTitle = byTitle;
            q.oldestFirst = byTitle;
            const Outcome scanned = byScan(conn, q);
            const Outcome indexed = throughIndex(conn, q);
            if (usesIndex >= 0)
                QCOMPARE(indexed.usedIndex, usesIndex == 1);
            // A keyword that is not served gives empty lists, which must not be compared with the
            // rows of the scan.
            if (indexed.usedIndex) {
                QCOMPARE(indexed.ids, scanned.ids);
                QCOMPARE(indexed.titles, scanned.titles);
            }
            // What the window lists, whichever way the query chose.
            const Outcome listed = run(conn, q, true);
            QCOMPARE(listed.ids, scanned.ids);
            // With the flag off, dbQuery() must leave the index alone even though it is present
            // and complete.
            QVERIFY(!run(conn, q, false).usedIndex);
        }
    }

    void frequentWordsScan()
    {
        // A rare word is cheapest through the index; a word in most records
        // is found sooner by the scan, which stops at the list's capacity,
        // than by looking up thousands of candidates.
        QVERIFY(run(m_corpus->conn(), query("quasarite"), true).usedIndex);
        // Three of the forty corpus words are spellings of report and only one is quasarite, so
        // far more records hold the former. The index is marked ready here too; dbQuery() turns it
        // down by its own estimate.
        QVERIFY(!run(m_corpus->conn(), query("report"), true).usedIndex);
    }

    void titleOnlySearchUsesTheIndex()
    {
        const Outcome titles = run(m_corpus->conn(), query("quasarite", kTitleAndLink), true);
        QVERIFY(titles.usedIndex);
        // Guards the comparison below, which two empty lists would pass.
        QVERIFY(!titles.ids.isEmpty());
        QCOMPARE(titles.ids, byScan(m_corpus->conn(), query("quasarite", kTitleAndLink)).ids);
        // Each searched column has to be in the index. ZTTYPE is not, so a match in that column
        // would be missed and the query must be left to the scan; any subset of the indexed
        // columns will do.
        QVERIFY(!searchIndexServes(query("report", {"ZTHEAD", "ZTTEXT", "ZTTYPE"})));
        QVERIFY(searchIndexServes(query("report", {"ZTTEXT"})));
        QVERIFY(searchIndexServes(query("report", {"ZTHEAD"})));
    }

    // Goes through the functions that write records. After a write, hits() asks at once, with no
    // fill in between, since a search must be right while the index still lags; expectInStep()
    // then catches up and compares with the scan. Both indexes are built first, so the writes meet
    // existing triggers.
    void writePathsKeepTheIndexInStep()
    {
        SnippetFixture db;
        db.createTable("Other");
        const ConnectionState &conn = db.conn();
        const QString date = QStringLiteral("2024-01-01 00:00:00");
        db.addRow("Plain", "nothing special here", date, "", "",
                  "11111111111111111111111111111111");
        buildIndex(conn);
        ConnectionState other = conn;
        other.table = "Other";
        buildIndex(other);

        QString handOver;
        const InsertResult inserted = insertRecord(conn, "Plover\r\nzebrafinch", "", "", handOver);
        QVERIFY(inserted.id > 0);
        QCOMPARE(hits(conn, "zebrafinch"), 1);
        QVERIFY(!modRecord(conn, inserted.id, "Kingfisher\r\nwith a nuthatch", "").error.isError());
        QCOMPARE(hits(conn, "zebrafinch"), 0);
        QCOMPARE(hits(conn, "nuthatch"), 1);
        QVERIFY(!dupRecord(conn, inserted.id).isError());
        QCOMPARE(hits(conn, "kingfisher"), 2);
        expectInStep(conn, {"nuthatch", "plain"});

        // The duplicate has to come first in the list: the delete below takes that one, and
        // inserted.id must still be there to be moved to the other table.
        const QList<qint32> copies = throughIndex(conn, query("kingfisher")).ids;
        QVERIFY(!delRecord(conn, {copies.first()}).error.isError());
        QCOMPARE(hits(conn, "kingfisher"), 1);
        // Moving: copy into the other table, then delete here.
        QVERIFY(!copyRecords(conn, "Other", {inserted.id}).isError());
        QVERIFY(!delRecord(conn, {inserted.id}).error.isError());
        QCOMPARE(hits(conn, "kingfisher"), 0);
        QCOMPARE(hits(other, "kingfisher"), 1);
        expectInStep(other, {"kingfisher"});

        // A control character parts the word. The index must find the piece after it, and go on
        // finding it when fixErrors() has rewritten the text.
        const qint32 control = db.addRow("Control", QStringLiteral("bit\x01tern"), date, "", "",
                                         "22222222222222222222222222222222");
        QCOMPARE(hits(conn, "tern"), 1);
        QVERIFY(!fixErrors(conn, {control}).error.isError());
        QVERIFY(db.value(control, "ZTTEXT").toString() != QStringLiteral("bit\x01tern"));
        db.addRow("120417083015 Heronry", "a colony", date, "", "",
                  "33333333333333333333333333333333");
        // Exactly one title begins with such a number; a count of 1 shows that the other titles
        // were left as they were. The digits must then be gone from the search while the name
        // stays.
        QCOMPARE(trimTitles(conn).changed, 1);
        QCOMPARE(hits(conn, "120417"), 0);
        QCOMPARE(hits(conn, "heronry"), 1);
        expectInStep(conn, {"tern", "heronry", "colony"});

        // Both twins get the same ZTMD5 value, while the rows added above have values of their
        // own, so exactly one row may be removed.
        db.addRow("Twin one", "same body", "2024-01-01 00:00:00", "", "",
                  "d41d8cd98f00b204e9800998ecf8427e");
        db.addRow("Twin two", "same body", "2024-02-01 00:00:00", "", "",
                  "d41d8cd98f00b204e9800998ecf8427e");
        QCOMPARE(delDupRec(conn).removed, 1);
        QCOMPARE(hits(conn, "twin"), 1);
        // Pinning changes no indexed column.
        db.exec("UPDATE Memo SET ZTTYPE = '20240101000000' WHERE ZTHEAD = 'Plain'");

        // An import batch: one connection, one transaction.
        {
            Connection batch(conn.connString);
            QVERIFY(batch.begin());
            for (int i = 0; i < 200; ++i)
                QVERIFY(insertRecord(batch, "Memo", QStringLiteral("imported wagtail %1").arg(i),
                                     "", "/import/a.txt", handOver)
                            .id > 0);
            QVERIFY(batch.commit());
        }
        QCOMPARE(hits(conn, "wagtail"), 200);
        // A batch that is rolled back leaves no trace in the index.
        {
            // The index and its log live in the same database as the table, so the rollback has to
            // take back their changes together with the record.
            Connection batch(conn.connString);
            QVERIFY(batch.begin());
            QVERIFY(insertRecord(batch, "Memo", "never stored skylark", "", "", handOver).id > 0);
            batch.rollback();
        }
        QCOMPARE(hits(conn, "skylark"), 0);
        // The word import stands in the imported titles and in their links as well, so it also
        // covers a match in the link column.
        expectInStep(conn, {"wagtail", "twin", "plain", "import"});

        const CompactResult compacted = compactDb(db.path("t.mdb"));
        QVERIFY2(compacted.ok, qPrintable(compacted.message));
        expectInStep(conn, {"wagtail", "heronry"});
    }

    // Two rows are below the watermark when the batch starts, one to be updated and one to be
    // deleted, and 300 new ones come after it. The searches are checked first with these changes
    // pending, then after a fill.
    void batchWritesLeaveTheIndexAlone()
    {
        SnippetFixture db;
        const qint32 kept = db.addRow("Hawfinch", "stout bill");
        const qint32 gone = db.addRow("Bullfinch", "rosy breast 红腹");
        buildIndex(db.conn());
        const QList<qint64> before = indexedIds(db.conn());
        QString handOver;
        {
            Connection batch(db.conn().connString);
            QVERIFY(batch.begin());
            for (int i = 0; i < 300; ++i)
                QVERIFY(insertRecord(batch, "Memo", QStringLiteral("batched crossbill %1").arg(i),
                                     "", "", handOver)
                            .id > 0);
            QVERIFY(batch.exec("UPDATE Memo SET ZTTEXT = 'thick bill' WHERE ID = ?", {kept}));
            QVERIFY(batch.exec("DELETE FROM Memo WHERE ID = ?", {gone}));
            QVERIFY(batch.commit());
        }
        // Nothing was tokenised: the index holds what it held, the two rows
        // below its watermark are logged with the values it holds for them.
        QCOMPARE(indexedIds(db.conn()), before);
        // Just the updated and the deleted row are in the log. The 300 new ones need no entry,
        // because their ids lie past the watermark.
        QCOMPARE(ids(db.conn(), "SELECT id FROM ztlog_Memo ORDER BY id"),
                 (QList<qint64>{kept, gone}));
        // The log keeps the old text, stout bill and not thick bill, since that is what the index
        // still holds for the row and what must be taken out of it later.
        QCOMPARE(count(db.conn(), "SELECT count(*) FROM ztlog_Memo WHERE indexed = 1 AND "
                                  "ZTTEXT IN ('stout bill', 'rosy breast 红腹')"),
                 2);
        // Searches stay exact meanwhile.
        QCOMPARE(hits(db.conn(), "crossbill"), 300);
        // The index still contains these old words. They must be hidden because the log marks
        // their rows as changed, not because they have been removed.
        QCOMPARE(hits(db.conn(), "stout"), 0);
        QCOMPARE(hits(db.conn(), "bullfinch"), 0);
        QCOMPARE(hits(db.conn(), "红腹"), 0);
        QCOMPARE(hits(db.conn(), "thick"), 1);
        // 12, 112, 212 and 120 to 129.
        QCOMPARE(run(db.conn(), query("crossbill 12"), true).ids.size(), 13);

        const IndexFillResult fill = fillSearchIndex(db.conn().connString, "Memo", 0);
        QVERIFY(fill.complete);
        // New rows and logged ones are counted apart: 300 inserts are added, and the one update
        // and the one delete make 2 revised.
        QCOMPARE(fill.added, qint64(300));
        QCOMPARE(fill.revised, qint64(2));
        expectInStep(db.conn(), {"crossbill", "thick", "hawfinch"});
        QCOMPARE(hits(db.conn(), "红腹"), 0);

        // Rolled back, or abandoned with the connection: all as before.
        for (const bool explicitRollback : {true, false}) {
            Connection batch(db.conn().connString);
            QVERIFY(batch.begin());
            QVERIFY(insertRecord(batch, "Memo", "mistle thrush", "", "", handOver).id > 0);
            QVERIFY(batch.exec("DELETE FROM Memo WHERE ID = ?", {kept}));
            // In the second round the transaction is still open when batch goes out of scope, and
            // closing the connection has to undo it. The log must be empty after both, or the next
            // fill would revise a row that never changed.
            if (explicitRollback)
                batch.rollback();
        }
        QCOMPARE(hits(db.conn(), "mistle"), 0);
        QCOMPARE(logged(db.conn()), 0);
        expectInStep(db.conn(), {"hawfinch"});
    }

    // Removes so many rows at once that the delete has to work on sets of ids. The index is built
    // between two lots of copies, so one half of them is indexed and the other lies past the
    // watermark.
    void duplicateRemovalDeletesInSets()
    {
        SnippetFixture db;
        // 1200 copies of one body below the watermark, and 1200 past it.
        const QString digest = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        auto addCopies = [&](int from) {
            Connection c(db.conn().connString);
            QVERIFY(c.begin());
            // The dates are one second apart, so no two copies are equally old: copy 0 has
            // 00:00:00 and copy 1259 has 00:20:59.
            for (int i = from; i < from + 1200; ++i)
                QVERIFY(c.exec("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTDATE, ZTMD5) VALUES (?, "
                               "'the same redstart', ?, ?)",
                               {QStringLiteral("copy %1").arg(i),
                                QStringLiteral("2024-01-01 00:%1:%2")
                                    .arg(i / 60 % 60, 2, 10, QChar('0'))
                                    .arg(i % 60, 2, 10, QChar('0')),
                                digest}));
            QVERIFY(c.commit());
        };
        addCopies(0);
        buildIndex(db.conn());
        addCopies(1200);
        // The catch-up it asks for waits, so the log can be looked at.
        auto hold = std::make_unique<SearchIndexHold>();
        const DupRemovalResult removed = delDupRec(db.conn());
        QVERIFY(!removed.error.isError());
        QCOMPARE(removed.removed, 2399);
        // One of the 2400 copies stays. The log holds 1199 entries and not 1200 because the
        // survivor is one of the first lot; the 1200 removed past the watermark leave no entry.
        QCOMPARE(removed.total, 2400);
        // Only the rows the index held are logged.
        QCOMPARE(logged(db.conn()), 1199);
        QCOMPARE(hits(db.conn(), "redstart"), 1);
        // Background builds are let go again before the index is brought up to date and compared.
        hold.reset();
        expectInStep(db.conn(), {"redstart", "copy"});

        // IDs that are not there count for nothing.
        const DeleteResult none = deleteInSets(db.conn(), {987654, 987655});
        QVERIFY(!none.error.isError());
        QCOMPARE(none.deleted, 0);
    }

    // Compares the two ways of searching for keywords nobody picked by hand, first with the index
    // behind and then caught up. The three seeds are fixed, so a keyword that fails will fail
    // again on the next run.
    void randomKeywordsMatchTheScan()
    {
        SnippetFixture db;
        const ConnectionState &conn = db.conn();
        addCorpus(conn, 1500, 11);
        buildIndex(conn);
        // The index behind: rows past the watermark, and changes below it.
        addCorpus(conn, 300, 12);
        QRandomGenerator random(13);
        {
            Connection c(conn.connString);
            QVERIFY(c.begin());
            for (int i = 0; i < 120; ++i) {
                // The new table numbers its rows from 1, so these ids all lie below the watermark.
                // An id may come up twice; changing a row that is already deleted affects nothing
                // and is no error.
                const qint32 id = qint32(1 + random.bounded(1500));
                if (i % 3 == 0)
                    QVERIFY(c.exec("DELETE FROM Memo WHERE ID = ?", {id}));
                else
                    QVERIFY(c.exec("UPDATE Memo SET ZTTEXT = ?, ZTHEAD = ? WHERE ID = ?",
                                   {words(random, 6), words(random, 2), id}));
            }
            QVERIFY(c.commit());
        }
        QVERIFY(logged(conn) > 0);
        // Keywords: pieces of the corpus words (one- and two-character CJK
        // ones among them), joined by spaces or wildcards.
        auto piece = [&] {
            // Cutting by code points keeps the Deseret letters whole, which take two QChars each.
            // A cut through QString positions could leave half a letter.
            const QList<uint> chars = word(random).toUcs4();
            const int length = 1 + random.bounded(int(chars.size()));
            // The start is limited so that the piece ends within the word: for 3 characters and a
            // length of 2 it is 0 or 1.
            const int at = random.bounded(int(chars.size()) - length + 1);
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.data()) + at, length);
        };
        // The empty join puts two pieces together into one run, which can make a trigram that
        // neither piece has.
        const QString joins[] = {" ", "*", "_", ""};
        // The generator is not reset between the passes, so the second one tries new keywords.
        for (const bool caughtUp : {false, true}) {
            if (caughtUp)
                QVERIFY(fillSearchIndex(conn.connString, conn.table, 0).complete);
            int served = 0;
            for (int i = 0; i < 250; ++i) {
                QString box = piece();
                if (random.bounded(3) == 0)
                    box += joins[random.bounded(4)] + piece();
                const QStringList columns = random.bounded(4) == 0 ? kTitleAndLink : kWithText;
                TitleQuery q = query(box, columns);
                q.orderByTitle = random.bounded(2);
                const Outcome indexed = throughIndex(conn, q);
                const Outcome scanned = byScan(conn, q);
                if (indexed.usedIndex) {
                    ++served;
                    QVERIFY2(indexed.ids == scanned.ids, qPrintable(box));
                }
                QVERIFY2(run(conn, q, true).ids == scanned.ids, qPrintable(box));
            }
            // Short pieces often cannot be served and then skip the forced comparison. This bound
            // makes sure that enough of the 250 keywords went through the index for the pass to
            // mean something.
            QVERIFY(served > 100);
        }
    }

    void tableOperationsCarryTheIndex()
    {
        SnippetFixture db;
        db.addRow("Linnet", "song");
        buildIndex(db.conn());
        // Copying the structure of an indexed table has to create an index for the copy too. The
        // functions for tables return 0 on success.
        QCOMPARE(copyTableStructure(db.conn(), "Copy"), 0);
        {
            Connection c(db.conn().connString);
            QVERIFY(hasSearchIndex(c, "Copy"));
        }
        // Names that need quoting everywhere the index is named.
        const QString odd = QStringLiteral("Odd \"name\" 'x'");
        QCOMPARE(copyTableStructure(db.conn(), odd), 0);
        ConnectionState oddConn = db.conn();
        oddConn.table = odd;
        db.addRow("Goldcrest", "tiny", "2024-01-01 00:00:00", "", "", "", odd);
        // The name holds both kinds of quotes, so it breaks any statement that puts it unescaped
        // into an identifier or a string. Filling, searching, checking and dropping each build
        // such statements.
        QVERIFY(fillSearchIndex(oddConn.connString, odd, 0).complete);
        QCOMPARE(hits(oddConn, "goldcrest"), 1);
        expectInStep(oddConn, {"goldcrest"});
        QCOMPARE(dropTable(db.conn(), odd), 0);
        QCOMPARE(renameTable(db.conn(), "Memo", "Renamed"), 0);
        ConnectionState renamed = db.conn();
        renamed.table = "Renamed";
        {
            Connection c(db.conn().connString);
            QVERIFY(hasSearchIndex(c, "Renamed"));
            // The index must follow the new name and leave nothing under the old one, where a
            // table created later as Memo would meet it.
            QVERIFY(!hasSearchIndex(c, "Memo"));
        }
        QVERIFY(fillSearchIndex(renamed.connString, "Renamed", 0).complete);
        QCOMPARE(hits(renamed, "linnet"), 1);
        QCOMPARE(dropTable(db.conn(), "Renamed"), 0);
        QCOMPARE(dropTable(db.conn(), "Copy"), 0);
        // The copies were dropped as well, so any index table or trigger still counted here was
        // left behind by a drop or by the rename.
        QCOMPARE(schemaObjects(db.conn()), 0);
    }

    void indexTablesAreHidden()
    {
        const ConnectionState &conn = m_corpus->conn();
        QCOMPARE(getTables(QString(), conn), QStringLiteral("Memo"));
        QCOMPARE(getFirstTable(conn.connString), QStringLiteral("Memo"));
        QVERIFY(isSnippetTable(conn.connString, "Memo"));
        // Shows that there is something to hide: without index objects in the file, the checks
        // above would pass for no reason.
        QVERIFY(schemaObjects(conn) > 4);
    }

    void fileWithoutIndexGetsItInTheBackground()
    {
        SnippetFixture db;
        db.addRow("Waxwing", "a winter visitor");
        db.addRow("Redpoll", "another one");
        QCOMPARE(schemaObjects(db.conn()), 0);
        // Nothing asks for an index by name here. Reading the fields of the table is enough to
        // start a build in the background, which is why the test has to wait next.
        const FieldDiscovery found = discoverFields(db.conn());
        QVERIFY(!found.error.isError());
        QVERIFY(waitForSearchIndexBuilds(20000));
        QVERIFY(searchIndexReady(dataSourceOf(db.conn().connString), "Memo"));
        expectInStep(db.conn(), {"waxwing", "winter", "redpoll"});
        // What a version without the index does with the file: it lists the
        // same tables and writes through the triggers it never heard of.
        db.exec(
            "INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTDATE) VALUES ('Brambling', 'x', '2024-01-01')");
        QCOMPARE(getTables(QString(), db.conn()), QStringLiteral("Memo"));
        expectInStep(db.conn(), {"brambling"});
    }

    // The interleaving of the worker and the writes differs from run to run, so nothing is claimed
    // about the index while both are busy. Only the state after the worker has finished is
    // compared.
    void backgroundFillWhileWriting()
    {
        SnippetFixture db;
        addCorpus(db.conn(), 3000, 7);
        ensureIndex(db.conn());
        // Requested before the loop, so the writes can fall before, into or after the worker's
        // pass over a row.
        requestSearchIndexBuild(db.conn().connString, "Memo");
        // The window keeps writing while the worker fills.
        QRandomGenerator random(3);
        QString handOver;
        for (int i = 0; i < 150; ++i) {
            const qint32 id = qint32(1 + random.bounded(3000));
            switch (i % 3) {
            case 0:
                QVERIFY(insertRecord(db.conn(), QStringLiteral("fresh dunnock %1").arg(i), "", "",
                                     handOver)
                            .id > 0);
                break;
            case 1:
                QVERIFY(!modRecord(db.conn(), id, QStringLiteral("changed ortolan %1").arg(i), "")
                             .error.isError());
                break;
            default:
                QVERIFY(!delRecord(db.conn(), {id}).error.isError());
                break;
            }
        }
        // Without this wait the readiness check below would race with the worker.
        QVERIFY(waitForSearchIndexBuilds(60000));
        QVERIFY(searchIndexReady(dataSourceOf(db.conn().connString), "Memo"));
        expectInStep(db.conn(), {"dunnock", "ortolan", "report", "数据库", "harbour lantern"});
    }

    void damagedIndexIsRebuilt()
    {
        SnippetFixture db;
        db.addRow("Siskin", "small finch");
        buildIndex(db.conn());
        // A trigger lost: the index can no longer be trusted.
        db.exec("DROP TRIGGER ztfts_Memo_ad");
        // With its trigger gone, this delete is not recorded, so the index goes on holding a row
        // that no longer exists.
        db.exec("DELETE FROM Memo");
        db.addRow("Serin", "another finch");
        {
            Connection c(db.conn().connString);
            // The index tables are still there; the missing trigger alone must be enough for a no.
            QVERIFY(!hasSearchIndex(c, "Memo"));
        }
        QVERIFY(fillSearchIndex(db.conn().connString, "Memo", 0).complete);
        expectInStep(db.conn(), {"finch", "serin"});
        // A fill that merely added the new row would keep the old entry. The word is gone only if
        // the index was built anew.
        QCOMPARE(hits(db.conn(), "siskin"), 0);

        // An entry for a row that is not there.
        db.exec("INSERT INTO ztfts_Memo(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                "VALUES (999, 'ghost', 'ghost', '')");
        db.exec("INSERT INTO ztfts_Memo(rowid, ZTHEAD, ZTTEXT, ZTLINK) "
                "VALUES (1, 'ghost', 'ghost', '')");
        {
            Connection c(db.conn().connString);
            // This time all tables and triggers are present and the content is wrong, which
            // hasSearchIndex() is not asked about. searchIndexComplete() has to notice it, and the
            // fill has to repair it.
            QVERIFY(!searchIndexComplete(c, "Memo"));
        }
        QVERIFY(fillSearchIndex(db.conn().connString, "Memo", 0).complete);
        expectInStep(db.conn(), {"finch"});
        QCOMPARE(hits(db.conn(), "ghost"), 0);
    }

    // The ready flag set by buildIndex() is still true when the tables vanish, so dbQuery() learns
    // of the loss from its own query. It must then answer by scanning, without an error, and clear
    // the flag so that later searches do not try again.
    void searchScansWhenTheIndexFails()
    {
        SnippetFixture db;
        db.addRow("Twite", "upland finch");
        buildIndex(db.conn());
        // Another program drops it behind this one's back.
        db.exec("DROP TRIGGER ztfts_Memo_ai");
        db.exec("DROP TRIGGER ztfts_Memo_ad");
        db.exec("DROP TRIGGER ztfts_Memo_au");
        db.exec("DROP TABLE ztfts_Memo");
        // Starts as true so that the check below fails unless dbQuery() sets it to false.
        bool usedIndex = true;
        const TitleQueryResult result = dbQuery(db.conn(), query("upland"), &usedIndex);
        QVERIFY(!result.error.isError());
        QVERIFY(!usedIndex);
        QCOMPARE(result.rows.size(), 1);
        QVERIFY(!searchIndexReady(dataSourceOf(db.conn().connString), "Memo"));
    }

    void settingOffDropsTheIndex()
    {
        SnippetFixture db;
        db.createTable("Second");
        db.addRow("Chough", "coastal crow");
        buildIndex(db.conn());
        ConnectionState second = db.conn();
        second.table = "Second";
        buildIndex(second);

        QVERIFY(!applySearchIndexSetting(db.conn(), false).isError());
        QCOMPARE(readSetting(Setting::searchIndex), QStringLiteral("0"));
        QVERIFY(!searchIndexEnabled());
        // The call was given the connection for Memo, yet the index of Second must be gone as
        // well: the setting holds for the whole file.
        QCOMPARE(schemaObjects(db.conn()), 0);
        QVERIFY(!searchIndexReady(dataSourceOf(db.conn().connString), "Memo"));
        QVERIFY(!searchIndexReady(dataSourceOf(db.conn().connString), "Second"));
        bool usedIndex = true;
        QCOMPARE(dbQuery(db.conn(), query("coastal"), &usedIndex).rows.size(), 1);
        QVERIFY(!usedIndex);
        // While off, nothing brings it back.
        QVERIFY(!discoverFields(db.conn()).error.isError());
        // Gives a build that was started by mistake the time to show up before the objects are
        // counted.
        QVERIFY(waitForSearchIndexBuilds(20000));
        QCOMPARE(schemaObjects(db.conn()), 0);
        // copyTableStructure() gives the copy an index when the setting is on, so it has to
        // respect the setting too.
        QCOMPARE(copyTableStructure(db.conn(), "Third"), 0);
        QCOMPARE(schemaObjects(db.conn()), 0);

        // Turning the setting on starts a build in the background and returns, so the index is
        // ready only after the wait.
        QVERIFY(!applySearchIndexSetting(db.conn(), true).isError());
        QVERIFY(waitForSearchIndexBuilds(20000));
        QVERIFY(searchIndexReady(dataSourceOf(db.conn().connString), "Memo"));
        expectInStep(db.conn(), {"coastal"});
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
