#pragma once

// Office packages for the document readers' fuzz targets: written from
// parts the fuzzer chose, and read back whole for the seeds.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace zettors::fuzz
{

using PartList = QList<QPair<QString, QByteArray>>;

// Writes a zip package of these parts at `path`; false when libzip refuses.
bool writePackage(const QString &path, const PartList &parts);
// The file's bytes (empty when it cannot be read).
QByteArray fileBytes(const QString &path);
// The given parts of a package, each empty when absent.
QList<QByteArray> readParts(const QString &path, const QStringList &names);

// Splits `bytes` at NUL into at most `count` pieces (missing ones empty).
QList<QByteArray> splitParts(const QByteArray &bytes, int count);
// The pieces joined by NUL, the inverse of splitParts for seeds.
QByteArray joinParts(const QList<QByteArray> &parts);

} // namespace zettors::fuzz
