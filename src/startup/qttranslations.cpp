/*
 * Switches Qt's own texts by keeping one named translator as a direct child of the application.
 * The object name is how a later call finds the earlier translator, which is removed and deleted
 * before anything new is loaded.
 */
#include "startup/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zettors
{

QString qtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtTranslations(QCoreApplication &application, bool chinese, const QString &folder)
{
    // One translator per application, replaced on a second call.
    auto *translator = application.findChild<QTranslator *>(QStringLiteral("qtTranslations"),
                                                            Qt::FindDirectChildrenOnly);
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    if (!chinese)
        return true;
    translator = new QTranslator(&application);
    translator->setObjectName(QStringLiteral("qtTranslations"));
    // "qt" is Qt's catalogue of catalogues: qtbase and the other modules.
    const QLocale chineseChina(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The smaller "qtbase" catalogue is tried when "qt" does not load. If both fail, the earlier
    // translator is already gone and none of this function's remains.
    if (!translator->load(chineseChina, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
        !translator->load(chineseChina, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace zettors
