#pragma once

#include <QByteArray>
#include <QString>

namespace zettors::test
{

// The text in any code page iconv knows (GBK, WINDOWS-1252, ...), which Qt's
// own converters do not; empty when the code page is unknown or cannot hold
// the text.
QByteArray codePageBytes(const QString &text, const char *codePage);

} // namespace zettors::test
