// Reading whole text files: readTextFile against QFile::readAll of the same
// bytes (the cost of the read alone). Files are generated into a temporary
// folder and read from the page cache; each figure is the median of 5 runs.
//
//   bench_textcodec [megabytes]     (default 100)

#include "common/timing.h"

#include "startup/textcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// Prose of short lines, about a fifth of its characters Chinese, repeated
// until its encoded form (UTF-8 or UTF-16) reaches `bytes`.
QString sampleText(qsizetype bytes, bool utf16)
{
    const QString latin = QStringLiteral("The quick brown fox jumps over the lazy dog, again and "
                                         "again; notes pile up in 2026.\r\n");
    const QString chinese = QStringLiteral("笔记本里收集的文字片段，一按键就能找到。\r\n");
    const QString block = latin + latin + latin + latin + chinese;
    const qsizetype blockBytes = utf16 ? block.size() * 2 : block.toUtf8().size();
    return block.repeated((bytes + blockBytes - 1) / blockBytes);
}

double timeMs(const std::function<void()> &run)
{
    return medianMs(5, run);
}

void compare(const char *label, const QString &path, int encoding)
{
    const qint64 size = QFile(path).size();
    const double mb = double(size) / 1e6;
    qsizetype sink = 0;
    auto readBytes = [&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sink += file.readAll().size();
    };
    auto readText = [&] {
        int enc = encoding;
        sink += readTextFile(path, enc).size();
    };
    readBytes(); // into the page cache
    readText();
    int probe = encoding;
    const qsizetype units = readTextFile(path, probe).size();
    // What the result's fresh memory alone costs (the kernel zeroes every
    // page): a floor no reader of this file into a QString can go below.
    auto touchResult = [&] {
        QString text(units, Qt::Uninitialized);
        std::memset(static_cast<void *>(text.data()), 0, size_t(units) * 2);
        sink += text.size();
    };
    const double bytesMs = timeMs(readBytes);
    const double textMs = timeMs(readText);
    const double floorMs = timeMs(touchResult);
    std::printf("%-28s %6.1f MB  readAll %6.1f ms %5.0f MB/s  readTextFile %6.1f ms %5.0f MB/s  "
                "ratio %.2f  (result memory alone %.1f ms, ratio %.2f)\n",
                label, mb, bytesMs, mb / bytesMs * 1000, textMs, mb / textMs * 1000,
                textMs / bytesMs, floorMs, floorMs / bytesMs);
    if (sink == 0)
        std::printf("  (nothing was read)\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const qsizetype target = std::max<qsizetype>(1, megabytes) * 1000 * 1000;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    setAnsiCodePage(QStringLiteral("UTF-8"));

    const QString utf8Text = sampleText(target, false);
    const QString utf16Text = sampleText(target, true);
    struct Case {
        const char *label;
        const char *file;
        const QString *text;
        int encoding;
        int readAs;
    };
    const Case cases[] = {
        {"UTF-8 with mark", "utf8.txt", &utf8Text, EncodingUtf8, EncodingDetect},
        {"UTF-8 as ANSI (UTF-8 page)", "ansi.txt", &utf8Text, EncodingAnsi, EncodingDetect},
        {"UTF-16 LE with mark", "utf16le.txt", &utf16Text, EncodingUtf16Le, EncodingDetect},
        {"UTF-16 BE with mark", "utf16be.txt", &utf16Text, EncodingUtf16Be, EncodingDetect},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        int enc = c.encoding;
        if (!writeTextFile(path, *c.text, false, enc, c.encoding, true)) {
            std::fprintf(stderr, "cannot write %s\n", c.file);
            return 1;
        }
        compare(c.label, path, c.readAs);
    }

    // The same text through iconv, for comparison (no target).
    setAnsiCodePage(QStringLiteral("GB18030"));
    const QString gbPath = dir.filePath(QStringLiteral("gb18030.txt"));
    int enc = EncodingAnsi;
    if (writeTextFile(gbPath, utf8Text, false, enc, EncodingAnsi, false))
        compare("ANSI through iconv (GB18030)", gbPath, EncodingAnsi);
    return 0;
}
