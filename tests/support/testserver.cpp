/*
 * Drives a private PostgreSQL server through its own command line tools. Every tool goes through
 * run(), which changes the account when needed and keeps the text of the last failure. start()
 * creates the data folder the first time only, so a server that was stopped comes back with its
 * databases. psql(), createDatabase() and requirePasswordFor() need a server that is running.
 */
#include "support/testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace zettors::test
{

namespace
{

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool isRoot()
{
    return geteuid() == 0;
}

} // namespace

// The server's socket lies in this folder, and a Unix socket's path may have only about 107 bytes,
// so the name has to stay short.
TestServer::TestServer() : m_dir(QDir::tempPath() + QStringLiteral("/zpg-XXXXXX")) {}

// The server must be down before m_dir, destroyed after this body, removes the files under it.
TestServer::~TestServer()
{
    if (m_running)
        stop(QStringLiteral("immediate"));
}

// A failed start is tried again on the next call. The reference comes back either way, so callers
// ask isRunning() and error().
TestServer &TestServer::shared()
{
    static TestServer server;
    if (!server.m_running)
        server.start();
    return server;
}

bool TestServer::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    QString command = kBin + program;
    QStringList args = arguments;
    // As root, "initdb -D x" becomes "runuser -u postgres -- /usr/lib/postgresql/15/bin/initdb -D
    // x".
    if (isRoot()) {
        // The server refuses to run as root: drop to the postgres account.
        args.prepend(command);
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
               args;
        command = QStringLiteral("runuser");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command, args);
    // This is false after 60 seconds, but also when the program could not be started at all; both
    // give the same error text.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        m_error = program + QStringLiteral(" did not finish");
        return false;
    }
    const QString text = QString::fromUtf8(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + text;
        return false;
    }
    return true;
}

bool TestServer::start()
{
    if (m_running)
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (isRoot()) {
        const passwd *pw = getpwnam("postgres");
        if (!pw) {
            m_error = QStringLiteral("there is no postgres account");
            return false;
        }
        // The temporary folder belongs to root and is closed to others, so postgres could not
        // create its data and socket there.
        if (chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the folder to postgres");
            return false;
        }
    }
    // initdb refuses a data folder that is not empty, so a restart must skip it.
    if (!m_initialised) {
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
                  QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
                  QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}))
            return false;
        m_initialised = true;
    }
    // Without fsync a crash of the machine may lose data, but an "immediate" stop does not: the
    // system still holds what was written.
    const QString options = QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off "
                                           "-c full_page_writes=off")
                                .arg(m_dir.path());
    if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"),
                                        m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
                                        QStringLiteral("-o"), options, QStringLiteral("start")}))
        return false;
    m_running = true;
    return true;
}

bool TestServer::stop(const QString &mode)
{
    if (!m_running)
        return true;
    const bool ok = run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                         QStringLiteral("-m"), mode, QStringLiteral("-w"), QStringLiteral("stop")});
    if (ok)
        m_running = false;
    return ok;
}

bool TestServer::psql(const QString &database, const QString &sql, QString *output)
{
    // A host that begins with a slash is a socket folder to psql. -A and -t leave bare values,
    // without header or row count.
    return run(QStringLiteral("psql"),
               {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-U"), user(),
                QStringLiteral("-d"), database, QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-Atqc"), sql},
               output);
}

bool TestServer::createDatabase(const QString &name)
{
    if (m_databases.contains(name))
        return true;
    QString exists;
    // PostgreSQL has no CREATE DATABASE IF NOT EXISTS, so the catalog is asked first.
    if (!psql(QStringLiteral("postgres"),
              QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name), &exists))
        return false;
    if (exists.trimmed() != QLatin1String("1") &&
        !psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name)))
        return false;
    m_databases << name;
    return true;
}

QString TestServer::connString(const QString &database)
{
    createDatabase(database);
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3")
        .arg(m_dir.path(), database, user());
}

bool TestServer::requirePasswordFor(const QString &role)
{
    const QString path = m_dir.filePath(QStringLiteral("data/pg_hba.conf"));
    QString current;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    current = QString::fromUtf8(file.readAll());
    file.close();
    // The first line of pg_hba.conf that matches decides, so the new one goes on top; other roles
    // still reach the trusting lines. Rewriting the file in place keeps its owner, so the server
    // can still read it.
    const QString line = QStringLiteral("local all %1 scram-sha-256\n").arg(role);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((line + current).toUtf8());
    file.close();
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
              QStringLiteral("reload")}))
        return false;
    // The server rereads the file when the signal arrives.
    QThread::msleep(300);
    return true;
}

} // namespace zettors::test
