#include "store/sqlfunctions.h"

#include "startup/appstate.h"
#include "store/engine.h"
#include "store/likepattern.h"
#include "store/titlesortkey.h"

#include <QLocale>
#include <QStringDecoder>
#include <QVarLengthArray>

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

// UTF-8 from SQLite into UTF-16 for the collation, on the stack for the
// usual short title.
using Utf16Buffer = QVarLengthArray<QChar, 256>;

QStringView utf16Of(std::string_view utf8, Utf16Buffer &buffer)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    buffer.resize(qMax(qsizetype(utf8.size()), qsizetype(1)));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(buffer.data(), QByteArrayView(utf8));
    return QStringView(buffer.data(), end - buffer.data());
}

// One per connection: the collation and the buffer the keys are built in.
struct TitleKeyState {
    explicit TitleKeyState(const QLocale &locale) : keys(locale) {}
    TitleSortKeys keys;
    QByteArray key;
};

// The first byte of a key keeps SQLite's order of storage classes, which
// the comparison of blobs would lose: texts before blobs. Numbers stay
// numbers and nulls stay null, which sort before every blob as before.
constexpr char kTextKey = 1;
constexpr char kBlobKey = 2;

void titleKeyFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    auto *state = static_cast<TitleKeyState *>(sqlite3_user_data(context));
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, argv[0]);
        return;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(argv[0]));
        state->key.resize(1);
        state->key[0] = kBlobKey;
        state->key.append(data, sqlite3_value_bytes(argv[0]));
        break;
    }
    default: {
        Utf16Buffer buffer;
        state->key.resize(1);
        state->key[0] = kTextKey;
        if (!state->keys.appendKey(utf16Of(textOf(argv[0]), buffer), state->key)) {
            sqlite3_result_error(context, "the title collation cannot be opened", -1);
            return;
        }
    }
    }
    sqlite3_result_blob(context, state->key.constData(), int(state->key.size()), SQLITE_TRANSIENT);
}

} // namespace

QLocale titleCollationLocale()
{
    return app().chinese ? QLocale(QLocale::Chinese, QLocale::China)
                         : QLocale(QLocale::English, QLocale::UnitedStates);
}

void registerSqlFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "isdate", 1, flags, nullptr, isDateFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, kTitleKeyFunction, 1, flags,
                               new TitleKeyState(titleCollationLocale()), titleKeyFunction, nullptr,
                               nullptr, [](void *p) { delete static_cast<TitleKeyState *>(p); });
}

} // namespace zettors
