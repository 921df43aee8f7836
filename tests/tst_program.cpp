// The whole start-up road with real processes: a first start that imports a
// folder given after /import, and a second start whose relative path reaches
// the running instance through the hand-over file and Paste New.
//
// The test executable doubles as the program: with ZETTORS_RUN_PROGRAM set it
// runs the program's entry point instead of the tests. A copy of it in a
// folder marked portable is a program whose files all lie beside it.

#include "startup/connstring.h"
#include "store/engine.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "ui/program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace zettors;

namespace
{

constexpr char kRunProgram[] = "ZETTORS_RUN_PROGRAM";

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstStartImportsAndASecondStartHandsOver()
    {
        test::TestEnvironment env;
        const QString folder = env.portableFolder("prog");
        const QString program = folder + "/zettors";
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        test::writeTestFile(env.path("in/a.txt"), "alpha");
        test::writeTestFile(env.path("in/sub/b.txt"), "beta");
        test::writeTestFile(env.path("later/c.txt"), "gamma");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kRunProgram, "1");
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

        // The folder was imported twice and its duplicates removed; the
        // handed-over file came in with its full path.
        QTRY_COMPARE_WITH_TIMEOUT(records(database), expected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(folder + "/snippet.tmp"), 5000);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

private:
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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kRunProgram)) {
        QApplication application(argc, argv);
        return runProgram(application);
    }
    QApplication application(argc, argv);
    TestProgram test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program.moc"
