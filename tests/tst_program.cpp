// The whole start-up road with real processes: a first start that imports a
// folder given after /import, and a second start whose relative path reaches
// the running instance through the hand-over file and Paste New; and a second
// start with /add while the first one imports a large folder, in an X server
// of the test's own (only there do two processes share a clipboard).
//
// The test executable doubles as the program (support/programmain.h).

#include "startup/connstring.h"
#include "store/engine.h"
#include "support/programmain.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "support/xserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTest>

using namespace zettors;

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstStartImportsAndASecondStartHandsOver()
    {
        test::TestEnvironment env;
        const QString program = test::portableProgramCopy(env);
        QVERIFY(!program.isEmpty());
        const QString folder = env.path("prog");
        test::writeTestFile(env.path("in/a.txt"), "alpha");
        test::writeTestFile(env.path("in/sub/b.txt"), "beta");
        test::writeTestFile(env.path("later/c.txt"), "gamma");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(test::kRunProgram, "1");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("XDG_ACTIVATION_TOKEN");
        environment.remove("DESKTOP_STARTUP_ID");

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setWorkingDirectory(env.root());
        first.start(program, {"/import", env.path("in")});
        QVERIFY(first.waitForStarted());

        const QString database = folder + "/Zettors.mdb";
        const QStringList expected = {"a|" + env.path("in/a.txt"), "b|" + env.path("in/sub/b.txt"),
                                      "c|" + env.path("later/c.txt")};
        // The second start comes once the first has its database.
        QTRY_VERIFY_WITH_TIMEOUT(records(database).size() >= 2, 20000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setWorkingDirectory(env.path("later"));
        second.start(program, {"c.txt"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The folder was imported once; the handed-over file came in with
        // its full path.
        QTRY_COMPARE_WITH_TIMEOUT(records(database), expected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + "/snippet.tmp"), 5000);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void addFromASecondStartDuringAFolderImport()
    {
        test::TestEnvironment env;
        const QString program = test::portableProgramCopy(env);
        QVERIFY(!program.isEmpty());
        const QString folder = env.path("prog");
        constexpr int kFiles = 30000;
        for (int i = 0; i < kFiles; ++i)
            test::writeTestFile(env.path(QStringLiteral("big/d%1/n%2.txt").arg(i / 500).arg(i)),
                                "note number " + QByteArray::number(i));

        test::TestXServer xserver;
        QString error;
        QVERIFY2(xserver.start(&error), qPrintable(error));
        QProcessEnvironment environment =
            xserver.environment(QProcessEnvironment::systemEnvironment());
        environment.insert(test::kRunProgram, "1");

        // Text on the X clipboard, served by xclip until it is ended; ready
        // before the import starts, so that only the second start itself
        // has to fit into the import's time.
        const QString snippet = QStringLiteral("snippet handed over during the import");
        QProcess clipboard;
        clipboard.setProcessEnvironment(environment);
        clipboard.start("xclip", {"-quiet", "-selection", "clipboard"});
        QVERIFY2(clipboard.waitForStarted(5000), qPrintable(clipboard.errorString()));
        clipboard.write(snippet.toUtf8());
        clipboard.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(environment), snippet, 10000);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program, {"/import", env.path("big")});
        QVERIFY(first.waitForStarted());
        const QString database = folder + "/Zettors.mdb";
        // Under way once its first slice is stored.
        QTRY_VERIFY_WITH_TIMEOUT(!texts(database).isEmpty(), 30000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, {"/add", "the link"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(texts(database).size(), kFiles + 1, 60000);
        QCOMPARE(texts(database).value(snippet), QStringLiteral("the link"));
        // The hand-over came while the import was still going: imported
        // records follow it. (The folder is read in the file system's order,
        // so no one note is known to come last.)
        const QList<qint64> ids = recordIds(database, snippet);
        QCOMPARE(ids.size(), 2);
        QVERIFY2(ids[0] < ids[1], "the import ended before the hand-over was stored");
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        clipboard.kill();
        clipboard.waitForFinished(5000);
    }

private:
    // What xclip reads from the X clipboard.
    static QString clipboardText(const QProcessEnvironment &environment)
    {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        reader.start("xclip", {"-o", "-selection", "clipboard"});
        if (!reader.waitForFinished(5000))
            return {};
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // Every record's text with its link.
    static QHash<QString, QString> texts(const QString &database)
    {
        QHash<QString, QString> result;
        if (!QFile::exists(database))
            return result;
        Connection db(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + database);
        if (!db.isOpen())
            return result;
        for (const QString &table : tables(db)) {
            Statement rows(
                db, QStringLiteral("SELECT ZTTEXT, ZTLINK FROM %1").arg(quoteIdentifier(table)));
            while (rows.next())
                result.insert(rows.text(0), rows.text(1));
        }
        return result;
    }

    // The ID of the record whose text is `text`, then the highest ID of all.
    static QList<qint64> recordIds(const QString &database, const QString &text)
    {
        Connection db(QStringLiteral("Provider=SQLite;Data Source=") + database);
        QList<qint64> result;
        for (const QString &table : tables(db)) {
            Statement rows(db,
                           QStringLiteral("SELECT (SELECT ID FROM %1 WHERE ZTTEXT = ?), "
                                          "(SELECT MAX(ID) FROM %1)")
                               .arg(quoteIdentifier(table)),
                           {text});
            if (rows.next())
                result << rows.integer(0) << rows.integer(1);
        }
        return result;
    }

    // Every record of the program's table as "title|link", ordered by title.
    static QStringList records(const QString &database)
    {
        if (!QFile::exists(database))
            return {};
        Connection db(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + database);
        if (!db.isOpen())
            return {};
        QStringList result;
        for (const QString &table : tables(db)) {
            Statement rows(db, QStringLiteral("SELECT ZTHEAD, ZTLINK FROM %1 ORDER BY ZTHEAD")
                                   .arg(quoteIdentifier(table)));
            while (rows.next())
                result.append(rows.text(0) + u'|' + rows.text(1));
        }
        return result;
    }
    // The snippet tables: user tables (not the search index's) with a title column.
    static QStringList tables(Connection &db)
    {
        QStringList names;
        for (const QString &table : db.tables()) {
            Statement rows(db,
                           QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = "
                                          "'ZTHEAD'"),
                           {table});
            if (rows.next())
                names.append(table);
        }
        return names;
    }
};

ZETTORS_TEST_OR_PROGRAM_MAIN(TestProgram)

#include "tst_program.moc"
