// The title list in the real main window: filling 32,767 titles together with
// the first paint, and the search (getRecSet) end to end over a corpus, with
// Full Text Search off and on, beside the store's own title query for the
// same keyword. Prints a table; asserts nothing.
//
//   bench_titlelist [--records 100000] [--runs 5]

#include "common/corpus.h"
#include "common/windowsearch.h"

#include "browse/titlelist_ui.h"
#include "browse/titlequery.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// Set from --runs in main, which keeps it at 1 or more. median() relies on that, since it reads a
// middle element and so needs at least one sample.
int g_runs = 5;

// Takes its own copy because it sorts in place; the caller's samples keep their run order.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    // An odd count has one middle value, an even count averages two: with 5 runs the result is
    // element 2 of the sorted list, with 4 runs the mean of elements 1 and 2.
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

// Runs the work g_runs times and returns the median in milliseconds. The prepare step runs before
// each timer start, so resetting state between runs costs nothing in the figure.
double timeMs(const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    QList<double> times;
    for (int i = 0; i < g_runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// A reference of 0 means there is nothing to compare with, and both the reference and ratio
// columns show a dash. Otherwise the ratio is ms over reference: 30 ms against 20 ms prints 1.50x.
void printRow(const QString &figure, int rows, double ms, double reference, const QString &notes)
{
    const QByteArray ref = reference > 0 ? QByteArray::number(reference, 'f', 2) : QByteArray("-");
    const QByteArray ratio =
        reference > 0 ? QByteArray::number(ms / reference, 'f', 2) + 'x' : QByteArray("-");
    std::printf("%-40s %7d %10.2f %10s %7s  %s\n", figure.toUtf8().constData(), rows, ms,
                ref.constData(), ratio.constData(), notes.toUtf8().constData());
    // Flushed after each row, so finished figures show up during a long run even when the output
    // goes to a pipe or a file.
    std::fflush(stdout);
}

// The list becomes visible on screen: the layout the view posted for itself
// and one synchronous paint of its viewport.
void firstPaint(frmMain &window)
{
    QCoreApplication::processEvents();
    window.lstHeads->viewport()->repaint();
}

void benchFill(frmMain &window)
{
    TitleList &list = WindowCommands::attach(window).titleList();
    QList<TitleRow> rows;
    rows.reserve(kMaxTitleRows);
    // The first field counts down while the title number counts up: the first row gets
    // kMaxTitleRows, the last gets 1.
    for (int i = 0; i < kMaxTitleRows; ++i)
        rows.append(
            {kMaxTitleRows - i, QStringLiteral("Snippet title number %1 of the list").arg(i)});
    // Starting state for both measurements: an empty list that has already been laid out and
    // painted. Without it, runs after the first would time the replacement of a full list.
    const auto empty = [&] {
        list.fillTitleList({});
        firstPaint(window);
    };
    // Only the call itself is timed here; events it leaves posted are processed by the next run's
    // untimed preparation. The second figure includes them through firstPaint.
    const double fill = timeMs([&] { list.fillTitleList(rows); }, empty);
    const double fillPaint = timeMs(
        [&] {
            list.fillTitleList(rows);
            firstPaint(window);
        },
        empty);
    printRow(QStringLiteral("fillTitleList"), kMaxTitleRows, fill, 0, QString());
    printRow(QStringLiteral("fillTitleList + first paint"), kMaxTitleRows, fillPaint, 0,
             QStringLiteral("target < 20 ms"));
}

void benchSearch(frmMain &window, int records)
{
    TitleList &list = WindowCommands::attach(window).titleList();
    if (!list.getFieldList()) {
        std::fprintf(stderr, "cannot read the corpus table\n");
        return;
    }
    for (bool fullText : {false, true}) {
        bench::chooseFullText(window, list, fullText);
        for (const CorpusKeyword &keyword : corpusKeywords()) {
            // The query returned here is what the store runs alone below, while getRecSet searches
            // through the window for the same typed keyword.
            const TitleQuery query = bench::typeKeyword(window, list, keyword.text);
            // Store and window runs alternate, so both see the same machine.
            int rows = 0;
            QList<double> storeTimes, windowTimes;
            for (int run = 0; run < g_runs; ++run) {
                QElapsedTimer timer;
                timer.start();
                // The row count printed later comes from this store query, not from the list. The
                // result is a temporary destroyed within this statement, so releasing it is part
                // of the store's time.
                rows = int(dbQuery(app().conn, query).rows.size());
                storeTimes.append(double(timer.nsecsElapsed()) / 1e6);
                timer.restart();
                list.getRecSet();
                firstPaint(window);
                windowTimes.append(double(timer.nsecsElapsed()) / 1e6);
            }
            // Each side is reduced to its median before dividing, so the printed ratio is one of
            // medians, not a median of the single runs' ratios.
            const double store = median(storeTimes);
            const double endToEnd = median(windowTimes);
            printRow(QStringLiteral("getRecSet, full text %1, %2")
                         .arg(fullText ? QStringLiteral("on") : QStringLiteral("off"),
                              QString::fromLatin1(keyword.label)),
                     rows, endToEnd, store,
                     fullText ? QStringLiteral("target within 1.3x of the store's query")
                              : QStringLiteral("target < 100 ms"));
        }
    }
    std::printf("(%d records; reference = the store's title query alone)\n", records);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication is constructed, because the platform plugin is chosen there. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int records = 100000;
    const QStringList args = application.arguments();
    // The bound i + 1 leaves room for a value after each option, so an option given last without
    // one is ignored. A --runs value that is no number parses as 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--records"))
            records = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            g_runs = std::max(1, args.at(i + 1).toInt());
    }

    // No question may wait for an answer while the clock runs.
    ScriptedPrompt prompt;
    // The column widths repeat those in printRow and have to change together with them.
    std::printf("%-40s %7s %10s %10s %7s  %s\n", "figure", "rows", "ms", "reference", "ratio",
                "notes");
    std::printf("%s\n", QByteArray(100, '-').constData());

    {
        // This window lives only inside the braces, so it is gone before the corpus is connected
        // and the second window is built.
        frmMain window;
        window.resize(1000, 700);
        window.show();
        benchFill(window);
    }

    CorpusParameters params;
    params.records = records;
    QString error;
    const QString cached = cachedCorpus(params, error);
    // The searches run on a working copy, so whatever the window writes to its database does not
    // reach the cached corpus.
    const QString work = QDir(benchDataFolder()).filePath(QStringLiteral("titlelist-work.mdb"));
    if (cached.isEmpty() || !copyCorpus(cached, work, error)) {
        std::fprintf(stderr, "corpus: %s\n", qPrintable(error));
        return 1;
    }
    // The connection, table and program folder are set before the second window is constructed, so
    // it finds the corpus in place from its first use of them.
    app().conn.connString = connStringFor(work);
    app().conn.table = corpusTable();
    app().programFolder = benchDataFolder();
    frmMain window;
    window.resize(1000, 700);
    window.show();
    benchSearch(window, records);
    if (!prompt.asked().isEmpty())
        std::printf("note: %d questions were asked during the run\n", int(prompt.asked().size()));
    return 0;
}
