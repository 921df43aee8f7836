/*
 * Builds the status pane's error texts from fixed patterns.
 */
#include "startup/errortext.h"

namespace zettors
{

QString errorText(const QString &operation, const QString &description, qint64 number)
{
    // All values go in through one arg call, so a "%1" inside a description is kept as text and
    // not filled in.
    return QStringLiteral("%1 - %2 (%3)").arg(operation, description, QString::number(number));
}

QString errorText(const QString &operation, qint64 recordId, const QString &description,
                  qint64 number)
{
    return QStringLiteral("%1 - %2 > %3 (%4)")
        .arg(operation, QString::number(recordId), description, QString::number(number));
}

QString trimTitlesErrorText(const QString &description, qint64 number)
{
    return QStringLiteral("trimTitles- %1 (%2)").arg(description, QString::number(number));
}

} // namespace zettors
