#pragma once

// The program's one form of error text for the left status pane.

#include <QString>

namespace zettors
{

// "name - description (number)"
QString errorText(const QString &operation, const QString &description, qint64 number);
// "name - ID > description (number)", for operations that work record by record
QString errorText(const QString &operation, qint64 recordId, const QString &description,
                  qint64 number);
// "trimTitles- description (number)": that tool's text has no space before the dash
QString trimTitlesErrorText(const QString &description, qint64 number);

} // namespace zettors
