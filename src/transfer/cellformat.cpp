/*
 * Turns a spreadsheet cell's number into the text its number format would show. A CellFormat comes
 * from a built-in id or from a format code, which fromCode() sorts into general, text, number or
 * date by matching a stripped copy of it. format() then renders the value by that kind: numbers
 * from the stored decimals and flags, dates by walking the kept code text again. Whatever is not
 * recognised falls back to generalNumber().
 */
#include "transfer/cellformat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace zettors
{

namespace
{

// Strips quoted literals, escapes and [colour]/[condition] blocks so that the
// tokens of a format code can be told apart.
QString bareCode(const QString &code)
{
    // The result serves only to classify a code, never to render it: [Red]0.00" kg" becomes 0.00,
    // and [h]:mm:ss becomes h:mm:ss, so that elapsed time still counts as a date code.
    QString bare;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // escaped character, or padding with the next one
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString block = code.mid(i + 1, end - i - 1).toLower();
            if (block == u"h" || block == u"hh" || block == u"m" || block == u"mm" ||
                block == u"s" || block == u"ss")
                bare += block; // elapsed time keeps its unit
            i = end < 0 ? code.size() : end;
        } else {
            bare += c;
        }
    }
    return bare;
}

QString twoDigits(int n)
{
    // The width is a minimum: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Renders a date or time format code for a moment.
QString renderDate(const QString &code, const QDateTime &moment, double serial)
{
    const QString lower = code.toLower();
    const bool ampm =
        lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"));
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    // Tells minutes from months, which share the letter m. It stays set across separators, quoted
    // text and escapes, so in "h:mm" the colon does not break the pair; a day, month, minute,
    // second or year clears it.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code.at(i).toLower();
        qsizetype run = 1;
        while (i + run < code.size() && code.at(i + run).toLower() == c)
            ++run;
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            out += code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
            i = end < 0 ? code.size() : end + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < code.size()) {
            out += code.at(i + 1);
            i += 2;
            continue;
        }
        // Matched as a whole before the switch, which would otherwise take the "m" in it for a
        // month or minute.
        if (lower.mid(i, 5) == u"am/pm") {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString unit = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed units count from the whole serial, not from the time of day: 1.5 under
            // [h]:mm:ss gives 36:00:00. A block such as [Red] gets factor 0 and writes nothing.
            const double total = serial * (unit.startsWith(u'h')   ? 24.0
                                           : unit.startsWith(u'm') ? 1440.0
                                           : unit.startsWith(u's') ? 86400.0
                                                                   : 0.0);
            if (total > 0)
                out += QString::number(qint64(std::floor(total + 1e-9)));
            lastWasHour = unit.startsWith(u'h');
            i = end < 0 ? code.size() : end + 1;
            continue;
        }
        switch (c.unicode()) {
        case u'y':
            out += run <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
            break;
        case u'd':
            out += run == 1   ? QString::number(date.day())
                   : run == 2 ? twoDigits(date.day())
                   : run == 3 ? QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat)
                              : QLocale::c().dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case u'h': {
            int hour = time.hour();
            // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
            if (ampm)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += run == 1 ? QString::number(hour) : twoDigits(hour);
            lastWasHour = true;
            i += run;
            continue;
        }
        case u'm': {
            // Minutes right after hours or right before seconds; months otherwise.
            const QString rest = lower.mid(i + run).trimmed();
            // In "mm:ss" the rest is ":ss", so these are minutes; in "m/d/yyyy" it is "/d/yyyy",
            // so this is a month. Three or more letters are a month name whatever stands beside
            // them.
            const bool minutes = run <= 2 && (lastWasHour || rest.startsWith(u's') ||
                                              rest.startsWith(QLatin1String(":s")));
            if (minutes)
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else
                out += run == 1   ? QString::number(date.month())
                       : run == 2 ? twoDigits(date.month())
                       : run == 3 ? QLocale::c().monthName(date.month(), QLocale::ShortFormat)
                                  : QLocale::c().monthName(date.month(), QLocale::LongFormat);
            break;
        }
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        default:
            out += code.mid(i, run);
            i += run;
            continue; // separators do not end an hour-minute pair
        }
        lastWasHour = false;
        i += run;
    }
    return out;
}

