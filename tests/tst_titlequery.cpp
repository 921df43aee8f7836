/*
 * Checks the path from the text in the search box to the list of titles. searchKeyword() makes a
 * keyword of the box text, likePattern() makes a LIKE pattern of that, and dbQuery() searches the
 * columns named in a TitleQuery and returns rows or an error. Field discovery feeds the same path,
 * since the columns it finds fill the menu from which searchedColumns() picks. The tests that
 * query build their own SnippetFixture database, while the language flag in app() is shared
 * between tests and has to be reset.
 */
#include "browse/fielddiscovery.h"
#include "browse/titlequery.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "store/sqlfunctions.h"
#include "support/collationtitles.h"

#include <QCollator>

#include <QRegularExpression>
#include <QTest>

using namespace zettors;
using zettors::test::SnippetFixture;

namespace
{

// The two column sets differ in ZTTEXT, the body. Their order matters, because the field menu test
// compares them with searchedColumns(), which follows the order of the table.
const QStringList kTitleAndLink = {"ZTHEAD", "ZTLINK"};
const QStringList kWithText = {"ZTHEAD", "ZTTEXT", "ZTLINK"};

QStringList titles(const TitleQueryResult &result)
{
    QStringList out;
    for (const TitleRow &row : result.rows)
        out.append(row.title);
    return out;
}

// Takes the raw box text and converts it as a search would. The sort flags keep their defaults,
// which list the newest record first.
TitleQuery query(const QString &searchBox, const QStringList &columns = kTitleAndLink)
{
    TitleQuery q;
    q.columns = columns;
    q.keyword = searchKeyword(searchBox);
    return q;
}

// Records with dates that fall in list order: the first row is the newest.
void addSearchRows(SnippetFixture &db)
{
    // The ten titles get the minutes 59 down to 50, so results can be compared in the order
    // written here. The two records added after them are older; "report" can be found by its link
    // and "plain" by its body, which makes 12 records in total.
    const QStringList rows = {"alpha beta", "beta alpha", "it's here", "a_c",        "abc",
                              "100% sure",  "[x] box",    "Straße",    "ÄRGER groß", "say \"hi\""};
    int minute = 59;
    for (const QString &title : rows)
        db.addRow(title, "", QStringLiteral("2024-01-01 10:%1:00").arg(minute--));
    db.addRow("report", "", "2024-01-01 09:00:00", "", "/docs/annual.txt");
    db.addRow("plain", "a secret word inside", "2024-01-01 08:00:00");
}

} // namespace

