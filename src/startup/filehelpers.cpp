/*
 * File tests, deletion and size, plus the splitting and matching of short texts. The file
 * functions report failure through their return value, and an empty path counts as not existing.
 * The functions share no changing state, so they can be called in any order.
 */
#include "startup/filehelpers.h"

#include "startup/blanks.h"
#include "startup/diskclassifier.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace zettors
{

namespace
{

const QString crlf = QStringLiteral("\r\n");

} // namespace

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool folderExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo(path).isDir();
}

bool isRegularFile(const QString &path)
{
    // A null character would end the C string early, and stat would then examine a shorter path.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool tryToKillFile(const QString &path)
{
    if (!fileExists(path))
        return false;
    return QFile::remove(path);
}

qint64 getFileSize(const QString &path, qint32 amount)
{
    // Opening (rather than asking the file system for the size) is the
    // test that the file is really there to be read.
    if (!isRegularFile(path))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The result is negative when amount exceeds the size.
    return file.size() - amount;
}

bool isFixedDisk(const QString &path)
{
    // Each call reads the mount table anew, so disks mounted since the last call are seen.
    return DiskClassifier::forThisSystem().isFixed(path);
}

QString trimQuotes(const QString &text)
{
    QString result = trimBlanks(text);
    // The order matters: "'a'" in double quotes loses both pairs, while '"a"' in single quotes
    // keeps its double ones.
    for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        if (result.startsWith(quote))
            result.remove(0, 1);
        if (result.endsWith(quote))
            result.chop(1);
    }
    return result;
}

QString splitCommandLine(const QString &text)
{
    const QString trimmed = trimBlanks(text);
    QString result;
    result.reserve(trimmed.size() + 16);
    bool inQuotes = false;
    for (const QChar c : trimmed) {
        if (c == u'"')
            inQuotes = !inQuotes;
        // Quotes stay in the text until the loop ends: a "b c" d gives the three lines a, b c and
        // d.
        if (c == u' ' && !inQuotes)
            result += crlf;
        else
            result += c;
    }
    result.remove(u'"');
    const QString doubled = crlf + crlf;
    // One replace pass only halves a run of line breaks, four to two, so it repeats until no empty
    // line is left.
    while (result.contains(doubled))
        result.replace(doubled, crlf);
    while (result.startsWith(crlf))
        result.remove(0, crlf.size());
    while (result.endsWith(crlf))
        result.chop(crlf.size());
    return result;
}

bool isInList(const QString &list, const QString &value, bool exact)
{
    const QStringList entries = list.split(u',');
    for (const QString &entry : entries) {
        if (exact) {
            if (entry == value)
                return true;
        } else if (!entry.isEmpty() && value.contains(entry)) {
            // An empty entry (a stray comma) would occur inside every value.
            return true;
        }
    }
    return false;
}

} // namespace zettors
