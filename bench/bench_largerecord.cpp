// Very large records in the real main window (drawn off screen): where the
// time of a record of some hundred megabytes goes, step by step; Paste New of
// it, showing it (the first part painted, all of it in, and the longest the
// window waited between two slices of the piecewise load, which bounds how
// late a key is answered meanwhile), storing an edit of it; showing a smaller
// one; and typing into a record of some megabytes, key clicks sent through
// QTest to the record box, each timed until the window has handled it and
// painted. Prints a table; asserts nothing.
//
//   bench_largerecord [--paste-mb 100] [--show-mb 10] [--type-mb 10] [--keys 40]

#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "store/clsmd5.h"
#include "store/crlftext.h"
#include "store/engine.h"
#include "store/normaliser.h"
#include "store/records.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/ucstatus.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using namespace zettors;

namespace
{

// Text of about `units` UTF-16 code units (one byte each in UTF-8 but for the
// Chinese lines) in lines of prose-like length, a Chinese line now and then.
QString largeText(qint64 units)
{
    QString text;
    // The loop overshoots by less than one line, and a line is shorter than the 200 spare units,
    // so the string is not reallocated while it grows.
    text.reserve(units + 200);
    const QString latin =
        QStringLiteral("The quick brown fox jumps over the lazy dog while the record grows, ");
    const QString chinese = QString::fromUtf8("这是一段用于测试的中文文本，记录越来越长。");
    qint64 line = 0;
    while (text.size() < units) {
        text += QStringLiteral("line %1: ").arg(line);
        text += line % 5 == 4 ? chinese : latin;
        text += QStringLiteral("\r\n");
        ++line;
    }
    return text;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void row(const QString &figure, double ms, const QString &notes = {})
{
    std::printf("%-52s %10.1f ms  %s\n", qPrintable(figure), ms, qPrintable(notes));
    std::fflush(stdout);
}

int argValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    // The fallback applies when the name is absent or is the last argument. A value that is not a
    // number becomes 0.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

template <typename Work> double timeMs(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return msSince(timer);
}

// The steps a large record passes through, each timed alone on the same text.
void stepByStep(const QString &text, const ConnectionState &conn)
{
    std::printf("Where the time of a %.0f MB record goes, step by step\n", text.size() / 1e6);
    QString tidy;
    row(QStringLiteral("tidy it (trimText)"), timeMs([&] { tidy = trimText(text); }));
    row(QStringLiteral("digest it (MD5)"), timeMs([&] { (void)clsMD5().MD5(tidy); }));
    QByteArray utf8;
    row(QStringLiteral("UTF-8 for the engine"), timeMs([&] { utf8 = tidy.toUtf8(); }));
    QString handOver;
    InsertResult inserted;
    row(QStringLiteral("insertRecord (the three above and the write)"),
        timeMs([&] { inserted = insertRecord(conn, text, QString(), QString(), handOver); }));
    RecordText record;
    row(QStringLiteral("getRecText (read and decode)"),
        timeMs([&] { record = getRecText(conn, inserted.id); }));
    QString box;
    row(QStringLiteral("into box form (CR LF to LF)"),
        timeMs([&] { box = toBoxText(record.text); }));
    RecordTextBox pane(RecordTextBox::Wrap::Words);
    pane.resize(800, 600);
    pane.show();
    row(QStringLiteral("lay it out at once (setPlainText)"), timeMs([&] {
            pane.setPlainText(box);
            pane.repaint();
        }),
        QStringLiteral("the window would wait this long"));
    QString back;
    row(QStringLiteral("read it back from the box (text())"), timeMs([&] { back = pane.text(); }));
    ModifyResult modified;
    row(QStringLiteral("modRecord (tidy, digest, write)"),
        timeMs([&] { modified = modRecord(conn, inserted.id, back, QString()); }),
        modified.error.isError() ? modified.statusText() : QString());
    Connection db(conn.connString);
    db.exec(QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(conn.table)));
    std::printf("\n");
}

// Shows list item `index` and waits for all of it, timing the first paint,
// the whole load, and the longest stretch the event loop was held.
void showTimed(TitleList &list, RecordTextBox *box, int index, const QString &what)
{
    double longestWait = 0;
    QElapsedTimer sinceTurn;
    bool turned = false;
    const auto tick = QObject::connect(box, &RecordTextBox::loadProgress, [&](int) {
        if (turned)
            longestWait = std::max(longestWait, msSince(sinceTurn));
        turned = true;
        sinceTurn.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTurn.start();
    list.setCurrentItem(index);
    box->repaint();
    row(what + QStringLiteral(": first part painted"), msSince(timer),
        box->isPartial() ? QStringLiteral("the rest comes in piecewise")
                         : QStringLiteral("shown at once"));
    // From here on the event loop runs: every slice is one turn of it.
    sinceTurn.restart();
    while (box->isPartial())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    row(what + QStringLiteral(": all of it in"), msSince(timer),
        QStringLiteral("%1 code units").arg(box->textLength()));
    row(what + QStringLiteral(": longest wait of the window"), longestWait,
        QStringLiteral("between two slices"));
    QObject::disconnect(tick);
}

// Key clicks through QTest into the box, each until handled and painted.
void typeTimed(RecordTextBox *box, QTextCursor::MoveOperation place, const char *where, int keys)
{
    box->setFocus();
    box->moveCursor(place);
    QList<double> times;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(box, char('a' + i % 26));
        box->repaint(); // the paint a real window does before the next key
        QCoreApplication::processEvents();
        times.append(msSince(timer));
    }
    std::sort(times.begin(), times.end());
    row(QStringLiteral("key at the %1: median").arg(QLatin1String(where)),
        times.at(times.size() / 2), QStringLiteral("worst %1 ms").arg(times.last(), 0, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int pasteMb = argValue(args, "--paste-mb", 100);
    const int showMb = argValue(args, "--show-mb", 10);
    const int typeMb = argValue(args, "--type-mb", 10);
    const int keys = argValue(args, "--keys", 40);

    QTemporaryDir folder;
    AppState &state = app();
    state.programFolder = folder.path();
    state.settingsFile = folder.filePath("Zettors.ini");
    state.handOverFile = folder.filePath("snippet.tmp");
    state.conn.dbFolder = folder.path();
    state.conn.connString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder.filePath("b.mdb");
    state.conn.table = QStringLiteral("Memo");
    {
        Connection db(state.conn.connString, Connection::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE Memo (ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD "
                               "TEXT, ZTTEXT TEXT, ZTTYPE TEXT, ZTDATE TEXT NOT NULL, ZTLINK "
                               "TEXT, ZTMD5 VARCHAR(32))"));
    }
    ScriptedPrompt prompt; // every question answered with its default

    const QString pasted = largeText(qint64(pasteMb) * 1000 * 1000);
    stepByStep(pasted, state.conn);

    frmMain window;
    WindowCommands &commands = WindowCommands::attach(window);
    window.resize(1000, 700);
    window.show();
    for (int i = 0; i < 50 && !window.windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TitleList &list = commands.titleList();
    list.getFieldList();
    list.getRecSet();

    std::printf("Paste New of %d MB of text, then showing and saving it\n", pasteMb);
    QGuiApplication::clipboard()->setText(pasted);
    QElapsedTimer timer;
    timer.start();
    commands.commands().mnu_Paste_Click();
    row(QStringLiteral("Paste New (insert, list item)"), msSince(timer),
        window.ucStatusLeft->Caption());
    list.selectItem(0);
    RecordTextBox *box = window.txtTarget();
    showTimed(list, box, 0, QStringLiteral("show it"));

    box->setFocus();
    box->moveCursor(QTextCursor::End);
    timer.restart();
    QTest::keyClick(box, 'a');
    QCoreApplication::processEvents();
    row(QStringLiteral("one key at the end of it"), msSince(timer));
    timer.restart();
    commands.commands().mnu_sqlman_Click(3);
    row(QStringLiteral("Save (store the edit)"), msSince(timer),
        window.state().modified ? QStringLiteral("NOT stored") : QStringLiteral("stored"));

    std::printf("\nShowing a %d MB record\n", showMb);
    QGuiApplication::clipboard()->setText(largeText(qint64(showMb) * 1000 * 1000));
    commands.commands().mnu_Paste_Click();
    // Another record first, so that the new one is really shown anew.
    list.setCurrentItem(1);
    while (box->isPartial())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    showTimed(list, box, 0, QStringLiteral("show it"));

    std::printf("\nTyping into a %d MB record (%d key clicks each)\n", typeMb, keys);
    box->setBoxText(largeText(qint64(typeMb) * 1000 * 1000));
    window.state().modified = false;
    QCoreApplication::processEvents();
    typeTimed(box, QTextCursor::End, "end", keys);
    typeTimed(box, QTextCursor::Start, "start", keys);
    return 0;
}
