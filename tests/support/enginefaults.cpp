/*
 * Makes chosen inserts fail with a chosen SQLite result code: an SQL function raises the code, and
 * the trigger text returned here calls it once a test has run that SQL on its database.
 */
#include "support/enginefaults.h"

#include "store/engine.h"

#include <sqlite3.h>

namespace zettors::test
{

namespace
{

void failWithCode(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_result_error_code(context, sqlite3_value_int(arguments[0]));
}

int registerOn(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    return sqlite3_create_function(db, "zt_fail", 1, SQLITE_UTF8, nullptr, failWithCode, nullptr,
                                   nullptr);
}

} // namespace

void registerFaultFunction()
{
    // Reaches only connections opened after this call, so it must come before opening the database
    // whose triggers use zt_fail.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerOn));
}

QString failInsertsFromRow(const QString &table, int rows, int code)
{
    // With rows at 2 and an empty table, two inserts pass and the third fails.
    return QStringLiteral("CREATE TRIGGER zt_fault_rows BEFORE INSERT ON %1 "
                          "WHEN (SELECT count(*) FROM %1) >= %2 BEGIN SELECT zt_fail(%3); END")
        .arg(quoteIdentifier(table))
        .arg(rows)
        .arg(code);
}

QString failInsertOfText(const QString &table, const QString &text, int code)
{
    QString literal = text;
    literal.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("CREATE TRIGGER zt_fault_text BEFORE INSERT ON %1 "
                          "WHEN NEW.ZTTEXT = '%2' BEGIN SELECT zt_fail(%3); END")
        .arg(quoteIdentifier(table), literal)
        .arg(code);
}

} // namespace zettors::test
