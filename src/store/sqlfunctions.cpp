#include "store/sqlfunctions.h"

#include "store/engine.h"
#include "store/likepattern.h"

#include <sqlite3.h>

#include <memory>

namespace zettors
{

namespace
{

std::string_view textOf(sqlite3_value *value)
{
    // sqlite3_value_text first: it fixes the representation that _bytes measures.
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!data)
        return {};
    return {data, static_cast<size_t>(sqlite3_value_bytes(value))};
}

void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // SQLite calls like(pattern, value [, escape]) for "value LIKE pattern".
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc == 3 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(context);
        return;
    }
    char32_t escape = LikePattern::kNoEscape;
    if (argc == 3) {
        const QString text = QString::fromUtf8(textOf(argv[2]));
        const QList<uint> ucs4 = text.toUcs4();
        if (ucs4.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = ucs4.front();
    }
    // The compiled pattern lives as long as the statement keeps the pattern
    // argument constant; SQLite drops it when the argument changes.
    auto *cached = static_cast<LikePattern *>(sqlite3_get_auxdata(context, 0));
    if (cached && cached->escape() == escape) {
        sqlite3_result_int(context, cached->matches(textOf(argv[1])) ? 1 : 0);
        return;
    }
    auto compiled = std::make_unique<LikePattern>(textOf(argv[0]), escape);
    sqlite3_result_int(context, compiled->matches(textOf(argv[1])) ? 1 : 0);
    // May destroy the pattern at once, so nothing uses it after this call.
    sqlite3_set_auxdata(context, 0, compiled.release(),
                        [](void *p) { delete static_cast<LikePattern *>(p); });
}

void isDateFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QString text = QString::fromUtf8(textOf(argv[0]));
    sqlite3_result_int(context, toStoredDate(text).isEmpty() ? 0 : 1);
}

} // namespace

void registerSqlFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "isdate", 1, flags, nullptr, isDateFunction, nullptr, nullptr,
                               nullptr);
}

} // namespace zettors
