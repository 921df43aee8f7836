/*
 * Drives the main window's database menu from end to end: switching databases, creating databases
 * and tables, renaming and dropping tables, and moving records to another table. A test fills
 * database files through MenuWindow, chooses the starting table with use(), opens the window and
 * triggers menu entries by name. Answers for the name dialog and the prompts are queued before the
 * trigger, because they are consumed while the command runs. Results are then read from the menus,
 * the title list, the global app() state, the stored settings and the files themselves.
 */
#include "menuwindow.h"

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/settingskeys.h"
#include "ui/databasecommands.h"
#include "widgets/recordtextbox.h"
#include "widgets/windowservices.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>

using namespace zettors;
using test::MenuWindow;

class tst_databasecommands : public QObject
{
    Q_OBJECT

private slots:
    // app() is global and outlives a test's window. Qt Test calls this after a failed test as
    // well, so no connection or table name leaks into the next one.
    void cleanup() { app() = AppState{}; }
    void databaseMenu();
    void noDatabaseFile();
    void switchSavesEdits();
    void newDatabase_data();
    void newDatabase();
    void newDatabaseCancelled();
    void newDatabaseOverExistingFile();
    void newDatabaseWithHiddenName_data();
    void newDatabaseWithHiddenName();
    void nameDialogIconAndLabels_data();
    void nameDialogIconAndLabels();
    void createTable();
    void createTableNamedElsewhere();
    void createExistingTable_data();
    void createExistingTable();
    void renameTable();
    void dropCurrentTable();
    void dropDeclined();
    void moveThreeRecords();
    void moveEveryRecord();
    void vanishedDatabase();
    void vanishedAtStart();
    void missingTableAtStart();

private:
    // Keeps the order of the entries, so comparing the result checks menu order as well as
    // captions.
    static QStringList captions(const QList<QAction *> &entries)
    {
        QStringList result;
        for (const QAction *entry : entries)
            result.append(entry->text());
        return result;
    }
    // a.mdb: Memo, Work and a table that is not a snippet table; b.mdb: Notes;
    // c.mdb: no snippet table.
    static void twoDatabases(MenuWindow &w)
    {
        w.createTable("a.mdb", "Memo");
        w.createTable("a.mdb", "Work");
        // This table shares the ID and ZTHEAD columns with snippet tables but is still not listed
        // as a database entry, so having some of the columns is not enough.
        w.createTable("a.mdb", "Other", "ID INTEGER, ZTHEAD TEXT");
        w.createTable("b.mdb", "Notes");
        w.createTable("c.mdb", "Plain", "X TEXT");
        w.addRow("a.mdb", "Memo", "alpha");
        w.addRow("b.mdb", "Notes", "beta");
        // Sets the starting table. It has to run before open(), and a test that needs another
        // start calls use() again afterwards, which replaces this choice.
        w.use("a.mdb", "Memo");
    }
};

