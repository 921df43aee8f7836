// Start-up with a notebook the window cannot use: each row names what the
// dbConn setting (or the program folder) holds and the text the left status
// pane must show. The window opens at once, the file is left exactly as it
// was, and the window still takes a search afterwards.

#include "maintenance_fixture.h"

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "support/mainwindowprobes.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "support/unprivileged.h"
#include "ui/databasecommands.h"
#include "ui/frmmain.h"
#include "ui/mainwindowstart.h"
#include "ui/menutree.h"
#include "ui/menutree_init.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

// What a path holds, without opening anything that could block (a pipe) or
// never end (a device): the bytes' digest of a regular file, else its kind.
QByteArray fingerprint(const QString &path)
{
    // The word struct is required, because stat is also the name of a function.
    struct stat info {
    };
    // lstat reads only the directory entry, so a pipe without a writer cannot block here. Any
    // failure, not just an absent file, counts as "missing".
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "device";
    // The names of all entries, hidden ones included, so a file dropped into the folder changes
    // the result.
    if (S_ISDIR(info.st_mode))
        return "folder:" + QDir(path)
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                               .join(u'|')
                               .toUtf8();
    // Reached only after pipes, devices and folders have been sorted out, since this reads the
    // path to its end.
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// Files SQLite would put beside a database it writes.
QStringList companions(const QString &path)
{
    // "-journal" belongs to SQLite's rollback mode, "-wal" and "-shm" to write-ahead logging. An
    // empty list means that none of them lies beside the file.
    QStringList found;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            found.append(path + QLatin1String(suffix));
    return found;
}

} // namespace

