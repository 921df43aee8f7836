// Connection costs: open + prepare + close, one insert per connection (one
// commit each), and inserts batched in one transaction.
//
//   bench_engine [folder=<temporary>]

#include "store/engine.h"
#include "store/tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace zettors;

// Measures three costs of the database layer in turn on one database: opening a connection for a
// single query, committing each insert separately, and inserting many rows under one commit. The
// phases share the connection string, the INSERT statement and its values, and the two insert
// phases add to the same table. Connections live in the narrowest scope, so opening and closing
// them falls inside the timed span.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const CreateDatabaseResult created = createDatabase(QString(), folder, "103", false);
    // An empty table name is how createDatabase() reports failure.
    if (created.table.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(created.messageText()));
        return 1;
    }
    const QString conn =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + created.path;
    const QString insert =
        QStringLiteral("INSERT INTO Memo (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, "
                       "ZTMD5) VALUES (?, ?, '', ?, '', ?)");
    // The order follows the four placeholders: ZTHEAD, ZTTEXT, ZTDATE, ZTMD5. Type and link are
    // literals in the statement.
    const QVariantList values = {QStringLiteral("A title"), QString(3000, QLatin1Char('x')),
                                 QStringLiteral("2024-01-02 03:04:05"),
                                 QStringLiteral("0123456789abcdef0123456789abcdef")};

    QElapsedTimer timer;
    const int opens = 2000;
    timer.start();
    for (int i = 0; i < opens; ++i) {
        Connection db(conn);
        // The statement is declared after the connection and so is destroyed before it. One step
        // is timed whether or not a row has this ID.
        Statement q(db, QStringLiteral("SELECT ID, ZTHEAD FROM Memo WHERE ID = ?"), {i});
        q.next();
    }
    std::printf("open + prepare + step + close: %.1f us\n", timer.nsecsElapsed() / 1e3 / opens);

    const int single = 300;
    timer.restart();
    for (int i = 0; i < single; ++i) {
        Connection db(conn);
        if (!db.exec(insert, values)) {
            std::fprintf(stderr, "%s\n", qPrintable(db.error().description));
            return 1;
        }
    }
    std::printf("one insert per connection (synchronous=FULL): %.2f ms\n",
                timer.nsecsElapsed() / 1e6 / single);

    const int batch = 50000;
    timer.restart();
    {
        // The block closes the connection before the clock is read, so the rate covers open,
        // 50,000 inserts, the single commit and close.
        Connection db(conn);
        db.begin();
        for (int i = 0; i < batch; ++i)
            db.exec(insert, values);
        db.commit();
    }
    std::printf("inserts in one transaction: %.0f per second\n",
                batch / (timer.nsecsElapsed() / 1e9));
    return 0;
}
