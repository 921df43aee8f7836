// Every command that has to keep the pane's edits before it goes on stops when
// they cannot be stored: the edits stay in the pane and flagged, Save stays
// enabled, the record stays current, the reason stays in the status pane and
// nothing reports success. Each row is one such command against one way a
// store fails on a real file: another program holding the write lock, a file
// that cannot grow (as on a full disk) and a read-only file.

#include "menuwindow.h"
#include "store/engine.h"
#include "store/searchindexbuilder.h"
#include "support/unprivileged.h"
#include "transfer/exportwiring_ui.h"
#include "widgets/folderpicker.h"
#include "widgets/launcher.h"
#include "widgets/recordtextbox.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace zettors;
using namespace zettors::test;

namespace
{

enum class Failure { Locked, CannotGrow, ReadOnly };

// Another program holds the write lock for as long as this lives.
class WriteLock final
{
public:
    // Waits as long as the program's own work (the search index filled after
    // the start) holds the file; then every later write gives up soon.
    explicit WriteLock(const QString &connString) : m_db(connString)
    {
        QVERIFY2(m_db.isOpen(), qPrintable(m_db.error().description));
        QVERIFY2(m_db.exec(QStringLiteral("BEGIN IMMEDIATE")),
                 qPrintable(m_db.error().description));
        Connection::setBusyTimeout(100);
    }
    ~WriteLock()
    {
        m_db.exec(QStringLiteral("ROLLBACK"));
        Connection::setBusyTimeout(m_previousTimeout);
    }
    Q_DISABLE_COPY_MOVE(WriteLock)

private:
    int m_previousTimeout = Connection::busyTimeout();
    Connection m_db;
};

// No file of this process may grow past the database's present size: a
// store that needs more room fails as it does on a full disk.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(const QString &file)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(QFileInfo(file).size());
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

private:
    rlimit m_previous{};
};

// Large enough that storing it must grow the file.
QString bigText(const QString &first)
{
    QString text = first;
    for (int line = 0; line < 2500; ++line)
        text += QStringLiteral("\r\n") + QString(80, QChar(u'a' + line % 26));
    return text;
}

} // namespace

class tst_pendingedits_ui : public QObject
{
    Q_OBJECT

private slots:
    void failedStoreStopsTheCaller_data();
    void failedStoreStopsTheCaller();
    void storedEditsLetTheCallerGoOn();
};

void tst_pendingedits_ui::failedStoreStopsTheCaller_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("typedText");
    const char *callers[] = {"search", "list click", "close", "database switch", "export",
                             "editor", "insert",     "save",  "move to"};
    for (Failure failure : {Failure::Locked, Failure::CannotGrow, Failure::ReadOnly}) {
        const char *how = failure == Failure::Locked       ? "locked"
                          : failure == Failure::CannotGrow ? "full disk"
                                                           : "read-only file";
        for (const char *caller : callers) {
            QTest::addRow("%s, %s", caller, how) << caller << int(failure) << false;
            // Typed text of no record becomes a record of its own.
            if (QByteArray(caller) != "move to" && QByteArray(caller) != "export" &&
                QByteArray(caller) != "editor")
                QTest::addRow("%s, typed text, %s", caller, how) << caller << int(failure) << true;
        }
        QTest::addRow("paste new, %s", how) << "paste new" << int(failure) << false;
    }
}

