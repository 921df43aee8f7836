#pragma once

// Store failures on demand: a SQL function zt_fail(code) that fails the
// statement calling it with that SQLite result code, registered on every
// connection this process opens (the program's own included), and triggers
// that call it. A trigger failing every insert from the n-th row on is a full
// disk that fills up at a known moment.

#include <QString>

namespace zettors::test
{

inline constexpr int kFaultFull = 13;    // SQLITE_FULL: "database or disk is full"
inline constexpr int kFaultIo = 10;      // SQLITE_IOERR: the engine ends the transaction
inline constexpr int kFaultRefused = 19; // SQLITE_CONSTRAINT: one row refused

// Makes zt_fail available to every connection opened from now on.
void registerFaultFunction();

// A trigger that fails every insert into `table` once it holds `rows` rows.
QString failInsertsFromRow(const QString &table, int rows, int code);
// A trigger that fails the insert of a body equal to `text`.
QString failInsertOfText(const QString &table, const QString &text, int code);

} // namespace zettors::test