class TestTitleQuery : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and data row. Several tests set the flag to true and leave it so,
    // which would change captions and title order in the tests after them.
    void init() { app().chinese = false; }

    // Outer blanks go, and each inner blank or asterisk becomes a percent sign. The pattern adds
    // one percent sign at both ends and then halves pairs in a single pass from the left: "a   b"
    // becomes "a%%%b", then "%a%%%b%", and the three in the middle shrink to two.
    void keyword_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("empty") << ""
                               << ""
                               << "%";
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "%";
        QTest::newRow("one word") << "abc"
                                  << "abc"
                                  << "%abc%";
        QTest::newRow("outer blanks") << "  abc  "
                                      << "abc"
                                      << "%abc%";
        QTest::newRow("two words") << "a b"
                                   << "a%b"
                                   << "%a%b%";
        QTest::newRow("two blanks between") << "a  b"
                                            << "a%%b"
                                            << "%a%b%";
        QTest::newRow("three blanks between") << "a   b"
                                              << "a%%%b"
                                              << "%a%%b%";
        QTest::newRow("asterisk") << "a*b"
                                  << "a%b"
                                  << "%a%b%";
        QTest::newRow("asterisk alone") << "*"
                                        << "%"
                                        << "%%";
        QTest::newRow("leading asterisk") << "*x"
                                          << "%x"
                                          << "%x%";
        QTest::newRow("quote kept") << "it's"
                                    << "it's"
                                    << "%it's%";
        QTest::newRow("underscore kept") << "a_c"
                                         << "a_c"
                                         << "%a_c%";
        // A tab is not a blank here: it is neither trimmed nor turned into a wildcard.
        QTest::newRow("tab kept") << "\ta"
                                  << "\ta"
                                  << "%\ta%";
        // The box holds two percent signs; the four are what the wrapping makes, and they shrink
        // to two.
        QTest::newRow("four percents") << "%%"
                                       << "%%"
                                       << "%%";
    }
    void keyword()
    {
        QFETCH(QString, box);
        QFETCH(QString, keyword);
        QFETCH(QString, pattern);
        QCOMPARE(searchKeyword(box), keyword);
        // The expected keyword can stand in for the computed one, since the comparison before this
        // has shown them to be equal.
        QCOMPARE(likePattern(keyword), pattern);
    }

    // The expected titles stand in list order, newest first, so these rows check the order as well
    // as the match.
    void matching_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("fullText");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one word") << "beta" << false << QStringList{"alpha beta", "beta alpha"};
        QTest::newRow("words in order") << "alpha beta" << false << QStringList{"alpha beta"};
        QTest::newRow("asterisk in order") << "beta*alpha" << false << QStringList{"beta alpha"};
        QTest::newRow("quote") << "it's" << false << QStringList{"it's here"};
        QTest::newRow("underscore is any one character")
            << "a_c" << false << QStringList{"a_c", "abc"};
        QTest::newRow("percent in keyword") << "100%" << false << QStringList{"100% sure"};
        // Brackets form a character class, so "[x]" means one letter x. "report" matches too,
        // through the "txt" in its link, which is searched along with the title.
        QTest::newRow("bracket class") << "[x]" << false << QStringList{"[x] box", "report"};
        QTest::newRow("double quote") << "\"hi\"" << false << QStringList{"say \"hi\""};
        QTest::newRow("case ignored")
            << "ALPHA" << false << QStringList{"alpha beta", "beta alpha"};
        // SQLite's own LIKE folds the case of ASCII letters alone, so this row fails if the search
        // falls back to it.
        QTest::newRow("case ignored beyond ascii")
            << QString::fromUtf8("ärger") << false << QStringList{QString::fromUtf8("ÄRGER groß")};
        QTest::newRow("link searched") << "annual" << false << QStringList{"report"};
        QTest::newRow("body not searched") << "secret" << false << QStringList{};
        QTest::newRow("body searched") << "secret" << true << QStringList{"plain"};
        QTest::newRow("no match") << "zzz" << false << QStringList{};
    }
    void matching()
    {
        QFETCH(QString, box);
        QFETCH(bool, fullText);
        QFETCH(QStringList, expected);
        SnippetFixture db;
        addSearchRows(db);
        const TitleQueryResult r =
            dbQuery(db.conn(), query(box, fullText ? kWithText : kTitleAndLink));
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(titles(r), expected);
    }

    // An empty box gives the pattern "%", which matches an empty string but not NULL. A record is
    // therefore listed when at least one searched column is not NULL. Record 4 has just a body, so
    // it is absent from the title and link search and comes first, as the newest, once the body is
    // searched.
    void emptyKeywordListsEveryNonNullRecord()
    {
        SnippetFixture db;
        db.addRow("a", "", "2024-01-02 00:00:00");
        db.addRow("", "", "2024-01-01 00:00:00");
        db.addRow(QString(), QString(), "2024-01-03 00:00:00", QString(), QVariant(), QVariant());
        // Record 3 has NULL in each searched column, so neither of the two queries may list it.
        db.exec("UPDATE Memo SET ZTHEAD=NULL, ZTLINK=NULL, ZTTEXT=NULL WHERE ID=3");
        db.addRow(QString(), "body only", "2024-01-04 00:00:00", QString(), QVariant());
        db.exec("UPDATE Memo SET ZTHEAD=NULL WHERE ID=4");
        TitleQueryResult r = dbQuery(db.conn(), query("", kTitleAndLink));
        QVERIFY(!r.error.isError());
        QCOMPARE(titles(r), (QStringList{"a", ""}));
        // A null title is listed (as an empty item), not a failure.
        r = dbQuery(db.conn(), query("", kWithText));
        QVERIFY(!r.error.isError());
        QCOMPARE(r.rows.size(), 3);
        QCOMPARE(r.rows.first().id, 4);
    }

    void hostileKeywordsNeverFail_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *k : {"'",
                              "''",
                              "%",
                              "_",
                              "[",
                              "]",
                              "[]",
                              "[!",
                              "[^a-",
                              "\"",
                              "\\",
                              "' OR 1=1 --",
                              "'); DROP TABLE Memo; --",
                              "SELECT * FROM Memo",
                              "?1",
                              ":a",
                              "@x",
                              "$y",
                              ";",
                              "\"Memo\"",
                              "*'*",
                              "%_[]'\""})
            QTest::newRow(k) << QString::fromUtf8(k);
    }
    // The keywords contain quotes, wildcards, unclosed brackets, SQL and parameter names, and none
    // may cause an error. "plain" and "report" are let through in the title check because they can
    // match by body or link.
    void hostileKeywordsNeverFail()
    {
        QFETCH(QString, box);
        SnippetFixture db;
        addSearchRows(db);
        const TitleQueryResult r = dbQuery(db.conn(), query(box, kWithText));
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        // Ten titles and two more records: the count shows that no keyword, such as the one with
        // DROP TABLE, was run as SQL.
        QCOMPARE(db.count(), 12);
        // Whatever the keyword, every listed title really contains its literal
        // characters when it has no wildcard.
        if (!box.contains(QRegularExpression("[%_\\[* ]")))
            for (const TitleRow &row : r.rows)
                QVERIFY(row.title.contains(box.trimmed(), Qt::CaseInsensitive) ||
                        row.title == "plain" || row.title == "report");
    }

    // Sticky records lead in all four orders, the higher type text first: s2 comes before s1
    // although its date is a year older. Among the others, c and b share a date, and c leads by
    // its higher ID.
    void ordering_data()
    {
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<bool>("oldestFirst");
        QTest::addColumn<QStringList>("expected");
        // Rows: (title, date, type) added in ID order:
        // 1 b 2024-01-02, 2 a 2024-01-03, 3 c 2024-01-02, 4 s1 sticky 20240101.., 5 s2 sticky
        // 20240102.., 6 B 2024-01-01, 7 a 2024-01-01
        QTest::newRow("newest first")
            << false << false << QStringList{"s2", "s1", "a", "c", "b", "a", "B"};
        // Turning the dates round leaves the ID rule alone: a (ID 7) and B (ID 6) share the oldest
        // date, and the higher ID still comes first.
        QTest::newRow("oldest first, ID still descending")
            << false << true << QStringList{"s2", "s1", "a", "B", "c", "b", "a"};
        // Letter case is ignored, so b and B are equal titles and the date decides: b is newer and
        // leads here, while B leads in the next row.
        QTest::newRow("by title, then newest")
            << true << false << QStringList{"s2", "s1", "a", "a", "b", "B", "c"};
        QTest::newRow("by title, then oldest")
            << true << true << QStringList{"s2", "s1", "a", "a", "B", "b", "c"};
    }
    void ordering()
    {
        QFETCH(bool, byTitle);
        QFETCH(bool, oldestFirst);
        QFETCH(QStringList, expected);
        SnippetFixture db;
        db.addRow("b", "", "2024-01-02 00:00:00");
        db.addRow("a", "", "2024-01-03 00:00:00");
        db.addRow("c", "", "2024-01-02 00:00:00");
        db.addRow("s1", "", "2020-01-01 00:00:00", "20240101000000");
        db.addRow("s2", "", "2019-01-01 00:00:00", "20240102000000");
        db.addRow("B", "", "2024-01-01 00:00:00");
        db.addRow("a", "", "2024-01-01 00:00:00");
        TitleQuery q = query("");
        q.orderByTitle = byTitle;
        q.oldestFirst = oldestFirst;
        const TitleQueryResult r = dbQuery(db.conn(), q);
        QVERIFY(!r.error.isError());
        QCOMPARE(titles(r), expected);
    }

    void orderingIdsBreakTies()
    {
        SnippetFixture db;
        for (int i = 0; i < 3; ++i)
            db.addRow("same", "", "2024-01-01 00:00:00");
        // With equal titles and dates the ID alone decides, and it runs downwards whichever way
        // the dates are sorted.
        for (bool oldest : {false, true}) {
            TitleQuery q = query("");
            q.oldestFirst = oldest;
            const TitleQueryResult r = dbQuery(db.conn(), q);
            QCOMPARE(r.rows.size(), 3);
            QCOMPARE(r.rows.at(0).id, 3);
            QCOMPARE(r.rows.at(2).id, 1);
        }
    }

    // The type text is sorted downwards as text, and a letter ranks above a digit, so "idea" comes
    // before "20240101000000" and the empty type comes last. The dates would give another order:
    // "typed" is the oldest record.
    void ordinaryTypeTextSortsFirst()
    {
        SnippetFixture db;
        db.addRow("plain", "", "2024-06-01 00:00:00");
        db.addRow("stuck", "", "2024-01-01 00:00:00", "20240101000000");
        db.addRow("typed", "", "2023-01-01 00:00:00", "idea");
        QCOMPARE(titles(dbQuery(db.conn(), query(""))), (QStringList{"typed", "stuck", "plain"}));
    }

    void atMostOneListFull()
    {
        SnippetFixture db;
        // One recursive statement adds 32770 records with the same date. The order then falls to
        // the ID, so t32770 comes first and the limit cuts off the lowest IDs.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32770) "
                "INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE) "
                "SELECT 't' || i, '', '', '2024-01-01 00:00:00' FROM n");
        const TitleQueryResult r = dbQuery(db.conn(), query(""));
        QVERIFY(!r.error.isError());
        QCOMPARE(r.rows.size(), kMaxTitleRows);
        QCOMPARE(r.rows.first().title, QString("t32770"));
    }

    // Title, body and link are all searched; the keyword is a bound value,
    // never SQL text; by title, then newest first.
    void searchesEveryCheckedColumn()
    {
        // The letter x occurs in the link of zulu, the body of mike and the titles of the two
        // alphas. Those two are equal when case is ignored, so the newer "Alpha x" leads. Without
        // the body column mike drops out.
        SnippetFixture db;
        db.addRow("zulu", "", "2024-01-01 00:00:00", "", "/x/y.txt");
        db.addRow("mike", "has x in it", "2024-01-02 00:00:00");
        db.addRow("alpha x", "", "2024-01-03 00:00:00");
        db.addRow("none", "nothing", "2024-01-04 00:00:00");
        db.addRow("Alpha x", "", "2024-01-05 00:00:00");
        TitleQuery q = query("x", kWithText);
        q.orderByTitle = true;
        TitleQueryResult r = dbQuery(db.conn(), q);
        QVERIFY(!r.error.isError());
        QCOMPARE(titles(r), (QStringList{"Alpha x", "alpha x", "mike", "zulu"}));
        q.columns = kTitleAndLink;
        QCOMPARE(titles(dbQuery(db.conn(), q)), (QStringList{"Alpha x", "alpha x", "zulu"}));
        // Pasted into the SQL text, this keyword would make the condition true for each record. As
        // a bound value it is a plain search for text that no record has.
        q.keyword = searchKeyword("x' OR '1'='1");
        r = dbQuery(db.conn(), q);
        QVERIFY(!r.error.isError());
        QVERIFY(r.rows.isEmpty());
    }

    // Order by Title follows the interface language's collation: accents
    // and letter case sort beside the plain letter, Chinese by its reading;
    // pinned records lead, most recently stuck first, whatever their titles.
    void titleOrderFollowsTheLanguage_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        // The empty title comes first. Digits are compared one by one and not as numbers, so "10
        // items" stands before "9 items".
        QTest::newRow("English") << false
                                 << QStringList{"zebra",  "Émile",    "Apfelsine", "écrire",
                                                "Äpfel",  "apfel",    "",          "Ecole",
                                                "e-mail", "10 items", "9 items"}
                                 << QStringList{"",       "10 items",  "9 items", "apfel",
                                                "Äpfel",  "Apfelsine", "e-mail",  "Ecole",
                                                "écrire", "Émile",     "zebra"};
        // The Chinese rules put Han characters before Latin letters.
        QTest::newRow("Chinese by pinyin") << true
                                           << QStringList{QString::fromUtf8("中国"),
                                                          QString::fromUtf8("上海"),
                                                          QString::fromUtf8("阿里"),
                                                          QString::fromUtf8("北京"),
                                                          "Zebra",
                                                          "apfel"}
                                           << QStringList{QString::fromUtf8("阿里"),
                                                          QString::fromUtf8("北京"),
                                                          QString::fromUtf8("上海"),
                                                          QString::fromUtf8("中国"),
                                                          "apfel",
                                                          "Zebra"};
    }
    void titleOrderFollowsTheLanguage()
    {
        QFETCH(bool, chinese);
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        // The title collation depends on this flag, so it has to be set before the query runs.
        app().chinese = chinese;
        SnippetFixture db;
        // One shared date for these titles leaves the order to the titles themselves.
        for (const QString &title : given)
            db.addRow(title, "", "2024-01-01 00:00:00");
        // The titles would put "aa pinned" first; the later type text of "zz pinned" has to win.
        db.addRow("aa pinned", "", "2020-01-01 00:00:00", "20230101000000");
        db.addRow("zz pinned", "", "2020-01-01 00:00:00", "20240101000000");
        TitleQuery q = query("");
        q.orderByTitle = true;
        const TitleQueryResult r = dbQuery(db.conn(), q);
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(titles(r), QStringList({"zz pinned", "aa pinned"}) + expected);
    }

    // The query sorts by collation keys; the order is the one QCollator
    // gives (letter case ignored), ties broken by the date and then by ID,
    // over titles made to be hard for a collation.
    void titleOrderIsTheCollatorOrder_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    // Sorts the same records once in memory with QCollator and once through dbQuery(), then
    // compares the two lists of IDs.
    void titleOrderIsTheCollatorOrder()
    {
        QFETCH(bool, chinese);
        app().chinese = chinese;
        SnippetFixture db;
        struct Row {
            QString title;
            QString date;
            qint32 id;
        };
        QList<Row> rows;
        int minute = 0;
        for (const QString &title : test::collationTitles(chinese ? 7 : 11, 600)) {
            // The minute runs 00, 01, 02 and starts again, so 600 titles share three dates and
            // equal titles reach both the date rule and the ID rule.
            const QString date =
                QStringLiteral("2024-01-01 00:%1:00").arg(minute++ % 3, 2, 10, QLatin1Char('0'));
            rows.append({title, date, db.addRow(title, "", date)});
        }
        // Locale and case rule must be those of the query, or the two orders differ for reasons
        // that have nothing to do with the sort keys.
        QCollator collator(titleCollationLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // What the store wrote back: an unpaired surrogate does not survive UTF-8.
        for (Row &row : rows)
            row.title = db.value(row.id, "ZTHEAD").toString();
        // std::sort does not keep the order of equal elements, but the IDs differ, so the last
        // rule leaves no ties and just one result is possible. The newer date and the higher ID
        // come first.
        std::sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
            if (const int order = collator.compare(a.title, b.title))
                return order < 0;
            if (a.date != b.date)
                return a.date > b.date;
            return a.id > b.id;
        });
        TitleQuery q = query("");
        q.orderByTitle = true;
        const TitleQueryResult r = dbQuery(db.conn(), q);
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        // IDs are compared instead of titles, because two equal titles in the wrong order would
        // look the same.
        QList<qint32> expected, actual;
        for (const Row &row : rows)
            expected.append(row.id);
        for (const TitleRow &row : r.rows)
            actual.append(row.id);
        QCOMPARE(actual, expected);
    }

    // The name has a closing bracket, both kinds of quotes, a semicolon, a blank and percent
    // signs. It works only if it is quoted as an identifier wherever it enters the SQL, and if the
    // percent signs are not taken for placeholders.
    void hostileTableName()
    {
        SnippetFixture db(QString::fromUtf8("x]\"'; 表 %%"));
        db.addRow("found");
        const TitleQueryResult r = dbQuery(db.conn(), query("found"));
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(titles(r), QStringList{"found"});
    }

    void errors()
    {
        SnippetFixture db;
        db.conn().table = "Missing";
        TitleQueryResult r = dbQuery(db.conn(), query("a"));
        QCOMPARE(r.error.number, kErrNoSuchTable);
        // The message is made of the function name, the description and the error number in
        // brackets.
        QCOMPARE(r.messageText(), "dbQuery: " + r.error.description + " (-2147217865)");

        db.conn().table = "Memo";
        // The table exists again, so the empty column list is the one thing left that can fail.
        r = dbQuery(db.conn(), query("a", {}));
        QCOMPARE(r.error.number, kErrNoSearchColumn);
        QVERIFY(r.messageText().startsWith("dbQuery: "));

        // SQLite by default creates a database file that does not exist, so a missing file has to
        // be reported as an error and not searched as an empty database.
        db.conn().connString = "Provider=x;Data Source=" + db.path("absent.mdb");
        QCOMPARE(dbQuery(db.conn(), query("a")).error.number, kErrCannotOpen);
        QCOMPARE(TitleQueryResult{}.messageText(), QString());
    }

    // Discovery marks title, body and link as searched by default. Just the body entry is visible,
    // so it is the one mark the user can change.
    void fieldMenu()
    {
        FieldMenu menu;
        applyDiscoveredFields(menu,
                              {"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTLINK", "ZTMD5"});
        QCOMPARE(menu.size(), 7);
        QCOMPARE(menu.at(0).column, QString("ID"));
        QVERIFY(!menu.at(0).checked);
        QVERIFY(menu.at(2).visible);
        QCOMPARE(menu.at(2).caption, QString("Full Text Search"));
        for (int i : {0, 1, 3, 4, 5, 6})
            QVERIFY(!menu.at(i).visible);
        QCOMPARE(searchedColumns(menu), kWithText);

        // The user turns full text off; a rediscovery turns it on again.
        menu[2].checked = false;
        QCOMPARE(searchedColumns(menu), kTitleAndLink);
        menu[4].checked = true; // an entry the user cannot see keeps its mark
        applyDiscoveredFields(menu, {"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE"});
        QCOMPARE(menu.size(), 5);
        // Body is on again although it was turned off, the date keeps the mark set at index 4, and
        // the link is gone because the second list of columns lacks it.
        QCOMPARE(searchedColumns(menu), (QStringList{"ZTHEAD", "ZTTEXT", "ZTDATE"}));

        app().chinese = true;
        FieldMenu chinese;
        applyDiscoveredFields(chinese, {"ID", "ZTHEAD", "ZTTEXT"});
        QCOMPARE(chinese.at(2).caption, QString::fromUtf8("全文搜索"));
    }

    void statusTexts_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero takes the plural in English, and one alone takes the singular; the Chinese text has
        // a single form.
        QTest::newRow("en none") << false << 0 << "0 records found in a.mdb - Memo.";
        QTest::newRow("en one") << false << 1 << "1 record found in a.mdb - Memo.";
        QTest::newRow("en many") << false << 2 << "2 records found in a.mdb - Memo.";
        QTest::newRow("zh") << true << 5 << QString::fromUtf8("搜索到 5 条记录 (a.mdb - Memo)");
    }
    void statusTexts()
    {
        QFETCH(bool, chinese);
        QFETCH(int, count);
        QFETCH(QString, text);
        app().chinese = chinese;
        QCOMPARE(searchStatusText(count, "a.mdb", "Memo"), text);
        // Checked with both languages, since the window caption is the same in either.
        QCOMPARE(windowCaption("a.mdb", "Memo"), QString("Zettors - <a.mdb - Memo>"));
    }

    void discovery_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("digestMissing");
        // Missing columns are appended after those the table has, the link before the digest. In
        // the last row the digest is already there, so the link ends up behind it.
        QTest::newRow("current table")
            << QString::fromUtf8(test::kSnippetSchema)
            << QStringList{"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTLINK", "ZTMD5"}
            << false;
        QTest::newRow("six columns")
            << "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, ZTTYPE TEXT, "
               "ZTDATE TEXT NOT NULL, ZTLINK TEXT"
            << QStringList{"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTLINK", "ZTMD5"} << true;
        QTest::newRow("five columns")
            << "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, ZTTYPE TEXT, "
               "ZTDATE TEXT NOT NULL"
            << QStringList{"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTLINK", "ZTMD5"} << true;
        QTest::newRow("six with digest, no link")
            << "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, ZTTYPE TEXT, "
               "ZTDATE TEXT NOT NULL, ZTMD5 TEXT"
            << QStringList{"ID", "ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTMD5", "ZTLINK"}
            << false;
    }
    // The record goes in before the discovery, so the test also shows that adding columns keeps
    // old data. discoverFields() changes the table and does not just read it, and digestMissing
    // tells how the table was before that change; this is why the second call gives false.
    void discovery()
    {
        QFETCH(QString, columns);
        QFETCH(QStringList, found);
        QFETCH(bool, digestMissing);
        SnippetFixture db;
        db.createTable("Old", columns);
        db.exec("INSERT INTO Old (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE) VALUES ('t', 'b', '', "
                "'2024-01-01 00:00:00')");
        db.conn().table = "Old";
        const FieldDiscovery d = discoverFields(db.conn());
        QVERIFY2(!d.error.isError(), qPrintable(d.error.description));
        QCOMPARE(d.columns, found);
        QCOMPARE(d.digestMissing, digestMissing);
        // The old row is still there and searchable by title and link.
        QCOMPARE(titles(dbQuery(db.conn(), query("t"))), QStringList{"t"});
        // A second discovery finds nothing left to upgrade.
        QVERIFY(!discoverFields(db.conn()).digestMissing);
    }

    void discoveryErrors()
    {
        SnippetFixture db;
        db.conn().table = "Missing";
        FieldDiscovery d = discoverFields(db.conn());
        QCOMPARE(d.error.number, kErrNoSuchTable);
        QVERIFY(d.columns.isEmpty());

        db.conn().table = "Memo";
        db.conn().connString = "Provider=x;Data Source=" + db.path("absent.mdb");
        d = discoverFields(db.conn());
        QCOMPARE(d.error.number, kErrCannotOpen);
        // The status text has the description and the number but no function name in front, unlike
        // messageText() of a title query.
        QCOMPARE(d.statusText(), d.error.description + " (-2147467259)");
    }

    // Without full text the search must not read the bodies: the covering
    // index answers the title-and-link query, already in list order.
    void titleSearchUsesTheCoveringIndex()
    {
        SnippetFixture db;
        db.addRow("x");
        QVERIFY(!discoverFields(db.conn()).error.isError());
        Connection c(db.conn().connString);
        // With this prefix SQLite describes how it would run the statement instead of running it.
        // Column 3 of each row holds the readable description.
        Statement plan(c, "EXPLAIN QUERY PLAN " + titleQuerySql("Memo", query("x")), {"%x%"});
        QStringList details;
        while (plan.next())
            details.append(plan.text(3));
        // The first check looks for part of a string in the joined text. The second compares whole
        // list entries, so it objects to a plain "SCAN Memo" but accepts a scan that goes on to
        // name an index.
        QVERIFY2(details.join(' ').contains("COVERING INDEX"), qPrintable(details.join(" | ")));
        QVERIFY2(!details.contains("SCAN Memo"), qPrintable(details.join(" | ")));
    }
};

// Nothing here needs a window or widget, so the tests run with a QCoreApplication and without a
// display.
QTEST_GUILESS_MAIN(TestTitleQuery)
#include "tst_titlequery.moc"
