// The record commands of the real main window: Insert, Duplicate, Delete,
// Save and Refresh, Paste New, the word-wrap switch, the question on closing
// and the type box behind the date label.

#include "browsewindow.h"
#include "startup/clock.h"
#include "store/engine.h"
#include "widgets/windowservices.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

using namespace zettors;
using namespace zettors::test;

namespace
{

// QCOMPARE checks the whole string, so the trailing spaces belong to the expected question.
const QString kDeleteQuestion = QStringLiteral("Are you sure to delete selected records?    ");

// Five records listed newest first: e, d, c, b, a.
void addFive(SnippetFixture &db)
{
    // The dates climb with the index: "a" gets 2024-01-01 and "e" gets 2024-01-05. In the
    // newest-first list, index 0 is therefore "e" and index 4 is "a". The row numbers in the
    // delete tests rest on this order.
    const char *titles[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        db.addRow(titles[i], QStringLiteral("%1 body").arg(titles[i]),
                  QStringLiteral("2024-01-0%1 00:00:00").arg(i + 1));
}

// A null string empties the clipboard; any other string, even an empty one that is not null, is
// set as text. The clipboard outlives a single test, so a test that depends on its content sets it
// first.
void setClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (text.isNull())
        clipboard->clear();
    else
        clipboard->setText(text);
}

} // namespace

