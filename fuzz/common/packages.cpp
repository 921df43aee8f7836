/*
 * Moves data between loose parts and zip packages on disk, and between a list of parts and one
 * NUL-separated byte string that a fuzzer can mutate.
 */
#include "common/packages.h"

#include "officefixtures.h"
#include "transfer/zippackage.h"

#include <QFile>
#include <QStringList>

namespace zettors::fuzz
{

bool writePackage(const QString &path, const PartList &parts)
{
    return test::writeZip(path, parts);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> readParts(const QString &path, const QStringList &names)
{
    ZipPackage package(path);
    QList<QByteArray> parts;
    // An absent part still adds an empty item, so results keep the positions of names.
    for (const QString &name : names)
        parts << (package.contains(name) ? package.read(name) : QByteArray());
    return parts;
}

QList<QByteArray> splitParts(const QByteArray &bytes, int count)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    // Stops one piece early so that the last keeps any further NULs: "a", NUL, "b", NUL, "c" with
    // count 2 gives "a" and the remaining three bytes. joinParts is therefore undone only if no
    // earlier part contains a NUL.
    while (parts.size() < count - 1) {
        const qsizetype nul = bytes.indexOf('\0', start);
        if (nul < 0)
            break;
        parts << bytes.mid(start, nul - start);
        start = nul + 1;
    }
    parts << bytes.mid(start);
    while (parts.size() < count)
        parts << QByteArray();
    return parts;
}

QByteArray joinParts(const QList<QByteArray> &parts)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            bytes += '\0';
        bytes += parts.at(i);
    }
    return bytes;
}

} // namespace zettors::fuzz
