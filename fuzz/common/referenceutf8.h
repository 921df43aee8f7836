#pragma once

#include <QByteArray>
#include <QString>

namespace zettors::fuzz
{

// UTF-8 decoded straight from the table of well-formed byte sequences: each
// maximal subpart of an ill-formed sequence (the longest start of some
// well-formed sequence, or one byte) becomes one U+FFFD.
QString referenceDecodeUtf8(const QByteArray &bytes);

} // namespace zettors::fuzz
