#pragma once

#include <QString>

namespace zettors
{

// The content digest stored with every record. The message is each UTF-16
// code unit of the text reduced to its low byte, so texts that differ only
// in the high bytes of their characters share a digest. Stored digests are
// compared with fresh ones, so this derivation must never change.
class clsMD5
{
public:
    // The MD5 value of the low-byte message, 32 lower-case hex digits.
    QString MD5(const QString &text) const;
};

} // namespace zettors