void tst_pendingedits_ui::failedStoreStopsTheCaller()
{
    QFETCH(QString, caller);
    QFETCH(int, failure);
    QFETCH(bool, typedText);
    if (Failure(failure) == Failure::ReadOnly && geteuid() == 0) {
        // Root writes any file whatever its mode: this row runs again in a
        // child as an unprivileged user.
        const QByteArray row =
            QByteArray("failedStoreStopsTheCaller:") + QTest::currentDataTag();
        QString output;
        QVERIFY2(passesAsUnprivilegedUser(row.constData(), output), qPrintable(output));
        return;
    }

    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.createTable("a.mdb", "Work");
    const qint32 beta = w.addRow("a.mdb", "Memo", "Beta", "2024-01-01 00:00:01");
    const qint32 alpha = w.addRow("a.mdb", "Memo", "Alpha", "2024-01-01 00:00:02");
    w.use("a.mdb", "Memo");
    ScriptedFolderPicker picker;
    ScriptedLauncher launcher;
    frmMain &window = w.open([](frmMain &window) { ExportWiring::attach(window); });
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(w.titles(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(window.state().currentRecordId(), alpha);

    const QString edited = bigText(QStringLiteral("Edited"));
    if (typedText) {
        // The pane holds new text that belongs to no record.
        window.state().clearDisplayedRecord();
    }
    window.txtTarget()->setBoxText(edited);
    QVERIFY(window.state().modified);
    QGuiApplication::clipboard()->setText(bigText(QStringLiteral("Clip")));
    const QString out = w.path("out");
    QVERIFY(QDir().mkpath(out));
    const QString shownBefore = window.state().displayedRecordId;
    const int statusesBefore = int(w.statusHistory().size());
    w.prompt.clear();
    // The search index the start fills in the background is complete first.
    // While that fill holds a lock on the file, SQLite keeps the descriptor
    // of every connection closed meanwhile open and hands it to the next
    // connection: one opened for writing before the file became read-only
    // would let a store through.
    QVERIFY(waitForSearchIndexBuilds(60000));

    {
        std::optional<WriteLock> lock;
        std::optional<FileSizeLimit> limit;
        if (Failure(failure) == Failure::Locked)
            lock.emplace(w.connString("a.mdb"));
        else if (Failure(failure) == Failure::CannotGrow)
            limit.emplace(w.path("a.mdb"));
        else
            QVERIFY(QFile::setPermissions(w.path("a.mdb"), QFileDevice::ReadOwner |
                                                               QFileDevice::ReadGroup |
                                                               QFileDevice::ReadOther));

        if (caller == "search") {
            w.prompt.enqueue(PromptAnswer::Yes);
            window.txtKey->setText(QStringLiteral("B"));
            QTest::keyClick(window.txtKey, Qt::Key_Return);
        } else if (caller == "list click") {
            w.prompt.enqueue(PromptAnswer::Yes);
            QListView *list = window.lstHeads;
            const QRect item = list->visualRect(window.lstHeadsModel->index(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        } else if (caller == "close") {
            w.prompt.enqueue(PromptAnswer::Yes);
            window.close();
        } else if (caller == "database switch") {
            QVERIFY(w.trigger("mnu_availdb_1"));
        } else if (caller == "export") {
            picker.enqueue(out);
            QVERIFY(w.trigger("mnu_export"));
        } else if (caller == "editor") {
            QVERIFY(w.trigger("mnu_Print"));
        } else if (caller == "insert") {
            w.prompt.enqueue(PromptAnswer::Yes);
            w.prompt.enqueue(PromptAnswer::Yes);
            window.mnu_top[0]->trigger();
        } else if (caller == "paste new") {
            QVERIFY(w.trigger("mnu_Paste"));
        } else if (caller == "save") {
            window.mnu_top[3]->trigger();
        } else if (caller == "move to") {
            w.select({0});
            QVERIFY(w.trigger("mnu_avtables_1"));
        } else {
            QFAIL("unknown caller");
        }
        QCoreApplication::processEvents();
    }

    // The edits are where they were, still unsaved.
    QCOMPARE(window.txtTarget()->text(), edited);
    QVERIFY(window.state().modified);
    QVERIFY(window.mnu_top[3]->isEnabled());
    QCOMPARE(window.state().displayedRecordId, shownBefore);
    QVERIFY(window.isVisible());
    if (!typedText) {
        QCOMPARE(w.currentRow(), 0);
        QCOMPARE(w.selectedRows(), QList<int>{0});
    }

    // Nothing changed on disk: no record stored, moved or added.
    QCOMPARE(w.value("a.mdb", "Memo", alpha, "ZTTEXT").toString(), QStringLiteral("Alpha"));
    QCOMPARE(w.value("a.mdb", "Memo", beta, "ZTTEXT").toString(), QStringLiteral("Beta"));
    QCOMPARE(w.count("a.mdb", "Memo"), 2);
    QCOMPARE(w.count("a.mdb", "Work"), 0);
    QCOMPARE(w.titles(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(app().programFolder + "/Zettor.txt"));
    QVERIFY(launcher.requests().isEmpty());

    // The reason is the last thing the status pane said, and nothing claimed
    // success before or after it.
    // Insert and Paste New fail on their own insert before anything else.
    const bool inserting = typedText || caller == "paste new" || caller == "insert";
    const QString expectedPrefix =
        inserting ? QStringLiteral("insertRecord - ") : QStringLiteral("modRecord - ");
    QVERIFY2(w.status().startsWith(expectedPrefix), qPrintable(w.status()));
    const QStringList said = w.statusHistory().mid(statusesBefore);
    QVERIFY(!said.isEmpty());
    for (const QString &text : said)
        QVERIFY2(text.startsWith(QStringLiteral("insertRecord - ")) ||
                     text.startsWith(QStringLiteral("modRecord - ")),
                 qPrintable(text));
}

// The same commands go on as usual once the edits are stored.
void tst_pendingedits_ui::storedEditsLetTheCallerGoOn()
{
    MenuWindow w;
    w.createTable("a.mdb", "Memo");
    w.createTable("a.mdb", "Work");
    w.addRow("a.mdb", "Memo", "Beta", "2024-01-01 00:00:01");
    const qint32 alpha = w.addRow("a.mdb", "Memo", "Alpha", "2024-01-01 00:00:02");
    w.use("a.mdb", "Memo");
    frmMain &window = w.open();
    window.txtTarget()->setBoxText(QStringLiteral("Edited\r\nbody"));

    QVERIFY(w.trigger("mnu_availdb_1"));
    QCOMPARE(app().conn.table, QStringLiteral("Work"));
    QCOMPARE(w.value("a.mdb", "Memo", alpha, "ZTTEXT").toString(),
             QStringLiteral("Edited\r\nbody"));
    QVERIFY(!window.state().modified);
    QVERIFY(!window.mnu_top[3]->isEnabled());
}

QTEST_MAIN(tst_pendingedits_ui)
#include "tst_pendingedits_ui.moc"
