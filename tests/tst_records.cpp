/*
 * Runs the record store's insert, modify, duplicate, delete, read and copy functions against
 * database tables and compares both the returned results and the stored columns with expected
 * values. A database test builds its own SnippetFixture, passes the fixture's connection to the
 * function under test, then reads the columns back through the fixture. Failures are provoked by
 * pointing that connection at a missing table or file, or by a trigger, so that error numbers,
 * status texts and partial results can be checked. The app state and the clock source live outside
 * a single fixture, so a test must set them before it calls the store.
 */
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "store/clsmd5.h"
#include "store/normaliser.h"
#include "store/records.h"

#include <QCryptographicHash>
#include <QTest>

using namespace zettors;
using zettors::test::SnippetFixture;

namespace
{

// The digest of ASCII text, computed independently of the program's digest class.
QString asciiMd5(const QString &text)
{
    // toLatin1 cannot carry characters above U+00FF, so the result is meaningful for ASCII input
    // only. toHex gives lower-case digits, and the comparisons are case-sensitive, so the stored
    // digest has to be lower case too.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// One instant in two forms: the value given to the clock and the text expected in ZTDATE. Change
// both together.
const QDateTime kNow(QDate(2025, 3, 4), QTime(5, 6, 7));
const QString kNowStored = QStringLiteral("2025-03-04 05:06:07");

QString repeat(QChar c, int n)
{
    return QString(n, c);
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so a language flag changed
    // elsewhere cannot alter the texts a test sees.
    void init() { app().chinese = false; }

    // quoted is the text as it goes between the quotes of an SQL literal, value is what the column
    // holds once the engine has read that literal. Both lose their outer blanks, but only quoted
    // has its single quotes doubled.
    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("plain") << "abc"
                               << "abc"
                               << "abc";
        QTest::newRow("quote") << "it's"
                               << "it''s"
                               << "it's";
        QTest::newRow("only quotes") << "''"
                                     << "''''"
                                     << "''";
        QTest::newRow("outer blanks") << "  a b  "
                                      << "a b"
                                      << "a b";
        // The blanks go first and the quotes are doubled afterwards: " 'x' " becomes 'x' and then
        // ''x''.
        QTest::newRow("blank then quote") << " 'x' "
                                          << "''x''"
                                          << "'x'";
        QTest::newRow("tab kept") << "\tx\t"
                                  << "\tx\t"
                                  << "\tx\t";
        // Only the ordinary space counts as a blank. Tabs and ideographic spaces at the ends stay,
        // so QString::trimmed, which strips all white space, would fail these rows.
        QTest::newRow("ideographic space kept")
            << QString::fromUtf8("\u3000x\u3000") << QString::fromUtf8("\u3000x\u3000")
            << QString::fromUtf8("\u3000x\u3000");
        // Trimming stops at the first character that is not a blank. The line breaks are outermost
        // here, so the spaces next to the x are kept as well.
        QTest::newRow("line breaks kept") << "\r\n x \r\n"
                                          << "\r\n x \r\n"
                                          << "\r\n x \r\n";
        QTest::newRow("blanks only") << "   "
                                     << ""
                                     << "";
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QFETCH(QString, value);
        QCOMPARE(quoteSql(text), quoted);
        QCOMPARE(sqlTextValue(text), value);
    }

    // The two title rules differ. An insert looks for a subject line first and cuts the title to
    // 50 characters; a modify takes the first line whole, however long, and cuts to 50 only if the
    // text has no line break.
    void titles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("insertTitle");
        QTest::addColumn<QString>("modifyTitle");
        const QString line80 = repeat('a', 30) + repeat('b', 50);
        const QString line60 = repeat('x', 60);
        QTest::newRow("no break, long") << line60 << line60.left(50) << line60.left(50);
        QTest::newRow("no break, short") << "short"
                                         << "short"
                                         << "short";
        // The same 80-character line gives 30 a and 20 b on insert, but all 80 characters on
        // modify.
        QTest::newRow("first line 80") << line80 + "\r\nnext" << line80.left(50) << line80;
        QTest::newRow("first line exactly 50")
            << repeat('c', 50) + "\r\nz" << repeat('c', 50) << repeat('c', 50);
        QTest::newRow("starts with break") << "\r\nbody"
                                           << ""
                                           << "";
        QTest::newRow("two lines") << "head\r\nbody"
                                   << "head"
                                   << "head";
        QTest::newRow("subject line")
            << QString::fromUtf8("From: a\r\n主题: Meeting notes\r\nbody") << "Meeting notes"
            << "From: a";
        // The title starts four characters after the start of the marker: three for the marker
        // with its colon, one for the blank expected behind it. Without that blank the H is
        // skipped, and "ello" remains.
        QTest::newRow("subject without blank eats one character")
            << QString::fromUtf8("x\r\n主题:Hello\r\n") << "ello"
            << "x";
        // A marker at position 0 is treated as no marker, so the title falls back to the first
        // line with the marker still in it.
        QTest::newRow("subject at the very start")
            << QString::fromUtf8("主题: Start\r\nbody") << QString::fromUtf8("主题: Start")
            << QString::fromUtf8("主题: Start");
        // Only the first marker is looked at. As it sits at position 0, the search ends there and
        // the B line is not considered.
        QTest::newRow("subject at start hides a later one")
            << QString::fromUtf8("主题: A\r\n主题: B\r\n") << QString::fromUtf8("主题: A")
            << QString::fromUtf8("主题: A");
        // A subject needs a line break behind it to be taken; without one, the first line is the
        // title.
        QTest::newRow("subject on the last line") << QString::fromUtf8("x\r\n主题: End") << "x"
                                                  << "x";
        // The marker need not begin a line. On insert, what precedes it is dropped.
        QTest::newRow("subject inside the first line")
            << QString::fromUtf8("Re 主题: Q3 plan\r\nbody") << "Q3 plan"
            << QString::fromUtf8("Re 主题: Q3 plan");
        // The emoji takes two UTF-16 units, at positions 49 and 50. A plain cut at 50 would keep
        // only its first half, so the title ends at 49.
        const QString astral = repeat('d', 49) + QString::fromUtf8("\U0001F600") + "tail";
        QTest::newRow("cut never splits a surrogate pair")
            << astral << repeat('d', 49) << repeat('d', 49);
    }
    void titles()
    {
        QFETCH(QString, text);
        QFETCH(QString, insertTitle);
        QFETCH(QString, modifyTitle);
        // The local variables hide the functions of the same names, hence the qualified calls.
        QCOMPARE(zettors::insertTitle(text), insertTitle);
        QCOMPARE(zettors::modifyTitle(text), modifyTitle);
    }

