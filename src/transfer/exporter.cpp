#include "transfer/exporter.h"

#include "startup/clock.h"
#include "startup/filehelpers.h"
#include "startup/textcodec.h"
#include "startup/wholecharacters.h"
#include "store/records.h"

#include <QFile>
#include <QFileInfo>

namespace zettors
{

namespace
{

constexpr qsizetype kLongTitle = 128;
constexpr qsizetype kKeptOfLongTitle = 125;
constexpr qsizetype kMaxFileNameBytes = 255;
// ".txt" plus the six digits a second export puts before it.
constexpr qsizetype kSuffixBytes = 10;

bool isForbiddenInName(int code)
{
    switch (code) {
    case 34:  // "
    case 39:  // '
    case 42:  // *
    case 47:  // /
    case 58:  // :
    case 60:  // <
    case 62:  // >
    case 63:  // ?
    case 124: // |
        return true;
    default:
        return false;
    }
}

qsizetype encodedSize(const QString &name)
{
    return QFile::encodeName(name).size();
}

} // namespace

QString cleanFileName(const QString &text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const int code = ansiCharCodeAt(result, i);
        const bool keep = code < 0 || (code >= 32 && code <= 126 && !isForbiddenInName(code));
        if (!keep)
            result[i] = u' ';
    }
    while (result.contains(QLatin1StringView("  ")))
        result.replace(QLatin1StringView("  "), QLatin1StringView(" "));
    return result;
}

QString exportFileName(const QString &title)
{
    QString name = title;
    if (name.size() > kLongTitle)
        name = leftWhole(name, kKeptOfLongTitle) + QStringLiteral("...");
    // Linux file names are limited in bytes, not characters: 125 Chinese
    // characters take 375. Such a name is cut further, the same way.
    if (encodedSize(name) + kSuffixBytes > kMaxFileNameBytes) {
        QString base = name.endsWith(QLatin1StringView("...")) ? name.chopped(3) : name;
        while (!base.isEmpty() && encodedSize(base) + 3 + kSuffixBytes > kMaxFileNameBytes)
            base = leftWhole(base, base.size() - 1);
        name = base + QStringLiteral("...");
    }
    return name;
}

QString exportFilePath(const QString &folder, const QString &name)
{
    const QString file = name + QStringLiteral(".txt");
    return folder.endsWith(u'/') ? folder + file : folder + u'/' + file;
}

QString secondExportPath(const QString &path, int selectionIndex, const QDateTime &now)
{
    // Only the file name: a folder whose name holds ".txt" must stay the folder.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folderPart = path.left(slash + 1);
    QString namePart = path.mid(slash + 1);
    const QString digits = now.toString(QStringLiteral("mmss")) +
                           QStringLiteral("%1").arg(selectionIndex, 2, 10, QLatin1Char('0')) +
                           QStringLiteral(".txt");
    namePart.replace(QLatin1StringView(".txt"), digits);
    return folderPart + namePart;
}

QString editorFileTitle()
{
    return QStringLiteral("Zettor");
}

namespace
{

// A symbolic link is a taken name, even one that points nowhere: writing
// through it would put the file wherever the link points.
bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// The name a record is written under: its own, else the second name. Empty
// when both are links, so nothing is written.
QString freeExportPath(const QString &path, int selectionIndex, bool overwrite)
{
    if (!isLink(path) && (overwrite || !fileExists(path)))
        return path;
    const QString second = secondExportPath(path, selectionIndex, Clock::now());
    return isLink(second) ? QString() : second;
}

bool writeExportFile(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    int encoding = EncodingUtf8;
    return writeTextFile(path, text, false, encoding, EncodingUtf8, true);
}

} // namespace

ExportResult exportRecords(const ExportSource &source, const QString &folder,
                           const QString &fileTitle, bool openFileManager)
{
    ExportResult result;
    if (source.currentId == 0 || folder.isEmpty())
        return result;

    // What is exported is what is stored; edits that cannot be stored first
    // are not exported as their old text.
    if (source.storeEdits && !source.storeEdits()) {
        result.stopped = true;
        return result;
    }

    if (!fileTitle.isEmpty()) {
        const RecordText record = getRecText(source.conn, source.currentId);
        if (record.error.isError()) {
            result.statusText = record.statusText();
            return result;
        }
        const QString path =
            freeExportPath(exportFilePath(folder, exportFileName(fileTitle)), 0, true);
        if (writeExportFile(path, record.text)) {
            result.lastPath = path;
            result.written = 1;
        }
        return result;
    }

    for (qsizetype index = source.selectedIds.size() - 1; index >= 0; --index) {
        const RecordText record = getRecText(source.conn, source.selectedIds.at(index));
        if (record.error.isError()) {
            // A record that could not be read is not exported as an empty file.
            result.statusText = record.statusText();
            continue;
        }
        const QString path =
            freeExportPath(exportFilePath(folder, exportFileName(cleanFileName(record.title))),
                           static_cast<int>(index), false);
        if (writeExportFile(path, record.text)) {
            result.lastPath = path;
            ++result.written;
        }
    }
    if (result.written > 0 && openFileManager)
        result.showInFileManager = result.lastPath;
    return result;
}

} // namespace zettors
