// A folder import in the real window while the window goes on working: its
// own writes between the import's slices, a disk that fills up part way, and
// Exit while the command line's import runs.

#include "importwindow.h"
#include "support/enginefaults.h"
#include "support/testfiles.h"

#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "widgets/recordtextbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Runs `work` once, inside the yield after the left status pane first shows
// `caption` (a folder import's progress text).
class WhenStatusShows final : public QObject
{
public:
    WhenStatusShows(ucStatus *pane, const QString &caption, std::function<void()> work)
        : m_label(pane->lblCaption), m_caption(caption), m_work(std::move(work))
    {
        m_label->installEventFilter(this);
    }
    bool ran = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::ToolTipChange && !ran &&
            m_label->text() == m_caption) {
            ran = true;
            QTimer::singleShot(0, this, m_work);
        }
        return false;
    }

private:
    QLabel *m_label;
    QString m_caption;
    std::function<void()> m_work;
};

QString storedText(SnippetFixture &db, qint32 id)
{
    return db.value(id, QStringLiteral("ZTTEXT")).toString();
}

} // namespace

class TestImportSlicesUi : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sliceBefore = Importer::sliceMilliseconds();
        m_busyBefore = Connection::busyTimeout();
        // One file a slice, so the window gets its turn between any two; a
        // write that finds the file locked gives up soon.
        Importer::setSliceMilliseconds(0);
        Connection::setBusyTimeout(300);
    }
    void cleanup()
    {
        Importer::setSliceMilliseconds(m_sliceBefore);
        Connection::setBusyTimeout(m_busyBefore);
        QGuiApplication::clipboard()->clear();
    }

    void theWindowWritesDuringAFolderImport()
    {
        ImportWindow w;
        const qint32 kept = w.db().addRow(QStringLiteral("kept"), QStringLiteral("kept body"));
        frmMain &window = w.open();
        QCOMPARE(w.titles(), QStringList{"kept"});
        const QString folder = w.makeFolder("many");
        for (int i = 0; i < 6; ++i)
            w.writeFile(QStringLiteral("many/f%1.txt").arg(i), "file " + QByteArray::number(i));
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted during the import"));

        RecordCommands &commands = WindowCommands::attach(window).commands();
        WhenStatusShows during(window.ucStatusLeft, QStringLiteral("3 of 6 files"), [&] {
            // The files of the first two slices are committed already.
            QCOMPARE(w.db().count(), 3);
            window.txtTarget()->setBoxText(QStringLiteral("edited during the import"));
            commands.mnu_sqlman_Click(3); // Save
            w.action("mnu_setsticky")->trigger();
            w.action("mnu_Paste")->trigger(); // Paste New
        });
        w.picker.enqueue(folder);
        w.prompt.enqueue(PromptAnswer::Yes);
        w.action("mnu_import")->trigger();

        QVERIFY(during.ran);
        // Only the folder question: no write failed with a message box.
        QCOMPARE(w.prompt.asked().size(), 1);
        QCOMPARE(storedText(w.db(), kept), QStringLiteral("edited during the import"));
        QVERIFY(!w.db().value(kept, QStringLiteral("ZTTYPE")).toString().isEmpty());
        QStringList texts;
        for (const QString &record : w.records())
            texts.append(record.section(u'|', 1, 1));
        QVERIFY2(texts.contains(QStringLiteral("pasted during the import")),
                 qPrintable(texts.join(", ")));
        QCOMPARE(w.db().count(), 8);
        QVERIFY(!window.state().modified);
    }

    void aFullDiskStopsTheImportAndKeepsWhatWasStored()
    {
        ImportWindow w;
        frmMain &window = w.open();
        registerFaultFunction();
        w.db().exec(failInsertsFromRow(QStringLiteral("Memo"), 3, kFaultFull));
        const QString folder = w.makeFolder("full");
        for (int i = 0; i < 6; ++i)
            w.writeFile(QStringLiteral("full/f%1.txt").arg(i), "file " + QByteArray::number(i));
        w.picker.enqueue(folder);
        w.prompt.enqueue(PromptAnswer::Yes);
        w.action("mnu_import")->trigger();

        // The three files stored before the disk was full stay and are listed.
        QCOMPARE(w.db().count(), 3);
        QCOMPARE(w.titles().size(), 3);
        QCOMPARE(w.prompt.asked().size(), 2);
        const PromptQuestion &message = w.prompt.asked().at(1);
        QCOMPARE(message.buttons, PromptButtons::Ok);
        QVERIFY2(message.text.startsWith(QStringLiteral("database or disk is full (13)\r\n") +
                                         folder + QStringLiteral("/f")),
                 qPrintable(message.text));
        const QString failedFile = message.text.section(QStringLiteral("\r\n"), 1);
        QVERIFY(QFile::exists(failedFile));
        for (const QString &record : w.records())
            QVERIFY(!record.endsWith(u'|' + failedFile));
        QVERIFY(!w.imports().isImporting());
        Q_UNUSED(window);
    }

    void closingDuringTheStartUpImportEndsTheProgram_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::newRow("Exit") << true;
        QTest::newRow("the window closed") << false;
    }
    void closingDuringTheStartUpImportEndsTheProgram()
    {
        QFETCH(bool, exitCommand);
        ImportWindow w;
        const QString first = w.makeFolder("first");
        const QString second = w.makeFolder("second");
        for (int i = 0; i < 5; ++i) {
            w.writeFile(QStringLiteral("first/f%1.txt").arg(i), "first " + QByteArray::number(i));
            w.writeFile(QStringLiteral("second/s%1.txt").arg(i), "second " + QByteArray::number(i));
        }
        // Two folders after /import: they are imported one after the other.
        // The close comes while the first one is under way.
        bool closed = false;
        QObject probe;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &probe, [&] {
            if (closed || !w.imports().isImporting() || w.db().count() < 2)
                return;
            closed = true;
            if (exitCommand)
                w.action("mnu_quit")->trigger();
            else
                w.window().close();
        });
        poll.start(0);
        const bool shown = w.start({QStringLiteral("/import"), first, second});
        poll.stop();

        QVERIFY(closed);
        QVERIFY(!shown);
        QVERIFY(!w.window().isVisible());
        QVERIFY(w.window().isUnloaded());
        QVERIFY(!w.imports().isImporting());
        // The first folder stopped part way; the second was never begun.
        const qint64 stored = w.db().count();
        QVERIFY2(stored >= 2 && stored < 5, qPrintable(QString::number(stored)));
        for (const QString &record : w.records())
            QVERIFY2(record.contains(first + u'/'), qPrintable(record));
    }

    void aFolderAfterImportIsImportedOnce_data()
    {
        QTest::addColumn<bool>("splitByTheShell");
        QTest::newRow("one argument") << false;
        QTest::newRow("split at its blank") << true;
    }
    void aFolderAfterImportIsImportedOnce()
    {
        QFETCH(bool, splitByTheShell);
        ImportWindow w;
        const QString folder = w.makeFolder("My Notes");
        // The folder's name split at its blank names another folder too.
        const QString lookalike = w.makeFolder("My");
        w.writeFile("My/other.txt", "not asked for");
        for (int i = 0; i < 4; ++i)
            w.writeFile(QStringLiteral("My Notes/n%1.txt").arg(i), "note " + QByteArray::number(i));
        const QStringList arguments =
            splitByTheShell
                ? QStringList{QStringLiteral("/import"), lookalike, QStringLiteral("Notes")}
                : QStringList{QStringLiteral("/import"), folder};
        QVERIFY(w.start(arguments));
        QCOMPARE(w.db().count(), 4);
        // Nothing was imported a second time, so nothing was a duplicate.
        for (const QString &text : w.statusHistory())
            QVERIFY2(!text.contains(QStringLiteral("duplicate")), qPrintable(text));
        QCOMPARE(w.titles().size(), 4);
    }

private:
    int m_sliceBefore = 0;
    int m_busyBefore = 0;
};

QTEST_MAIN(TestImportSlicesUi)
#include "tst_importslices_ui.moc"