    // With no title and no link given, the title comes from the text and the link from the
    // hand-over string, which the insert empties once it has used it.
    void insertStoresEveryField()
    {
        SnippetFixture db;
        db.setNow(kNow);
        QString handOver = "/home/u/notes.txt";
        const InsertResult r = insertRecord(db.conn(), "  it's  ", "", "", handOver);
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QVERIFY(r.id > 0);
        QCOMPARE(r.title, QString("it's"));
        QVERIFY(handOver.isEmpty());
        QCOMPARE(db.value(r.id, "ZTHEAD").toString(), QString("it's"));
        QCOMPARE(db.value(r.id, "ZTTEXT").toString(), QString("it's"));
        QCOMPARE(db.value(r.id, "ZTTYPE").toString(), QString(""));
        // A NULL also reads back as an empty string, so the line above cannot tell the two apart.
        // The type must be stored as an empty string, not left NULL.
        QVERIFY(!db.value(r.id, "ZTTYPE").isNull());
        QCOMPARE(db.value(r.id, "ZTDATE").toString(), kNowStored);
        QCOMPARE(db.value(r.id, "ZTLINK").toString(), QString("/home/u/notes.txt"));
        // The digest is taken before the outer blanks are dropped.
        QCOMPARE(db.value(r.id, "ZTMD5").toString(), asciiMd5("  it's  "));
        // Shows that the check above can fail: the two digests differ, so it does prove which of
        // the texts was hashed.
        QVERIFY(asciiMd5("  it's  ") != asciiMd5("it's"));
    }

