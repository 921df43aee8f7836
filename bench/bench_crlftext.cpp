// Cost of the CR LF <-> box text conversions on a typical record (3.3 KB)
// and on a large one (4 MB), and of mapping one position in the large one.

#include "common/timing.h"

#include "store/crlftext.h"

#include <QString>

#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

QString makeText(int bytes)
{
    QString text;
    text.reserve(bytes + 80);
    const QString line =
        QStringLiteral("A line of a snippet with some words, 中文的一行 and numbers 12345");
    while (text.size() < bytes) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

int main()
{
    for (const int size : {3300, 4 * 1024 * 1024}) {
        const QString crlf = makeText(size);
        const QString box = toBoxText(crlf);
        qsizetype sink = 0;
        const double in = medianMicroseconds(9, [&] { sink += toBoxText(crlf).size(); });
        const double out = medianMicroseconds(9, [&] { sink += toCrlfText(box).size(); });
        const int middle = static_cast<int>(crlf.size() / 2);
        const double toBox = medianMicroseconds(9, [&] { sink += boxPosition(box, middle); });
        const double toCrlf = medianMicroseconds(9, [&] { sink += crlfPosition(box, middle / 2); });
        std::printf(
            "%8lld chars: toBoxText %.1f us, toCrlfText %.1f us, boxPosition(middle) %.1f us, "
            "crlfPosition(quarter) %.1f us (%lld)\n",
            static_cast<long long>(crlf.size()), in, out, toBox, toCrlf,
            static_cast<long long>(sink % 10));
    }
    return 0;
}
