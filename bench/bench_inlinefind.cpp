// Inline find over one large record (about 5 MB of text) in a real main
// window: the whole search as the user starts it (text out of the record
// box, the search, the fill of the result pane, the first match selected)
// and the first paint of the pane, for patterns from common to rare. Then
// Find Next on the full list.

#include "common/timing.h"

#include "browse/inlinefind.h"
#include "browse/inlinefind_ui.h"
#include "ui/frmmain.h"
#include "widgets/recordtextbox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <cstdio>

using namespace zettors;
using namespace zettors::bench;

namespace
{

// A deterministic record: lines of English words, every fifth line Chinese,
// now and then an empty line.
QString makeRecord(qsizetype characters)
{
    static const char *const english[] = {
        "the",     "report",  "of",    "a",      "harbour", "lantern", "and",   "snippet",
        "notes",   "weekly",  "data",  "review", "open",    "source",  "link",  "12345",
        "meeting", "project", "draft", "final",  "with",    "for",     "table", "record"};
    static const char *const chinese[] = {"数据", "报告", "会议", "项目", "记录", "笔记", "的"};
    QString text;
    text.reserve(characters + 200);
    quint32 state = 20261218;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int line = 0;
    while (text.size() < characters) {
        const bool isChinese = line % 5 == 4;
        const int words = 4 + next() % 12;
        for (int w = 0; w < words; ++w) {
            if (isChinese) {
                text += QString::fromUtf8(chinese[next() % 7]);
            } else {
                if (w > 0)
                    text += u' ';
                text += QLatin1String(english[next() % 24]);
            }
        }
        text += QLatin1String(line % 17 == 16 ? "\r\n\r\n" : "\r\n");
        ++line;
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    frmMain window;
    InlineFind *find = &InlineFind::attach(window);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    const QString record = makeRecord(5 * 1024 * 1024);
    window.txtTarget()->setBoxText(record);
    const QString crlf = window.txtTarget()->text();
    std::printf("record: %lld characters (UTF-16 code units), %lld lines\n",
                static_cast<long long>(crlf.size()),
                static_cast<long long>(crlf.count(QLatin1String("\r\n")) + 1));

    qsizetype sink = 0;
    const double textOut = medianMs(5, [&] { sink += window.txtTarget()->text().size(); });
    std::printf("text out of the record box: %.1f ms (%lld)\n", textOut,
                static_cast<long long>(sink));

    const char *const patterns[] = {"report", "the", "e", "^\\w+", "数据", "quasarite"};
    for (const char *pattern : patterns) {
        const QString p = QString::fromUtf8(pattern);
        window.txtInline->setText(p);
        qsizetype listed = 0;
        const double searchOnly = medianMs(
            5, [&] { listed = searchInline(window.txtTarget()->text(), p).matches.size(); });
        const double whole = medianMs(5, [&] {
            find->doInlineSearch();
            // The first paint of the pane, with its layout.
            window.lstInLineSrch->repaint();
        });
        std::printf("%-10s %6lld matches: text + search %7.1f ms; search, fill, select and "
                    "paint %7.1f ms\n",
                    pattern, static_cast<long long>(listed), searchOnly, whole);
    }

    window.txtInline->setText(QStringLiteral("e"));
    find->doInlineSearch();
    QAction *next = find->mnu_find[2];
    const double step = medianMs(9, [&] { next->trigger(); });
    std::printf("Find Next over %d results: %.2f ms\n", window.lstInLineSrch->count(), step);
    return 0;
}
