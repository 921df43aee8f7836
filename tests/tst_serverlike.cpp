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
        QTest::newRow("run on both sides") << "%abc%"
                                           << "[Aa][Bb][Cc]";
        QTest::newRow("whole value") << "a_"
                                     << "^[Aa].$";
        QTest::newRow("everything") << "%"
                                    << "$";
        QTest::newRow("empty") << ""
                               << "^$";
        QTest::newRow("digit and punctuation") << "%1.%"
                                               << "1\\u002e";
        QTest::newRow("kelvin sign folds to k") << "%k%"
                                                << "[Kk\\u212a]";
        QTest::newRow("long s folds to s") << "%s%"
                                           << "[Ss\\u017f]";
        QTest::newRow("final sigma") << "%σ%"
                                     << "[\\u03a3\\u03c2-\\u03c3]";
        QTest::newRow("chinese") << "%中%"
                                 << "\\u4e2d";
        QTest::newRow("class range") << "%[a-c]%"
                                     << "[A-Ca-c]";
        QTest::newRow("negated class") << "%[!a]%"
                                       << "[^Aa]";
        QTest::newRow("empty class stands for nothing") << "%[]%"
                                                        << ".*";
        QTest::newRow("reversed range matches nothing") << "%[z-a]%"
                                                        << "[^\\u0001-\\U0010ffff]";
        QTest::newRow("negated empty class is any one") << "%[^]%"
                                                        << ".";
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
};

QTEST_GUILESS_MAIN(TestServerLike)
#include "tst_serverlike.moc"
