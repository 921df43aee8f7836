#include "store/serversample.h"

#include "store/engine.h"
#include "store/likepattern.h"
#include "store/serverengine.h"

namespace zettors
{

namespace
{

// A table grows and changes: draw again after this long.
constexpr qint64 kSampleLifetimeMs = 10 * 60 * 1000;
// About this many rows: enough to tell a share of 1 in 2,000.
constexpr double kSampleRows = 2000;
// The start of each value: the sample stays small whatever the bodies hold.
constexpr int kSampledCharacters = 500;

std::string foldedUtf8(const QString &text)
{
    std::u32string code = text.toStdU32String();
    for (char32_t &c : code)
        c = likeFold(c);
    return QString::fromStdU32String(code).toStdString();
}

bool drawSamples(Connection &db, const QString &table, QHash<QString, TextSample> &samples)
{
    Statement size(db, QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"),
                   {quoteIdentifier(table)});
    if (!size.next())
        return false;
    const double rows = size.value(0).toDouble();
    if (rows < kTrigramChoiceMinimumRows)
        return true; // nothing to sample
    // A share of the table's pages, whole pages at random: cheap to read.
    const double percent = std::min(100.0, 100.0 * kSampleRows / rows);
    Statement sample(
        db, QStringLiteral("SELECT left(ZTHEAD, %1), left(ZTTEXT, %1), left(ZTLINK, %1) FROM %2 "
                           "TABLESAMPLE SYSTEM (%3) REPEATABLE (1)")
                .arg(QString::number(kSampledCharacters), quoteIdentifier(table),
                     QString::number(percent, 'f', 6)));
    const QStringList columns = {QStringLiteral("ZTHEAD"), QStringLiteral("ZTTEXT"),
                                 QStringLiteral("ZTLINK")};
    for (const QString &column : columns)
        samples[column].tableRows = rows;
    while (sample.next()) {
        for (int c = 0; c < int(columns.size()); ++c)
            samples[columns.at(c)].values.push_back(foldedUtf8(sample.text(c)));
    }
    if (!sample.isValid() || sample.hasError())
        return false;
    for (TextSample &column : samples)
        indexTextSample(column);
    return true;
}

} // namespace

const TextSample &serverColumnSample(Connection &db, const QString &table, const QString &column)
{
    static const TextSample none;
    ServerSession *session = db.server();
    if (!session)
        return none;
    ServerSession::TableSamples &known = session->textSamples[table];
    if (!known.drawn.isValid() || known.drawn.hasExpired(kSampleLifetimeMs)) {
        // A failed statement would end the caller's transaction; the sample
        // is only a speed-up.
        if (db.inTransaction())
            return none;
        known.columns.clear();
        if (!drawSamples(db, table, known.columns))
            known.columns.clear();
        known.drawn.start();
    }
    const auto found = known.columns.constFind(column.toUpper());
    return found == known.columns.constEnd() ? none : *found;
}

} // namespace zettors