// Checks the two lists the menu keeps: mnu_availdb, with one entry per snippet table across all
// files, and mnu_avtables, with the tables of the current database as targets for moving records.
void tst_databasecommands::databaseMenu()
{
    MenuWindow w;
    twoDatabases(w);
    frmMain &window = w.open();
    DatabaseCommands &db = w.tree().database();

    // Five tables in three files give three entries, since Other and Plain are left out. A file
    // with two snippet tables appears twice.
    QCOMPARE(captions(db.mnu_availdb),
             QStringList({"a.mdb - Memo", "a.mdb - Work", "b.mdb - Notes"}));
    // The caption holds just the file name; the full path needed to open the file travels in the
    // action's data.
    QCOMPARE(db.mnu_availdb.at(0)->data().toString(), w.path("a.mdb"));
    QCOMPARE(db.mnu_availdb.at(2)->data().toString(), w.path("b.mdb"));
    QCOMPARE(db.checkedEntry(), 0);
    QVERIFY(window.mnu_dbfPopUp->menuAction()->isEnabled());
    QCOMPARE(db.mnu_switchto->actions().size(), 3);

    // Every table of the current database, snippet table or not.
    QCOMPARE(captions(db.mnu_avtables), QStringList({"Memo", "Work", "Other"}));
    // The current table is disabled as a move target, so records cannot be moved into the table
    // they are already in.
    QVERIFY(!db.mnu_avtables.at(0)->isEnabled());
    QVERIFY(db.mnu_avtables.at(1)->isEnabled());
    QVERIFY(db.mnu_avtables.at(2)->isEnabled());

    // Switching: the entry's database and table, the settings, the menus.
    QVERIFY(w.trigger("mnu_availdb_2"));
    QCOMPARE(app().conn.table, QStringLiteral("Notes"));
    QCOMPARE(dataSourceOf(app().conn.connString), w.path("b.mdb"));
    // The switch must reach the stored settings as well as app(), or the two would name different
    // databases.
    QCOMPARE(readSetting(Setting::dbTable), QStringLiteral("Notes"));
    QCOMPARE(dataSourceOf(readSetting(Setting::dbConn)), w.path("b.mdb"));
    QCOMPARE(db.checkedEntry(), 2);
    QCOMPARE(w.titles(), QStringList({"beta"}));
    // The move targets follow the current database: b.mdb has one table, and as the current one it
    // is disabled.
    QCOMPARE(captions(db.mnu_avtables), QStringList({"Notes"}));
    QVERIFY(!db.mnu_avtables.at(0)->isEnabled());
    QCOMPARE(window.windowTitle(), QStringLiteral("Zettors - <b.mdb - Notes>"));

    // The checked entry does nothing, and keeps its mark when clicked.
    QVERIFY(w.trigger("mnu_availdb_2"));
    QCOMPARE(db.checkedEntry(), 2);
    QCOMPARE(app().conn.table, QStringLiteral("Notes"));
}

void tst_databasecommands::noDatabaseFile()
{
    MenuWindow w;
    // No table is created, so the window opens on a folder without a usable database.
    w.use("none.mdb", "Memo");
    frmMain &window = w.open();
    QVERIFY(!window.mnu_dbfPopUp->menuAction()->isEnabled());
    DatabaseCommands &db = w.tree().database();
    // Entry 0 exists even when nothing was found, with an empty caption. Code that counts entries
    // cannot take a size of 1 to mean that a database is there.
    QCOMPARE(db.mnu_availdb.size(), 1);
    QCOMPARE(db.mnu_availdb.at(0)->text(), QString());

    // A database appears later: the menu is usable again.
    w.createTable("late.mdb", "Memo");
    // The folder is scanned again by this direct call, which also enables the menu once something
    // is found.
    db.getDataBaseList();
    QVERIFY(window.mnu_dbfPopUp->menuAction()->isEnabled());
    QCOMPARE(captions(db.mnu_availdb), QStringList({"late.mdb - Memo"}));

    // A folder whose files hold no snippet table: entry 0 stays, disabled,
    // with the caption it had.
    QFile::remove(w.path("late.mdb"));
    w.createTable("plain.mdb", "Plain", "X TEXT");
    db.getDataBaseList();
    QCOMPARE(db.mnu_availdb.size(), 1);
    QCOMPARE(db.mnu_availdb.at(0)->text(), QStringLiteral("late.mdb - Memo"));
    QVERIFY(!db.mnu_availdb.at(0)->isEnabled());
}

void tst_databasecommands::switchSavesEdits()
{
    MenuWindow w;
    twoDatabases(w);
    // The first row added to the new table gets ID 1; the comparison after open() confirms that
    // this is the record shown.
    const qint32 alpha = 1;
    frmMain &window = w.open();
    QCOMPARE(window.state().currentRecordId(), alpha);
    // Puts an unsaved edit into the window. The switch that follows has to write it to a.mdb
    // before the connection moves to b.mdb, or the edit would be lost or land in the wrong file.
    window.txtTarget()->setBoxText(QStringLiteral("alpha edited\r\nmore"));
    QVERIFY(window.state().modified);

    QVERIFY(w.trigger("mnu_availdb_2"));
    QCOMPARE(w.value("a.mdb", "Memo", alpha, "ZTTEXT").toString(),
             QStringLiteral("alpha edited\r\nmore"));
    // Saving also renews the title, taken here from the first line of the text.
    QCOMPARE(w.value("a.mdb", "Memo", alpha, "ZTHEAD").toString(), QStringLiteral("alpha edited"));
    // Still one row: the edit updated the existing record and did not insert a second one. It was
    // also saved without asking.
    QCOMPARE(w.count("a.mdb", "Memo"), 1);
    QVERIFY(w.prompt.asked().isEmpty());
}