QDateTime fromSerial(double serial, bool date1904)
{
    // Serial 0 is 1899-12-30 in the 1900 system (which counts a day that
    // never was, 1900-02-29, so serials from 61 on line up with this base).
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The fraction is rounded to whole milliseconds and added to midnight, so one that rounds up
    // to a full day carries into the next date. Example: 61.25 gives 61 days and 21600000 ms,
    // which is 1900-03-01 06:00 in the 1900 system.
    const qint64 days = qint64(std::floor(serial));
    const qint64 ms = qint64(std::llround((serial - double(days)) * 86400000.0));
    return QDateTime(base.addDays(days), QTime(0, 0)).addMSecs(ms);
}

} // namespace

QString generalNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Both branches keep 15 significant digits, which hides binary noise: 0.1 + 0.2 shows as 0.3.
    // A NaN fails both comparisons and reaches the last line.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e15 || magnitude < 1e-9) {
        QString s = QString::number(value, 'E', 14);
        // Trim the mantissa's trailing zeros and give the exponent two digits.
        const qsizetype e = s.indexOf(u'E');
        QString mantissa = s.left(e);
        int exponent = s.mid(e + 1).toInt();
        if (mantissa.contains(u'.')) {
            // Only done when there is a decimal point, so the zeros cut are all decimals: 2e15
            // goes from "2.00000000000000" through "2." to "2", giving 2E+15.
            while (mantissa.endsWith(u'0'))
                mantissa.chop(1);
            if (mantissa.endsWith(u'.'))
                mantissa.chop(1);
        }
        return mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               twoDigits(std::abs(exponent));
    }
    return QString::number(value, 'g', 15);
}

CellFormat CellFormat::builtIn(int id)
{
    CellFormat f;
    // The numbers are the spreadsheet format's predefined ids. Number formats fill the fields
    // directly, while date formats go through fromCode() because renderDate() needs a code text to
    // walk. An id without a case here gives a default CellFormat.
    switch (id) {
    case 1:
        f.m_kind = Kind::Number;
        break;
    case 2:
        f.m_kind = Kind::Number;
        f.m_decimals = 2;
        break;
    case 3:
    case 37:
    case 38:
        f.m_kind = Kind::Number;
        f.m_grouping = true;
        break;
    case 4:
    case 39:
    case 40:
        f.m_kind = Kind::Number;
        f.m_grouping = true;
        f.m_decimals = 2;
        break;
    case 9:
        f.m_kind = Kind::Number;
        f.m_percent = true;
        break;
    case 10:
        f.m_kind = Kind::Number;
        f.m_percent = true;
        f.m_decimals = 2;
        break;
    case 11:
        f.m_kind = Kind::Number;
        f.m_scientific = true;
        f.m_decimals = 2;
        break;
    case 48:
        f.m_kind = Kind::Number;
        f.m_scientific = true;
        f.m_decimals = 1;
        break;
    case 14:
        return fromCode(QStringLiteral("m/d/yyyy"));
    case 15:
        return fromCode(QStringLiteral("d-mmm-yy"));
    case 16:
        return fromCode(QStringLiteral("d-mmm"));
    case 17:
        return fromCode(QStringLiteral("mmm-yy"));
    case 18:
        return fromCode(QStringLiteral("h:mm AM/PM"));
    case 19:
        return fromCode(QStringLiteral("h:mm:ss AM/PM"));
    case 20:
        return fromCode(QStringLiteral("h:mm"));
    case 21:
        return fromCode(QStringLiteral("h:mm:ss"));
    case 22:
        return fromCode(QStringLiteral("m/d/yyyy h:mm"));
    case 45:
        return fromCode(QStringLiteral("mm:ss"));
    case 46:
        return fromCode(QStringLiteral("[h]:mm:ss"));
    case 49:
        f.m_kind = Kind::Text;
        break;
    default:
        break;
    }
    return f;
}