    // A given title and link take precedence over the derived title and the hand-over link. Both
    // are trimmed, and their quotes must survive the way into the database. The hand-over string
    // is emptied even though it was not used.
    void insertTakesTheGivenTitleAndLink()
    {
        SnippetFixture db;
        QString handOver = "ignored";
        const InsertResult r =
            insertRecord(db.conn(), "abc", " O'Brien ", "  https://x.test/?q='1'  ", handOver);
        QVERIFY(!r.error.isError());
        QCOMPARE(r.title, QString("O'Brien"));
        QCOMPARE(db.value(r.id, "ZTHEAD").toString(), QString("O'Brien"));
        QCOMPARE(db.value(r.id, "ZTLINK").toString(), QString("https://x.test/?q='1'"));
        // The well-known MD5 of "abc", written out so that the digest is also checked against a
        // fixed value.
        QCOMPARE(db.value(r.id, "ZTMD5").toString(), QString("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(handOver.isEmpty());
    }

    void insertReturnsTheNewId()
    {
        SnippetFixture db;
        QString none;
        // An existing row makes sure that the returned ID belongs to the new record and is not
        // simply the first one in the table.
        db.addRow("before");
        const qint32 first = insertRecord(db.conn(), "one", "", "", none).id;
        const qint32 second = insertRecord(db.conn(), "two", "", "", none).id;
        QCOMPARE(db.value(first, "ZTTEXT").toString(), QString("one"));
        QCOMPARE(db.value(second, "ZTTEXT").toString(), QString("two"));
        QVERIFY(second > first);
    }

    // A failed insert returns ID 0 and still consumes the hand-over link, so it cannot end up on
    // the next record.
    void insertFailureClearsTheHandOverLink()
    {
        SnippetFixture db;
        db.conn().table = "Missing";
        QString handOver = "/tmp/x";
        const InsertResult r = insertRecord(db.conn(), "abc", "", "", handOver);
        QCOMPARE(r.id, 0);
        QVERIFY(handOver.isEmpty());
        QCOMPARE(r.error.number, kErrNoSuchTable);
        // The message is the description followed by the error number in parentheses. The number
        // is spelled out, so a changed value of kErrNoSuchTable shows up here.
        QCOMPARE(r.messageText(), r.error.description + " (-2147217865)");
    }

    // Here the database cannot be opened at all, whereas a missing table fails later, at the
    // statement. The error number tells the cases apart; ID 0 and the emptied link are the same in
    // both.
    void insertIntoUnopenableDatabase()
    {
        SnippetFixture db;
        db.conn().connString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db.path("no.mdb");
        QString handOver = "x";
        const InsertResult r = insertRecord(db.conn(), "abc", "", "", handOver);
        QCOMPARE(r.id, 0);
        QCOMPARE(r.error.number, kErrCannotOpen);
        QVERIFY(handOver.isEmpty());
    }

    // A modify replaces title, text, type, date and digest but leaves the link alone. As on
    // insert, the digest covers the text with its outer blanks while the stored text has lost
    // them.
    void modifyStoresTitleTextTypeDateDigest()
    {
        SnippetFixture db;
        db.setNow(kNow);
        const QString line80 = repeat('m', 80);
        // The old values differ from anything the modify could write, so a column it failed to
        // update would be noticed.
        const qint32 id = db.addRow("old", "old", "2020-01-01 00:00:00", "", "/keep/link",
                                    "ffffffffffffffffffffffffffffffff");
        const ModifyResult r = modRecord(db.conn(), id, line80 + "\r\nit's  ", "  note  ");
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QCOMPARE(r.statusText(), QString());
        QCOMPARE(r.title, line80);
        QCOMPARE(db.value(id, "ZTHEAD").toString(), line80);
        QCOMPARE(db.value(id, "ZTTEXT").toString(), line80 + "\r\nit's");
        QCOMPARE(db.value(id, "ZTTYPE").toString(), QString("note"));
        QCOMPARE(db.value(id, "ZTDATE").toString(), kNowStored);
        QCOMPARE(db.value(id, "ZTMD5").toString(), asciiMd5(line80 + "\r\nit's  "));
        QCOMPARE(db.value(id, "ZTLINK").toString(), QString("/keep/link"));
    }

    // With tidyText off a body is stored as typed: only its line breaks are
    // made CR LF and the ones at its end dropped. The digest is of exactly
    // what is stored.
    void untidiedBodies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("title");
        // The title loses its outer blanks even here, while the body keeps its indentation.
        QTest::newRow("indented code") << "    def f(x):\n        return  x\n\n\n\n# end\n"
                                       << "    def f(x):\r\n        return  x\r\n\r\n\r\n\r\n# end"
                                       << "def f(x):";
        // Each lone CR is a break of its own, so the two after the tab and blank become two CR LF.
        // The final CR and CR LF are dropped, but the two blanks before them stay.
        QTest::newRow("aligned columns, blanks at line ends") << "a   b\t \r\rccc d  \r\r\n"
                                                              << "a   b\t \r\n\r\nccc d  "
                                                              << "a   b\t";
        QTest::newRow("voiced katakana and ideographic spaces")
            << u"\u3000ゴガ ギ\u3000\r\n\u3000ド"_qs << u"\u3000ゴガ ギ\u3000\r\n\u3000ド"_qs
            << u"\u3000ゴガ ギ\u3000"_qs;
        QTest::newRow("only line breaks") << "\r\n\n\r"
                                          << ""
                                          << "";
    }
    void untidiedBodies()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, title);
        SnippetFixture db;
        // The path has to be set before writeSetting, so that the setting goes into this test's
        // own file.
        app().settingsFile = db.path("zettors.ini");
        writeSetting(Setting::tidyText, "0");
        QVERIFY(!tidyTextWhenStoring());
        QString link;
        const InsertResult inserted = insertRecord(db.conn(), typed, "", "", link);
        QVERIFY2(!inserted.error.isError(), qPrintable(inserted.error.description));
        QCOMPARE(db.value(inserted.id, "ZTTEXT").toString(), stored);
        QCOMPARE(db.value(inserted.id, "ZTHEAD").toString(), title);
        // The expected digest comes from clsMD5 because one row holds Japanese text, which
        // asciiMd5 cannot represent.
        QCOMPARE(db.value(inserted.id, "ZTMD5").toString(), clsMD5().MD5(stored));

