// The store on both engines: every case that holds for a notebook file holds
// for a table on a PostgreSQL server too. The server is the test's own.

#include "browse/fielddiscovery.h"
#include "browse/sticky.h"
#include "browse/titlequery.h"
#include "enginestore.h"
#include "startup/appstate.h"
#include "store/clsmd5.h"
#include "store/maintenance.h"
#include "store/normaliser.h"
#include "store/records.h"
#include "store/searchindexbuilder.h"
#include "store/serverengine.h"
#include "store/servertables.h"
#include "store/tables.h"
#include "support/collationtitles.h"
#include "transfer/importer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace zettors;
using zettors::test::EngineStore;
using zettors::test::TestServer;

namespace
{

// Starting time for the tests that set the clock, so expected values can be written out in full.
// Records saved at this moment read "2024-05-06 07:08:09", and a pin made at it reads
// "20240506070809".
const QDateTime kNow(QDate(2024, 5, 6), QTime(7, 8, 9));

// Leaves a server table with its identity's index and the list index an
// earlier version made, which refused long links.
bool withOlderListIndex(Connection &c, const QString &table)
{
    // The names are gathered first and the inner block then closes the statement, so no query is
    // still reading pg_indexes on this connection when the DROP INDEX commands run.
    QStringList made;
    {
        // The table name is compared as a plain string, so it must be given in the exact case
        // PostgreSQL stores. The index named after the ID key is left out because it belongs to
        // the table's identity column and has to survive.
        Statement names(c, "SELECT indexname FROM pg_indexes WHERE tablename = ? AND indexname "
                           "<> ?",
                        {table, table + "_id_key"});
        while (names.next())
            made << names.text(0);
    }
    for (const QString &name : made) {
        if (!c.exec("DROP INDEX " + quoteIdentifier(name)))
            return false;
    }
    // INCLUDE copies the raw title and link into each index entry, and PostgreSQL limits the size
    // of a B-tree entry, so a row with a long link fails on insert. The catalogue shows this index
    // as "id DESC) INCLUDE" without a WHERE, the text that later checks look for.
    return c.exec("CREATE INDEX ON " + quoteIdentifier(table) +
                  " (ZTTYPE COLLATE \"C\" DESC NULLS LAST, ZTDATE DESC, ID DESC) INCLUDE "
                  "(ZTHEAD, ZTLINK)");
}

// Keeps the order of the result, so comparing the returned list checks the sorting as well as
// which rows were found.
QStringList titles(const TitleQueryResult &result)
{
    QStringList out;
    for (const TitleRow &row : result.rows)
        out.append(row.title);
    return out;
}

// Builds a list request from the text of a search box, which passes through searchKeyword first.
// An empty box lists every title, and with both flags left out the newest date comes first among
// rows of equal type.
TitleQuery query(const QString &box, bool byTitle = false, bool oldestFirst = false)
{
    TitleQuery q;
    q.columns = {"ZTHEAD", "ZTTEXT", "ZTLINK"};
    q.keyword = searchKeyword(box);
    q.orderByTitle = byTitle;
    q.oldestFirst = oldestFirst;
    return q;
}

// Fills the data table of a test with one row for each engine. Qt Test runs the matching slot once
// per row, and QFETCH hands it the word that EngineStore takes to choose its engine.
void bothEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("file") << "file";
    QTest::newRow("server") << "server";
}

} // namespace

