#pragma once

// The settings file: a plain INI file read and written key by key. Section and
// key names are compared without regard to case; values are at most 255
// characters. Reading never fails (absent file, section or key give the
// default) and writing fails silently.

#include <QString>

namespace zettors
{

QString getPrefValue(const QString &iniPath, const QString &section, const QString &key,
                     const QString &defaultValue);

// Stores the value, creating the file, the section or the key as needed, and
// keeps every other line of the file as it was. The file is replaced as a
// whole (a new copy renamed over it), so it is never left half written.
void setPrefValue(const QString &iniPath, const QString &section, const QString &key,
                  const QString &value);

} // namespace zettors