void tst_databasecommands::newDatabase_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("status");
    QTest::newRow("notes") << false << "notes"
                           << "notes.mdb"
                           << "notes"
                           << "New database file created: notes.mdb";
    // ".mdb" is added to every name without it.
    QTest::newRow("notes.accdb") << false << "notes.accdb"
                                 << "notes.accdb.mdb"
                                 << "notes"
                                 << "New database file created: notes.accdb.mdb";
    // The check for the extension ignores case, so no second one is added, and the typed spelling
    // is kept for both file and table.
    QTest::newRow("upper case extension") << false << "Log.MDB"
                                          << "Log.MDB"
                                          << "Log"
                                          << "New database file created: Log.MDB";
    QTest::newRow("chinese") << true << "notes"
                             << "notes.mdb"
                             << "notes" << QString::fromUtf8("数据库文件新建成功: notes.mdb");
}

void tst_databasecommands::newDatabase()
{
    QFETCH(bool, chinese);
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(QString, table);
    MenuWindow w(chinese);
    twoDatabases(w);
    frmMain &window = w.open();
    // The name dialog opens inside the trigger, so its answer has to be ready beforehand.
    w.answerName(typed);

    QVERIFY(w.trigger("mnu_dbcreate"));
    QVERIFY(QFile::exists(w.path(file)));
    QFETCH(QString, status);
    // The whole history is searched, so a status message written after this one does not matter.
    QVERIFY2(w.statusHistory().contains(status), qPrintable(w.statusHistory().join('|')));
    QCOMPARE(app().conn.table, table);
    QCOMPARE(dataSourceOf(app().conn.connString), w.path(file));
    DatabaseCommands &db = w.tree().database();
    // The rebuilt menu places the new entry among the others, so it is found through its check
    // mark and not by a fixed index.
    QCOMPARE(db.mnu_availdb.at(db.checkedEntry())->text(), file + " - " + table);
    QVERIFY(w.titles().isEmpty());
    QVERIFY(window.state().exchangeSlot.isEmpty());
}

void tst_databasecommands::newDatabaseCancelled()
{
    MenuWindow w;
    twoDatabases(w);
    frmMain &window = w.open();
    const QString before = w.status();
    // A null string stands for Cancel, while the empty but non-null string further down stands for
    // OK with nothing typed. The two differ in what happens to the exchange slot.
    w.answerName(QString());
    QVERIFY(w.trigger("mnu_dbcreate"));
    // The three files are a.mdb, b.mdb and c.mdb from the setup, so no new one was created.
    QCOMPARE(QDir(w.path(".")).entryList({"*.mdb"}).size(), 3);
    QCOMPARE(w.status(), before);
    QCOMPARE(window.state().exchangeSlot, QStringLiteral("@1#"));

    // OK with an empty name also stops, and clears the slot.
    w.answerName(QStringLiteral(""));
    QVERIFY(w.trigger("mnu_dbcreate"));
    QCOMPARE(QDir(w.path(".")).entryList({"*.mdb"}).size(), 3);
    QVERIFY(window.state().exchangeSlot.isEmpty());
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
}

void tst_databasecommands::newDatabaseOverExistingFile()
{
    MenuWindow w;
    twoDatabases(w);
    w.open();
    // The name becomes b.mdb, which the setup has already created with one row in Notes.
    w.answerName(QStringLiteral("b"));
    QVERIFY(w.trigger("mnu_dbcreate"));
    // The file that is there stays as it is.
    QCOMPARE(w.prompt.asked().size(), 1);
    QVERIFY2(w.prompt.asked().first().text.startsWith("dbCreateNew: "),
             qPrintable(w.prompt.asked().first().text));
    QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Information);
    // The row is still there, so the file was neither replaced nor emptied.
    QCOMPARE(w.count("b.mdb", "Notes"), 1);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
}

