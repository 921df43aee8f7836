/*
 * Checks the name prompt from both sides: what the dialog shows when it opens and what the
 * caller's string holds once it has closed. That one string carries the request in and the answer
 * out: "@1#" asks for a database name and other text for a table name, then OK writes the name
 * into it while Cancel leaves it alone. The proposals depend on the clock and on the current
 * table, so init() fixes both before every test and cleanup() clears the shared hooks afterwards.
 * The answers are driven by a script that works the open dialog from inside frmInput::ask().
 */
#include "dialogs/frminput.h"
#include "startup/appstate.h"
#include "startup/clock.h"
#include "support/testenvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zettors;

class tst_frminput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proposal_data();
    void proposal();
    void texts_data();
    void texts();
    void answers_data();
    void answers();
    void proposalIsSelected();

private:
    // The script belongs to the class frmInput and not to one dialog, so it must be set before
    // ask() is called, and it stays set until cleanup() clears it.
    void answer(const frmInput::Script &script) { frmInput::setScript(script); }
    test::TestEnvironment *m_env = nullptr;
};

void tst_frminput::init()
{
    m_env = new test::TestEnvironment;
    // A fresh state keeps a table name or language set by an earlier test from reaching this one.
    app() = AppState{};
    app().conn.table = QStringLiteral("Memo");
    // The database rows of texts() and answers() expect 488BAAA2, which is the proposal for
    // exactly this second.
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 17), QTime(11, 27, 38)); });
}

void tst_frminput::cleanup()
{
    // The script set in answers() holds references to that function's local variables, so it must
    // not outlive the test. QTest calls cleanup() after a failed test too.
    frmInput::setScript({});
    Clock::setSource({});
    delete m_env;
    m_env = nullptr;
}

void tst_frminput::proposal_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // Month, day, hour, minute and second are read as one decimal number and written in
    // hexadecimal: 1217112738 becomes 488BAAA2. The year takes no part in it.
    QTest::newRow("17 Dec 11:27:38")
        << QDateTime(QDate(2026, 12, 17), QTime(11, 27, 38)) << QStringLiteral("488BAAA2");
    // 0101000000 = 101000000: seven digits, no leading zero.
    QTest::newRow("1 Jan midnight")
        << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0)) << QStringLiteral("6052340");
    // The largest possible number, 1231235959, still fits a signed 32-bit integer.
    QTest::newRow("31 Dec 23:59:59")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << QStringLiteral("49632B77");
}

void tst_frminput::proposal()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QCOMPARE(proposedDatabaseName(now), expected);
}

void tst_frminput::texts_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("database en") << false << "@1#"
                                 << "New Database"
                                 << "New database file name:"
                                 << "&OK"
                                 << "&Cancel"
                                 << "488BAAA2";
    QTest::newRow("database zh") << true << "@1#" << QString::fromUtf8("数据库名称")
                                 << QString::fromUtf8("请指定数据库名称:")
                                 << QString::fromUtf8("确定(&O)") << QString::fromUtf8("取消(&C)")
                                 << "488BAAA2";
    // The table proposal is the current table set in init(), so it is the same in both languages.
    QTest::newRow("table en") << false << ""
                              << "New Table"
                              << "New table name:"
                              << "&OK"
                              << "&Cancel"
                              << "Memo";
    QTest::newRow("table zh") << true << "" << QString::fromUtf8("数据表名称")
                              << QString::fromUtf8("请指定数据表名称:")
                              << QString::fromUtf8("确定(&O)") << QString::fromUtf8("取消(&C)")
                              << "Memo";
    // Any text other than the marker asks for a table.
    QTest::newRow("other text") << false << "@1"
                                << "New Table"
                                << "New table name:"
                                << "&OK"
                                << "&Cancel"
                                << "Memo";
}

