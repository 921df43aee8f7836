// Very large records in the real main window: Paste New of a large clipboard
// text, showing that record, storing an edit of it, and typing into a record
// of some megabytes (the time from one key press until the window has handled
// it and painted). Prints a table; asserts nothing.
//
//   bench_largerecord [--paste-mb 100] [--type-mb 10] [--keys 40]

#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "store/engine.h"
#include "store/tables.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using namespace zettors;

namespace
{

// Text of about `units` UTF-16 code units (one byte each in UTF-8 but for the
// Chinese lines) in lines of prose-like length, a
// Chinese line now and then.
QString largeText(qint64 units)
{
    QString text;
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

// A key press and release as the window system delivers them.
void typeKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void row(const char *figure, double ms, const QString &notes = {})
{
    std::printf("%-44s %10.1f ms  %s\n", figure, ms, qPrintable(notes));
    std::fflush(stdout);
}

int argValue(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int pasteMb = argValue(args, "--paste-mb", 100);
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
    const QString pasted = largeText(qint64(pasteMb) * 1000 * 1000);
    QGuiApplication::clipboard()->setText(pasted);
    QElapsedTimer timer;
    timer.start();
    commands.commands().mnu_Paste_Click();
    row("Paste New (insert, list item)", msSince(timer), window.ucStatusLeft->Caption());

    timer.restart();
    list.selectItem(0);
    list.setCurrentItem(0);
    QCoreApplication::processEvents();
    row("show the pasted record", msSince(timer),
        QStringLiteral("%1 code units").arg(window.txtTarget()->textLength()));

    RecordTextBox *box = window.txtTarget();
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    timer.restart();
    typeKey(box, Qt::Key_A, QStringLiteral("a"));
    QCoreApplication::processEvents();
    row("one key at the end of it", msSince(timer));
    timer.restart();
    commands.commands().mnu_sqlman_Click(3);
    row("Save (store the edit)", msSince(timer),
        window.state().modified ? QStringLiteral("NOT stored") : QStringLiteral("stored"));

    std::printf("\nTyping into a %d MB record (%d keys each)\n", typeMb, keys);
    const QString typed = largeText(qint64(typeMb) * 1000 * 1000);
    box->setBoxText(typed);
    window.state().modified = false;
    QCoreApplication::processEvents();
    for (const auto &[where, place] :
         {std::pair{"end", QTextCursor::End}, std::pair{"start", QTextCursor::Start}}) {
        box->setFocus();
        box->moveCursor(place);
        QList<double> times;
        for (int i = 0; i < keys; ++i) {
            timer.restart();
            typeKey(box, Qt::Key(Qt::Key_A + i % 26), QString(QChar(u'a' + i % 26)));
            box->repaint(); // the paint a real window does before the next key
            QCoreApplication::processEvents();
            times.append(msSince(timer));
        }
        std::sort(times.begin(), times.end());
        const QString figure = QStringLiteral("key at the %1: median").arg(QLatin1String(where));
        row(qPrintable(figure), times.at(times.size() / 2),
            QStringLiteral("max %1 ms").arg(times.last(), 0, 'f', 1));
    }
    return 0;
}