// A hidden file would never be listed in the database menu.
void tst_databasecommands::newDatabaseWithHiddenName()
{
    QFETCH(bool, chinese);
    QFETCH(QString, message);
    MenuWindow w(chinese);
    twoDatabases(w);
    w.open();
    const QStringList databases{"*.mdb", "*.accdb", ".*"};
    // Hidden files are included in both listings; otherwise a file created under the refused name
    // would go unnoticed.
    const QStringList before = QDir(w.path(".")).entryList(databases, QDir::Files | QDir::Hidden);
    w.answerName(QStringLiteral(".notes"));
    QVERIFY(w.trigger("mnu_dbcreate"));
    QCOMPARE(QDir(w.path(".")).entryList(databases, QDir::Files | QDir::Hidden), before);
    QCOMPARE(w.prompt.asked().size(), 1);
    QCOMPARE(w.prompt.asked().first().text, message);
    QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Information);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
}

void tst_databasecommands::newDatabaseWithHiddenName_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << false
                             << "dbCreateNew: A database name cannot begin with \".\": the "
                                "database list does not show hidden files. (52)";
    QTest::newRow("Chinese") << true
                             << QString::fromUtf8("dbCreateNew: 数据库名称不能以 \".\" "
                                                  "开头：数据库列表不显示隐藏文件。 (52)");
}

// The dialog shows its own icon; the main window keeps the program's. Its
// label takes the simplified-Chinese font as the other windows' labels do.
void tst_databasecommands::nameDialogIconAndLabels()
{
    QFETCH(bool, chinese);
    MenuWindow w(chinese);
    twoDatabases(w);
    frmMain &window =
        w.open([](frmMain &main) { QVERIFY(setIcon(&main, QStringLiteral("VORN"), true)); });
    // The cache key changes when an icon's contents are replaced, so taking it before the dialog
    // opens shows later whether the main window's icon was touched.
    const qint64 mainIcon = window.windowIcon().cacheKey();
    const QImage table = QImage(QStringLiteral(":/icons/table-16.png"));
    QVERIFY(!table.isNull());
    QImage dialogIcon;
    QStringList labelFamilies;
    // The script runs while the dialog is open. It copies the icon and the font families out,
    // because the checks come after the command has finished.
    frmInput::setScript([&](frmInput &dialog) {
        dialogIcon = dialog.windowIcon().pixmap(16, 16).toImage();
        labelFamilies = dialog.lblTableName->font().families();
        dialog.cmdBttns_Click(1);
    });
    QVERIFY(w.trigger("mnu_dbcreate"));
    // Both images are brought to one pixel format first, since images in different formats compare
    // unequal even when they look the same.
    QCOMPARE(dialogIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             table.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(window.windowIcon().cacheKey(), mainIcon);
    const QString chineseFont = simplifiedChineseFont();
    // With an empty font name the English row would pass without testing anything and the Chinese
    // row would fail for the wrong reason.
    QVERIFY2(!chineseFont.isEmpty(), "a simplified-Chinese font is installed");
    // Covers both directions: Chinese labels must have the font, and English ones must not.
    QCOMPARE(labelFamilies.contains(chineseFont), chinese);
}

void tst_databasecommands::nameDialogIconAndLabels_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void tst_databasecommands::createTable()
{
    MenuWindow w;
    twoDatabases(w);
    w.open();
    w.answerName(QStringLiteral("Archive"));
    QVERIFY(w.trigger("mnu_dbops_0"));
    QCOMPARE(app().conn.table, QStringLiteral("Archive"));
    DatabaseCommands &db = w.tree().database();
    QCOMPARE(db.mnu_availdb.at(db.checkedEntry())->text(), QStringLiteral("a.mdb - Archive"));
    QVERIFY(captions(db.mnu_avtables).contains("Archive"));
    // 0 means the table exists and is empty; for a table that does not exist, count() gives -1.
    QCOMPARE(w.count("a.mdb", "Archive"), 0);
    QVERIFY(w.prompt.asked().isEmpty());

    // Cancel: nothing happens.
    w.answerName(QString());
    QVERIFY(w.trigger("mnu_dbops_0"));
    QCOMPARE(app().conn.table, QStringLiteral("Archive"));
    QVERIFY(w.prompt.asked().isEmpty());
}

void tst_databasecommands::createTableNamedElsewhere()
{
    MenuWindow w;
    twoDatabases(w);
    // After the command there are two entries for this table name, a.mdb - Archive and b.mdb -
    // Archive, because the new table goes into the current database, a.mdb.
    w.createTable("b.mdb", "Archive");
    w.open();
    w.answerName(QStringLiteral("Archive"));
    QVERIFY(w.trigger("mnu_dbops_0"));
    // Every entry of that table name is switched to in menu order; the last stays.
    QCOMPARE(w.count("a.mdb", "Archive"), 0);
    DatabaseCommands &db = w.tree().database();
    QCOMPARE(db.mnu_availdb.at(db.checkedEntry())->text(), QStringLiteral("b.mdb - Archive"));
    // Entries are matched by table name alone, so the window ends up in b.mdb although the table
    // was created in a.mdb.
    QCOMPARE(dataSourceOf(app().conn.connString), w.path("b.mdb"));
    QCOMPARE(app().conn.table, QStringLiteral("Archive"));
}

void tst_databasecommands::createExistingTable_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("message");
    QTest::newRow("en") << false << "Failed to create new table: named table already existed. ";
    QTest::newRow("zh") << true << QString::fromUtf8("新增数据表失败, 同名表已存在 ");
}

