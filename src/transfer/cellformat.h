#pragma once

// A spreadsheet cell's number as a spreadsheet shows it: the general format,
// plain number formats (fixed decimals, thousands separators, percent,
// scientific) and date and time formats, the rest shown as general.

#include <QString>

namespace zettors
{

class CellFormat final
{
public:
    CellFormat() = default; // the general format
    // A built-in number format id, or a format code given by the workbook.
    static CellFormat builtIn(int id);
    static CellFormat fromCode(const QString &code);

    QString format(double value, bool date1904 = false) const;
    bool isDate() const { return m_kind == Kind::Date; }

private:
    enum class Kind { General, Number, Date, Text };
    Kind m_kind = Kind::General;
    int m_decimals = 0;
    bool m_grouping = false;
    bool m_percent = false;
    bool m_scientific = false;
    QString m_dateCode; // the format code of a date or time format
};

// The general format alone: up to 15 significant digits, scientific notation
// for very large and very small magnitudes, as a spreadsheet cell shows them.
QString generalNumber(double value);

} // namespace zettors
