#include "transfer/exportcommands_ui.h"

#include "snippetfixture.h"
#include "startup/appstate.h"
#include "transfer/shortcuts.h"
#include "widgets/folderpicker.h"
#include "widgets/launcher.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zettors;

using Kind = ScriptedLauncher::Kind;

class TestExportCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // This state is shared by the tests, and cancelledExportDoesNothing() switches it to
        // Chinese. Without the reset, the English titles and messages expected elsewhere would
        // depend on the test order.
        app().chinese = false;
        app().programName = QStringLiteral("zettors");
    }

    void exportAsksForAFolderAndShowsTheFirstFile()
    {
        test::SnippetFixture db;
        const qint32 a = db.addRow("Alpha", "a");
        const qint32 b = db.addRow("Beta", "b");
        const QString folder = db.path("out");
        QVERIFY(QDir().mkpath(folder));
        ScriptedFolderPicker picker;
        ScriptedLauncher launcher;
        picker.enqueue(folder);

        ExportSource source;
        source.conn = db.conn();
        source.currentId = b;
        // Records are written from the last selected to the first, so Beta.txt comes first and
        // Alpha.txt last. Alpha.txt is therefore the one shown, although b is the current record.
        source.selectedIds = {a, b};
        const ExportResult result = exportToChosenFolder(nullptr, source);
        QCOMPARE(result.written, 2);

        QCOMPARE(picker.asked().size(), 1);
        const FolderQuestion &question = picker.asked().first();
        QCOMPARE(question.title, QString("Export current snippet as txt file to:"));
        QCOMPARE(question.initialFolder, getSpecialFolder(0));
        QVERIFY(!question.includeFiles);
        QVERIFY(question.newStyle);
        QCOMPARE(launcher.requests(),
                 (QList<ScriptedLauncher::Request>{
                     {Kind::ShowInFileManager, folder + "/Alpha.txt", QString()}}));
    }

    void cancelledExportDoesNothing()
    {
        test::SnippetFixture db;
        const qint32 a = db.addRow("Alpha", "a");
        ScriptedFolderPicker picker; // no answer queued: cancelled
        ScriptedLauncher launcher;
        app().chinese = true;
        ExportSource source;
        source.conn = db.conn();
        source.currentId = a;
        source.selectedIds = {a};
        bool stored = false;
        // Assigns and returns true in one step. The flag staying false shows that a cancelled
        // choice ends the command before the edits are stored.
        source.storeEdits = [&] { return stored = true; };
        QVERIFY(exportToChosenFolder(nullptr, source).lastPath.isEmpty());
        QVERIFY(!stored);
        QCOMPARE(picker.asked().first().title, QString::fromUtf8("导出文本文件至:"));
        QVERIFY(launcher.requests().isEmpty());
        QCOMPARE(db.value(a, "ZTTEXT").toString(), QString("a"));
    }

    void editorGetsTheTemporaryFile()
    {
        test::SnippetFixture db;
        const qint32 a = db.addRow("Alpha", "a");
        const QString program = db.path("program");
        QVERIFY(QDir().mkpath(program));
        ScriptedLauncher launcher;
        ExportSource source;
        source.conn = db.conn();
        source.currentId = a;
        // Changes the row only when called, so finding "edited" in the file shows that storing
        // happens before the record is read. The selection stays empty because the editor uses the
        // current record alone.
        source.storeEdits = [&] {
            db.exec("UPDATE Memo SET ZTTEXT='edited'");
            return true;
        };

        const ExportResult result = openInEditor(source, program);
        QCOMPARE(result.lastPath, program + "/Zettor.txt");
        QCOMPARE(db.value(a, "ZTTEXT").toString(), QString("edited"));
        QFile file(result.lastPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The literal is split because "e" and "d" are hex digits and would otherwise be read as
        // part of the last escape.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                            "edited"));
        QCOMPARE(launcher.requests(),
                 (QList<ScriptedLauncher::Request>{
                     {Kind::StartEditor, program + "/Zettor.txt", QString()}}));

        // Without a current record the editor still starts, without a file.
        source.currentId = 0;
        openInEditor(source, program);
        QCOMPARE(launcher.requests().last(),
                 (ScriptedLauncher::Request{Kind::StartEditor, QString(), QString()}));
    }

    void openingTheSource()
    {
        ScriptedLauncher launcher;
        // The answers are used up in order, one for each openSource() call below: success, then
        // not found (error 53), then no application.
        launcher.enqueueOpen(Launcher::Success);
        launcher.enqueueOpen(Launcher::NotFound);
        launcher.enqueueOpen(Launcher::NoApplication);
        QVERIFY(openSource("/home/u/a b.txt", "/opt/z"));
        ShellError error;
        QVERIFY(!openSource("/home/u/gone.txt", "/opt/z", &error));
        QCOMPARE(error.number, qint64(53));
        QCOMPARE(error.source, QString("zettors.GShell"));
        QVERIFY(!openSource("/home/u/", "/opt/z", &error));
        QCOMPARE(error.description, QString("No application is associated with this file type."));
        QCOMPARE(launcher.requests(),
                 (QList<ScriptedLauncher::Request>{{Kind::Open, "/home/u/a b.txt", "/opt/z"},
                                                   {Kind::Open, "/home/u/gone.txt", "/opt/z"},
                                                   {Kind::Open, "/home/u/", "/opt/z"}}));
    }

    void sourcePopup_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("viewSourceVisible");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "/home/u/a.txt" << true << true << "/home/u/";
        QTest::newRow("web address has no folder")
            << "https://example.org/a/b" << true << true << "";
        QTest::newRow("no link") << "" << true << false << "";
        QTest::newRow("View Source hidden") << "/home/u/a.txt" << false << false << "";
    }
    void sourcePopup()
    {
        QFETCH(QString, link);
        QFETCH(bool, viewSourceVisible);
        QFETCH(bool, open);
        QFETCH(QString, folder);
        const SourcePopupPlan plan = sourcePopupPlan(link, viewSourceVisible);
        QCOMPARE(plan.open, open);
        QCOMPARE(plan.folder, folder);
        // The folder entry is shown exactly when there is a folder to open. For "/home/u/a.txt"
        // that is "/home/u/", with the slash kept.
        QCOMPARE(plan.showOpenFolder, !folder.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
