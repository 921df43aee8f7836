/*
 * Settles the interface language from the system's locale files, the process's LANG, the user's
 * locale and a setting. Locale names are reduced by languageCode to a form that can be compared
 * with the code for Chinese (China). applyLanguage stores both flags in app(), so code that reads
 * them there must run after it.
 */
#include "startup/language.h"

#include "startup/appstate.h"
#include "startup/settingskeys.h"

#include <QFile>

namespace zettors
{

namespace
{

const QString chinaCode = QStringLiteral("0804");

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reading stops at 64 KiB, so an unexpectedly large file cannot fill memory.
    return QString::fromUtf8(file.read(64 * 1024));
}

} // namespace

QString languageCode(const QString &localeName)
{
    QString name = localeName.trimmed();
    // "zh_CN.UTF-8" and "zh_CN@euro" are both cut to "zh_CN"; "zh-cn" becomes "zh_cn" below and
    // matches because case is ignored.
    for (const QChar stop : {QChar(u'.'), QChar(u'@')}) {
        const qsizetype cut = name.indexOf(stop);
        if (cut >= 0)
            name.truncate(cut);
    }
    name.replace(u'-', u'_');
    if (name.compare(QLatin1String("zh_CN"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("zh_Hans_CN"), Qt::CaseInsensitive) == 0)
        return chinaCode;
    return name;
}

QString langFromLocaleFile(const QString &text)
{
    // Shell-style assignments: LANG=zh_CN.UTF-8, LANG="zh_CN.UTF-8", export LANG=...
    QString lang;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        if (!line.startsWith(QLatin1String("LANG=")))
            continue;
        QString value = line.mid(5).trimmed();
        // The size test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        lang = value.trimmed(); // the last assignment wins, as in a shell
    }
    return lang;
}

QString installLanguage(const LanguageSources &sources)
{
    for (const QString &file : sources.systemLocaleFiles) {
        const QString lang = langFromLocaleFile(readSmallFile(file));
        // A file that is missing or sets no LANG gives empty text, and the next one is tried.
        if (!lang.isEmpty())
            return languageCode(lang);
    }
    return languageCode(sources.processLang);
}

QString defaultLanguage(const LanguageSources &sources)
{
    const QLocale &locale = sources.userLocale;
    if (locale.language() == QLocale::Chinese && locale.territory() == QLocale::China)
        return chinaCode;
    return languageCode(locale.name());
}

LanguageFlags settleLanguage(const LanguageSources &sources, const QString &uiChineseSetting)
{
    LanguageFlags flags;
    flags.chinese = installLanguage(sources) == chinaCode;
    flags.systemChinese = defaultLanguage(sources) == chinaCode;
    // The setting can only switch Chinese on; any other value leaves the system's answer, and
    // systemChinese is not affected.
    if (uiChineseSetting == u'1')
        flags.chinese = true;
    return flags;
}

void applyLanguage()
{
    const LanguageFlags flags = settleLanguage(LanguageSources(), readSetting(Setting::uiChinese));
    app().chinese = flags.chinese;
    app().systemChinese = flags.systemChinese;
}

} // namespace zettors
