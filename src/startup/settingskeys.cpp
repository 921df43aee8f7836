/*
 * Maps each Setting to its key and default through one table, and reads or writes it in the file
 * that app().settingsFile names. Nothing is cached, so each read goes to the file again. The typed
 * readers build on readSetting, and numbers pass through leadingNumber and roundedNumber, which
 * accept arbitrary text.
 */
#include "startup/settingskeys.h"

#include "startup/appstate.h"
#include "startup/settings.h"

#include <cmath>
#include <limits>

namespace zettors
{

namespace
{

struct SettingSpec {
    Setting setting;
    const char *key;
    const char *defaultValue;
};

// The one table of keys. Enumerator order and table order are the same.
constexpr SettingSpec specs[] = {
    {Setting::Shortcut, "Shortcut", ""},
    {Setting::uiChinese, "uiChinese", ""},
    {Setting::dbConn, "dbConn", ""},
    // The folder of the database named by dbConn when absent; start-up
    // works that out, so the table has no fixed default for it.
    {Setting::dbParent, "dbParent", ""},
    {Setting::dbTable, "dbTable", ""},
    {Setting::obTitle, "obTitle", ""},
    // Depends on the fonts installed; the window works it out and passes it
    // to readSetting(Setting, default).
    {Setting::fontName, "fontName", ""},
    {Setting::fontSize, "fontSize", "3"},
    {Setting::foreColor, "foreColor", "0"},
    {Setting::backColor, "backColor", "12046022"}, // red 198, green 206, blue 183
    {Setting::codePage, "codePage", ""},
    {Setting::editor, "editor", ""},
    {Setting::searchIndex, "searchIndex", "1"},
    {Setting::tidyText, "tidyText", "1"},
    {Setting::serverConns, "serverConns", ""},
};

// The enumerator's value is the table index, so a new setting needs its row at the same position.
// Q_ASSERT checks this in debug builds only.
const SettingSpec &entry(Setting setting)
{
    const auto index = static_cast<std::size_t>(setting);
    Q_ASSERT(index < std::size(specs) && specs[index].setting == setting);
    return specs[index];
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString settingsSection()
{
    return QStringLiteral("Options");
}

QString settingKey(Setting setting)
{
    return QString::fromLatin1(entry(setting).key);
}

QString settingDefault(Setting setting)
{
    return QString::fromLatin1(entry(setting).defaultValue);
}

QString readSetting(Setting setting)
{
    return readSetting(setting, settingDefault(setting));
}

// The default stands in for an absent key only; a key stored with an empty value reads as empty.
QString readSetting(Setting setting, const QString &defaultValue)
{
    return getPrefValue(app().settingsFile, settingsSection(), settingKey(setting), defaultValue);
}

// Failure is not reported; a caller that must know reads the setting back.
void writeSetting(Setting setting, const QString &value)
{
    setPrefValue(app().settingsFile, settingsSection(), settingKey(setting), value);
}

// Stored text that is no number gives 0, not the key's default: "fontSize=abc" reads as 0, a
// missing fontSize as 3.
qint64 readSettingNumber(Setting setting)
{
    return roundedNumber(readSetting(setting));
}

bool readSettingIsOne(Setting setting)
{
    return readSetting(setting) == u'1';
}

double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    QString number;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        number += text.at(i++);
    qsizetype digits = 0;
    while (i < n && isDigit(text.at(i))) {
        number += text.at(i++);
        ++digits;
    }
    if (i < n && text.at(i) == u'.') {
        number += text.at(i++);
        while (i < n && isDigit(text.at(i))) {
            number += text.at(i++);
            ++digits;
        }
    }
    // At least one digit is needed on either side of the point: ".5" counts, "-" and "." give 0.
    if (digits == 0)
        return 0;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        // The exponent is collected apart and added only if it has digits, so "1e+" reads as 1 and
        // "2e3x" as 2000.
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            exponent += text.at(j++);
        qsizetype expDigits = 0;
        while (j < n && isDigit(text.at(j))) {
            exponent += text.at(j++);
            ++expDigits;
        }
        if (expDigits > 0)
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A number too large for a double, such as "1e999", gives 0.
    return ok && std::isfinite(value) ? value : 0;
}

qint64 roundedNumber(const QString &text)
{
    const double rounded = std::nearbyint(leadingNumber(text)); // ties to even
    // Slightly below 2^63 (about 9.223e18), because casting a double outside the range of qint64
    // is undefined. "1e19" therefore gives the largest qint64.
    constexpr double limit = 9.2e18;
    if (rounded >= limit)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

} // namespace zettors
