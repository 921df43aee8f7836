// The server notebooks the database menu offers (serverConns and dbConn) and
// what the options dialog refuses in a typed connection string.

#include "startup/serverconnlist.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace zettors;

namespace
{

// kNotes and kWork differ only in the database name, so telling them apart needs more than the
// server and the user.
const QString kNotes = QStringLiteral(
    "Provider=PostgreSQL;Data Source=db.example.org;Initial Catalog=notes;User ID=ann");
const QString kWork = QStringLiteral(
    "Provider=PostgreSQL;Data Source=db.example.org;Initial Catalog=work;User ID=ann");
const QString kOld = QStringLiteral(
    "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=old;User ID=ann");

} // namespace

// The tests share no settings: what one row writes to the ini file is gone before the next row,
// since init() and cleanup() run around every row.
class TestServerConnList : public QObject
{
    Q_OBJECT

private slots:
    // Sets the language too, so that the refusal texts do not depend on what was set before.
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        app().settingsFile = m_env->path("zettors.ini");
        app().chinese = false;
    }
    void cleanup()
    {
        // Cleared first, so the global path does not outlast the environment it came from.
        app().settingsFile.clear();
        m_env.reset();
    }

    // "kept" is the expected return value, which is not the same as "added": a notebook already in
    // the list gives true and changes nothing.
    void remember_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a server") << kWork << true;
        // Differs from kNotes in letter case, in spaces and in uid for User ID, yet names the same
        // notebook.
        QTest::newRow("the same notebook written otherwise")
            << "provider=postgresql; DATA SOURCE=db.example.org ;initial catalog=notes;uid=ann"
            << true;
        QTest::newRow("a password") << kWork + ";Password=secret" << false;
        QTest::newRow("a file") << "Provider=SQLite;Data Source=/a/b.mdb" << false;
        QTest::newRow("no database named")
            << "Provider=PostgreSQL;Data Source=db.example.org" << false;
        QTest::newRow("an unknown attribute") << kWork + ";Timeout=3" << false;
        // Stored as it is, this one entry would be read back as two broken ones, cut at the bar
        // inside the path.
        QTest::newRow("a bar, which separates them") << "Provider=PostgreSQL;Data Source=/run/a|b;"
                                                        "Initial Catalog=work"
                                                     << false;
    }
    void remember()
    {
        QFETCH(QString, conn);
        QFETCH(bool, kept);
        // Every row starts from a list of one, so a refusal must also leave this entry untouched.
        QVERIFY(rememberServerConn(kNotes));
        QCOMPARE(rememberServerConn(conn), kept);
        // For the row written otherwise, kept is true but the notebook is the same, so added is
        // false and the list keeps the first spelling.
        const bool added = kept && !sameServerNotebook(conn, kNotes);
        QCOMPARE(readSetting(Setting::serverConns),
                 added ? kNotes + QLatin1Char('|') + conn : kNotes);
        QCOMPARE(knownServerConns(), added ? QStringList({kNotes, conn}) : QStringList({kNotes}));
        QFile ini(app().settingsFile);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Reads the raw file rather than one setting, so a password written under any other key
        // would show up too.
        QVERIFY(!ini.readAll().contains("secret"));
    }

    void dbConnJoinsTheList()
    {
        writeSetting(Setting::serverConns, kNotes);
        writeSetting(Setting::dbConn, kWork);
        // The notebook dbConn names comes after those of the list.
        QCOMPARE(knownServerConns(), QStringList({kNotes, kWork}));
        // Listed once, however often it is named.
        writeSetting(Setting::dbConn, kNotes);
        QCOMPARE(knownServerConns(), QStringList({kNotes}));
        // A file in dbConn is no server notebook; a broken entry is left out.
        writeSetting(Setting::dbConn, QStringLiteral("Provider=SQLite;Data Source=/a.mdb"));
        // The first entry names no database and is dropped, and dbConn names a file, which leaves
        // kWork alone.
        writeSetting(Setting::serverConns, "Provider=PostgreSQL;Data Source=x|" + kWork);
        QCOMPARE(knownServerConns(), QStringList({kWork}));
    }

    // Every row starts with kNotes and kWork in the list and kOld in dbConn, so three notebooks
    // are known. The last two columns are what must be known and what dbConn must hold afterwards.
    void forget_data()
    {
        QTest::addColumn<QString>("forgotten");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("dbConn");
        const QString file = QStringLiteral("Provider=SQLite;Data Source=/a.mdb");
        QTest::newRow("one of the list") << kWork << file << true << QStringList({kNotes, kOld})
                                         << kOld;
        // Matched by the notebook it names, not by its text, so the entry spelled as kWork goes.
        QTest::newRow("written otherwise")
            << "provider=postgresql;data source=db.example.org;initial catalog=work;uid=ann" << file
            << true << QStringList({kNotes, kOld}) << kOld;
        // Forgetting it cannot just leave dbConn as it was, or the notebook would be listed again.
        // dbConn takes the connection in use, here a file, which adds nothing to the list.
        QTest::newRow("the one dbConn names, not in use")
            << kOld << file << true << QStringList({kNotes, kWork}) << file;
        // Refused: the return value is false, and both the list and dbConn stay as they were.
        QTest::newRow("the one in use") << kWork << kWork << false
                                        << QStringList({kNotes, kWork, kOld}) << kOld;
    }
    void forget()
    {
        QFETCH(QString, forgotten);
        QFETCH(QString, inUse);
        QFETCH(bool, done);
        QFETCH(QStringList, known);
        QFETCH(QString, dbConn);
        writeSetting(Setting::serverConns, kNotes + QLatin1Char('|') + kWork);
        writeSetting(Setting::dbConn, kOld);
        QCOMPARE(forgetServerConn(forgotten, inUse), done);
        QCOMPARE(knownServerConns(), known);
        QCOMPARE(readSetting(Setting::dbConn), dbConn);
    }
    void typedProblem_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<QString>("problem"); // a text the refusal holds; empty: taken
        QTest::newRow("server") << kNotes << "";
        QTest::newRow("file") << "Provider=SQLite;Data Source=/a/b.mdb"
                              << "";
        QTest::newRow("server password") << kNotes + ";Password=x"
                                         << "~/.pgpass";
        // A password is refused for a file too, and under its short name PWD.
        QTest::newRow("file password") << "Provider=SQLite;Data Source=/a/b.mdb;PWD=x"
                                       << "~/.pgpass";
        // The check is case-sensitive, so the refusal has to give the attribute in lower case
        // although it was typed as Colour.
        QTest::newRow("unknown attribute") << kNotes + ";Colour=red"
                                           << "colour";
    }
    void typedProblem()
    {
        QFETCH(QString, conn);
        QFETCH(QString, problem);
        const QString said = typedConnStringProblem(conn);
        // An empty expectation cannot go through contains(), which is true for an empty text and
        // would let any refusal pass.
        if (problem.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(problem), qPrintable(said));
        // For passwords, naming the file is not enough: both rows must give exactly the shared
        // refusal text.
        if (problem == "~/.pgpass")
            QCOMPARE(said, passwordRefusedText());
    }

private:
    // A pointer, so that init() can build a new environment for each row and cleanup() can end it.
    std::unique_ptr<test::TestEnvironment> m_env;
};

QTEST_MAIN(TestServerConnList)
#include "tst_serverconnlist.moc"
