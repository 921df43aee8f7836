/*
 * Opens a zip archive through libzip, unpacks single parts into memory and follows the
 * relationship files that link them. The constructor leaves either an open archive in m_zip or a
 * reason in m_error; without an archive, contains gives false and read an empty array. mainPart
 * asks relations for the package's root links, and relations in turn uses read and
 * resolvePartName. m_error holds the latest failure, and a later successful read does not clear
 * it.
 */
#include "transfer/zippackage.h"

#include "startup/filehelpers.h"
#include "transfer/officeprotection.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

namespace zettors
{

namespace
{

const QByteArray kCompoundFileMark("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

} // namespace

ReadError notAPackageError(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {kReadFileAccess, QStringLiteral("The file cannot be opened for reading.")};
    // A file shorter than the mark gives fewer bytes, fails the comparison and is reported as
    // damaged.
    if (file.read(kCompoundFileMark.size()) == kCompoundFileMark) {
        // An encrypted zip-based document is a compound file holding the
        // encrypted package.
        if (compoundFileProtection(file) == Protection::Password)
            return passwordProtected();
        return {kReadWrongContent,
                QStringLiteral("The file is an older binary office file, not the zip-based "
                               "format its extension names.")};
    }
    return {kReadCorrupt, QStringLiteral("The file is damaged or not a zip-based office file.")};
}

QString resolvePartName(const QString &sourcePart, const QString &target)
{
    QString path = target;
    if (path.startsWith(u'/')) {
        path.remove(0, 1);
    } else {
        const qsizetype slash = sourcePart.lastIndexOf(u'/');
        path = (slash >= 0 ? sourcePart.left(slash + 1) : QString()) + path;
    }
    // Each ".." takes back the segment before it, and one at the root is dropped. For example,
    // "word/document.xml" with target "../media/a.png" gives "word/../media/a.png" and then
    // "media/a.png".
    QStringList parts;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (segment != QLatin1String("."))
            parts.append(segment);
    }
    return parts.join(u'/');
}

ZipPackage::ZipPackage(const QString &path, qint64 partLimit) : m_partLimit(partLimit)
{
    if (!QFile::exists(path)) {
        fail(kReadFileMissing, QStringLiteral("The file does not exist."));
        return;
    }
    if (!isRegularFile(path)) {
        m_error = notARegularFile();
        return;
    }
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    // Open and read errors concern access to the file, while any other code leads to a look at the
    // file's first bytes for a more exact reason.
    if (!m_zip)
        m_error = code == ZIP_ER_OPEN || code == ZIP_ER_READ
                      ? ReadError{kReadFileAccess,
                                  QStringLiteral("The file cannot be opened for reading.")}
                      : notAPackageError(path);
}

ZipPackage::~ZipPackage()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipPackage::fail(qint64 number, const QString &description)
{
    m_error = {number, description};
}

bool ZipPackage::contains(const QString &partName) const
{
    return m_zip && zip_name_locate(m_zip, partName.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

QByteArray ZipPackage::read(const QString &partName)
{
    if (!m_zip)
        return {};
    const zip_int64_t index = zip_name_locate(m_zip, partName.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        fail(kReadPartMissing, QStringLiteral("The package has no part %1.").arg(partName));
        return {};
    }
    zip_stat_t info;
    zip_stat_init(&info);
    // This turns an oversized part away before anything is unpacked. It works only when the
    // archive states a size; otherwise the loop below does the check alone.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) &&
        info.size > zip_uint64_t(m_partLimit)) {
        fail(kReadPartTooLarge, QStringLiteral("The part %1 unpacks to more than %2 MiB.")
                                    .arg(partName)
                                    .arg(m_partLimit / (1024 * 1024)));
        return {};
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        // The error is taken from the archive, since a failed open leaves no file handle to ask.
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            m_error = passwordProtected();
        else
            fail(kReadCorrupt, QStringLiteral("The part %1 cannot be unpacked: %2")
                                   .arg(partName, QString::fromUtf8(zip_strerror(m_zip))));
        return {};
    }
    // The size in the directory may lie; the cap holds for what is unpacked.
    QByteArray data;
    char buffer[64 * 1024];
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            fail(kReadCorrupt, QStringLiteral("The part %1 is damaged: %2")
                                   .arg(partName, QString::fromUtf8(zip_file_strerror(file))));
            zip_fclose(file);
            return {};
        }
        if (got == 0)
            break;
        // Checking before the append keeps data within the limit at all times. A part of exactly
        // m_partLimit bytes passes; one byte more fails and discards what was read.
        if (data.size() + got > m_partLimit) {
            fail(kReadPartTooLarge, QStringLiteral("The part %1 unpacks to more than %2 MiB.")
                                        .arg(partName)
                                        .arg(m_partLimit / (1024 * 1024)));
            zip_fclose(file);
            return {};
        }
        data.append(buffer, qsizetype(got));
    }
    zip_fclose(file);
    return data;
}

QHash<QString, ZipPackage::Relation> ZipPackage::relations(const QString &partName)
{
    QHash<QString, Relation> result;
    const qsizetype slash = partName.lastIndexOf(u'/');
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name that mainPart
    // passes gives "_rels/.rels", the links of the package itself.
    const QString relsName = (slash >= 0 ? partName.left(slash + 1) : QString()) +
                             QStringLiteral("_rels/") + partName.mid(slash + 1) +
                             QStringLiteral(".rels");
    if (!contains(relsName))
        return result;
    const ReadError before = m_error;
    const QByteArray xml = read(relsName);
    m_error = before; // a missing or broken .rels falls back to the usual names
    QXmlStreamReader reader(xml);
    // atEnd also turns true on an XML error, so the links read before a damaged place are kept. A
    // repeated Id replaces the earlier link.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const auto attributes = reader.attributes();
            const QString target = attributes.value(QLatin1String("Target")).toString();
            // External targets lie outside the package, so they must not be resolved as part
            // names.
            const bool external =
                attributes.value(QLatin1String("TargetMode")) == QLatin1String("External");
            if (!external)
                result.insert(attributes.value(QLatin1String("Id")).toString(),
                              {resolvePartName(partName, target),
                               attributes.value(QLatin1String("Type")).toString()});
        }
    }
    return result;
}

QString ZipPackage::mainPart(const QString &fallback)
{
    // The hash has no fixed order, so it is open which of several matching links is taken. A link
    // to a part that the package does not hold is passed over.
    const auto all = relations(QString());
    for (const Relation &relation : all)
        if (relation.type.endsWith(QLatin1String("/officeDocument")) && contains(relation.target))
            return relation.target;
    return fallback;
}

} // namespace zettors
