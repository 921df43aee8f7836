// The server's LIKE: the store's patterns as regular expressions for
// PostgreSQL give exactly the file's result lists.

#include "browse/titlequery.h"
#include "enginestore.h"
#include "startup/appstate.h"
#include "store/likepattern.h"
#include "store/serverlike.h"
#include "store/servertables.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zettors;
using zettors::test::EngineStore;

namespace
{

// Keeps the order of the rows, so comparing two of these lists checks sorting as well as which
// records were found.
QList<qint32> ids(const TitleQueryResult &result)
{
    QList<qint32> out;
    for (const TitleRow &row : result.rows)
        out.append(row.id);
    return out;
}

// The alphabet the random texts and keywords are drawn from: the wildcards
// and brackets, quotes, ASCII letters of both cases, accented, Greek (with
// the final sigma), Chinese, a Kelvin sign and a long s (both fold to ASCII).
const QStringList kPieces = {"%",  "_", "[",  "]",  "!",  "^",  "-", "'", "\"", "a", "B", "c",
                             "k",  "s", "S",  "z",  " ",  "é",  "É", "ß", "ẞ",  "σ", "ς", "Σ",
                             "Ω",  "ω", "中", "文", "笔", "记", "K", "ſ", "ü",  "Ü", "0", "9",
                             "\\", ".", "*",  "(",  "+",  "?",  "$", "|", "{"};

// Keywords the folded copies serve: letters whose every form folds to
// ASCII, digits, Chinese, and the wildcards between them.
const QStringList kFoldedPieces = {"a", "B", "c", "k", "s", "S", "z", "K", "ſ",
                                   "0", "9", "中", "文", "%", "_", " "};

QString randomText(QRandomGenerator &random, int maxLength, int minLength = 0,
                   const QStringList &pieces = kPieces)
{
    const int length = minLength + int(random.bounded(maxLength - minLength + 1));
    QString text;
    for (int i = 0; i < length; ++i)
        text += pieces.at(int(random.bounded(int(pieces.size()))));
    return text;
}

} // namespace

class TestServerLike : public QObject
{
    Q_OBJECT
private slots:
    void init() { app().chinese = false; }

