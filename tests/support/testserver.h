#pragma once

// A PostgreSQL 15 server of the test's own: initdb in a temporary folder,
// its socket in that folder and no TCP listener, run as the postgres user
// when the tests run as root. Stopped when the object goes (or the test
// executable ends), also after a failed test.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zettors::test
{

class TestServer final
{
public:
    TestServer();
    ~TestServer();
    Q_DISABLE_COPY_MOVE(TestServer)

    // The executable's one server, started on first use.
    static TestServer &shared();

    bool start();
    // "fast" or "immediate" (a crash as the clients see it).
    bool stop(const QString &mode = QStringLiteral("fast"));
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    QString socketFolder() const { return m_dir.path(); }
    QString user() const { return QStringLiteral("zettors"); }

    // A connection string for a database of this server (created when missing).
    QString connString(const QString &database = QStringLiteral("notes"));
    bool createDatabase(const QString &name);
    // Runs SQL through psql as the server's superuser; false on failure.
    bool psql(const QString &database, const QString &sql, QString *output = nullptr);
    // Adds pg_hba.conf lines before the trusting ones and reloads.
    bool requirePasswordFor(const QString &role);

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);

    QTemporaryDir m_dir;
    bool m_running = false;
    bool m_initialised = false;
    QString m_error;
    QStringList m_databases;
};

} // namespace zettors::test
