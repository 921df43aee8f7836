/*
 * Generates a reproducible tree of small text files and times one import of such a folder. A
 * single fixed-seed generator decides words, lengths and repeats in turn, so adding or moving one
 * draw changes the files after it. The import takes the tree only by its path and shares no state
 * with the generation.
 */
#include "common/smallfiles.h"

#include "store/searchindexbuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <iterator>

namespace zettors::bench
{

namespace
{

const char *kWords[] = {"harbour", "lantern", "report",  "river", "meeting", "budget", "north",
                        "window",  "signal",  "quarter", "paper", "orange",  "garden", "engine",
                        "数据",    "报告",    "会议",    "预算",  "季度",    "项目"};

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

QString smallFileText(QRandomGenerator &random, int words)
{
    QString text;
    for (int i = 0; i < words; ++i) {
        text += QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]);
        text += (i % 12 == 11) ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return text;
}

void writeSmallFileTree(const QString &root, int files)
{
    QRandomGenerator random(20261218);
    QStringList bodies;
    for (int i = 0; i < files; ++i) {
        // File 1234 goes to d1/e12: the inner number keeps counting across outer folders.
        const QString folder = QStringLiteral("%1/d%2/e%3").arg(root).arg(i / 1000).arg(i / 100);
        QDir().mkpath(folder);
        QString text;
        // Repeats join bodies too, so a later pick may copy a copy; file 3 picks among files 0 to
        // 2.
        if (i % 4 == 3 && !bodies.isEmpty())
            text = bodies.at(random.bounded(int(bodies.size())));
        else
            text = smallFileText(random, 20 + random.bounded(200));
        bodies.append(text);
        writeBytes(QStringLiteral("%1/note%2.txt").arg(folder).arg(i), text.toUtf8());
    }
}

FolderImportRun runFolderImport(const ConnectionState &conn, const QString &tree,
                                const QString &settingsFile)
{
    Importer importer(conn, settingsFile, {});
    FolderImportRun run;
    QElapsedTimer timer;
    timer.start();
    run.result = importer.importFolder(tree);
    // Read before the index builds are stopped, so that wait stays out of the figure.
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    stopSearchIndexBuilds();
    return run;
}

} // namespace zettors::bench
