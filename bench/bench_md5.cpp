// Digest throughput on 10 million characters of mixed text, against
// QCryptographicHash over the same low bytes built beforehand.
#include "common/piecedtext.h"
#include "common/timing.h"

#include "store/clsmd5.h"

#include <QCryptographicHash>
#include <QString>

#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

constexpr qsizetype Characters = 10'000'000;
constexpr int Runs = 7;

QString mixedText()
{
    const QList<QString> pieces = {QStringLiteral("The quick brown fox jumps over the lazy dog. "),
                                   QString::fromUtf8("数据库中的记录按日期排列，"),
                                   QStringLiteral("\r\n"),
                                   QString::fromUtf8("カタカナ、ひらがな。")};
    return piecedText(pieces, Characters, 1);
}

} // namespace

int main()
{
    const QString text = mixedText();
    // QString holds UTF-16 units and cell() keeps the low byte of each, so 数 (U+6570) becomes
    // 0x70. That gives one byte per unit, and the loop below fills every position of the
    // uninitialised array.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text.at(i).cell());

    // Both results live outside the timed lambdas, so the digests of the last runs are still there
    // to compare.
    QString ours;
    QByteArray theirs;
    const double oursSeconds = medianSeconds(Runs, [&] { ours = clsMD5().MD5(text); });
    const double hashSeconds = medianSeconds(
        Runs, [&] { theirs = QCryptographicHash::hash(bytes, QCryptographicHash::Md5); });
    // toHex() writes lower-case digits, so clsMD5 has to return lower-case hex to match. A
    // mismatch ends the run with 1 before a speed is printed.
    if (ours != QString::fromLatin1(theirs.toHex())) {
        std::printf("digests differ: %s %s\n", qPrintable(ours), theirs.toHex().constData());
        return 1;
    }
    const double megabytes = Characters / 1e6; // one message byte per character
    std::printf("MD5 of %lld characters (%.0f MB message), median of %d runs\n",
                static_cast<long long>(Characters), megabytes, Runs);
    std::printf("  clsMD5::MD5 from the text:          %8.1f MB/s\n", megabytes / oursSeconds);
    std::printf("  QCryptographicHash, bytes prebuilt: %8.1f MB/s\n", megabytes / hashSeconds);
    // Time over time: above 1 means clsMD5 is the slower one. 30 ms against 20 ms prints 1.50.
    std::printf("  ratio (clsMD5 time / hash time):    %8.2f  (target at most 1.5)\n",
                oursSeconds / hashSeconds);
    return 0;
}
