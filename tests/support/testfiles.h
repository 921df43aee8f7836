#pragma once

#include "startup/appstate.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace zettors::test
{

// The whole file; empty when it is missing or cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages of the program's log file, without their date and time.
inline QStringList logMessages()
{
    QFile file(app().logFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        messages.append(line.section(u'\t', 1));
    return messages;
}

} // namespace zettors::test
