// The inputs users actually produce, fed to the import, the store and the
// search: each must end with its message or log line, and the records that
// were stored before must come out of it unchanged.

#include "importwindow.h"
#include "maintenance_fixture.h"
#include "officefixtures.h"

#include "browse/inlinefind.h"
#include "browse/titlequery.h"
#include "startup/appstate.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "support/testenvironment.h"
#include "transfer/documenttext.h"
#include "transfer/importer.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

// One row as the table holds it. The equality covers all three fields, so comparing two lists
// shows any change to an ID, a title or a text.
struct Stored {
    qint64 id;
    QString title, text;
    bool operator==(const Stored &other) const = default;
};

// Reads through a connection of its own, so it sees what is committed and not what a window
// happens to show. The order by ID matters: the checks below take last() as the newest record and
// the first rows as those that were there before.
QList<Stored> storedRecords(const ConnectionState &conn)
{
    QList<Stored> rows;
    Connection db(conn.connString);
    Statement query(db, QStringLiteral("SELECT ID, ZTHEAD, ZTTEXT FROM %1 ORDER BY ID")
                            .arg(quoteIdentifier(conn.table)));
    while (query.next())
        rows.append({query.integer(0), query.text(1), query.text(2)});
    return rows;
}

// Lines are split at CR LF only, so a bare newline in a logged file name does not break its line
// in two. Everything after the first tab is kept, further tabs included: "time\tOver Sized:\t/x"
// gives "Over Sized:\t/x".
QStringList logMessages()
{
    QFile file(app().logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        messages.append(line.section(u'\t', 1));
    return messages;
}

// 37 is odd, so each run of 256 steps goes through every byte value once, starting 11, 48, 85. The
// first NUL is byte 145; a text cut short there would miss the 1000 characters that the binary row
// asks for.
QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int k = 0; k < 4096; ++k)
        bytes.append(char((k * 37 + 11) % 256));
    return bytes;
}

// A sheet of a million rows without a cell.
QByteArray emptyRowsSheet()
{
    QByteArray xml = "<sheetData>";
    // Written out, the rows come to about 17 MB of XML.
    for (int r = 1; r <= 1000000; ++r)
        xml += "<row r=\"" + QByteArray::number(r) + "\"/>";
    return xml + "</sheetData>";
}

} // namespace

