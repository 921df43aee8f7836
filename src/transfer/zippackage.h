#pragma once

// Read access to the parts of a zip-based office package (.docx, .xlsx and
// their relatives). Every part read is capped so that a small crafted file
// cannot make the program unpack gigabytes.

#include "transfer/documenttext.h"

#include <QByteArray>
#include <QHash>
#include <QString>

struct zip;

namespace zettors
{

class ZipPackage final
{
public:
    static constexpr qint64 kDefaultPartLimit = 256 * 1024 * 1024;

    // Opens the package; check error(). An encrypted office document (an
    // OLE compound file holding an EncryptedPackage stream) is told apart
    // from other files that are not zip archives.
    explicit ZipPackage(const QString &path, qint64 partLimit = kDefaultPartLimit);
    ~ZipPackage();
    Q_DISABLE_COPY_MOVE(ZipPackage)

    const ReadError &error() const { return m_error; }
    bool isOpen() const { return m_zip != nullptr; }

    bool contains(const QString &partName) const;
    // The part's bytes; on failure an empty array and error() set.
    QByteArray read(const QString &partName);

    // The target of the package's main relationship of this type suffix
    // ("/officeDocument"), from _rels/.rels; `fallback` when none is given.
    QString mainPart(const QString &fallback);
    // Relationship id -> (part name, relationship type) of a part's .rels file.
    struct Relation {
        QString target, type;
    };
    QHash<QString, Relation> relations(const QString &partName);

private:
    void fail(qint64 number, const QString &description);

    zip *m_zip = nullptr;
    qint64 m_partLimit;
    ReadError m_error;
};

// Why a file that is not a zip archive cannot be read as an office package.
ReadError notAPackageError(const QString &path);

// Resolves a relationship target against the part that names it.
QString resolvePartName(const QString &sourcePart, const QString &target);

} // namespace zettors