void tst_databasecommands::createExistingTable()
{
    QFETCH(bool, chinese);
    QFETCH(QString, message);
    MenuWindow w(chinese);
    twoDatabases(w);
    w.open();
    w.answerName(QStringLiteral("Work"));
    QVERIFY(w.trigger("mnu_dbops_0"));
    QCOMPARE(w.prompt.asked().size(), 1);
    const PromptQuestion asked = w.prompt.asked().first();
    // The prompt appends the error number to the message, while the status bar shows the message
    // without it.
    QCOMPARE(asked.text, message + "-2147217887");
    QCOMPARE(asked.icon, PromptIcon::Exclamation);
    QCOMPARE(asked.buttons, PromptButtons::Ok);
    QCOMPARE(asked.title, QStringLiteral("Zettors"));
    QCOMPARE(w.status(), message);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
}

void tst_databasecommands::renameTable()
{
    MenuWindow w;
    twoDatabases(w);
    frmMain &window = w.open();
    w.answerName(QStringLiteral("Journal"));
    QVERIFY(w.trigger("mnu_dbops_1"));
    QCOMPARE(app().conn.table, QStringLiteral("Journal"));
    DatabaseCommands &db = w.tree().database();
    // The entry keeps its place and its check mark; its caption, the window title, the stored
    // setting and app() all have to take the new name.
    QCOMPARE(db.mnu_availdb.at(0)->text(), QStringLiteral("a.mdb - Journal"));
    QCOMPARE(db.checkedEntry(), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zettors - <a.mdb - Journal>"));
    // The row came along, so the table was renamed and not created anew.
    QCOMPARE(w.count("a.mdb", "Journal"), 1);
    QCOMPARE(readSetting(Setting::dbTable), QStringLiteral("Journal"));

    // Renaming onto an existing table fails with its number, titled "Error",
    // and changes nothing else.
    w.answerName(QStringLiteral("Work"));
    QVERIFY(w.trigger("mnu_dbops_1"));
    QCOMPARE(w.prompt.asked().size(), 1);
    // Here the prompt's text is nothing but the number, unlike the message shown when creating a
    // table under a name already in use.
    QCOMPARE(w.prompt.asked().first().text, QString::number(kErrTableExists));
    QCOMPARE(w.prompt.asked().first().title, QStringLiteral("Error"));
    QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Exclamation);
    QCOMPARE(app().conn.table, QStringLiteral("Journal"));
    QCOMPARE(db.mnu_availdb.at(0)->text(), QStringLiteral("a.mdb - Journal"));

    // The same name: nothing at all.
    w.answerName(QStringLiteral("Journal"));
    QVERIFY(w.trigger("mnu_dbops_1"));
    // asked() accumulates over the test, so 1 is still the prompt from the failed rename and this
    // call added none.
    QCOMPARE(w.prompt.asked().size(), 1);
}

