#pragma once

// The worksheets of a workbook in the zip-based format (.xlsx, .xlsm), read
// without an office suite: every worksheet in workbook order with its name
// and its text as a Unicode text export holds it. Hidden rows, hidden
// columns, filtered rows and hidden sheets are all included; formulas give
// their cached values; numbers appear as their number format shows them.

#include "transfer/documenttext.h"

#include <QByteArray>
#include <QStringList>

namespace zettors
{

WorkbookText readXlsx(const QString &path);

// One exported row: cells joined by TAB, empty trailing cells dropped, a cell
// holding a TAB, a line break or a double quote put in double quotes (inner
// quotes doubled).
QString exportRow(const QStringList &cells);

} // namespace zettors
