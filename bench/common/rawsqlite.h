#pragma once

// Plain SQLite beside the program's engine: the reference side of the
// benchmarks that compare the program with SQLite's own functions.

#include <QFile>
#include <QString>
#include <QVariantList>

#include <cstdio>
#include <sqlite3.h>

namespace zettors::bench
{

// A connection without the program's functions: SQLite's own LIKE. setup,
// when given, is run once on opening (pragmas, say).
class RawConnection final
{
public:
    explicit RawConnection(const QString &path, const char *setup = nullptr)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        if (setup)
            sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    Q_DISABLE_COPY_MOVE(RawConnection)
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// Runs a title statement (ID, title first) with its text parameters and reads
// every row as the list would; -1 when it does not prepare.
inline int runRows(sqlite3 *db, const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QString text = params.at(i).toString();
        sqlite3_bind_text16(stmt, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const qint32 id = sqlite3_column_int(stmt, 0);
        const auto *title = static_cast<const char16_t *>(sqlite3_column_text16(stmt, 1));
        const QString text = QString::fromUtf16(title, sqlite3_column_bytes16(stmt, 1) / 2);
        rows += id != 0 && text.size() >= 0;
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace zettors::bench