void tst_databasecommands::dropCurrentTable()
{
    MenuWindow w;
    twoDatabases(w);
    // Starts on the second entry, so that falling back to entry 0 after the drop is a visible
    // change.
    w.use("a.mdb", "Work");
    w.open();
    DatabaseCommands &db = w.tree().database();
    QCOMPARE(db.checkedEntry(), 1);
    w.prompt.enqueue(PromptAnswer::Yes);
    QVERIFY(w.trigger("mnu_dbops_2"));

    QCOMPARE(w.prompt.asked().size(), 1);
    const PromptQuestion asked = w.prompt.asked().first();
    QCOMPARE(asked.text, QStringLiteral("Are you sure to drop table Work from a.mdb?"));
    QCOMPARE(asked.buttons, PromptButtons::YesNo);
    QCOMPARE(asked.icon, PromptIcon::Information);
    // -1 says that the table is gone, where 0 would mean it was merely emptied.
    QCOMPARE(w.count("a.mdb", "Work"), -1);
    // The first entry of the rebuilt menu.
    QCOMPARE(captions(db.mnu_availdb), QStringList({"a.mdb - Memo", "b.mdb - Notes"}));
    QCOMPARE(db.checkedEntry(), 0);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(w.titles(), QStringList({"alpha"}));
}

void tst_databasecommands::dropDeclined()
{
    MenuWindow w(true);
    twoDatabases(w);
    w.open();
    w.prompt.enqueue(PromptAnswer::No);
    QVERIFY(w.trigger("mnu_dbops_2"));
    // The question names the current table and its file; after No, both the table and the
    // connection stay as they were.
    QCOMPARE(w.prompt.asked().first().text,
             QString::fromUtf8("确实要从数据库 a.mdb 中删除表 Memo 吗?"));
    QCOMPARE(w.count("a.mdb", "Memo"), 1);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
}

void tst_databasecommands::moveThreeRecords()
{
    MenuWindow w;
    twoDatabases(w);
    for (int i = 2; i <= 5; ++i)
        w.addRow("a.mdb", "Memo", QStringLiteral("r%1").arg(i),
                 QStringLiteral("2024-01-0%1 00:00:00").arg(i));
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Fixes the time, so the date written to the moved records is known exactly.
    Clock::setSource([now] { return now; });
    w.open();
    // The list shows the newest record first: r5 is dated 2024-01-05 and r2 2024-01-02.
    QCOMPARE(w.titles(), QStringList({"r5", "r4", "r3", "r2", "alpha"}));
    // The IDs are read before the move, because the rows shift once records leave the list. Rows 1
    // to 3 are r4, r3 and r2.
    const QList<qint32> moved = {w.idAt(1), w.idAt(2), w.idAt(3)};
    w.select({1, 2, 3});

    DatabaseCommands &db = w.tree().database();
    QCOMPARE(db.mnu_avtables.at(1)->text(), QStringLiteral("Work"));
    QVERIFY(w.trigger("mnu_avtables_1"));
    QCOMPARE(w.status(), QStringLiteral("3 record(s) moved to Work"));
    QCOMPARE(w.titles(), QStringList({"r5", "alpha"}));
    QCOMPARE(w.count("a.mdb", "Memo"), 2);
    QCOMPARE(w.count("a.mdb", "Work"), 3);
    for (qint32 id : moved)
        QVERIFY(!w.value("a.mdb", "Memo", id, "ID").isValid());
    Connection conn(w.connString("a.mdb"));
    Statement rows(conn, "SELECT ZTHEAD, ZTDATE FROM Work ORDER BY ZTHEAD");
    QStringList titles;
    while (rows.next()) {
        titles.append(rows.text(0));
        // Moved records take the time of the move, not their old dates from January 2024.
        QCOMPARE(rows.text(1), QStringLiteral("2026-03-04 05:06:07"));
    }
    QCOMPARE(titles, QStringList({"r2", "r3", "r4"}));
    // The item that took the first moved record's place is selected.
    QCOMPARE(w.selectedRows(), QList<int>({1}));
    // Row 1 now holds alpha, since rows 1 to 3 were taken out above it.
    QCOMPARE(w.currentRow(), 1);
}