// One test function, run once per row of inputs_data(). Each row gets a fresh folder, log file and
// database, brings in its input, and then goes through the same closing checks on messages, log,
// records and database file.
class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every row, so each row starts without a log file and can count the
    // lines written by its own input alone.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        app().logFile = m_env->path(QStringLiteral("zettors.log"));
        app().programFolder = m_env->root();
    }
    void cleanup()
    {
        // The unmount comes before the temporary folder is removed, as a mounted folder cannot be
        // deleted. MNT_DETACH takes it out of the tree even while a file on it is still open. This
        // runs after failed and skipped rows too.
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
        m_mounted.clear();
        m_env.reset();
    }

    // `kind` picks the branch in inputs(). The form of `expected` picks the check: an empty one
    // wants no message and no log line, one starting with "(" must end every message shown, and
    // any other must begin the single log line. `newRecords` is how many records the input adds to
    // the three planted ones.
    void inputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        // The log line (without the path it ends with) or message, empty for none.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("newRecords");

        const QString memo = QStringLiteral("Memo");
        QTest::newRow("file of 0 bytes") << "empty" << memo << "" << 1;
        QTest::newRow("binary file named .txt") << "binary" << memo << "" << 1;
        QTest::newRow("100 MB text file, large file declined")
            << "huge" << memo << "Over Sized:\t" << 0;
        QTest::newRow("encrypted .docx")
            << "encrypted" << memo << QStringLiteral("getWordFile:%1\t").arg(kReadEncrypted) << 0;
        QTest::newRow("zip bomb named .xlsx")
            << "bomb" << memo << QStringLiteral("getExcelFile:%1\t").arg(kReadPartTooLarge) << 0;
        QTest::newRow("workbook of a million empty rows") << "emptyrows" << memo << "" << 0;
        QTest::newRow("file name with a newline") << "newline" << memo << "" << 1;
        QTest::newRow("file name with invalid UTF-8")
            << "badutf8" << memo << "File can't not be retrieved: " << 0;
        QTest::newRow("read-only database file")
            << "readonly" << memo << QStringLiteral("(%1)").arg(kErrReadOnly) << 0;
        // The 0 is only a start value here: how many records fit is known once the disk is full,
        // and the branch for this kind sets the number then.
        QTest::newRow("database folder on a full disk") << "full" << memo << "(13)" << 0;
        QTest::newRow("table named with quotes and brackets")
            << "table" << QStringLiteral("Bob's \"odd\" [table]]") << "" << 1;
        QTest::newRow("keywords full of SQL and wildcards") << "keywords" << memo << "" << 0;
        QTest::newRow("find pattern whose backtracking explodes")
            << "backtracking" << memo << "" << 0;
    }

    void inputs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        QFETCH(int, newRecords);

        QString folder = m_env->root();
        // As root, permission bits do not stop writes; a read-only mount does.
        const bool mountIt = kind == QLatin1String("full") ||
                             (kind == QLatin1String("readonly") && ::geteuid() == 0);
        if (mountIt) {
            // The "readonly" row without root takes the permission bits instead, so only the
            // "full" row can be skipped here.
            if (::geteuid() != 0)
                QSKIP("a size-limited tmpfs needs root");
            folder = m_env->path(QStringLiteral("small"));
            QVERIFY(QDir().mkpath(folder));
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=512k") !=
                0)
                QSKIP(qPrintable(QStringLiteral("tmpfs mount failed: %1")
                                     .arg(QString::fromLocal8Bit(strerror(errno)))));
            // Noted only once the mount has succeeded, and before any further check, so that
            // cleanup() unmounts exactly what was mounted even if the row fails later.
            m_mounted = folder;
        }
        // Files reach the real window as a drop, the way users bring them.
        static const QStringList windowKinds = {"empty", "binary",    "huge",    "encrypted",
                                                "bomb",  "emptyrows", "newline", "badutf8"};
        // Filled only for the kinds that come in as files. The others call the store and the
        // search directly, and `w` stays empty for them; the closing checks ask for that.
        std::optional<ImportWindow> w;
        ConnectionState conn;
        QString dbPath = folder + QStringLiteral("/bad.mdb");
        if (windowKinds.contains(kind)) {
            w.emplace();
            conn = w->db().conn();
            folder = w->db().path(QString());
            dbPath = dataSourceOf(conn.connString);
        } else {
            QVERIFY(makeSnippetDatabase(dbPath, table, conn));
            conn.dbFolder = folder;
        }
        // The planted texts hold both "%" and "_" for the keywords row, and a line break that must
        // come through unchanged. They go in while the database can still be written and before
        // the window opens.
        for (int k = 0; k < 3; ++k)
            QVERIFY(plantRow(conn, {QStringLiteral("kept %1").arg(k),
                                    QStringLiteral("kept text %1\r\nwith %% and _").arg(k),
                                    {},
                                    QStringLiteral("2020-01-0%1 00:00:00").arg(k + 1),
                                    {},
                                    {}}) > 0);
        const QList<Stored> before = storedRecords(conn);
        if (w)
            w->open();
        // Both helpers use `w` without asking, so only the kinds in windowKinds may call them.
        const auto drop = [&](const QString &dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(dropped)});
            w->imports().dropData(data);
        };

        QStringList questions;
        QStringList messages; // message boxes and the texts of failures
        QString path;
        // Keeps the file's path, because the log line is later expected to end with it.
        const auto importOne = [&](const QString &name, const QByteArray &bytes) {
            path = w->writeFile(name, bytes);
            drop(path);
        };

        if (kind == QLatin1String("empty")) {
            importOne(QStringLiteral("empty.txt"), QByteArray());
            QCOMPARE(storedRecords(conn).last().text, QString()); // an empty record, as asked
        } else if (kind == QLatin1String("binary")) {
            importOne(QStringLiteral("program.txt"), binaryBytes());
            // Control characters are tidied away; a NUL would cut the text short.
            const QString text = storedRecords(conn).last().text;
            QVERIFY(text.size() > 1000);
            QVERIFY(!text.contains(QChar(0)));
        } else if (kind == QLatin1String("huge")) {
            path = w->db().path(QStringLiteral("huge.txt"));
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(file.resize(100 * 1024 * 1024)); // sparse: costs no disk
            }
            // The answer has to be in the queue before the drop, as the question comes up while
            // the drop is being handled.
            w->prompt.enqueue(PromptAnswer::No);
            drop(path);
            questions = w->questions();
            QCOMPARE(questions.size(), 1);
            QVERIFY(questions.at(0).startsWith(
                QStringLiteral("Are you sure you want to load this large file?")));
            // 100 * 1024 * 1024 bytes divided by 1024 are 102,400 KB.
            QVERIFY(questions.at(0).endsWith(QStringLiteral(" (102,400.00KB)")));
            QFile::remove(path);
        } else if (kind == QLatin1String("encrypted")) {
            // Dropped, it is also said in a message.
            w->prompt.enqueue(PromptAnswer::Ok);
            importOne(QStringLiteral("secret.docx"), compoundFile("EncryptedPackage"));
            QCOMPARE(w->questions(),
                     QStringList{"The file could not be read: it is protected by a password.\r\n\r\n" +
                                 path});
        } else if (kind == QLatin1String("bomb")) {
            path = w->db().path(QStringLiteral("bomb.xlsx"));
            // 300 MiB of blanks pack into a few hundred KiB.
            const QByteArray inflated = QByteArray("<workbook>") + QByteArray(300 << 20, ' ');
            QVERIFY(writeZip(path, {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                    {QStringLiteral("_rels/.rels"), rootRels("xl/workbook.xml")},
                                    {QStringLiteral("xl/workbook.xml"), inflated}}));
            // The shift binds tighter than the comparison, so the limit is 10 MiB. The packed file
            // stays below it, which leaves the unpacked size as the thing that is too large.
            QVERIFY(QFileInfo(path).size() < 10 << 20);
            drop(path);
        } else if (kind == QLatin1String("emptyrows")) {
            path = w->db().path(QStringLiteral("rows.xlsx"));
            QVERIFY(writeXlsx(path, {{QStringLiteral("Sheet1"), emptyRowsSheet()}}));
            drop(path);
        } else if (kind == QLatin1String("newline")) {
            importOne(QStringLiteral("two\nlines.txt"),
                      "text of a file with a newline in its name");
            const QList<Stored> after = storedRecords(conn);
            QCOMPARE(after.last().text,
                     QStringLiteral("text of a file with a newline in its name"));
        } else if (kind == QLatin1String("badutf8")) {
            // The name's bytes are not UTF-8. File names go through Qt's
            // UTF-8 decoding, which cannot give those bytes back, so the file
            // is found by the walk but reported missing when it is read.
            const QString sub = w->makeFolder(QStringLiteral("odd"));
            QVERIFY(QDir().mkpath(sub));
            // The name is put together from bytes and opened with the system call, since a QString
            // could not carry the bytes ff and fe through to the disk.
            const QByteArray raw = QFile::encodeName(sub) + "/bad\xff\xfe name.txt";
            const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "odd name text", 13), ssize_t(13));
            ::close(fd);
            w->prompt.enqueue(PromptAnswer::Yes); // the dropped folder's question
            drop(sub);
            ::unlink(raw.constData());
            // Only the folder's question was asked: the file that cannot be found goes to the log,
            // not into a message box.
            QCOMPARE(w->prompt.asked().size(), 1);
            // The log shows the name as Qt decodes it, so the expected path is decoded in the same
            // way.
            path = sub + QStringLiteral("/") + QFile::decodeName("bad\xff\xfe name.txt");
        } else if (kind == QLatin1String("readonly")) {
            // The write protection comes only now, after the planting. Under root the mounted
            // folder is remounted read-only in place; otherwise the file loses its write
            // permission.
            if (m_mounted.isEmpty())
                QVERIFY(
                    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            else
                QVERIFY2(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                                 MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                         strerror(errno));
            // A change and an insert are both tried, and each text that comes back must end with
            // the read-only code.
            const ModifyResult saved =
                modRecord(conn, qint32(before.first().id), QStringLiteral("changed"), QString());
            messages.append(saved.statusText());
            QString handOver;
            messages.append(
                insertRecord(conn, QStringLiteral("new"), QString(), QString(), handOver)
                    .messageText());
        } else if (kind == QLatin1String("full")) {
            QString handOver;
            // The disk has 524,288 bytes, so at most eight such texts fit when stored as they are.
            // The limit of 100 rounds only keeps the loop from running on if no insert ever fails.
            const QString big(60000, QLatin1Char('y'));
            for (int k = 0; k < 100 && messages.isEmpty(); ++k) {
                const InsertResult inserted = insertRecord(
                    conn, big + QString::number(k), QStringLiteral("fill"), QString(), handOver);
                // An ID of 0 marks an insert that failed; its message also ends the loop.
                if (inserted.id == 0)
                    messages.append(inserted.messageText());
            }
            QVERIFY2(!messages.isEmpty(), "the small disk never filled");
            // What went in before the disk filled stays; count it as expected.
            newRecords = int(storedRecords(conn).size() - before.size());
        } else if (kind == QLatin1String("table")) {
            QString handOver;
            const InsertResult inserted = insertRecord(conn, QStringLiteral("in an odd table"),
                                                       QString(), QString(), handOver);
            QVERIFY2(inserted.id > 0, qPrintable(inserted.messageText()));
            // Reading, searching and removing duplicates each have to cope with the odd table
            // name. Only the new text contains "odd", hence one row, and no two texts are equal,
            // so the record count stays at one more.
            QCOMPARE(getRecText(conn, inserted.id).text, QStringLiteral("in an odd table"));
            const TitleQueryResult found = dbQuery(
                conn,
                {{QStringLiteral("ZTTEXT")}, searchKeyword(QStringLiteral("odd")), false, false});
            QVERIFY2(!found.error.isError(), qPrintable(found.messageText()));
            QCOMPARE(found.rows.size(), 1);
            QVERIFY(!delDupRec(conn).error.isError());
        } else if (kind == QLatin1String("backtracking")) {
            // Nested repeats over a long line that cannot match try every way
            // of splitting it; the engine's match limit ends that line's
            // search, and the lines after it are still searched.
            const QString record = QString(20000, QLatin1Char('a')) + QStringLiteral("b\r\n") +
                                   QString(30, QLatin1Char('a')) + QStringLiteral("!\r\naaa");
            const InlineSearch found = searchInline(record, QStringLiteral("(a+)+$"));
            QCOMPARE(int(found.outcome), int(InlineSearch::Outcome::Done));
            QCOMPARE(found.matches.size(), 1);
            // The first line takes 20,000 + 3 characters with its "b" and line break, the second
            // 30 + 3, so "aaa" begins at 20,036.
            QCOMPARE(found.matches.first().offset, 20036);
            QCOMPARE(found.matches, QList<InlineMatch>({{20036, QStringLiteral("aaa")}}));
        } else if (kind == QLatin1String("keywords")) {
            // Each keyword must count as plain text. All three planted records contain "%" and
            // "_", so those find 3; none has a backslash before a "%", so "\%" finds 0. Were the
            // quotes to end the string, the conditions that are always true could return rows
            // where 0 is expected.
            const QList<QPair<QString, int>> keywords = {
                {QStringLiteral("'; DROP TABLE \"Memo\"; --"), 0},
                {QStringLiteral("' OR '1'='1"), 0},
                {QStringLiteral("\") OR 1=1 OR (\""), 0},
                {QStringLiteral("%"), 3},
                {QStringLiteral("_"), 3},
                {QStringLiteral("[a-z]^"), 0},
                {QStringLiteral("\\%"), 0},
            };
            for (const auto &[text, count] : keywords) {
                const TitleQueryResult found =
                    dbQuery(conn, {{QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT")},
                                   searchKeyword(text),
                                   false,
                                   false});
                QVERIFY2(!found.error.isError(), qPrintable(found.messageText()));
                QVERIFY2(
                    found.rows.size() == count,
                    qPrintable(QStringLiteral("%1 found %2").arg(text).arg(found.rows.size())));
            }
        }
        // A check that fails inside a helper function leaves only that helper, so the row has to
        // be ended here.
        if (QTest::currentTestFailed())
            return;

        // Boxes with just an OK button are notices and count as messages; questions with a choice
        // do not.
        if (w)
            for (const PromptQuestion &asked : w->prompt.asked())
                if (asked.buttons == PromptButtons::Ok)
                    messages.append(asked.text);
        const QStringList log = logMessages();
        // The pattern needs one character, so empty texts from calls that had nothing to report
        // drop out.
        const QStringList shown = messages.filter(QRegularExpression(QStringLiteral(".")));
        for (const QString &message : shown)
            qInfo("shown: %s", qPrintable(message));
        if (expected.isEmpty()) {
            QCOMPARE(log, QStringList());
            QCOMPARE(shown, QStringList());
        } else if (expected.startsWith(QLatin1Char('('))) {
            QVERIFY2(!shown.isEmpty(), "no message was shown");
            for (const QString &message : shown)
                QVERIFY2(message.endsWith(expected), qPrintable(message));
        } else {
            // Exactly one line, beginning with the expected text and ending with the path: for the
            // huge file "Over Sized:", a tab and the path of huge.txt.
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.at(0).startsWith(expected), qPrintable(log.at(0)));
            QVERIFY2(log.at(0).endsWith(path), qPrintable(log.at(0)));
        }

        // Gives back the write permission taken in the "readonly" row. On the read-only mount the
        // call has no effect, but the reads below work there as well.
        QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QList<Stored> after = storedRecords(conn);
        QCOMPARE(after.size(), before.size() + newRecords);
        // New records get higher IDs and sort behind the old ones, so the first three rows must
        // equal the earlier list field by field.
        QCOMPARE(after.mid(0, before.size()), before);
        {
            // The block closes this connection before the last drop writes to the database again.
            Connection db(conn.connString);
            // SQLite answers with the single row "ok" when it finds no damage, so this also covers
            // pages that reading the records does not touch.
            Statement check(db, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
        }

        if (w) {
            // The window is still usable: nothing left waiting for an answer,
            // its list shows what is stored, and the next drop imports.
            QVERIFY(w->window().isVisible() && w->window().isEnabled());
            QCOMPARE(w->prompt.unanswered(), 0);
            QCOMPARE(w->prompt.pending(), 0);
            QCOMPARE(w->titles().size(), after.size());
            const QString good = w->writeFile(QStringLiteral("good.txt"), "a good file");
            drop(good);
            // The newest title stands at the top and is the file name without its suffix. value()
            // gives an empty string for an empty list, so the comparison fails instead of the
            // program stopping.
            QCOMPARE(w->titles().value(0), QStringLiteral("good"));
            QCOMPARE(storedRecords(conn).size(), after.size() + 1);
        }
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    // Empty while nothing is mounted. The "readonly" branch reads it to choose between remounting
    // and permission bits, and cleanup() to know whether to unmount.
    QString m_mounted;
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
