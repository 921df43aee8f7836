#include "startup/log.h"

#include "startup/appstate.h"
#include "startup/clock.h"
#include "startup/textcodec.h"

#include <QLocale>

namespace zettors
{

QString logLine(const QString &message)
{
    // The locale's short date and time: what the user reads dates as elsewhere.
    const QLocale locale = QLocale::system();
    const QDateTime now = Clock::now();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(now.time(), QLocale::ShortFormat) + u'\t' + message +
           QStringLiteral("\r\n");
}

void writeLog(const QString &message)
{
    if (app().logFile.isEmpty())
        return;
    int encoding = EncodingAnsi;
    writeTextFile(app().logFile, logLine(message), true, encoding, EncodingAnsi, false);
}

} // namespace zettors