void tst_databasecommands::moveEveryRecord()
{
    MenuWindow w(true);
    twoDatabases(w);
    frmMain &window = w.open();
    // Memo holds a single record, so moving it leaves the list empty.
    w.select({0});
    QVERIFY(w.trigger("mnu_avtables_1"));
    QCOMPARE(w.status(), QString::fromUtf8("1 条记录已移动至 Work"));
    QVERIFY(w.titles().isEmpty());
    QVERIFY(window.txtTarget()->text().isEmpty());
    // With no record left, the window must not go on pointing at the moved one, and the cleared
    // text must not count as an edit.
    QVERIFY(!window.state().showsStoredRecord());
    QVERIFY(!window.state().modified);

    // A target that is gone: nothing is deleted.
    w.addRow("a.mdb", "Memo", "gamma");
    // The row was added directly to the file, so the list has to be read again before it can be
    // selected.
    w.tree().commands().titleList().getRecSet();
    // Drops the table through a separate connection. The menu does not notice, so entry 2 still
    // offers Other as a target.
    Connection(w.connString("a.mdb")).exec("DROP TABLE Other");
    w.select({0});
    QVERIFY(w.trigger("mnu_avtables_2"));
    QCOMPARE(w.status(), QString::fromUtf8("记录复制失败。"));
    QCOMPARE(w.titles(), QStringList({"gamma"}));
    // The record survives because it is deleted from the source only if the copy succeeded.
    QCOMPARE(w.count("a.mdb", "Memo"), 1);
}

void tst_databasecommands::vanishedDatabase()
{
    MenuWindow w;
    twoDatabases(w);
    w.open();
    // The file disappears after the menu was built, so entry 2 now points to nothing.
    QVERIFY(QFile::remove(w.path("b.mdb")));
    QVERIFY(w.trigger("mnu_availdb_2"));
    // The file could not be opened: the rebuilt menu's first entry took over.
    DatabaseCommands &db = w.tree().database();
    QCOMPARE(captions(db.mnu_availdb), QStringList({"a.mdb - Memo", "a.mdb - Work"}));
    QCOMPARE(db.checkedEntry(), 0);
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(dataSourceOf(app().conn.connString), w.path("a.mdb"));
    QCOMPARE(w.titles(), QStringList({"alpha"}));
}

void tst_databasecommands::vanishedAtStart()
{
    MenuWindow w;
    twoDatabases(w);
    // Overrides the start from the setup with a file that was never created; opening has to fall
    // back to the first menu entry.
    w.use("gone.mdb", "Memo");
    w.open();
    QCOMPARE(dataSourceOf(app().conn.connString), w.path("a.mdb"));
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(w.tree().database().checkedEntry(), 0);
    QCOMPARE(w.titles(), QStringList({"alpha"}));
}

void tst_databasecommands::missingTableAtStart()
{
    MenuWindow w;
    twoDatabases(w);
    // Here the file exists but the table does not. The fallback is still the first menu entry,
    // a.mdb - Memo, and not the Notes table in the same file.
    w.use("b.mdb", "Gone");
    w.open();
    QCOMPARE(app().conn.table, QStringLiteral("Memo"));
    QCOMPARE(w.tree().database().checkedEntry(), 0);
    QCOMPARE(w.titles(), QStringList({"alpha"}));

    // When even the first entry cannot be opened, the switch gives up instead
    // of trying again and again.
    QFile::remove(w.path("a.mdb"));
    QFile::remove(w.path("b.mdb"));
    QFile::remove(w.path("c.mdb"));
    DatabaseCommands &db = w.tree().database();
    // Removes the mark by hand, so that a mark found at the end could only come from the switch
    // itself.
    db.mnu_availdb.at(0)->setChecked(false);
    // Entry 1 fails because its file is gone, and so does the fallback. The call has to return,
    // with a negative checkedEntry() showing that no entry is marked.
    db.mnu_availdb_Click(1);
    QVERIFY(db.checkedEntry() < 0);
}

// The tests open real windows and dialogs, so they need the main function that creates a full
// application object.
QTEST_MAIN(tst_databasecommands)
#include "tst_databasecommands.moc"