CellFormat CellFormat::fromCode(const QString &code)
{
    CellFormat f;
    // Only the first of the sections separated by ";" is used, for negative values and zero as
    // well.
    const QString first = code.section(u';', 0, 0);
    const QString bare = bareCode(first).trimmed();
    if (bare.isEmpty() || bare.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return f;
    if (bare == u"@") {
        f.m_kind = Kind::Text;
        return f;
    }
    // Group 2 holds the required decimals alone, so #,##0.00 gives two decimals with grouping, and
    // 0.0## gives one. The percent sign must come last.
    static const QRegularExpression plain(QStringLiteral("^[#,0]*0(\\.(0+)[#]*)?(%?)$"));
    static const QRegularExpression scientific(QStringLiteral("^[#0]*0(\\.(0+))?[Ee]\\+0+$"));
    if (const auto m = plain.match(bare); m.hasMatch()) {
        f.m_kind = Kind::Number;
        f.m_decimals = int(m.captured(2).size());
        f.m_grouping = bare.contains(u',');
        f.m_percent = !m.captured(3).isEmpty();
        return f;
    }
    if (const auto m = scientific.match(bare); m.hasMatch()) {
        f.m_kind = Kind::Number;
        f.m_scientific = true;
        f.m_decimals = int(m.captured(2).size());
        return f;
    }
    static const QRegularExpression dateTokens(QStringLiteral("[yYdDhHsS]|[mM]"));
    static const QRegularExpression numberTokens(QStringLiteral("[#0?]"));
    // Tested after the number patterns. A code that mixes date letters with digit placeholders
    // stays a default CellFormat.
    if (bare.contains(dateTokens) && !bare.contains(numberTokens)) {
        f.m_kind = Kind::Date;
        // The unstripped section is kept, since renderDate() has to write out its quoted and
        // escaped text.
        f.m_dateCode = first;
    }
    return f;
}

QString CellFormat::format(double value, bool date1904) const
{
    switch (m_kind) {
    case Kind::General:
    case Kind::Text:
        return generalNumber(value);
    case Kind::Date:
        // Outside what a date cell can show; a NaN (the text "nan") is no date either.
        if (!(value >= 0 && value <= 2958465.0))
            return generalNumber(value);
        return renderDate(m_dateCode, fromSerial(value, date1904), value);
    case Kind::Number:
        break;
    }
    // Returns before the percent and grouping steps, which therefore do not apply here: 1500 with
    // two decimals gives 1.50E+03.
    if (m_scientific) {
        QString s = QString::number(value, 'E', m_decimals);
        const qsizetype e = s.indexOf(u'E');
        const int exponent = s.mid(e + 1).toInt();
        return s.left(e) + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               twoDigits(std::abs(exponent));
    }
    const double shown = m_percent ? value * 100.0 : value;
    QString s = QString::number(shown, 'f', m_decimals);
    // Zeros and the point making up everything after the sign means the value rounded to nothing,
    // as -0.004 does with two decimals. The test must precede grouping, whose commas would upset
    // the count.
    if (s.startsWith(u'-') && s.count(u'0') + s.count(u'.') == s.size() - 1)
        s.remove(0, 1); // -0.00 is shown as 0.00
    if (m_grouping) {
        // The sign is taken off first, or it would count as a digit and -123456 would become
        // -,123,456.
        const bool negative = s.startsWith(u'-');
        if (negative)
            s.remove(0, 1);
        qsizetype point = s.indexOf(u'.');
        if (point < 0)
            point = s.size();
        // Working from right to left keeps the remaining positions valid: 1234567.50 has its point
        // at 7, so commas go in at 4 and then 1, giving 1,234,567.50. Stopping at 0 avoids a
        // leading comma.
        for (qsizetype i = point - 3; i > 0; i -= 3)
            s.insert(i, u',');
        if (negative)
            s.prepend(u'-');
    }
    return m_percent ? s + u'%' : s;
}

} // namespace zettors