// Each private slot is a test, or the data table of the test with the same name plus "_data". A
// test opens an EngineStore, calls the store functions on its ConnectionState and compares results
// and error numbers. Tests that look into PostgreSQL's catalogue or set up special tables open a
// Connection of their own on the same connection string. The server is shared by the tests, so one
// that stops it must start it again.
class TestServerStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. The title order test switches the
    // language in the global state, which outlives that test, so without the reset the tests after
    // it would run in Chinese.
    void init() { app().chinese = false; }

    // Order by Title: the file sorts by its own collation keys, the server
    // with its ICU collation of the same rules; both list the same titles in
    // the same order, ties broken by the date alike.
    void titleOrderAgreesOnBothEngines_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void titleOrderAgreesOnBothEngines()
    {
        QFETCH(bool, chinese);
        app().chinese = chinese;
        EngineStore file("file");
        EngineStore server("server");
        QVERIFY(file.ready());
        QVERIFY(server.ready());
        int minute = 0;
        for (const QString &title : test::collationTitles(chinese ? 3 : 5, 400)) {
            // The minute cycles through 00, 01 and 02, so titles number 0 and 3 both get 00:00:00.
            // Equal titles can thus differ by date or share it, which exercises the tie-breaking
            // as well.
            const QString date =
                QStringLiteral("2024-01-01 00:%1:00").arg(minute++ % 3, 2, 10, QLatin1Char('0'));
            QVERIFY(file.addRow(title, "", date) > 0);
            QVERIFY(server.addRow(title, "", date) > 0);
        }
        const TitleQueryResult onFile = dbQuery(file.conn(), query("", true));
        const TitleQueryResult onServer = dbQuery(server.conn(), query("", true));
        QVERIFY2(!onFile.error.isError(), qPrintable(onFile.error.description));
        QVERIFY2(!onServer.error.isError(), qPrintable(onServer.error.description));
        QCOMPARE(onFile.rows.size(), 400);
        QCOMPARE(titles(onServer), titles(onFile));
        // Equal titles look the same in the list of names, so only the IDs reveal whether two of
        // them changed places. The IDs can be compared because both stores received the same rows
        // in the same order.
        QList<qint32> fileIds, serverIds;
        for (const TitleRow &row : onFile.rows)
            fileIds.append(row.id);
        for (const TitleRow &row : onServer.rows)
            serverIds.append(row.id);
        QCOMPARE(serverIds, fileIds);
    }

    void records_data() { bothEngines(); }
    void records()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        db.setNow(kNow);
        // The link travels in a variable that insertRecord reads and then empties, so the same
        // path cannot slip into the next insert. That is why the call needs a named string and not
        // a literal.
        QString handOver = "/home/u/notes.txt";
        // The apostrophe shows that text reaches the engine intact and does not end an SQL string
        // early. The spaces around the first line must disappear from the title, and the line
        // break must survive.
        const InsertResult inserted = insertRecord(db.conn(), "  it's  \r\nbody", "", "", handOver);
        QVERIFY2(!inserted.error.isError(), qPrintable(inserted.error.description));
        QVERIFY(inserted.id > 0);
        QCOMPARE(inserted.title, QString("it's"));
        QVERIFY(handOver.isEmpty());

        RecordText shown = getRecText(db.conn(), inserted.id);
        QVERIFY2(!shown.error.isError(), qPrintable(shown.error.description));
        QCOMPARE(shown.title, QString("it's"));
        QCOMPARE(shown.text, QString("it's\r\nbody"));
        QCOMPARE(shown.type, QString(""));
        QCOMPARE(shown.link, QString("/home/u/notes.txt"));
        QCOMPARE(shown.date, toGeneralDate("2024-05-06 07:08:09"));
        QVERIFY(!shown.digestMissing);
        // The digest covers the trimmed text, not the raw input, so the expected value has to go
        // through trimText as well.
        QCOMPARE(db.value(inserted.id, "ZTMD5").toString(),
                 clsMD5().MD5(trimText("  it's  \r\nbody")));

        // Moves the clock from 07:08:09 to 07:09:09. Without the step, a save that forgot to renew
        // ZTDATE would still show the expected time.
        db.advance(60);
        const ModifyResult saved = modRecord(db.conn(), inserted.id, "new title\r\ntext", " x ");
        QVERIFY2(!saved.error.isError(), qPrintable(saved.error.description));
        QCOMPARE(db.value(inserted.id, "ZTHEAD").toString(), QString("new title"));
        QCOMPARE(db.value(inserted.id, "ZTTYPE").toString(), QString("x"));
        QCOMPARE(db.value(inserted.id, "ZTDATE").toString(), QString("2024-05-06 07:09:09"));

        QVERIFY(!dupRecord(db.conn(), inserted.id).isError());
        QCOMPARE(db.count(), 2);
        // An ID that no longer exists is passed over without an error. Of the original and its
        // duplicate, only the duplicate is left.
        const DeleteResult deleted = delRecord(db.conn(), {inserted.id, 999999});
        QVERIFY(!deleted.error.isError());
        QCOMPARE(db.count(), 1);

        const RecordText missing = getRecText(db.conn(), inserted.id);
        QCOMPARE(missing.error.number, kErrNoCurrentRecord);
        // A save of a record deleted meanwhile stores nothing and says so.
        const ModifyResult lost = modRecord(db.conn(), inserted.id, "typed", "");
        QCOMPARE(lost.error.number, kErrNoCurrentRecord);
        QVERIFY(lost.statusText().contains("deleted elsewhere"));
        QCOMPARE(db.count(), 1);
    }

    void missingTable_data() { bothEngines(); }
    void missingTable()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        // A changed copy of the state points at a table that does not exist, while the store's own
        // state still names the real one.
        ConnectionState gone = db.conn();
        gone.table = "Gone";
        QString none;
        const InsertResult r = insertRecord(gone, "abc", "", "", none);
        QCOMPARE(r.id, 0);
        QCOMPARE(r.error.number, kErrNoSuchTable);
        QCOMPARE(dupRecord(gone, 1).number, kErrNoSuchTable);
    }

    // A folder import goes in by groups of files; a file the server refuses
    // costs only itself, in one slice or a slice a file.
    void importRefusesOneFile_data()
    {
        QTest::addColumn<int>("sliceMilliseconds");
        QTest::newRow("one slice") << 60000;
        QTest::newRow("a slice a file") << 0;
    }
    void importRefusesOneFile()
    {
        QFETCH(int, sliceMilliseconds);
        EngineStore db("server", "Imported");
        QVERIFY(db.ready());
        QVERIFY(db.exec("CREATE OR REPLACE FUNCTION refuse_four() RETURNS trigger LANGUAGE plpgsql "
                        "AS $$BEGIN IF NEW.zttext = 'text 4' THEN RAISE EXCEPTION 'refused "
                        "here'; END IF; RETURN NEW; END$$"));
        // PostgreSQL aborts the whole transaction when the trigger raises its error, so files
        // grouped with "text 4" would be lost too unless the importer recovers them. The quotes
        // keep the capital letter of the table name, which would otherwise be folded to lower
        // case.
        QVERIFY(db.exec("CREATE TRIGGER refuse_four BEFORE INSERT ON \"Imported\" FOR EACH ROW "
                        "EXECUTE FUNCTION refuse_four()"));
        const QString root = db.path("ten");
        QDir().mkpath(root);
        // File f7.txt holds "text 7" and so on, which lets a stored row be matched to its file by
        // the digit alone.
        for (int i = 0; i < 10; ++i) {
            QFile file(root + QString("/f%1.txt").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("text " + QByteArray::number(i));
        }
        // The slice length is a static setting of Importer and outlasts this test. The guard puts
        // the old value back even when a failed QVERIFY returns early.
        const int sliceBefore = Importer::sliceMilliseconds();
        const auto restore = qScopeGuard([=] { Importer::setSliceMilliseconds(sliceBefore); });
        Importer::setSliceMilliseconds(sliceMilliseconds);
        QStringList failures;
        ImportCallbacks callbacks;
        callbacks.insertFailed = [&failures](const QString &message) { failures << message; };
        Importer importer(db.conn(), db.path("z.ini"), callbacks);
        const FolderImportResult result = importer.importFolder(root);
        QVERIFY2(result.started, qPrintable(failures.join("|")));
        // The counters differ on purpose: all 10 files are found and worked through, so "imported"
        // includes the refused one, while "records" counts the 9 rows stored. The refusal does not
        // set "stopped".
        QCOMPARE(result.files, 10);
        QCOMPARE(result.records, 9);
        QCOMPARE(result.imported, 10);
        QVERIFY(!result.stopped);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains("refused here") && failures[0].endsWith(root + "/f4.txt"),
                 qPrintable(failures[0]));
        QStringList texts;
        Connection c(db.conn().connString);
        Statement stored(c, "SELECT ZTTEXT, ZTLINK FROM \"Imported\" ORDER BY ZTTEXT");
        while (stored.next()) {
            // Skipping the five characters of "text " leaves the digit, so "text 7" must be linked
            // to f7.txt. This shows that links stay with their own texts after the group with the
            // refused file has been dealt with.
            QCOMPARE(stored.text(1), root + "/f" + stored.text(0).mid(5) + ".txt");
            texts << stored.text(0);
        }
        QCOMPARE(texts, QStringList({"text 0", "text 1", "text 2", "text 3", "text 5", "text 6",
                                     "text 7", "text 8", "text 9"}));
    }

    // The session sorts and gathers a common word's rows in memory.
    void sessionWorkMemory()
    {
        EngineStore db("server");
        QVERIFY(db.ready());
        Connection c(db.conn().connString);
        // pg_settings gives work_mem in kilobytes, so the limit of 65536 below means 64 MB. The
        // cast turns the setting, which the view holds as text, into a number.
        Statement memory(c, "SELECT setting::bigint FROM pg_settings WHERE name = 'work_mem'");
        QVERIFY(memory.next());
        QVERIFY2(memory.integer(0) >= 65536, qPrintable(memory.text(0)));
    }

    // A table with the indexes of an earlier layout (the list index holding
    // the raw title and link, which refused records with a long link) gets
    // the folded ones in their place when it is opened, and lists the same.
    void olderIndexesReplaced()
    {
        EngineStore db("server", "older");
        QVERIFY(db.ready());
        Connection c(db.conn().connString);
        // Reads the catalogue anew at each call, so the result reflects the indexes as they are at
        // that moment. The definitions come back with column names in lower case, which is how the
        // checks spell them.
        auto indexes = [&c] {
            QStringList out;
            Statement q(c, "SELECT indexdef FROM pg_indexes WHERE tablename = 'older'");
            while (q.next())
                out << q.text(0);
            return out.join('\n');
        };
        // This has to come before the two CREATE INDEX commands below, because it drops every
        // index except the one for the ID.
        QVERIFY(withOlderListIndex(c, "older"));
        QVERIFY(c.exec("CREATE INDEX ON older USING gin (zthead gin_trgm_ops)"));
        QVERIFY(c.exec("CREATE INDEX ON older USING gin (ztlink gin_trgm_ops)"));
        // The first row matches "report" only in its title, in capitals, and the second only in
        // its link. A count of 2 therefore needs both columns searched without regard to case,
        // before and after the indexes change.
        QVERIFY(c.exec("INSERT INTO older (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK) VALUES "
                       "('Quarterly REPORT', 'x', '', '2024-01-02 00:00:00', ''), "
                       "('other', 'y', '', '2024-01-03 00:00:00', '/srv/reports/a.txt')"));
        // With the old indexes in place the table does not count as folded, yet the search below
        // must already find both rows. Only the result of this check changes after the rebuild,
        // not the list.
        QVERIFY(!serverTableFolds(c, "older"));
        TitleQuery q;
        q.columns = QStringList{"ZTHEAD", "ZTLINK"};
        q.keyword = "report";
        QCOMPARE(dbQuery(db.conn(), q).rows.size(), 2);

        QVERIFY2(ensureServerIndexes(c, "older"), qPrintable(c.error().description));
        const QString after = indexes();
        // The WHERE makes the new list index partial: a row that fails its condition gets no entry
        // in it.
        QVERIFY2(after.contains("INCLUDE (zthead, ztlink) WHERE"), qPrintable(after));
        // The index is built on an expression. PostgreSQL can use such an index only for a query
        // with the same expression, so the query and the index have to change together.
        QVERIFY2(after.contains("gin (translate(zthead"), qPrintable(after));
        QVERIFY2(after.contains("gin (translate(ztlink"), qPrintable(after));
        // In the old index the key ended with the ID directly before INCLUDE. That this text is
        // gone proves the old index was dropped and not merely joined by the new one.
        QVERIFY2(!after.contains("id DESC) INCLUDE"), qPrintable(after));
        QVERIFY(serverTableFolds(c, "older"));
        QCOMPARE(dbQuery(db.conn(), q).rows.size(), 2);
        // A link longer than an index entry can hold is stored and found.
        // Random letters and digits: no compression brings them into an entry.
        QRandomGenerator random(7);
        // The loop adds one base-36 character at a time up to 6000, and the ending brings the link
        // to 6011. Only "/report.txt" is certain to contain the keyword, so a hit shows that the
        // end of a long link is searched too.
        QString link = "/srv/";
        while (link.size() < 6000)
            link += QString::number(random.bounded(36), 36);
        link += "/report.txt";
        QVERIFY2(c.exec("INSERT INTO older (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK) VALUES "
                        "('long', 'z', '', '2024-01-04 00:00:00', ?)",
                        {link}),
                 qPrintable(c.error().description));
        QCOMPARE(dbQuery(db.conn(), q).rows.size(), 3);
        // The new row carries the latest of the three dates, 2024-01-04, so it heads the list.
        QCOMPARE(dbQuery(db.conn(), q).rows.first().title, QString("long"));
    }

    // A large table of an older version gets its new indexes in the
    // background when it is opened, built concurrently: opening does not
    // wait for another program's unfinished save, searches work meanwhile,
    // a stop cancels the build, and the next opening finishes it.
    void largeOlderTableIndexedInTheBackground()
    {
        EngineStore db("server", "bigolder");
        QVERIFY(db.ready());
        Connection c(db.conn().connString);
        QVERIFY(withOlderListIndex(c, "bigolder"));
        // Every thousandth title contains "report", which makes 120 matches in 120000 rows. The
        // dates lie one second apart, so no two of these rows share one.
        QVERIFY(c.exec("INSERT INTO bigolder (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                       "SELECT CASE WHEN i % 1000 = 0 THEN 'Quarterly report ' ELSE 'note ' END "
                       "|| i, 'body ' || i, '', timestamp '2024-01-01' + i * interval '1 second', "
                       "'', '' FROM generate_series(1, 120000) AS i"));
        // Brings the planner's statistics and the stored row estimate up to date after the mass
        // insert. VACUUM cannot run inside a transaction block, so this connection must not have
        // one open.
        QVERIFY(c.exec("VACUUM ANALYZE bigolder"));
        // Reads pg_index because the pg_indexes view does not show whether an index is valid. A
        // concurrent build that is cancelled leaves an invalid index behind, which appears here
        // with "(unusable)" after its definition.
        auto indexStates = [&c] {
            QStringList out;
            Statement q(c, "SELECT pg_get_indexdef(indexrelid) || CASE WHEN indisvalid THEN '' "
                           "ELSE ' (unusable)' END FROM pg_index WHERE indrelid = "
                           "'bigolder'::regclass");
            while (q.next())
                out << q.text(0);
            return out.join('\n');
        };
        // The server lists a build in this view only while it is running, so an empty string means
        // that none is at work on the table.
        auto progress = [&c] {
            Statement q(c, "SELECT command || ': ' || phase FROM pg_stat_progress_create_index "
                           "WHERE relid = 'bigolder'::regclass");
            return q.next() ? q.text(0) : QString();
        };
        TitleQuery q;
        q.columns = QStringList{"ZTHEAD", "ZTLINK"};
        q.keyword = "report";

        // Another program's save, not committed yet: a plain index build
        // would wait for it, and so would the opening.
        std::atomic_bool saving{false}, release{false}, saved{false};
        // The writer needs a connection of its own, since its transaction must stay open while the
        // main thread works. "saving" reports that the row is in, "release" lets the writer
        // commit, and "saved" holds the outcome of the commit. They are atomic because two threads
        // use them.
        std::thread other([&] {
            Connection w(db.conn().connString);
            if (w.begin() && w.exec("INSERT INTO bigolder (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                                    "ZTMD5) VALUES ('Report of the other program', '', '', "
                                    "'2025-01-01 00:00:00', '', '')")) {
                saving = true;
                while (!release)
                    QThread::msleep(10);
                saved = w.commit();
            }
            // Also reached when begin or the insert fails, so the main thread does not wait out
            // its timeout. The failure then shows up through "saved", which stays false.
            saving = true;
        });
        // A failed check returns from the test early, and destroying a std::thread that was not
        // joined ends the program. The release has to come before the join, or the writer would
        // loop for ever.
        auto join = qScopeGuard([&] {
            release = true;
            other.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(saving, 10000);

        // This is the call made when a table is opened. It must return although the other
        // transaction is still open, and it leaves the index build running in the background.
        const FieldDiscovery opened = discoverFields(db.conn());
        QVERIFY2(!opened.error.isError(), qPrintable(opened.error.description));
        // A concurrent build waits for open transactions that have written to the table. Seeing
        // this phase pins down the moment: the build has begun and is held up by the writer, so
        // the stop below is sure to meet an unfinished one.
        QTRY_COMPARE_WITH_TIMEOUT(progress(),
                                  QString("CREATE INDEX CONCURRENTLY: waiting for writers before "
                                          "build"),
                                  20000);
        QVERIFY(!serverTableFolds(c, "bigolder"));
        // The uncommitted row is invisible to other sessions, so the count is still 120. The
        // search must work without the new indexes.
        QCOMPARE(dbQuery(db.conn(), q).rows.size(), 120);

        // Stopped (as when the program ends): the build is cancelled at once.
        QElapsedTimer stopping;
        stopping.start();
        // The writer's transaction is still open here, so waiting for the build to finish would
        // never end. A quick return is possible only if the build is cancelled.
        stopSearchIndexBuilds();
        QVERIFY2(stopping.elapsed() < 10000, qPrintable(QString::number(stopping.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(progress(), QString(), 10000);
        QVERIFY2(indexStates().contains("(unusable)"), qPrintable(indexStates()));

        release = true;
        // The guard is dismissed because the thread is joined by hand on the next line, and
        // joining it a second time would throw.
        join.dismiss();
        other.join();
        QVERIFY(saved);
        // The next opening drops the remains and builds the rest.
        QVERIFY(!discoverFields(db.conn()).error.isError());
        // The build no longer has a writer to wait for and may take up to 120 seconds. The indexes
        // are inspected only after it reports completion.
        QVERIFY(waitForSearchIndexBuilds(120000));
        const QString after = indexStates();
        QVERIFY2(!after.contains("(unusable)"), qPrintable(after));
        QVERIFY2(after.contains("gin (translate(zthead"), qPrintable(after));
        QVERIFY2(after.contains("gin (zttext gin_trgm_ops)"), qPrintable(after));
        QVERIFY2(!after.contains("id DESC) INCLUDE"), qPrintable(after));
        QVERIFY(serverTableFolds(c, "bigolder"));
        // The row committed by the writer joins the 120 others. Its title starts with a capital
        // "Report", so it is found only with letter case folded.
        QCOMPARE(dbQuery(db.conn(), q).rows.size(), 121);
    }

    void titleOrder_data() { bothEngines(); }
    void titleOrder()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        db.addRow("beta", "", "2024-01-01 10:00:00");
        db.addRow("Alpha", "", "2024-01-01 11:00:00");
        db.addRow("alpha", "", "2024-01-01 11:00:00");
        // The 14-digit type marks a pinned row. Both dates lie in 2020, before all the others, so
        // only the type can lift these rows to the top, and 20240202 comes before 20240101 because
        // types sort downwards.
        db.addRow("pinned old", "", "2020-01-01 00:00:00", "20240101000000");
        db.addRow("pinned new", "", "2020-01-01 00:00:00", "20240202000000");
        db.addRow("gamma", "", "2024-01-01 09:00:00", QVariant());
        db.addRow("écrit", "", "2024-01-01 08:00:00");

        // A null type sorts below the empty one, as SQLite orders nulls.
        QCOMPARE(
            titles(dbQuery(db.conn(), query(""))),
            QStringList({"pinned new", "pinned old", "alpha", "Alpha", "beta", "écrit", "gamma"}));
        // Only the date order turns round. The pins stay in front, gamma stays last because of its
        // null type, and "alpha" still precedes "Alpha": they share a date, and the higher ID wins
        // in both directions.
        QCOMPARE(
            titles(dbQuery(db.conn(), query("", false, true))),
            QStringList({"pinned new", "pinned old", "écrit", "beta", "alpha", "Alpha", "gamma"}));
        // Titles compare with ASCII letters folded, then by code point.
        QCOMPARE(
            titles(dbQuery(db.conn(), query("", true))),
            QStringList({"pinned new", "pinned old", "alpha", "Alpha", "beta", "écrit", "gamma"}));
        QCOMPARE(titles(dbQuery(db.conn(), query("ALPHA"))), QStringList({"alpha", "Alpha"}));
        QCOMPARE(titles(dbQuery(db.conn(), query("ÉCR"))), QStringList({"écrit"}));
        // The pattern asks for a character outside a to p. "alpha" and "gamma" consist only of
        // letters inside the range and drop out, while the "t" in "beta" and the space in "pinned
        // old" qualify.
        QCOMPARE(titles(dbQuery(db.conn(), query("[!a-p]"))),
                 QStringList({"pinned new", "pinned old", "beta", "écrit"}));
        QCOMPARE(titles(dbQuery(db.conn(), query("pin*old"))), QStringList({"pinned old"}));
    }

    void listCapacity_data() { bothEngines(); }
    void listCapacity()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        // One statement fills the table beyond the list's capacity.
        const QString fill =
            engine == "server"
                ? "INSERT INTO \"Memo\" (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) SELECT 'r' "
                  "|| g, '', '', '2024-01-01 00:00:00', '', '' FROM generate_series(1, 32800) g"
                : "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < "
                  "32800) INSERT INTO \"Memo\" (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                  "SELECT 'r' || n, '', '', '2024-01-01 00:00:00', '', '' FROM g";
        QVERIFY(db.exec(fill));
        const TitleQueryResult all = dbQuery(db.conn(), query(""));
        QVERIFY(!all.error.isError());
        // All 32800 rows share one type and one date, so the ID alone decides the order. The list
        // is cut at its capacity without an error, and the newest rows are the ones kept,
        // beginning with r32800.
        QCOMPARE(all.rows.size(), kMaxTitleRows);
        QCOMPARE(all.rows.first().title, QString("r32800"));
    }

    void sticky_data() { bothEngines(); }
    void sticky()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        db.setNow(kNow);
        const QString file = db.path("source.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QDateTime fileTime(QDate(2023, 3, 4), QTime(5, 6, 7));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Qt changes the time of a file only while it is open, so this comes before the close.
        QVERIFY(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
        f.close();
        // Row a is older than b, so it lists first only while it is pinned. It alone has a link,
        // to the file dated 2023.
        const qint32 a = db.addRow("a", "", "2024-01-01 00:00:00", "", file);
        const qint32 b = db.addRow("b", "", "2024-01-02 00:00:00");
        QVERIFY(!setStickyRecs(db.conn(), {a}).error.isError());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString("20240506070809"));
        QCOMPARE(titles(dbQuery(db.conn(), query(""))), QStringList({"a", "b"}));
        // Row b was never pinned and is accepted all the same. Unpinning a clears its type and
        // sets its date to the modification time of the linked file, replacing 2024-01-01 with
        // 2023-03-04 05:06:07.
        QVERIFY(!ClearStickyRecs(db.conn(), {a, b}).error.isError());
        QCOMPARE(db.value(a, "ZTTYPE").toString(), QString(""));
        QCOMPARE(db.value(a, "ZTDATE").toString(), QString("2023-03-04 05:06:07"));
        QCOMPARE(titles(dbQuery(db.conn(), query(""))), QStringList({"b", "a"}));
    }

    void tables_data() { bothEngines(); }
    void tables()
    {
        QFETCH(QString, engine);
        EngineStore db(engine, "Work");
        QVERIFY(db.ready());
        ConnectionState &conn = db.conn();
        {
            Connection c(conn.connString);
            // A table left over under one of these names would make the steps below fail: the
            // first copyTableStructure, for one, would answer kErrTableExists instead of 0.
            c.exec("DROP TABLE IF EXISTS \"Copy\"");
            c.exec("DROP TABLE IF EXISTS \"Renamed\"");
            c.exec("DROP TABLE IF EXISTS \"Old\"");
        }
        db.addRow("one");
        QCOMPARE(copyTableStructure(conn, "Copy"), qint64(0));
        QCOMPARE(copyTableStructure(conn, "Copy"), kErrTableExists);
        QVERIFY(isSnippetTable(conn.connString, "Copy"));
        QStringList names = getTables(QString(), conn).split('|');
        QVERIFY(names.contains("Work"));
        QVERIFY(names.contains("Copy"));
        // By name "Copy" would come before "Work", so this shows that the list is not
        // alphabetical.
        QVERIFY(names.indexOf("Work") < names.indexOf("Copy"));

        // The copy keeps the identity: inserts number themselves.
        ConnectionState copy = conn;
        copy.table = "Copy";
        QString none;
        const InsertResult r = insertRecord(copy, "in the copy", "", "", none);
        QVERIFY2(r.id > 0, qPrintable(r.error.description));
        // A copied record gets the next identity and the time of the copy;
        // a missing ID copies nothing and leaves the copy before it alone.
        const qint32 original = db.addRow("copied", "", "2001-01-01 00:00:00");
        QVERIFY(!copyRecords(conn, "Copy", {original, 999999}).isError());
        {
            Connection c(conn.connString);
            Statement copied(c, "SELECT ID, ZTDATE FROM \"Copy\" WHERE ZTHEAD = 'copied'");
            QVERIFY(copied.next());
            QCOMPARE(copied.integer(0), qint64(r.id) + 1);
            QVERIFY(copied.text(1) != QString("2001-01-01 00:00:00"));
            QVERIFY(!copied.next());
        }

        QCOMPARE(renameTable(copy, "Copy", "Renamed"), qint64(0));
        QVERIFY(getTables(QString(), conn).split('|').contains("Renamed"));
        QCOMPARE(dropTable(conn, "Renamed"), qint64(0));
        QVERIFY(!getTables(QString(), conn).split('|').contains("Renamed"));
        QCOMPARE(dropTable(conn, "Renamed"), kErrNoSuchTable);

        // A table of an older version gets the link and digest columns.
        QVERIFY(db.exec(QString("CREATE TABLE \"Old\" (%1)")
                            .arg(engine == "server"
                                     ? "ID integer GENERATED BY DEFAULT AS IDENTITY, ZTHEAD text, "
                                       "ZTTEXT text, ZTTYPE text, ZTDATE timestamp(0) NOT NULL"
                                     : "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT "
                                       "TEXT, ZTTYPE TEXT, ZTDATE TEXT NOT NULL")));
        ConnectionState old = conn;
        old.table = "Old";
        // The table was created without ZTLINK and ZTMD5. Discovery must report the full set of
        // columns in the standard order, and digestMissing is set for such a table.
        const FieldDiscovery fields = discoverFields(old);
        QVERIFY2(!fields.error.isError(), qPrintable(fields.error.description));
        QCOMPARE(fields.columns.join(""), QString(kSnippetColumns));
        QVERIFY(fields.digestMissing);
        QVERIFY(isSnippetTable(conn.connString, "Old"));
    }

    void maintenance_data() { bothEngines(); }
    void maintenance()
    {
        QFETCH(QString, engine);
        EngineStore db(engine);
        QVERIFY(db.ready());
        const QString digest = clsMD5().MD5("same");
        // The two rows share text and digest but not the title, so the title plays no part in
        // finding duplicates. The earlier row is the one that stays, and "total" counts all 4
        // rows, including the one removed.
        const qint32 first = db.addRow("same", "same", "2024-01-01 00:00:00", "", "", digest);
        db.addRow("same again", "same", "2024-01-02 00:00:00", "", "", digest);
        // The twelve digits in front of the title read as year, month, day and time: 240102030405
        // becomes 2024-01-02 03:04:05 and leaves "title". The null digest is there for batSetMd5
        // to fill.
        const qint32 dated =
            db.addRow("240102030405 title", "x\x01y", "2020-01-01 00:00:00", "", "", QVariant());
        // The digits have the right length but name month 13, so the title must stay as it is and
        // only one change is counted.
        db.addRow("991340000000 not a date", "z");

        const DupRemovalResult removed = delDupRec(db.conn());
        QVERIFY(!removed.error.isError());
        QCOMPARE(removed.removed, 1);
        QCOMPARE(removed.total, 4);
        QVERIFY(db.value(first, "ZTHEAD").isValid());

        const TrimTitlesResult trimmed = trimTitles(db.conn());
        QVERIFY2(!trimmed.error.isError(), qPrintable(trimmed.error.description));
        QCOMPARE(trimmed.changed, 1);
        QCOMPARE(db.value(dated, "ZTHEAD").toString(), QString("title"));
        QCOMPARE(db.value(dated, "ZTDATE").toString(), QString("2024-01-02 03:04:05"));

        // This has to run before fixErrors, because the digest expected below is that of the text
        // with its control character still inside.
        QVERIFY(!batSetMd5(db.conn(), {dated}).error.isError());
        QCOMPARE(db.value(dated, "ZTMD5").toString(), clsMD5().MD5("x\x01y"));
        QVERIFY(!fixErrors(db.conn(), {dated}).error.isError());
        QVERIFY(!db.value(dated, "ZTTEXT").toString().contains(QChar(1)));
    }

    // Failures a user meets when the connection string is wrong.
    void connectionErrors_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<QString>("message");
        TestServer &server = TestServer::shared();
        const QString socket = server.socketFolder();
        QTest::newRow("wrong host") << "Provider=PostgreSQL;Data Source=/nonexistent/socket;"
                                       "Initial Catalog=notes;User ID=zettors"
                                    << "No such file or directory";
        QTest::newRow("wrong database")
            << QString("Provider=PostgreSQL;Data Source=%1;Initial Catalog=nowhere;User ID=zettors")
                   .arg(socket)
            << "database \"nowhere\" does not exist";
        QTest::newRow("wrong user")
            << QString("Provider=PostgreSQL;Data Source=%1;Initial Catalog=notes;User ID=nobody")
                   .arg(socket)
            << "role \"nobody\" does not exist";
        QTest::newRow("unknown attribute")
            << QString("Provider=PostgreSQL;Data Source=%1;Initial Catalog=notes;Colour=blue")
                   .arg(socket)
            << "colour";
        // A password written in the connection string is not accepted. The message points to the
        // password file, and the test below makes sure the password itself is never repeated in
        // it.
        QTest::newRow("password") << QString("Provider=PostgreSQL;Data Source=%1;Initial "
                                             "Catalog=notes;Password=secret")
                                         .arg(socket)
                                  << "~/.pgpass";
    }
    void connectionErrors()
    {
        QFETCH(QString, connString);
        QFETCH(QString, message);
        TestServer::shared().connString("notes");
        ConnectionState conn;
        conn.connString = connString;
        conn.table = "snippets";
        const TitleQueryResult result = dbQuery(conn, query(""));
        // A string that cannot be understood and a server that cannot be reached give the same
        // error number, so only the message tells the cases apart.
        QCOMPARE(result.error.number, kErrCannotOpen);
        QVERIFY2(result.messageText().contains(message), qPrintable(result.messageText()));
        QVERIFY(!result.messageText().contains("secret"));
    }

    void passwordPrompt()
    {
        TestServer &server = TestServer::shared();
        // CREATE ROLE has no IF NOT EXISTS form, so the block looks in pg_roles first. Roles
        // belong to the whole server, unlike the schema grant below, which holds only in the
        // database where it is run.
        QVERIFY(server.psql("postgres", "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                        "rolname = 'asker') THEN CREATE ROLE asker LOGIN "
                                        "PASSWORD 'pw-123'; END IF; END$$"));
        QVERIFY(server.psql("notes", "GRANT ALL ON SCHEMA public TO asker"));
        QVERIFY(server.requirePasswordFor("asker"));
        ConnectionState conn;
        conn.connString = QString("Provider=PostgreSQL;Data Source=%1;Initial Catalog=notes;"
                                  "User ID=asker")
                              .arg(server.socketFolder());
        conn.table = "asked";

        QStringList asked;
        // The callback fills in the password and returns true to go on with the login. The count
        // of 1 below shows that a refused password ends the attempt and does not open the prompt
        // again in a loop.
        setServerPasswordPrompt([&asked](const QString &name, QString &password) {
            asked << name;
            password = "wrong";
            return true;
        });
        FieldDiscovery refused = discoverFields(conn);
        QCOMPARE(refused.error.number, kErrCannotOpen);
        QVERIFY2(refused.error.description.contains("password authentication failed"),
                 qPrintable(refused.error.description));
        QCOMPARE(asked.size(), 1);

        setServerPasswordPrompt([&asked](const QString &name, QString &password) {
            asked << name;
            password = "pw-123";
            return true;
        });
        const FieldDiscovery fields = discoverFields(conn);
        QVERIFY2(!fields.error.isError(), qPrintable(fields.error.description));
        // A second question proves that the wrong password was not kept after the refusal.
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked.last().contains("notes"));
        // Kept for the run: a new session does not ask again.
        closeServerSessions();
        // With the sessions closed this query has to log in again. The count staying at 2 shows
        // that the accepted password is remembered apart from the session.
        QVERIFY(!dbQuery(conn, query("")).error.isError());
        QCOMPARE(asked.size(), 2);
        // The prompt refers to the local list "asked", so it is taken out before that list goes
        // out of scope.
        setServerPasswordPrompt({});
    }

    // Two programs on one table: what one writes, the other lists next.
    void secondClient()
    {
        EngineStore db("server", "shared");
        QVERIFY(db.ready());
        QString none;
        QVERIFY(insertRecord(db.conn(), "mine", "", "", none).id > 0);
        // Writes through psql, outside the program's own session, so the row can appear only if
        // the next list is read from the server. Its date in 2030 places it above "mine".
        QVERIFY(TestServer::shared().psql(
            "notes", "INSERT INTO shared (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) VALUES "
                     "('theirs', '', '', '2030-01-01 00:00:00', '', '')"));
        QCOMPARE(titles(dbQuery(db.conn(), query(""))), QStringList({"theirs", "mine"}));
    }

    // The server stops hard while the program runs: the operation fails with
    // the server's message, and once it is back the next one reconnects.
    void serverGoneAndBack()
    {
        EngineStore db("server", "gone");
        QVERIFY(db.ready());
        const qint32 id = db.addRow("kept");
        TestServer &server = TestServer::shared();
        // An immediate stop cuts the open sessions without a clean shutdown, so the session that
        // stored "kept" is dead when the next call wants it. The committed row survives, because
        // PostgreSQL replays its log at the next start.
        QVERIFY(server.stop("immediate"));
        const ModifyResult failed = modRecord(db.conn(), id, "typed while gone", "");
        QVERIFY(failed.error.isError());
        QVERIFY2(failed.error.number == kErrCannotOpen, qPrintable(failed.error.description));
        QVERIFY2(!failed.error.description.isEmpty(), "the server's message is shown");
        QVERIFY(failed.statusText().startsWith("modRecord - "));

        const TitleQueryResult down = dbQuery(db.conn(), query(""));
        QCOMPARE(down.error.number, kErrCannotOpen);

        QVERIFY2(server.start(), qPrintable(server.error()));
        // The same ConnectionState is used again with no call to reconnect, so the store itself
        // has to replace the lost session. The text that could not be saved before must now
        // arrive.
        const ModifyResult saved = modRecord(db.conn(), id, "typed while gone", "");
        QVERIFY2(!saved.error.isError(), qPrintable(saved.error.description));
        QCOMPARE(db.value(id, "ZTTEXT").toString(), QString("typed while gone"));
    }
};

// Supplies a main function with a core application only, so the tests run without a display. The
// include after it brings in the meta-object code, needed because the Q_OBJECT class is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
