// Date texts: the stored form "YYYY-MM-DD HH:MM:SS" and the forms the program
// writes and shows.

#include "store/engine.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace zettors
{

namespace
{

struct DateAndTime {
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};

QString storedForm(const DateAndTime &value)
{
    return value.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           value.time.toString(QStringLiteral("HH:mm:ss"));
}

// "yyyy-m-d h:m:s" with one or two digits per field, '-', '/' or '.' between
// the date's parts, a blank or 'T' before the time; time and seconds optional.
DateAndTime parseNumeric(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})"
                       "(?:(?:[ ]+|T)(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,]\\d+)?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    DateAndTime result;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    result.date = date;
    if (m.captured(4).isEmpty()) {
        result.time = QTime(0, 0, 0);
        return result;
    }
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return {};
    result.time = QTime(hour, minute, second);
    return result;
}

DateAndTime fromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDateTime local = value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    return {local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second())};
}

// The locale's short date with a four-digit year: a two-digit one would be
// read back as 19xx.
QString shortDateFormat(const QLocale &locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(shortYear, QStringLiteral("yyyy"));
    return date;
}

DateAndTime parseDate(const QString &input, const QLocale &locale)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {};
    DateAndTime result = parseNumeric(text);
    if (result.isValid())
        return result;
    // ISO 8601 with a zone designator or offset: shown in local time.
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (iso.isValid() && iso.timeSpec() != Qt::LocalTime)
        return fromDateTime(iso);
    // Text that starts like "yyyy-" is the numeric form or no date at all;
    // the locale's forms are not tried (ISDATE runs this on every row).
    static const QRegularExpression numericStart(QStringLiteral("^\\d{4}[-/.]\\d"));
    if (numericStart.match(text).hasMatch())
        return {};
    // The locale's own short forms may have a two-digit year: only the
    // four-digit forms are tried.
    for (const QString &format :
         {generalDateFormat(locale), locale.dateTimeFormat(QLocale::LongFormat)}) {
        const QDateTime parsed = locale.toDateTime(text, format);
        if (parsed.isValid())
            return fromDateTime(parsed);
    }
    for (const QString &format :
         {shortDateFormat(locale), locale.dateFormat(QLocale::LongFormat)}) {
        const QDate parsed = locale.toDate(text, format);
        if (parsed.isValid())
            return {parsed, QTime(0, 0, 0)};
    }
    return {};
}

} // namespace

QString generalDateFormat()
{
    return generalDateFormat(QLocale::system());
}

QString generalDateFormat(const QLocale &locale)
{
    const QString date = shortDateFormat(locale);
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1Char('s'))) {
        static const QRegularExpression minutes(QStringLiteral("(?<!m)mm?(?!m)"));
        const QRegularExpressionMatch m = minutes.match(time);
        if (m.hasMatch())
            time.insert(m.capturedEnd(), QStringLiteral(":ss"));
    }
    return date + QLatin1Char(' ') + time;
}

QString toStoredDate(const QString &dateText)
{
    return toStoredDate(dateText, QLocale::system());
}

QString toStoredDate(const QString &dateText, const QLocale &locale)
{
    const DateAndTime value = parseDate(dateText, locale);
    return value.isValid() ? storedForm(value) : QString();
}

QString toStoredDate(const QDateTime &dateTime)
{
    const DateAndTime value = fromDateTime(dateTime);
    return value.isValid() ? storedForm(value) : QString();
}

QString toGeneralDate(const QString &storedDate)
{
    return toGeneralDate(storedDate, QLocale::system());
}

QString toGeneralDate(const QString &storedDate, const QLocale &locale)
{
    const DateAndTime value = parseDate(storedDate, locale);
    if (!value.isValid())
        return storedDate; // shown as it is rather than hidden
    // Formatted as a zone-less date and time, not as a local QDateTime, so a
    // time inside a daylight-saving gap is shown exactly as stored.
    return locale.toString(QDateTime(value.date, value.time, QTimeZone::utc()),
                           generalDateFormat(locale));
}

} // namespace zettors