// Each row runs the same course. Its kind selects a branch that prepares the file, a fingerprint
// is taken, the start-up steps run as in the program, and the left status text is compared. Then a
// search is made, and the fingerprint must still be the same. The locked row differs: its file is
// compared while the lock is held, and its search must find the record once the lock has gone.
class TestUnusableNotebook : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The environment comes first because the paths below are taken from it. The whole state
        // is replaced, so nothing a previous row set, such as portable or programFile, carries
        // over.
        m_env = std::make_unique<TestEnvironment>();
        app() = AppState{};
        app().programFolder = m_env->path("prog");
        app().settingsFile = m_env->path("prog/Zettors.ini");
        app().handOverFile = m_env->path("prog/snippet.tmp");
        app().logFile = m_env->path("prog/Zettors.log");
        app().portable = true;
        QVERIFY(QDir().mkpath(app().programFolder));
        QVERIFY(QDir().mkpath(m_env->path("data")));
    }
    void cleanup()
    {
        // Still set only when the locked row stopped at a failed check. The process is ended and
        // waited for before the environment that holds its database is released.
        if (m_lockHolder) {
            m_lockHolder->kill();
            m_lockHolder->waitForFinished();
            m_lockHolder.reset();
        }
        app() = AppState{};
        m_env.reset();
    }

    void startsWithAClearAnswer_data()
    {
        // Each kind must have its branch in the test function. One without a branch would start
        // with a path where no file exists.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected"); // part of the left status text
        QTest::newRow("random bytes") << "random"
                                      << "is not a SQLite database";
        QTest::newRow("truncated SQLite file") << "truncated"
                                               << "is truncated";
        QTest::newRow("Jet file as the program folder's Zettors.mdb")
            << "jet"
            << "(Jet format), not a SQLite database";
        QTest::newRow("file the user cannot read") << "unreadable"
                                                   << "Permission denied";
        QTest::newRow("named pipe") << "fifo"
                                    << "is not a database file";
        QTest::newRow("device") << "device"
                                << "is not a database file";
        QTest::newRow("folder") << "folder"
                                << "The notebook setting names the folder ";
        QTest::newRow("zero bytes") << "empty"
                                    << "holds no snippet table";
        QTest::newRow("SQLite file without tables") << "tableless"
                                                    << "holds no snippet table";
        QTest::newRow("table without required columns")
            << "columns"
            << "lacks the columns ZTTYPE, ZTDATE; it was left as it is";
        QTest::newRow("locked by another program") << "locked"
                                                   << "database is locked";
        QTest::newRow("write-ahead-log database of another program beside the notebook")
            << "walbeside"
            << "found in notebook.mdb - Memo";
        QTest::newRow("installed copy with notebooks beside it")
            << "installed"
            << "This copy runs installed: its notebook is ";
    }
    void startsWithAClearAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // The owner's missing read permission means nothing to root, so the file would open and
        // the expected message would not come.
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0) {
            // Permissions do not stop root: this row runs as nobody.
            QString output;
            // The argument is the test function and the row's tag, so renaming either means
            // changing this text too.
            QVERIFY2(passesAsUnprivilegedUser("startsWithAClearAnswer:file the user cannot read",
                                              output),
                     qPrintable(output));
            return;
        }

        // The file whose fingerprint is watched; some branches point it elsewhere. setDbConn
        // becomes false where the dbConn setting must not name that file.
        QString path = m_env->path("data/notebook.mdb");
        ConnectionState conn;
        bool setDbConn = true;
        if (kind == QLatin1String("random")) {
            QByteArray bytes;
            // Looks random but is the same on every run: the bytes begin 13, 102, 191, 27. They do
            // not start with SQLite's header text.
            for (int k = 0; k < 8192; ++k)
                bytes.append(char((k * 89 + 13) % 253));
            writeTestFile(path, bytes);
        } else if (kind == QLatin1String("truncated")) {
            // The size is given because the literal contains zero bytes and would otherwise end at
            // the first. SQLite's header takes 100 bytes, so 18 of them pass for a start but not
            // for a database.
            writeTestFile(path, QByteArray("SQLite format 3\0\x10\0", 18));
        } else if (kind == QLatin1String("jet")) {
            path = app().programFolder + QStringLiteral("/Zettors.mdb");
            // 20 bytes of header and 4076 of filler make 4096. Again the explicit size keeps the
            // zero bytes.
            writeTestFile(path,
                          QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4076, '\x3c'));
            // Without the setting, the start has to come upon the file in the program folder by
            // itself.
            setDbConn = false;
        } else if (kind == QLatin1String("unreadable")) {
            // The database is made while the file is still accessible; only then is reading taken
            // away, leaving write permission alone.
            QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("fifo")) {
            // Nothing ever writes to this pipe, so a plain open for reading would hang the start.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("empty")) {
            // SQLite accepts an empty file as an empty database, so the complaint is about the
            // table and not about the format.
            writeTestFile(path, QByteArray());
        } else if (kind == QLatin1String("tableless")) {
            Connection db(connStringFor(path), Connection::Mode::Create);
            // Setting the version makes SQLite write its first page. Without a write the file
            // would stay at zero bytes and repeat the row above.
            QVERIFY(db.exec(QStringLiteral("PRAGMA user_version=7")));
        } else if (kind == QLatin1String("columns")) {
            Connection db(connStringFor(path), Connection::Mode::Create);
            // ZTTYPE and ZTDATE are left out on purpose. The row of data would show in the
            // fingerprint if the table were altered or made anew.
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE \"Memo\" (ID INTEGER PRIMARY KEY, "
                                           "ZTHEAD TEXT, ZTTEXT TEXT); INSERT INTO \"Memo\" "
                                           "VALUES (1, 'kept', 'kept text')")));
            writeSetting(Setting::dbTable, QStringLiteral("Memo"));
        } else if (kind == QLatin1String("locked")) {
            QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
            // The record has to be stored before the lock is taken. Its title is what the search
            // lists at the end.
            QVERIFY(plantRow(conn, {"waiting", "for the lock", "", "2020-01-01 00:00:00", "",
                                    "0123456789abcdef0123456789abcdef"}) > 0);
            writeSetting(Setting::dbTable, QStringLiteral("Memo"));
            m_lockHolder = std::make_unique<QProcess>();
            m_lockHolder->setProcessChannelMode(QProcess::MergedChannels);
            m_lockHolder->start(QStringLiteral("sqlite3"), {path});
            QVERIFY(m_lockHolder->waitForStarted());
            // The shell's input stays open, so it waits for more and keeps the exclusive
            // transaction. "held" is printed only after BEGIN has run, which tells the test that
            // the lock is in place.
            m_lockHolder->write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
            QByteArray answer;
            // Output may arrive in pieces, so it is gathered until the word is complete. Error
            // messages arrive in the same channel and show up if this fails.
            QTRY_VERIFY2((answer += m_lockHolder->readAll()).contains("held"), answer.constData());
        } else if (kind == QLatin1String("walbeside")) {
            QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
            // Written here, while path still names the usable notebook. From the next line on path
            // is the neighbour, which is the file that must stay untouched.
            writeSetting(Setting::dbConn, connStringFor(path));
            // Listed in the database menu, so the start reads its tables.
            path = m_env->path("data/other.db");
            QProcess make;
            make.start(QStringLiteral("sqlite3"),
                       {path, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE \"Memo\" (%1);")
                                  .arg(snippetTableColumns())});
            // When the shell closes the database, SQLite removes the "-wal" and "-shm" files. Any
            // found at the end would come from the program opening it, since even reading a
            // write-ahead-log database can create them.
            QVERIFY(make.waitForFinished());
            QCOMPARE(make.exitCode(), 0);
            setDbConn = false;
        } else if (kind == QLatin1String("installed")) {
            // The executable's folder holds a notebook, but this copy keeps
            // its own in its data folder.
            const QString tool = m_env->path("tool");
            path = tool + QStringLiteral("/Beside.mdb");
            QVERIFY(QDir().mkpath(tool));
            QVERIFY(makeSnippetDatabase(path, QStringLiteral("Memo"), conn));
            app().portable = false;
            // No file is created under this name; the notebook lies in the folder the name points
            // to.
            app().programFile = tool + QStringLiteral("/zettors");
            setDbConn = false;
        }
        // Comes after the branches, because they may have changed path.
        if (setDbConn)
            writeSetting(Setting::dbConn, connStringFor(path));
        // Taken once the preparation is complete and before any start-up code runs.
        const QByteArray before = fingerprint(path);

        // In place before the start, so that a question asked at any point is recorded. None may
        // be: the problem belongs in the status pane and not in a dialog.
        ScriptedPrompt prompt;
        QElapsedTimer shown;
        shown.start();
        settleDatabase();
        frmMain window;
        StatusRecorder status(window.ucStatusLeft);
        initialiseWindow(window);
        window.show();
        // The clock covers everything from settling the database to showing the window, so waiting
        // long for the other program's lock would fail here too.
        QVERIFY2(shown.elapsed() < 2000, qPrintable(QString::number(shown.elapsed())));

        const QString caption = window.ucStatusLeft->Caption();
        QVERIFY2(caption.contains(expected), qPrintable(caption));
        // The file is named, except for the table message, which names it.
        if (kind != QLatin1String("installed") && kind != QLatin1String("walbeside"))
            QVERIFY2(caption.contains(QFileInfo(path).fileName()), qPrintable(caption));
        // The menu entry proves that the neighbour's tables were really read, without which an
        // unchanged file would say little.
        if (kind == QLatin1String("walbeside")) {
            QStringList entries;
            for (QAction *entry : MenuTree::attach(window).database().mnu_availdb)
                entries.append(entry->text());
            QVERIFY2(entries.contains(QStringLiteral("other.db - Memo")),
                     qPrintable(entries.join(u',')));
        }
        QCOMPARE(prompt.asked().size(), 0);

        if (kind == QLatin1String("installed")) {
            QVERIFY2(caption.contains(m_env->path("tool")), qPrintable(caption));
            QStringList entries;
            for (QAction *entry : MenuTree::attach(window).database().mnu_availdb)
                entries.append(entry->text());
            QVERIFY2(entries.contains(QStringLiteral("Beside.mdb - Memo")),
                     qPrintable(entries.join(u',')));
        }
        if (kind == QLatin1String("locked")) {
            // Nothing was written while the other program held it; now the
            // lock goes, and the notebook is the program's to use.
            QCOMPARE(fingerprint(path), before);
            QCOMPARE(companions(path), QStringList());
            // The lock goes; the search runs now and lists the record.
            m_lockHolder->write("COMMIT;\n.quit\n");
            // The lock is certain to be gone only when the shell has ended, so the search must not
            // start earlier.
            QVERIFY(m_lockHolder->waitForFinished());
            m_lockHolder.reset();
            // Return is pressed with nothing typed, and the planted record is the one result.
            QTest::keyClick(window.txtKey, Qt::Key_Return);
            QCOMPARE(listedTitles(window), QStringList{QStringLiteral("waiting")});
            QVERIFY2(window.ucStatusLeft->Caption().startsWith(QStringLiteral("1 record found")),
                     qPrintable(window.ucStatusLeft->Caption()));
        } else {
            // The window still takes a search, and answers it.
            status.texts.clear();
            // No hit is expected; what counts is that the window reacts, says something and leaves
            // no question open.
            QTest::keyClicks(window.txtKey, QStringLiteral("anything"));
            QTest::keyClick(window.txtKey, Qt::Key_Return);
            QVERIFY(window.isVisible() && window.isEnabled());
            QVERIFY(!window.ucStatusLeft->Caption().isEmpty());
            QCOMPARE(prompt.unanswered(), 0);
        }
        // Compared after the search, so it covers the start and the search together. The locked
        // notebook is left out because it is in normal use by now.
        if (kind != QLatin1String("locked")) {
            QCOMPARE(fingerprint(path), before);
            QCOMPARE(companions(path), QStringList());
        }
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    // A member and not a local variable, so that cleanup() can still reach the process when a
    // failed check leaves the test early.
    std::unique_ptr<QProcess> m_lockHolder;
};

QTEST_MAIN(TestUnusableNotebook)
#include "tst_unusablenotebook.moc"
