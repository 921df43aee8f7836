#pragma once

// The interface language, settled once at start-up: Chinese when the system
// was installed in Chinese (China) or the setting uiChinese asks for it.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace zettors
{

// Where the two language values come from. The defaults describe this system;
// tests fill in their own.
struct LanguageSources {
    // Files holding the system locale as LANG=..., tried in order.
    QStringList systemLocaleFiles = {QStringLiteral("/etc/default/locale"),
                                     QStringLiteral("/etc/locale.conf")};
    // The process's LANG, used when no file names one.
    QString processLang = QString::fromLocal8Bit(qgetenv("LANG"));
    // The user's interface locale.
    QLocale userLocale = QLocale::system();
};

struct LanguageFlags {
    bool chinese = false;       // every user text in Chinese
    bool systemChinese = false; // the system's default interface language is Chinese (China)
};

// The language code of the installed system: "0804" for Chinese (China);
// otherwise the locale name as found, without code set or modifier.
QString installLanguage(const LanguageSources &sources);
// The same code for the user's interface locale.
QString defaultLanguage(const LanguageSources &sources);

// "0804" for zh_CN in any spelling (zh_CN.UTF-8, zh-cn, zh_CN@euro), else the
// bare locale name ("en_US", "C").
QString languageCode(const QString &localeName);

// The LANG value a locale file sets, or an empty text.
QString langFromLocaleFile(const QString &text);

// Both flags from the sources and the setting's text ("1" forces Chinese).
LanguageFlags settleLanguage(const LanguageSources &sources, const QString &uiChineseSetting);

// Settles the flags from this system and the settings file into app().
void applyLanguage();

} // namespace zettors