    // The regular expression follows the pattern's pieces; every letter
    // stands for the characters that fold to it.
    void regex_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("regex");
        // A percent sign at either end only drops the anchor there, so no ".*" is needed.
        QTest::newRow("run on both sides") << "%abc%"
                                           << "[Aa][Bb][Cc]";
        // With no percent sign the expression is anchored at both ends, and the underscore becomes
        // a dot for one character.
        QTest::newRow("whole value") << "a_"
                                     << "^[Aa].$";
        // Every value has an end, so "$" alone matches them all, including the empty one.
        QTest::newRow("everything") << "%"
                                    << "$";
        QTest::newRow("empty") << ""
                               << "^$";
        // Punctuation is written as its code point, so the dot can't act as a wildcard; the digit
        // stays as it is.
        QTest::newRow("digit and punctuation") << "%1.%"
                                               << "1\\u002e";
        QTest::newRow("kelvin sign folds to k") << "%k%"
                                                << "[Kk\\u212a]";
        QTest::newRow("long s folds to s") << "%s%"
                                           << "[Ss\\u017f]";
        // All three sigmas fold together: the capital U+03A3, then the final and the ordinary one
        // as the range U+03C2 to U+03C3.
        QTest::newRow("final sigma") << "%σ%"
                                     << "[\\u03a3\\u03c2-\\u03c3]";
        QTest::newRow("chinese") << "%中%"
                                 << "\\u4e2d";
        // A range is widened to both cases as a range, not letter by letter.
        QTest::newRow("class range") << "%[a-c]%"
                                     << "[A-Ca-c]";
        QTest::newRow("negated class") << "%[!a]%"
                                       << "[^Aa]";
        QTest::newRow("empty class stands for nothing") << "%[]%"
                                                        << ".*";
        // Excluding every code point from 1 up leaves no character to match, which keeps the
        // expression valid while it finds nothing.
        QTest::newRow("reversed range matches nothing") << "%[z-a]%"
                                                        << "[^\\u0001-\\U0010ffff]";
        QTest::newRow("negated empty class is any one") << "%[^]%"
                                                        << ".";
        // With no closing bracket the "[" is taken literally, as code point 005b, and the letter
        // after it is folded as usual.
        QTest::newRow("unclosed bracket is itself") << "%[a%"
                                                    << "\\u005b[Aa]";
    }
    void regex()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, regex);
        QCOMPARE(likeToServerRegex(pattern), regex);
    }

    // A pattern without letters or classes goes to the server's plain LIKE.
    void plainLike_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("like");
        QTest::newRow("chinese") << "%中文%"
                                 << "%中文%";
        QTest::newRow("digits, wildcards") << "_9%1.%"
                                           << "_9%1.%";
        QTest::newRow("escape character escaped") << "%\\%"
                                                  << "%\\\\%";
        QTest::newRow("a letter needs the expression") << "%中a%" << "";
        QTest::newRow("a class needs the expression") << "%[1]%" << "";
        QTest::newRow("kelvin sign has other forms") << "%K%" << "";
    }
    void plainLike()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, like);
        QCOMPARE(likeToServerLike(pattern), like);
    }

    // On the folded copy of a title or link, every form of an ASCII letter
    // is the lower-case letter: a LIKE serves words of such letters too.
    void foldedLike_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("like");
        QTest::newRow("ascii letters") << "%Report%"
                                       << "%report%";
        QTest::newRow("kelvin sign and long s") << "%\u212Aſ%"
                                                << "%ks%";
        QTest::newRow("chinese and digits stay") << "%中文9%"
                                                 << "%中文9%";
        QTest::newRow("wildcards and escapes") << "_a%\\%"
                                               << "_a%\\\\%";
        QTest::newRow("an accented letter has a form not folded") << "%café%" << "";
        QTest::newRow("greek") << "%σ%" << "";
        QTest::newRow("a class") << "%[ab]%" << "";
    }
    void foldedLike()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, like);
        QCOMPARE(likeToServerFoldedLike(pattern), like);
    }

    // The same records in a notebook file and on the server, and a few
    // thousand random keywords: the result lists are identical.
    void sameResultsOnBothEngines()
    {
        EngineStore file("file");
        EngineStore server("server", "likes");
        QVERIFY(file.ready());
        QVERIFY(server.ready());
        QRandomGenerator random(20240506);
        const int records = 400;
        {
            Connection f(file.conn().connString);
            Connection s(server.conn().connString);
            QVERIFY(f.begin());
            QVERIFY(s.begin());
            const QString insert = "INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                                   "VALUES (?, ?, ?, ?, ?, '')";
            for (int i = 0; i < records; ++i) {
                const QString title = randomText(random, 12);
                const QString text = randomText(random, 40);
                const QString type = random.bounded(10) == 0 ? "20240101000000" : "";
                const QString date = QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                         .addSecs(random.bounded(3600 * 24 * 30))
                                         .toString("yyyy-MM-dd HH:mm:ss");
                // Now and then a link too long for the list index (the
                // first one longer than any index entry can be).
                const QString link = i % 50 == 7      ? randomText(random, 3000, i == 7 ? 2800 : 700)
                                     : random.bounded(3) == 0 ? randomText(random, 8)
                                                              : "";
                const QVariantList values = {title, text, type, date, link};
                QVERIFY(f.exec(insert.arg("\"Memo\""), values));
                QVERIFY2(s.exec(insert.arg("\"likes\""), values),
                         qPrintable(s.error().description));
            }
            QVERIFY(f.commit());
            QVERIFY(s.commit());
        }
        {
            // The server searches the folded copies, as on every table the
            // program made.
            Connection s(server.conn().connString);
            QVERIFY(serverTableFolds(s, "likes"));
        }
        // Twice: as the server plans a table this small, and then, for
        // titles-only searches of words the folded copies serve, with the
        // plan that walks the list index (a large table's for a common word),
        // where the search reads those copies.
        int compared = 0, nonEmpty = 0, plain = 0, folded = 0, foldedRead = 0;
        for (const bool walk : {false, true}) {
            Connection session(server.conn().connString);
            QVERIFY(session.exec("VACUUM ANALYZE likes"));
            QVERIFY(session.exec(walk ? "SET enable_seqscan = off; SET enable_bitmapscan = off; "
                                        "SET enable_indexscan = off"
                                      : "RESET ALL"));
            for (int i = 0; i < (walk ? 500 : 2000); ++i) {
                TitleQuery q;
                q.columns = i % 2 || walk ? QStringList{"ZTHEAD", "ZTLINK"}
                                          : QStringList{"ZTHEAD", "ZTTEXT", "ZTLINK"};
                q.keyword = searchKeyword(walk ? randomText(random, 5, 3, kFoldedPieces)
                                               : randomText(random, 4));
                q.orderByTitle = i % 5 == 0;
                q.oldestFirst = i % 7 == 0;
                const TitleQueryResult onFile = dbQuery(file.conn(), q);
                const TitleQueryResult onServer = dbQuery(server.conn(), q);
                QVERIFY2(!onFile.error.isError(), qPrintable(onFile.error.description));
                QVERIFY2(!onServer.error.isError(),
                         qPrintable(q.keyword + ": " + onServer.error.description));
                // Both tables numbered their rows from 1 in the same order.
                QVERIFY2(ids(onFile) == ids(onServer),
                         qPrintable(
                             QString("keyword '%1' (regex %2): %3 on the file, %4 on the server")
                                 .arg(q.keyword, likeToServerRegex(likePattern(q.keyword)))
                                 .arg(onFile.rows.size())
                                 .arg(onServer.rows.size())));
                ++compared;
                const QString pattern = likePattern(q.keyword);
                if (!likeToServerLike(pattern).isEmpty())
                    ++plain;
                else if (!likeToServerFoldedLike(pattern).isEmpty())
                    ++folded;
                if (session.dialect()
                        .titleListSql(session, "likes", q.columns, pattern, q.orderByTitle,
                                      q.oldestFirst, kMaxTitleRows)
                        .sql.contains("translate("))
                    ++foldedRead;
                if (!onFile.rows.isEmpty() && onFile.rows.size() < records)
                    ++nonEmpty;
            }
        }
        // Most keywords select some rows but not all, so the lists say something.
        QVERIFY2(nonEmpty > compared / 3, qPrintable(QString::number(nonEmpty)));
        // Each of the server's forms was compared: plain LIKE, LIKE on the
        // folded copies and the regular expression.
        QVERIFY2(plain > compared / 20 && plain < compared / 2, qPrintable(QString::number(plain)));
        QVERIFY2(folded > compared / 20 && plain + folded < compared * 9 / 10,
                 qPrintable(QString::number(folded)));
        QVERIFY2(foldedRead > 100, qPrintable(QString::number(foldedRead)));
    }

    // A table large enough for the search to leave out the trigrams most of
    // its rows hold ("qua", in three of five bodies): the rare words after
    // it, in either case, with a Kelvin sign or a long s, with wildcards and
    // classes, give the same lists as the file.
    void narrowedLookupsOnALargeTable()
    {
        EngineStore file("file");
        EngineStore server("server", "narrowing");
        QVERIFY(file.ready());
        QVERIFY(server.ready());
        // 500 rare words, "qua" and five letters no common word has, each
        // in about ten of 100,000 bodies.
        const QString rareWord =
            "'qua' || translate(substr(md5(((i / 20) % 500)::text), 1, 5), '0123456789abcdef', "
            "'bcdfghjkmnpvwxzy')";
        QVERIFY(server.exec(
            QString("INSERT INTO narrowing (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                    "SELECT 'note ' || i, "
                    "CASE WHEN i % 5 < 3 THEN 'the quality of ' ELSE 'plain words ' END || "
                    "CASE WHEN i % 20 <> 0 THEN '' WHEN i % 60 = 0 THEN translate(%1, 'ks', 'Kſ') "
                    "WHEN i % 40 = 0 THEN upper(%1) ELSE %1 END || ' end', "
                    "CASE WHEN i % 97 = 0 THEN '20240101000000' END, "
                    "timestamp '2024-01-01' + ((i * 37) % 100000) * interval '1 minute', "
                    "CASE WHEN i % 7 = 0 THEN 'https://example.org/' || i END, '' "
                    "FROM generate_series(1, 100000) AS i")
                .arg(rareWord)));
        QVERIFY(server.exec("VACUUM ANALYZE narrowing"));
        QStringList rareWords;
        {
            Connection s(server.conn().connString);
            Statement words(s, QString("SELECT DISTINCT %1 FROM generate_series(0, 499) AS w(j), "
                                       "LATERAL (SELECT j * 20 AS i) AS r ORDER BY 1")
                                   .arg(rareWord));
            while (words.next())
                rareWords.append(words.text(0));
            QCOMPARE(rareWords.size(), 500);
            // The file gets the same rows under the same IDs.
            Connection f(file.conn().connString);
            QVERIFY(f.begin());
            Statement rows(s, "SELECT ID, ZTHEAD, ZTTEXT, ZTTYPE, to_char(ZTDATE, "
                              "'YYYY-MM-DD HH24:MI:SS'), ZTLINK FROM narrowing ORDER BY ID");
            int copied = 0;
            while (rows.next()) {
                QVERIFY(f.exec("INSERT INTO \"Memo\" (ID, ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                               "ZTMD5) VALUES (?, ?, ?, ?, ?, ?, '')",
                               {rows.integer(0), rows.text(1), rows.value(2), rows.value(3),
                                rows.text(4), rows.value(5)}));
                ++copied;
            }
            QVERIFY(f.commit());
            QCOMPARE(copied, 100000);
        }
        Connection session(server.conn().connString);
        int narrowed = 0, found = 0;
        for (int k = 0; k < 240; ++k) {
            QString word = rareWords.at(k * 7 % 500);
            switch (k % 8) {
            case 0: break;
            case 1: word = word.toUpper(); break;
            case 2: word[4] = u'_'; break;
            case 3: word = "quality%" + word.mid(2); break;
            case 4: word = word.left(5) + "[" + word.at(5) + "x]" + word.mid(6); break;
            case 5: word.replace('k', QChar(0x212A)).replace('s', QChar(0x017F)); break;
            case 6: word = "e " + word + " e"; break;
            case 7: word = word.left(3) + "bbbbb"; break; // nowhere
            }
            TitleQuery q;
            q.columns = {"ZTHEAD", "ZTTEXT", "ZTLINK"};
            q.keyword = searchKeyword(word);
            q.orderByTitle = k % 5 == 0;
            const TitleQueryResult onFile = dbQuery(file.conn(), q);
            const TitleQueryResult onServer = dbQuery(server.conn(), q);
            QVERIFY2(!onFile.error.isError(), qPrintable(onFile.error.description));
            QVERIFY2(!onServer.error.isError(), qPrintable(word + ": " + onServer.error.description));
            QVERIFY2(ids(onFile) == ids(onServer),
                     qPrintable(QString("keyword '%1': %2 on the file, %3 on the server")
                                    .arg(word)
                                    .arg(onFile.rows.size())
                                    .arg(onServer.rows.size())));
            if (!onFile.rows.isEmpty())
                ++found;
            if (session.dialect()
                    .titleListSql(session, "narrowing", q.columns, likePattern(q.keyword),
                                  q.orderByTitle, q.oldestFirst, kMaxTitleRows)
                    .arguments.size() > 1)
                ++narrowed;
        }
        // Most keywords find rows, and most lookups left "qua" out.
        QVERIFY2(found > 150, qPrintable(QString::number(found)));
        QVERIFY2(narrowed > 120, qPrintable(QString::number(narrowed)));
    }
};

QTEST_GUILESS_MAIN(TestServerLike)
#include "tst_serverlike.moc"