        // The same text now goes through a modify, which must store and hash it exactly as the
        // insert did.
        const qint32 id = db.addRow("old", "old", "2020-01-01 00:00:00", "", "", "");
        QVERIFY(!modRecord(db.conn(), id, typed, "").error.isError());
        QCOMPARE(db.value(id, "ZTTEXT").toString(), stored);
        QCOMPARE(db.value(id, "ZTMD5").toString(), clsMD5().MD5(stored));

        // Back on, the same text is tidied again.
        writeSetting(Setting::tidyText, "1");
        // The new value counts at once; nothing has to be reopened between writing the setting and
        // the next modify.
        QVERIFY(tidyTextWhenStoring());
        QVERIFY(!modRecord(db.conn(), id, typed, "").error.isError());
        QCOMPARE(db.value(id, "ZTTEXT").toString(), sqlTextValue(trimText(typed)));
        // The app state outlives this test, so the path into the fixture is taken out of it again.
        app().settingsFile.clear();
    }

    void modifyFailureStatus()
    {
        SnippetFixture db;
        db.conn().table = "Gone";
        const ModifyResult r = modRecord(db.conn(), 1, "abc", "");
        QVERIFY(r.error.isError());
        QVERIFY(r.title.isEmpty());
        // The status names the function, then the description and the number. Unlike the duplicate
        // and read statuses, it carries no record ID.
        QCOMPARE(r.statusText(), "modRecord - " + r.error.description + " (" +
                                     QString::number(r.error.number) + ")");
    }

    // A duplicate keeps even the old date and digest, unlike copyRecords, which dates its copies
    // anew.
    void duplicateKeepsEveryField()
    {
        SnippetFixture db;
        const qint32 id = db.addRow("t", "body", "2021-02-03 04:05:06", "20240101120000", "/l",
                                    "0123456789abcdef0123456789abcdef");
        QVERIFY(!dupRecord(db.conn(), id).isError());
        QCOMPARE(db.count(), 2);
        // In a fresh table the next row gets the next ID, which is how the copy is found;
        // dupRecord does not return it.
        const qint32 copy = id + 1;
        for (const char *column : {"ZTHEAD", "ZTTEXT", "ZTTYPE", "ZTDATE", "ZTLINK", "ZTMD5"})
            QCOMPARE(db.value(copy, column), db.value(id, column));
    }

    void duplicateFailureStatus()
    {
        SnippetFixture db;
        db.conn().table = "Gone";
        const EngineError error = dupRecord(db.conn(), 17);
        QVERIFY(error.isError());
        QCOMPARE(dupRecordStatus(17, error), "dupRecord - 17 > " + error.description + " (" +
                                                 QString::number(error.number) + ")");
        // A default EngineError means success, for which the status is empty whatever the ID.
        QCOMPARE(dupRecordStatus(17, EngineError{}), QString());
    }

    void deleteInOrder()
    {
        SnippetFixture db;
        const qint32 a = db.addRow("a"), b = db.addRow("b"), c = db.addRow("c");
        const DeleteResult r = delRecord(db.conn(), {c, a, 999});
        QVERIFY(!r.error.isError());
        // The count is of IDs handled without an error, not of rows removed: 999 does not exist
        // and is still counted.
        QCOMPARE(r.deleted, 3);
        QCOMPARE(db.count(), 1);
        QVERIFY(db.value(b, "ZTHEAD").isValid());
    }

    // A batch is not rolled back. With the third of five records protected, the first two stay
    // deleted, deleted is 2, and the last two are not attempted.
    void deleteFailureKeepsEarlierDeletes()
    {
        SnippetFixture db;
        QList<qint32> ids;
        for (int i = 0; i < 5; ++i)
            ids.append(db.addRow(QString::number(i)));
        // A record the engine refuses to delete stops the batch at that point.
        db.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Memo WHEN old.ID=%1 "
                               "BEGIN SELECT RAISE(ABORT, 'record is protected'); END")
                    .arg(ids.at(2)));
        const DeleteResult r = delRecord(db.conn(), ids);
        QVERIFY(r.error.isError());
        QCOMPARE(r.deleted, 2);
        QVERIFY(r.statusText().startsWith("delRecord - "));
        QVERIFY(r.statusText().contains("record is protected"));
        QVERIFY(!db.value(ids.at(0), "ID").isValid());
        QVERIFY(!db.value(ids.at(1), "ID").isValid());
        for (int i = 2; i < 5; ++i)
            QVERIFY(db.value(ids.at(i), "ID").isValid());
    }

    // NULL type and link read as empty strings, but a NULL digest is reported through
    // digestMissing.
    void readForDisplay()
    {
        SnippetFixture db;
        const qint32 id = db.addRow("title", "text\r\nline", "2022-11-12 13:14:15", QVariant(),
                                    QVariant(), QVariant());
        const RecordText r = getRecText(db.conn(), id);
        QVERIFY(!r.error.isError());
        QCOMPARE(r.id, id);
        QCOMPARE(r.title, QString("title"));
        QCOMPARE(r.text, QString("text\r\nline"));
        QCOMPARE(r.type, QString());
        QCOMPARE(r.link, QString());
        QCOMPARE(r.date, toGeneralDate("2022-11-12 13:14:15"));
        // Without this, the comparison above would also pass if both dates were empty.
        QVERIFY(!r.date.isEmpty());
        QVERIFY(r.digestMissing);
        QCOMPARE(r.statusText(), QString());

        const qint32 full = db.addRow("t", "x", "2022-11-12 13:14:15", "T", "/l");
        const RecordText f = getRecText(db.conn(), full);
        QCOMPARE(f.type, QString("T"));
        QCOMPARE(f.link, QString("/l"));
        QVERIFY(!f.digestMissing);
    }

    void readMissingRecord()
    {
        SnippetFixture db;
        const RecordText r = getRecText(db.conn(), 42);
        QCOMPARE(r.error.number, kErrNoCurrentRecord);
        QVERIFY(r.title.isEmpty());
        QCOMPARE(r.statusText(), "getRecText - 42 > " + r.error.description + " (3021)");
    }

    // Fields are filled in one after another. This table ends at ZTDATE, so reading a later column
    // fails, and the four values read before it must remain in the result beside the error.
    void readKeepsFieldsBeforeAnError()
    {
        SnippetFixture db("Old");
        db.createTable("Short", "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, "
                                "ZTTYPE TEXT, ZTDATE TEXT");
        db.exec("INSERT INTO Short (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE) VALUES ('h', 'b', 'y', "
                "'2023-01-02 03:04:05')");
        db.conn().table = "Short";
        const RecordText r = getRecText(db.conn(), 1);
        QCOMPARE(r.error.number, kErrNoSuchField);
        QCOMPARE(r.title, QString("h"));
        QCOMPARE(r.text, QString("b"));
        QCOMPARE(r.type, QString("y"));
        QVERIFY(!r.date.isEmpty());
        QVERIFY(r.statusText().startsWith("getRecText - 1 > "));
    }

    // The ticking clock shows how often it is read: the first copy gets second 07, the second gets
    // 08. A reading for the missing ID would have moved the second copy to 09.
    void copyGivesTheCopiesTheCurrentDate()
    {
        SnippetFixture db;
        QDateTime now = kNow; // every reading of the clock is a second later
        Clock::setSource([&now] {
            const QDateTime t = now;
            now = now.addSecs(1);
            return t;
        });
        db.createTable("Archive");
        // A row already in the target must keep its date, so the new date may go to the copies
        // only. Its ID is also the base for finding them.
        const qint32 older = db.addRow("earlier", "", "2019-01-01 00:00:00", "", "", "", "Archive");
        const qint32 a = db.addRow("a", "ta", "2020-05-05 05:05:05", "20200101000000", "/a");
        const qint32 b = db.addRow("b", "tb", "2020-06-06 06:06:06");
        QVERIFY(!copyRecords(db.conn(), "Archive", {a, 12345, b}).isError());
        QCOMPARE(db.count("Archive"), 3);
        QCOMPARE(db.count(), 2);
        QCOMPARE(db.value(older, "ZTDATE", "Archive").toString(), QString("2019-01-01 00:00:00"));
        // The missing ID uses up no ID in the target, so the copies follow directly on the older
        // row.
        const qint32 ca = older + 1, cb = older + 2;
        QCOMPARE(db.value(ca, "ZTHEAD", "Archive").toString(), QString("a"));
        QCOMPARE(db.value(ca, "ZTTEXT", "Archive").toString(), QString("ta"));
        QCOMPARE(db.value(ca, "ZTTYPE", "Archive").toString(), QString("20200101000000"));
        QCOMPARE(db.value(ca, "ZTLINK", "Archive").toString(), QString("/a"));
        QCOMPARE(db.value(cb, "ZTHEAD", "Archive").toString(), QString("b"));
        // The missing ID copies nothing and does not touch the copy made before it.
        QCOMPARE(db.value(ca, "ZTDATE", "Archive").toString(), kNowStored);
        QCOMPARE(db.value(cb, "ZTDATE", "Archive").toString(), QString("2025-03-04 05:06:08"));
        QCOMPARE(db.value(a, "ZTDATE").toString(), QString("2020-05-05 05:05:05"));
    }

    void copyToMissingTableFails()
    {
        SnippetFixture db;
        const qint32 a = db.addRow("a");
        const EngineError error = copyRecords(db.conn(), "Nowhere", {a});
        QCOMPARE(error.number, kErrNoSuchTable);
    }

    // Names with characters that end or alter a quoted identifier, a string literal or a format
    // pattern. Each must work as a plain table name in every kind of statement the store builds.
    void hostileTableNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("bracket") << "a]b[c";
        QTest::newRow("double quote") << "x\"y";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("injection") << "Memo\"; DROP TABLE \"Memo";
        QTest::newRow("chinese with space") << QString::fromUtf8("笔 记");
        QTest::newRow("percent") << "100%%";
    }
    // Takes one record through insert, modify, read, duplicate, copy and delete, since each of
    // them puts the table name into its own SQL.
    void hostileTableNames()
    {
        QFETCH(QString, table);
        SnippetFixture db("Memo");
        db.createTable(table);
        db.conn().table = table;
        QString none;
        const InsertResult r = insertRecord(db.conn(), "hello\r\nworld", "", "", none);
        QVERIFY2(!r.error.isError(), qPrintable(r.error.description));
        QVERIFY(!modRecord(db.conn(), r.id, "changed", "").error.isError());
        QCOMPARE(getRecText(db.conn(), r.id).text, QString("changed"));
        QVERIFY(!dupRecord(db.conn(), r.id).isError());
        QVERIFY(!copyRecords(db.conn(), "Memo", {r.id}).isError());
        // One row means that the copy arrived and also that the name with DROP TABLE in it did not
        // remove Memo.
        QCOMPARE(db.count("Memo"), 1);
        QCOMPARE(delRecord(db.conn(), {r.id, r.id + 1}).deleted, 2);
        // Needed besides the count of deletes, which would include IDs that match no row.
        QCOMPARE(db.count(table), 0);
    }
};

// The store needs no window system, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
