#pragma once

// Every key of the settings file, declared once with its default, and typed
// reads and writes of the settings file fixed at start-up (section "Options").

#include <QString>

namespace zettors
{

// The enumerators carry the keys' own names.
enum class Setting {
    Shortcut,    // "1" once the file managers' send-to entries exist
    uiChinese,   // "1" forces the Chinese interface
    dbConn,      // connection string of the database used last
    dbParent,    // folder database files are looked for in
    dbTable,     // table used last
    obTitle,     // "1": the title list is sorted by title first
    fontName,    // font of the record text and lists
    fontSize,    // index into the font size list
    foreColor,   // text colour, red + 256 green + 65536 blue
    backColor,   // background colour of text boxes and lists
    codePage,    // iconv name of the 8-bit code page; empty: the locale's
    editor,      // program that opens a record for editing; empty: the desktop's choice
    searchIndex, // "0" turns the trigram search index off (and drops it); default on
    tidyText,    // "0" stores bodies as typed (only line breaks made CR LF); default on
    serverConns, // server connection strings the options dialog opened, "|" between them
};

QString settingsSection(); // "Options"
QString settingKey(Setting setting);
QString settingDefault(Setting setting);

// The stored value, or the key's default when it is absent.
QString readSetting(Setting setting);
// The stored value, or the given default (for a default only known at run time).
QString readSetting(Setting setting, const QString &defaultValue);
void writeSetting(Setting setting, const QString &value);

// The stored value's numeric value rounded to an integer ("1.2" gives 1);
// text that does not begin with a number gives 0.
qint64 readSettingNumber(Setting setting);
// True when the stored value is exactly "1".
bool readSettingIsOne(Setting setting);

// The number a text begins with (after blanks: sign, digits, decimal point,
// exponent); 0 when it begins with none.
double leadingNumber(const QString &text);
// leadingNumber rounded half to even, within the range of qint64.
qint64 roundedNumber(const QString &text);

} // namespace zettors
