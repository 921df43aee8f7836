/*
 * Pins down how PostgreSQL connection strings are told apart from file ones, parsed into a
 * ServerAddress, refused with an error, and cut into caption pieces. Most tests come in pairs: a
 * slot ending in _data fills a table, and Qt Test runs its partner once per row. Columns are
 * fetched by name and type, so a renamed or retyped column must change in both slots. The split
 * test has no table, because its calls depend on the state left by the ones before.
 */
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "startup/serverconnstring.h"

#include <QTest>

using namespace zettors;

class TestServerConnString : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, so the global flag is off whatever ran earlier.
    void init() { app().chinese = false; }

    void provider_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<bool>("server");
        QTest::newRow("postgres") << "Provider=PostgreSQL;Data Source=h;Initial Catalog=d" << true;
        // Recognition needs only the provider: blanks around key and value and the letter case
        // don't matter, and neither host nor database is present here.
        QTest::newRow("any case and blanks") << " provider = postgresql ; Service=notes" << true;
        QTest::newRow("jet file") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a/b.mdb"
                                  << false;
        QTest::newRow("ace file") << "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=/a/b.accdb"
                                  << false;
        QTest::newRow("sqlite file") << "Provider=SQLite;Data Source=/a/b.mdb" << false;
        QTest::newRow("bare path") << "/a/b.mdb" << false;
        // The word sits in the path, so a plain search of the whole string would wrongly answer
        // true.
        QTest::newRow("postgres only in the data source")
            << "Provider=SQLite;Data Source=/PostgreSQL/b.mdb" << false;
    }
    void provider()
    {
        QFETCH(QString, connString);
        QFETCH(bool, server);
        QCOMPARE(isServerConnString(connString), server);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("dbname");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("display");
        QTest::newRow("host and port")
            << "Provider=PostgreSQL;Data Source=db.example.org:5433;Initial Catalog=notes;"
               "User ID=ann"
            << "db.example.org"
            << "5433"
            << "notes"
            << "ann"
            << ""
            << ""
            << "db.example.org:5433/notes";
        // The port may also come from its own attribute, and the SSL mode is stored in lower case:
        // "Require" becomes "require".
        QTest::newRow("port attribute and ssl")
            << "Provider=PostgreSQL;Data Source=db;Port=6000;Initial Catalog=n;SSL Mode=Require"
            << "db"
            << "6000"
            << "n"
            << ""
            << "require"
            << ""
            << "db:6000/n";
        // A folder serves as the host and keeps its slashes; the port stays empty, so the display
        // name has no colon.
        QTest::newRow("socket folder") << "Provider=PostgreSQL;Data Source=/run/postgresql;"
                                          "Initial Catalog=notes"
                                       << "/run/postgresql"
                                       << ""
                                       << "notes"
                                       << ""
                                       << ""
                                       << ""
                                       << "/run/postgresql/notes";
        // The brackets separate the address's own colons from the one before the port, and are
        // gone from both host and display name.
        QTest::newRow("ipv6 in brackets")
            << "Provider=PostgreSQL;Data Source=[::1]:5432;Initial Catalog=n"
            << "::1"
            << "5432"
            << "n"
            << ""
            << ""
            << ""
            << "::1:5432/n";
        // A service name is enough by itself: the address is valid with neither host nor database.
        QTest::newRow("service") << "Provider=PostgreSQL;Service=team"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "team"
                                 << "team";
    }
    void parse()
    {
        QFETCH(QString, connString);
        const ServerAddress address = parseServerConnString(connString);
        // A failure here ends the row and prints the parser's own error, before any field is
        // compared.
        QVERIFY2(address.isValid(), qPrintable(address.error));
        QTEST(address.host, "host");
        QTEST(address.port, "port");
        QTEST(address.dbname, "dbname");
        QTEST(address.user, "user");
        QTEST(address.sslMode, "sslMode");
        QTEST(address.service, "service");
        QTEST(address.displayName(), "display");
    }

    void refused_data()
    {
        QTest::addColumn<QString>("connString");
        QTest::addColumn<QString>("named");
        // Unknown keys are listed together, in lower case and joined by a comma.
        QTest::newRow("unknown attributes named")
            << "Provider=PostgreSQL;Data Source=h;Initial Catalog=d;Colour=blue;Timeout=3"
            << "colour, timeout";
        QTest::newRow("password refused, says where passwords go")
            << "Provider=PostgreSQL;Data Source=h;Initial Catalog=d;Password=s3cret"
            << "~/.pgpass";
        QTest::newRow("port not a number") << "Provider=PostgreSQL;Data Source=h;Port=x;Initial "
                                              "Catalog=d"
                                           << "'x'";
        QTest::newRow("unknown ssl mode")
            << "Provider=PostgreSQL;Data Source=h;Initial Catalog=d;SSL Mode=always"
            << "always";
        // Without a service, the database is required even when a host is given.
        QTest::newRow("no database") << "Provider=PostgreSQL;Data Source=h"
                                     << "Initial Catalog";
    }
    void refused()
    {
        QFETCH(QString, connString);
        QFETCH(QString, named);
        const ServerAddress address = parseServerConnString(connString);
        QVERIFY(!address.isValid());
        // Only a fragment is compared, so the wording around it may change freely.
        QVERIFY2(address.error.contains(named), qPrintable(address.error));
        QVERIFY(!address.error.contains("s3cret"));
        // Parameters are examined even though the address is invalid: a refused password must not
        // reach them either.
        for (const auto &[key, value] : address.libpqParameters())
            QVERIFY(key != "password");
    }

    // The caption shows the server; a table chosen there stays current and
    // "snippets" is the table when none is.
    void split()
    {
        // The host contains ".mdb" on purpose, so looking for a file extension would cut this
        // string in the wrong place.
        const QString conn = "Provider=PostgreSQL;Data Source=db.mdb.example:5433;Initial "
                             "Catalog=notes;User ID=ann";
        ConnectionState state;
        // Piece 1 is the whole string, and this call also fills in the default table.
        QCOMPARE(splitConnString(conn, 1, state), conn);
        QCOMPARE(state.table, QString("snippets"));
        // Set between calls to show that later pieces don't put the default back.
        state.table = "work";
        // Pieces 2 and 3 both give host and port, without database or user.
        QCOMPARE(splitConnString(conn, 2, state), QString("db.mdb.example:5433"));
        QCOMPARE(splitConnString(conn, 3, state), QString("db.mdb.example:5433"));
        QCOMPARE(state.table, QString("work"));
        QCOMPARE(splitConnString(conn, 4, state), QString());
    }
};

QTEST_GUILESS_MAIN(TestServerConnString)
#include "tst_serverconnstring.moc"