void tst_frminput::texts()
{
    QFETCH(bool, chinese);
    QFETCH(QString, slot);
    // The language must be set before the dialog is built, because the captions are compared
    // straight after construction.
    app().chinese = chinese;
    frmInput dialog(slot);
    QTEST(dialog.windowTitle(), "title");
    QTEST(dialog.lblTableName->text(), "prompt");
    QTEST(dialog.cmdBttns[0]->text(), "ok");
    QTEST(dialog.cmdBttns[1]->text(), "cancel");
    QTEST(dialog.txtTableName->text(), "proposal");
}

// How the caller sees each way of closing the dialog.
void tst_frminput::answers_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("typed"); // empty: the proposal stays
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("db OK unedited") << "@1#"
                                    << ""
                                    << "ok"
                                    << "488BAAA2";
    // What was typed is dropped on Cancel and Esc. A database caller finds its marker still in
    // place, a table caller an empty string.
    QTest::newRow("db Cancel") << "@1#"
                               << "notes"
                               << "cancel"
                               << "@1#";
    QTest::newRow("db Esc") << "@1#"
                            << "notes"
                            << "esc"
                            << "@1#";
    QTest::newRow("db Enter") << "@1#"
                              << "notes"
                              << "enter"
                              << "notes";
    // An emptied box is accepted: the marker is overwritten with an empty string, which sets this
    // apart from Cancel.
    QTest::newRow("db OK emptied") << "@1#"
                                   << "<empty>"
                                   << "ok"
                                   << "";
    QTest::newRow("table OK") << ""
                              << "Archive"
                              << "ok"
                              << "Archive";
    QTest::newRow("table Enter") << ""
                                 << "Archive"
                                 << "enter"
                                 << "Archive";
    QTest::newRow("table Cancel") << ""
                                  << "Archive"
                                  << "cancel"
                                  << "";
    QTest::newRow("table Esc") << ""
                               << "Archive"
                               << "esc"
                               << "";
    QTest::newRow("table OK unedited") << ""
                                       << ""
                                       << "ok"
                                       << "Memo";
    // Every key is typed as it is; nothing is filtered.
    QTest::newRow("table odd name") << ""
                                    << "a'b]\"c"
                                    << "ok"
                                    << "a'b]\"c";
}

void tst_frminput::answers()
{
    QFETCH(QString, slot);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    bool scriptRan = false;
    answer([&](frmInput &dialog) {
        scriptRan = true;
        QLineEdit *box = dialog.txtTableName;
        // The column needs two kinds of empty: "<empty>" clears the box, while an empty string
        // leaves the proposal untouched.
        if (typed == QLatin1String("<empty>"))
            box->clear();
        else if (!typed.isEmpty())
            QTest::keyClicks(box, typed); // replaces the selected proposal
        if (how == QLatin1String("ok"))
            QTest::mouseClick(dialog.cmdBttns[0], Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(dialog.cmdBttns[1], Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        // A failure here leaves the lambda and not answers(), though the test still counts as
        // failed.
        QVERIFY(!dialog.isVisible());
    });
    // The script runs inside this call, and by the time it returns the slot holds the result.
    frmInput::ask(slot, nullptr);
    // If the script were never called, the check inside it would be skipped unnoticed.
    QVERIFY(scriptRan);
    QTEST(slot, "expected");
}

void tst_frminput::proposalIsSelected()
{
    app().conn.table = QStringLiteral("Clippings");
    QString slot;
    frmInput dialog(slot);
    QCOMPARE(dialog.txtTableName->text(), QStringLiteral("Clippings"));
    // Typing replaces the proposal just because all of it is selected; otherwise the keys typed in
    // answers() would be added to it.
    QCOMPARE(dialog.txtTableName->selectedText(), QStringLiteral("Clippings"));
    QVERIFY(!dialog.databaseMode());
    QCOMPARE(slot, QString()); // nothing is written before OK
}

QTEST_MAIN(tst_frminput)
#include "tst_frminput.moc"
