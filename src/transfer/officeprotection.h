#pragma once

// Whether an office file in a compound file (the binary .doc and .xls, and
// the encrypted form of the zip-based ones) needs a password to be read,
// found from its own structures so that no converter is started for it: the
// encryption flag of a word-processor document, the file password record of
// a workbook, the encrypted package of a zip-based document.

#include <QString>

class QIODevice;

namespace zettors
{

enum class Protection {
    None,     // readable without a password
    Password, // encrypted with a password the reader is not given
    Unknown,  // not a compound file, or one whose structure cannot be followed
};

Protection compoundFileProtection(QIODevice &device);
Protection compoundFileProtection(const QString &path);

} // namespace zettors
