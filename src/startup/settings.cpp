#include "startup/settings.h"

#include "startup/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zettors
{

namespace
{

constexpr qsizetype maxValueLength = 255;

struct IniLine {
    QString text;   // without its line break
    QString ending; // "\r\n", "\n" or empty for a last line without one
};

QList<IniLine> splitLines(const QString &text)
{
    QList<IniLine> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0) {
            lines.append({text.mid(start), QString()});
            break;
        }
        const bool cr = lf > start && text.at(lf - 1) == u'\r';
        const qsizetype end = cr ? lf - 1 : lf;
        lines.append(
            {text.mid(start, end - start), cr ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = lf + 1;
    }
    return lines;
}

QString joinLines(const QList<IniLine> &lines)
{
    QString text;
    for (const IniLine &line : lines)
        text += line.text + line.ending;
    return text;
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return {};
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return {};
    return trimmed.mid(1, close - 1).trimmed();
}

// Splits a "key=value" line; false for lines that are no key line.
bool splitKeyLine(const QString &line, QString &key, QString &value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith(u'['))
        return false;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals <= 0)
        return false;
    key = trimmed.left(equals).trimmed();
    value = trimmed.mid(equals + 1).trimmed();
    return !key.isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first header line of the section, or -1.
qsizetype findSection(const QList<IniLine> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines.at(i).text);
        if (!name.isNull() && sameName(name, section))
            return i;
    }
    return -1;
}

// A value written in quotes comes back without them, as INI readers do.
QString unquote(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

QString cutValue(QString value)
{
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    value.truncate(maxValueLength);
    return value;
}

bool lookUp(const QList<IniLine> &lines, const QString &section, const QString &key, QString &value)
{
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return false;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!sectionName(lines.at(i).text).isNull())
            break;
        QString lineKey;
        QString lineValue;
        if (splitKeyLine(lines.at(i).text, lineKey, lineValue) && sameName(lineKey, key)) {
            value = unquote(lineValue);
            return true;
        }
    }
    return false;
}

QString fileLineEnding(const QList<IniLine> &lines)
{
    for (const IniLine &line : lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return QStringLiteral("\n");
}

void storeValue(QList<IniLine> &lines, const QString &section, const QString &key,
                const QString &value)
{
    const QString eol = fileLineEnding(lines);
    auto insertAt = [&](qsizetype index, const QString &text) {
        if (index > 0 && lines.at(index - 1).ending.isEmpty())
            lines[index - 1].ending = eol;
        lines.insert(index, {text, eol});
    };

    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        insertAt(lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insertAt(lines.size(), key + u'=' + value);
        return;
    }
    qsizetype lastKeyLine = header;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!sectionName(lines.at(i).text).isNull())
            break;
        QString lineKey;
        QString lineValue;
        if (!splitKeyLine(lines.at(i).text, lineKey, lineValue))
            continue;
        if (sameName(lineKey, key)) {
            lines[i].text = lineKey + u'=' + value;
            return;
        }
        lastKeyLine = i;
    }
    insertAt(lastKeyLine + 1, key + u'=' + value);
}

// True when text, written back in encoding with the mark it came with, gives
// exactly the file's bytes: nothing was replaced while decoding (bytes the
// code page does not know, a file in another encoding without its mark). A
// text of nothing but NULs holds no setting to lose.
bool decodesCleanly(const QByteArray &bytes, const QString &text, int encoding, int markLength)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isNull(); }))
        return true;
    // A settings file holds no NUL; one read from it means another encoding.
    if ((encoding == EncodingAnsi || encoding == EncodingUtf8) && text.contains(QChar(0)))
        return false;
    QByteArray again;
    switch (encoding) {
    case EncodingAnsi:
        again = encodeAnsi(text);
        break;
    case EncodingUtf8:
        again = text.toUtf8();
        break;
    case EncodingUtf16Le:
    case EncodingUtf16Be:
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xff);
            again.append(encoding == EncodingUtf16Le ? low : high);
            again.append(encoding == EncodingUtf16Le ? high : low);
        }
        break;
    default:
        return false;
    }
    return bytes.mid(markLength) == again;
}

void syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the text to a new file beside the target and renames it over the
// target, so that readers (and a crash) see either the old or the new file.
void replaceFile(const QString &target, const QString &text, int encoding, bool writeMark,
                 QFileDevice::Permissions permissions)
{
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return;
    const QString tempPath = temp.fileName();
    temp.close();
    int written = encoding;
    if (!writeTextFile(tempPath, text, false, written, encoding, writeMark))
        return;
    QFile::setPermissions(tempPath, permissions);
    syncPath(tempPath, O_RDONLY);
    if (std::rename(QFile::encodeName(tempPath).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return;
    temp.setAutoRemove(false);
    syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace

QString getPrefValue(const QString &iniPath, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    int encoding = EncodingDetect;
    const QString text = iniPath.isEmpty() ? QString() : readTextFile(iniPath, encoding);
    QString value;
    if (!lookUp(splitLines(text), section, key, value))
        value = defaultValue;
    return cutValue(value);
}

void setPrefValue(const QString &iniPath, const QString &section, const QString &key,
                  const QString &value)
{
    if (iniPath.isEmpty() || section.isEmpty() || key.isEmpty())
        return;
    QString stored = value;
    const qsizetype nul = stored.indexOf(QChar(0));
    if (nul >= 0)
        stored.truncate(nul);
    // A line break would end the line early and let the rest of the value
    // read as other keys; such a value cannot be kept in this file.
    if (stored.contains(u'\n') || stored.contains(u'\r'))
        return;

    // A settings file that is a link stays a link: its target is replaced.
    QString target = iniPath;
    const QFileInfo info(iniPath);
    if (info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty())
            return;
    }

    QString text;
    int encoding = EncodingAnsi;
    bool writeMark = false;
    // A new settings file is the user's own: it names their notebooks.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (QFileInfo::exists(target)) {
        QFile existing(target);
        if (!existing.open(QIODevice::ReadOnly))
            return; // rewriting a file we cannot read would lose its other lines
        const QByteArray bytes = existing.readAll();
        const qint64 size = bytes.size();
        existing.close();
        permissions = existing.permissions();
        encoding = EncodingDetect;
        text = readTextFile(target, encoding);
        if (encoding != EncodingAnsi && encoding != EncodingUtf8 && encoding != EncodingUtf16Le &&
            encoding != EncodingUtf16Be)
            return;
        quint32 mark = 0;
        const int markLength = getBom(encoding, mark);
        if (text.isEmpty() && size > markLength)
            return; // there was text, but it could not be read
        // Written back, a text read with replacements would lose what it
        // replaced, and lines in another encoding would be appended to it.
        if (!decodesCleanly(bytes, text, encoding, markLength))
            return;

        // A file that came with a byte order mark keeps it and its encoding.
        writeMark = encoding != EncodingAnsi;
        // UTF-16LE text starting with NUL would be written FF FE 00 00, the
        // UTF-32 mark, and could not be read again. A NUL holds no setting.
        if (encoding == EncodingUtf16Le)
            while (text.startsWith(QChar(0)))
                text.remove(0, 1);
    }

    QList<IniLine> lines = splitLines(text);
    storeValue(lines, section, key, stored);
    replaceFile(target, joinLines(lines), encoding, writeMark, permissions);
}

} // namespace zettors