// Each test builds its own BrowseWindow and fills its database before or after opening it,
// depending on whether the list should already know the rows. Answers are queued before the
// command runs, because the command asks its question during the call. The index passed to
// mnu_sqlman_Click picks the command: 0 Insert, 1 Duplicate, 2 Delete, 3 Save, 5 Refresh; 4 is a
// separator.
class TestRecordCommandsUi : public QObject
{
    Q_OBJECT

private slots:
    // "selected" holds list indexes before the delete. The expected current record is the one that
    // moves up to the lowest deleted index, or the last one left if the list has become shorter
    // than that.
    void deleteRecords_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("easyDelete");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("status");
        QTest::newRow("middle") << QList<int>{2} << false << QStringList{"e", "d", "b", "a"} << "b"
                                << "1 record(s) deleted.";
        // Indexes 1 and 3 are "d" and "b". The lowest deleted index is 1, and in the remaining e,
        // c, a that place belongs to "c".
        QTest::newRow("two apart") << QList<int>{1, 3} << false << QStringList{"e", "c", "a"} << "c"
                                   << "2 record(s) deleted.";
        // Indexes 3 and 4 are "b" and "a". Nothing is left at index 3, so the current record falls
        // back to the last survivor, "c".
        QTest::newRow("last ones") << QList<int>{3, 4} << false << QStringList{"e", "d", "c"} << "c"
                                   << "2 record(s) deleted.";
        // With no record left there is no current title, which the row expresses as an empty
        // string.
        QTest::newRow("every one") << QList<int>{0, 1, 2, 3, 4} << false << QStringList{} << ""
                                   << "5 record(s) deleted.";
        QTest::newRow("easy delete asks nothing")
            << QList<int>{0} << true << QStringList{"d", "c", "b", "a"} << "d"
            << "1 record(s) deleted.";
    }
    void deleteRecords()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, easyDelete);
        QFETCH(QStringList, remaining);
        QFETCH(QString, current);
        QFETCH(QString, status);
        BrowseWindow w;
        addFive(w.db());
        QVERIFY(w.open());
        // Opening leaves the newest record selected. Without clearing it, "e" would be deleted
        // along with the rows under test.
        w.list().clearSelection();
        for (int index : selected)
            w.list().selectItem(index);
        // Easy delete starts switched off, so one trigger turns it on and no answer is needed.
        // Otherwise the Yes has to be waiting before the command asks.
        if (easyDelete)
            w.commands().mnu_ezdel->trigger();
        else
            w.prompt().enqueue(PromptAnswer::Yes);

        w.commands().mnu_sqlman_Click(2);

        // An exact comparison of the list also catches a question asked twice, or one asked
        // although easy delete is on.
        QCOMPARE(w.questions(), easyDelete ? QStringList{} : QStringList{kDeleteQuestion});
        QCOMPARE(w.titles(), remaining);
        // The list and the table are checked separately, since a row could vanish from one and
        // stay in the other.
        QCOMPARE(w.db().count(), qint64(remaining.size()));
        QCOMPARE(w.currentTitle(), current);
        QCOMPARE(w.status(), status);
        if (remaining.isEmpty()) {
            // After the last record is gone the pane must not stay tied to a deleted ID, or a
            // later save would aim at a row that no longer exists.
            QVERIFY(!w.state().showsStoredRecord());
            QVERIFY(w.target()->isEmpty());
        } else {
            // The selection shrinks to the current record alone, so a second Delete would act on
            // just that one.
            QCOMPARE(w.list().getSelItems(), QList<int>{w.list().currentIndex()});
            QCOMPARE(w.target()->text(), current + " body");
        }
        // Showing the next record replaces the text in the box, and that replacement must not
        // count as an edit by the user.
        QVERIFY(!w.state().modified);
    }

    // A delete of several records is not all or nothing: records removed before the failure stay
    // removed, and list, current record and status have to reflect that.
    void deleteFailingPartWay()
    {
        BrowseWindow w;
        addFive(w.db());
        QVERIFY(w.open());
        // "c" cannot be deleted; the selection c, b, a is deleted last first.
        w.db().exec("CREATE TRIGGER keep_c BEFORE DELETE ON Memo WHEN OLD.ZTHEAD = 'c' "
                    "BEGIN SELECT RAISE(ABORT, 'c is kept'); END");
        w.list().clearSelection();
        for (int index : {2, 3, 4})
            w.list().selectItem(index);
        // Easy delete avoids the question, so no answer is queued here.
        w.commands().mnu_ezdel->trigger();
        w.commands().mnu_sqlman_Click(2);

        // What is gone from the table is gone from the list, and only that.
        QCOMPARE(w.db().count(), qint64(3));
        // "a" and "b" are deleted before the trigger refuses "c": 5 - 2 = 3 rows, and "c" stays as
        // the current record.
        QCOMPARE(w.titles(), (QStringList{"e", "d", "c"}));
        QCOMPARE(w.currentTitle(), QStringLiteral("c"));
        // The status carries the name of the failing step as a prefix, followed by the database's
        // own message, here the text raised by the trigger.
        QVERIFY(w.status().startsWith("delRecord - "));
        QVERIFY(w.status().contains("c is kept"));
    }

    void deleteAnsweredNoOrNothingSelected()
    {
        BrowseWindow w;
        addFive(w.db());
        QVERIFY(w.open());
        // The newest record is already selected after opening, so Delete has something to ask
        // about.
        w.prompt().enqueue(PromptAnswer::No);
        w.commands().mnu_sqlman_Click(2);
        QCOMPARE(w.db().count(), qint64(5));
        QCOMPARE(w.titles().size(), 5);

        w.list().clearSelection();
        w.commands().mnu_sqlman_Click(2);
        // asked() keeps counting over the life of the window. It still holds the one question from
        // the first call, so the call without a selection asked nothing.
        QCOMPARE(w.prompt().asked().size(), 1);
        QCOMPARE(w.db().count(), qint64(5));
    }

    // Three keys delete in turn: Delete and Ctrl+E in the list, then Ctrl+D from the record box.
    // No row is selected in between, because each delete leaves the next record selected: "e" goes
    // first, then "d", then "c".
    void deleteKeysInTheList()
    {
        BrowseWindow w;
        addFive(w.db());
        QVERIFY(w.open());
        w.commands().mnu_ezdel->trigger();
        QListView *view = w.window().lstHeads;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(w.titles(), (QStringList{"d", "c", "b", "a"}));
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w.titles(), (QStringList{"c", "b", "a"}));
        // Ctrl+D is the Delete command's own key, wherever the focus is.
        w.target()->setFocus();
        QTest::keyClick(w.target(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.titles(), (QStringList{"b", "a"}));
    }

    // Covers the Chinese wording of both the question and the status; the one record deleted is
    // the newest, selected on opening.
    void deleteChineseStatus()
    {
        BrowseWindow w(true);
        addFive(w.db());
        QVERIFY(w.open());
        w.prompt().enqueue(PromptAnswer::Yes);
        w.commands().mnu_sqlman_Click(2);
        QCOMPARE(w.questions(), QStringList{QString::fromUtf8("确定删除选定的记录?   ")});
        QCOMPARE(w.status(), QString::fromUtf8("已删除 1 条记录"));
    }

    void saveUnchangedDoesNothing()
    {
        BrowseWindow w;
        const qint32 id = w.db().addRow("kept", "kept body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        // A marker caption: if the save wrote any status at all, "before" would be gone. The
        // unchanged ZTDATE shows that the row was not rewritten either.
        w.window().ucStatusLeft->setCaption("before");
        w.commands().mnu_sqlman_Click(3);
        QCOMPARE(w.db().value(id, "ZTDATE").toString(), QStringLiteral("2024-01-01 00:00:00"));
        QCOMPARE(w.status(), QStringLiteral("before"));
    }

    void saveEditedRecord()
    {
        BrowseWindow w;
        const qint32 id = w.db().addRow("kept", "kept body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        // The text goes to the end of the record, so the box then holds "kept body", a line break
        // and "second line".
        w.typeIntoRecord("\nsecond line");
        QVERIFY(w.window().mnu_top[3]->isEnabled());
        // Ctrl+S acts while the record box has the focus.
        QTest::keyClick(w.target(), Qt::Key_S, Qt::ControlModifier);
        // The typed line feed is stored as a carriage return plus line feed.
        QCOMPARE(w.db().value(id, "ZTTEXT").toString(), QStringLiteral("kept body\r\nsecond line"));
        // Saving derives the title anew from the first line of the text, which is why "kept"
        // becomes "kept body".
        QCOMPARE(w.titles(), QStringList{"kept body"});
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
        QCOMPARE(w.db().count(), qint64(1));
    }

    void saveThatFailsKeepsTheEdits()
    {
        BrowseWindow w;
        w.db().addRow("kept", "kept body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.typeIntoRecord(" more");
        // Dropping the table after the record is shown makes the update fail while the window
        // still holds the edits.
        w.db().exec("DROP TABLE Memo");
        w.commands().mnu_sqlman_Click(3);
        QVERIFY(w.status().startsWith("modRecord - "));
        // The list keeps the old title, since a title for text that was not stored would be
        // misleading. The edited flag and the enabled Save action let the user try again.
        QCOMPARE(w.titles(), QStringList{"kept"});
        QVERIFY(w.state().modified);
        QVERIFY(w.window().mnu_top[3]->isEnabled());
        QCOMPARE(w.target()->text(), QStringLiteral("kept body more"));
    }

    void saveNewText()
    {
        BrowseWindow w;
        w.db().addRow("old", "old body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        // Detaches the pane from the stored record before emptying it. From here on Save has no
        // row to update, so typed text becomes a new record instead of overwriting "old".
        w.state().clearDisplayedRecord();
        w.target()->setBoxText(QString());
        w.commands().mnu_sqlman_Click(3); // an empty pane: nothing
        QCOMPARE(w.db().count(), qint64(1));

        w.typeIntoRecord("typed note");
        w.commands().mnu_sqlman_Click(3);
        QCOMPARE(w.db().count(), qint64(2));
        QCOMPARE(w.status(), QStringLiteral("1 record added."));
        QCOMPARE(w.titles(), (QStringList{"typed note", "old"}));
        QCOMPARE(w.currentTitle(), QStringLiteral("typed note"));
        // The pane has to take over the ID of the new row, otherwise the next save would add a
        // second copy.
        QCOMPARE(w.state().currentRecordId(), w.list().listItemId(0));
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
    }

    // A null string stands for an empty clipboard. Insert then still creates a record and uses the
    // current date and time as its text.
    void insertFromClipboardOrDate_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty clipboard") << QString() << "1 record created.";
        QTest::newRow("clipboard text") << "clip words"
                                        << "1 record created from the Clipboard.";
    }
    void insertFromClipboardOrDate()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, status);
        BrowseWindow w;
        // A fixed clock makes the date text predictable. It is also later than the old record's
        // 2024 date, so the new record lists first, at index 0.
        w.db().setNow(QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
        w.db().addRow("old", "old body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        setClipboard(clipboard);
        QTest::keyClick(w.target(), Qt::Key_N, Qt::ControlModifier);

        // The same text is expected as title and as body, since a single line serves as both.
        const QString expected =
            clipboard.isNull() ? toGeneralDate(QStringLiteral("2025-02-03 04:05:06")) : clipboard;
        QCOMPARE(w.status(), status);
        QCOMPARE(w.db().count(), qint64(2));
        QCOMPARE(w.currentTitle(), expected);
        QCOMPARE(w.target()->text(), expected);
        QCOMPARE(w.list().getSelItems(), QList<int>{0});
        QVERIFY(w.prompt().asked().isEmpty());
    }

    // Text typed with no record behind it would be lost when Insert shows the new record. After
    // Yes it is stored first and the clipboard record second, which puts the clipboard record on
    // top and makes two rows.
    void insertOffersToKeepTypedText()
    {
        BrowseWindow w;
        QVERIFY(w.open());
        setClipboard("from clipboard");
        w.typeIntoRecord("typed first");
        w.prompt().enqueue(PromptAnswer::Yes);
        w.commands().mnu_sqlman_Click(0);
        QCOMPARE(w.questions(), QStringList{"Save a new snippet?"});
        QCOMPARE(w.titles(), (QStringList{"from clipboard", "typed first"}));
        QCOMPARE(w.db().count(), qint64(2));
    }

    // Here the edits belong to a stored record, so the question is the one about saving changes,
    // and Yes updates that row under its old ID before the new record is shown.
    void insertLeavingEditedRecordAsks()
    {
        BrowseWindow w;
        const qint32 id = w.db().addRow("stored", "stored body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.typeIntoRecord(" changed");
        setClipboard("new one");
        w.prompt().enqueue(PromptAnswer::Yes);
        w.commands().mnu_sqlman_Click(0);
        QCOMPARE(w.questions(), QStringList{kSaveChanges});
        QCOMPARE(w.db().value(id, "ZTTEXT").toString(), QStringLiteral("stored body changed"));
        QCOMPARE(w.currentTitle(), QStringLiteral("new one"));
    }

    void duplicateAndRefresh()
    {
        BrowseWindow w;
        w.db().addRow("b", "b body", "2024-01-01 00:00:00");
        const qint32 a = w.db().addRow("a", "a body", "2024-01-02 00:00:00");
        QVERIFY(w.open());
        QTest::keyClick(w.target(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(w.titles(), (QStringList{"a", "a", "b"}));
        // The copy has the same date and a higher ID, so it lists first.
        QVERIFY(w.list().listItemId(0) > a);
        QCOMPARE(w.db().value(w.list().listItemId(0), "ZTMD5"), w.db().value(a, "ZTMD5"));

        // This row is written straight to the database after the window opened, so the list can
        // learn of it only by reading the table again.
        w.db().addRow("c", "c body", "2024-01-03 00:00:00");
        QTest::keyClick(w.target(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(w.titles(), (QStringList{"c", "a", "a", "b"}));
        QCOMPARE(w.status(), QStringLiteral("4 records found in t.mdb - Memo."));
    }

    void pasteNewKeepsTheSelection()
    {
        BrowseWindow w;
        w.db().addRow("b", "b body", "2024-01-01 00:00:00");
        w.db().addRow("a", "a body", "2024-01-02 00:00:00");
        QVERIFY(w.open());
        // Index 1 is "b". The pasted record is inserted above it and moves it to index 2, so the
        // later check proves that the current record is kept by identity and not by position.
        w.list().selectItem(1);
        w.list().setCurrentItem(1);
        w.state().setHandOverLink(QStringLiteral("http://handed.over/"));
        setClipboard("pasted text");
        QTest::keyClick(w.target(), Qt::Key_F5);
        QCOMPARE(w.titles(), (QStringList{"pasted text", "a", "b"}));
        QCOMPARE(w.status(), QStringLiteral("1 record created from the Clipboard."));
        QCOMPARE(w.currentTitle(), QStringLiteral("b"));
        // The handed-over link went to this record and serves no other.
        QCOMPARE(w.db().value(w.list().listItemId(0), "ZTLINK").toString(),
                 QStringLiteral("http://handed.over/"));
        QVERIFY(w.state().handOverLink().isEmpty());

        // Unlike Insert, Paste New creates nothing from an empty clipboard: the two original rows
        // and the pasted one remain.
        setClipboard(QString());
        w.commands().mnu_Paste_Click();
        QCOMPARE(w.db().count(), qint64(3));
    }

    // Word wrap is switched by swapping two record boxes, so everything the user sees or has
    // changed must be carried across: text, font, colours, selection, edited state and focus. The
    // test switches once by key and once by the toolbar action.
    void wrapSwitchTwiceKeepsEverything()
    {
        BrowseWindow w;
        w.db().addRow("wrap", "wrap line one\r\nline two", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        frmMain &win = w.window();
        RecordTextBox *wrapBox = win.txtShowWrap;
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSizeF(13);
        wrapBox->setFont(font);
        QPalette palette = wrapBox->palette();
        palette.setColor(QPalette::Text, QColor(10, 20, 30));
        palette.setColor(QPalette::Base, QColor(250, 240, 230));
        wrapBox->setPalette(palette);
        // The edit comes before the selection is set, because typing would replace or move a
        // selection.
        w.typeIntoRecord("!");
        // The length 12 is 8 characters for "line one", 2 for the line break (carriage return and
        // line feed) and 2 for "li".
        wrapBox->setSelection(5, 12); // "line one", the line break and "li"
        const QString text = wrapBox->text();
        const QString id = w.state().displayedRecordId;

        QTest::keyClick(wrapBox, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(win.txtShowWrap->isHidden());
        QCOMPARE(w.target(), win.txtShowNoWrap);
        QVERIFY(!w.commands().mnu_chkwrap->isChecked());
        // The caption of this action shows the mode: this character without wrapping, "Z" with it.
        QCOMPARE(win.mnu_top[8]->text(), QString(QChar(0x039E)));
        QCOMPARE(win.txtShowNoWrap->text(), text);
        QCOMPARE(win.txtShowNoWrap->font().family(), font.family());
        QCOMPARE(win.txtShowNoWrap->selStart(), 5);
        QCOMPARE(win.txtShowNoWrap->selLength(), 12);
        QVERIFY(w.state().modified);

        win.mnu_top[8]->trigger();
        RecordTextBox *back = w.target();
        QCOMPARE(back, win.txtShowWrap);
        QVERIFY(win.txtShowNoWrap->isHidden());
        QVERIFY(w.commands().mnu_chkwrap->isChecked());
        QCOMPARE(win.mnu_top[8]->text(), QStringLiteral("Z"));
        QCOMPARE(back->text(), text);
        // The displayed ID must survive the swap, or the next save would no longer reach the same
        // record.
        QCOMPARE(w.state().displayedRecordId, id);
        QCOMPARE(back->font().family(), font.family());
        QCOMPARE(back->font().pointSizeF(), 13.0);
        QCOMPARE(back->palette().color(QPalette::Text), QColor(10, 20, 30));
        QCOMPARE(back->palette().color(QPalette::Base), QColor(250, 240, 230));
        QCOMPARE(back->selStart(), 5);
        QCOMPARE(back->selLength(), 12);
        QVERIFY(w.state().modified);
        QVERIFY(win.mnu_top[3]->isEnabled());
        QVERIFY(back->hasFocus());
    }

    // Filling the other box changes its text, and that alone must not mark the record as edited.
    void wrapSwitchOfUneditedRecordStaysUnedited()
    {
        BrowseWindow w;
        w.db().addRow("plain", "plain body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.commands().mnu_chkwrap_Click();
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
        QCOMPARE(w.target()->text(), QStringLiteral("plain body"));
    }

    // A margin change touches the layout of the box but not its text, so it must not enable Save.
    // Two different values make sure that the second call really changes something.
    void marginsAreNoEdit()
    {
        BrowseWindow w;
        w.db().addRow("plain", "plain body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        setTextMargins(&w.window(), 1, 1);
        setTextMargins(&w.window(), 3, 3);
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
        // Typing after a margin change still counts.
        w.typeIntoRecord("x");
        QVERIFY(w.state().modified);
        QVERIFY(w.window().mnu_top[3]->isEnabled());
    }

    // "stored" is the text in the database afterwards; only Yes turns "body" into "body!". In the
    // unedited row the answer is a filler, since it is not queued.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("unedited: no question") << false << PromptAnswer::Ok << true << "body";
        QTest::newRow("cancel keeps it open") << true << PromptAnswer::Cancel << false << "body";
        QTest::newRow("no closes without saving") << true << PromptAnswer::No << true << "body";
        QTest::newRow("yes saves and closes") << true << PromptAnswer::Yes << true << "body!";
    }
    void closeQuestion()
    {
        QFETCH(bool, edited);
        QFETCH(PromptAnswer, answer);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        BrowseWindow w;
        const qint32 id = w.db().addRow("body", "body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        if (edited) {
            w.typeIntoRecord("!");
            w.prompt().enqueue(answer);
        }
        // QWidget::close() returns false when the window refuses the close event, so the result
        // and the visibility must agree.
        QCOMPARE(w.window().close(), closes);
        QCOMPARE(w.window().isVisible(), !closes);
        if (edited) {
            QCOMPARE(w.questions(), QStringList{kSaveChanges});
            QCOMPARE(w.prompt().asked().first().buttons, PromptButtons::YesNoCancel);
            QCOMPARE(w.prompt().asked().first().defaultButton, PromptAnswer::Yes);
        } else {
            QVERIFY(w.prompt().asked().isEmpty());
        }
        QCOMPARE(w.db().value(id, "ZTTEXT").toString(), stored);
    }

    // The text has no record behind it, so Yes has to add one; the table was empty before, hence a
    // count of 1.
    void closeYesWithTypedTextKeepsIt()
    {
        BrowseWindow w;
        QVERIFY(w.open());
        w.typeIntoRecord("never stored");
        w.prompt().enqueue(PromptAnswer::Yes);
        QVERIFY(w.window().close());
        QCOMPARE(w.db().count(), qint64(1));
    }

    // Closing after a failed save would throw the edits away, so the window refuses to close
    // although the user answered Yes.
    void closeYesWhenTheSaveFailsStaysOpen()
    {
        BrowseWindow w;
        w.db().addRow("body", "body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.typeIntoRecord("!");
        w.db().exec("DROP TABLE Memo");
        w.prompt().enqueue(PromptAnswer::Yes);
        QVERIFY(!w.window().close());
        QVERIFY(w.status().startsWith("modRecord - "));
        QVERIFY(w.state().modified);
    }

    void typeBox()
    {
        BrowseWindow w;
        const qint32 id = w.db().addRow("typed", "typed body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        frmMain &win = w.window();
        QVERIFY(win.txtType->isHidden());
        QTest::mouseDClick(win.lblDate, Qt::LeftButton);
        QVERIFY(win.lblDate->isHidden());
        QVERIFY(!win.txtType->isHidden());
        QVERIFY(win.txtType->hasFocus());
        // Editing the type is not an edit of the record.
        QTest::keyClicks(win.txtType, "note");
        QVERIFY(!w.state().modified);

        // Any value other than -1 would do: it shows that leaving the type box resets popupTarget.
        w.state().popupTarget = 3;
        w.target()->setFocus();
        QVERIFY(win.txtType->isHidden());
        QVERIFY(!win.lblDate->isHidden());
        QCOMPARE(w.state().popupTarget, -1);

        // The type reaches the database with the next save.
        w.typeIntoRecord(".");
        // Save skips an unedited record and typing a type is no edit, so the dot typed into the
        // record is what lets the type be written.
        w.commands().mnu_sqlman_Click(3);
        QCOMPARE(w.db().value(id, "ZTTYPE").toString(), QStringLiteral("note"));
    }

    void actionsAndKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        // The name serves both as the row's label and as the object name to look up. Captions are
        // read as UTF-8 because the Chinese ones are not Latin-1.
        const auto row = [](const char *name, QKeySequence key, const char *english,
                            const char *chinese) {
            QTest::newRow(name) << QString::fromLatin1(name) << key << QString::fromUtf8(english)
                                << QString::fromUtf8(chinese);
        };
        row("mnu_sqlman_0", QKeySequence(Qt::CTRL | Qt::Key_N), "&Insert", "插入记录(&I)");
        row("mnu_sqlman_1", QKeySequence(Qt::CTRL | Qt::Key_M), "D&uplicate", "创建副本(&M)");
        row("mnu_sqlman_2", QKeySequence(Qt::CTRL | Qt::Key_D), "&Delete", "删除记录(&D)");
        // The numbering jumps from 3 to 5 because index 4 is the separator.
        row("mnu_sqlman_3", QKeySequence(Qt::CTRL | Qt::Key_S), "&Save", "保存记录(&S)");
        row("mnu_sqlman_5", QKeySequence(Qt::CTRL | Qt::Key_R), "&Refresh", "刷新(&R)");
        row("mnu_Paste", QKeySequence(Qt::Key_F5), "&Paste New", "从剪贴板新增");
        row("mnu_chkwrap", QKeySequence(Qt::CTRL | Qt::Key_W), "&Word Wrap", "自动换行");
        row("mnu_hidelst", QKeySequence(Qt::Key_F4), "&Hide List", "隐藏列表(&H)");
        row("mnu_viewsrc", QKeySequence(Qt::Key_F2), "View So&urce", "查看原文件");
        row("mnu_srchfield", QKeySequence(Qt::CTRL | Qt::Key_G), "&New Search", "搜索(&R)");
        // An empty key sequence means that the action must have no shortcut; the test then skips
        // the context checks.
        row("mnu_ezdel", QKeySequence(), "Eas&y Delete", "快速删除(&Y)");
        row("mnu_SortOnTitle", QKeySequence(), "Order by &Title", "标题排序");
        row("mnu_InstantSrch", QKeySequence(), "Instant &Search", "即时搜索");
    }
    void actionsAndKeys()
    {
        QFETCH(QString, name);
        QFETCH(QKeySequence, key);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // The caption depends on the language and the shortcut does not. The window is not opened,
        // so the actions must exist as soon as it is built.
        for (bool inChinese : {false, true}) {
            BrowseWindow w(inChinese);
            auto *action = w.window().findChild<QAction *>(name);
            QVERIFY2(action, qPrintable(name));
            QCOMPARE(action->text(), inChinese ? chinese : english);
            QCOMPARE(action->shortcut(), key);
            if (!key.isEmpty()) {
                QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
                // A window shortcut works through a widget the action was added to. Having the
                // action on the window itself makes the key work whichever child has the focus.
                QVERIFY(w.window().actions().contains(action));
            }
        }
    }

    void f4TogglesTheList()
    {
        BrowseWindow w;
        QVERIFY(w.open());
        // The key is sent to the record box, so it still arrives once the list is hidden.
        QTest::keyClick(w.target(), Qt::Key_F4);
        QVERIFY(w.window().lstHeads->isHidden());
        QVERIFY(w.window().mnu_hidelst->isChecked());
        QTest::keyClick(w.target(), Qt::Key_F4);
        QVERIFY(!w.window().lstHeads->isHidden());
    }

    // The indexes cover below the range, the separator, the first one past Refresh and one far
    // beyond. No answer is queued, as none of them may lead to a question.
    void outOfRangeIndexesDoNothing()
    {
        BrowseWindow w;
        addFive(w.db());
        QVERIFY(w.open());
        for (int index : {-1, 4, 6, 100})
            w.commands().mnu_sqlman_Click(index);
        QCOMPARE(w.db().count(), qint64(5));
        QVERIFY(w.prompt().asked().isEmpty());
        QVERIFY(w.commands().mnu_sqlman[4]->isSeparator());
    }
};

// Supplies main() with a QApplication and runs the private slots. The moc output has to be
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRecordCommandsUi)
#include "tst_recordcommands_ui.moc"
