// The text popup of the window's text boxes: its entries per box, their
// enabling, the popup target following the focus, the focus colours, the
// edit commands on the real boxes and the keys of the record boxes.

#include "textwindowfixture.h"

#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Object names of the popup's visible entries in their order; a submenu is
// named by its menu.
QStringList visibleEntries(const QMenu *menu)
{
    // The action of a submenu is told apart by its menu, whose object name is used. Separators are
    // listed by their own names, such as mnu_txtsep0, so their places are compared too.
    QStringList names;
    for (const QAction *entry : menu->actions()) {
        if (!entry->isVisible())
            continue;
        names << (entry->menu() ? entry->menu()->objectName() : entry->objectName());
    }
    return names;
}

// Counts the key presses of one key that reach a widget.
class KeyPressCounter : public QObject
{
public:
    // The counter must live as long as the key presses to be counted; when it is destroyed, Qt
    // removes the filter from the widget. The filter installed last runs first, so it sees a key
    // before earlier filters can take it.
    KeyPressCounter(QWidget *widget, int key) : m_key(key) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested before the cast, since only a key event may be read as a QKeyEvent.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == m_key)
            ++count;
        // False passes the event on, so counting does not change what the widget does with the
        // key.
        return false;
    }

private:
    int m_key;
};

// Records every popup other than `ours` that opens, and closes it, so that a
// built-in context menu (which waits for a choice) cannot hang the test.
class PopupWatch : public QObject
{
public:
    // The watch works from construction to destruction, so a test creates it before the click it
    // wants to observe.
    explicit PopupWatch(QMenu *ours) : m_ours(ours)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The timer also fires inside the event loop that a menu runs while it waits for a
            // choice, which is why polling can close it where the blocked test code could not.
            QWidget *popup = QApplication::activePopupWidget();
            if (popup && popup != m_ours) {
                // Closing may delete the popup, so a guarded pointer is kept. The list entry
                // remains even if the pointer turns null, and isEmpty still tells that something
                // opened.
                foreign << QPointer<QWidget>(popup);
                popup->close();
            }
        });
        m_timer.start(10);
    }
    QList<QPointer<QWidget>> foreign;

private:
    QMenu *m_ours;
    QTimer m_timer;
};

} // namespace

// Every test and every data row starts with a new window and an empty clipboard. The tests reach
// the popup in three ways: by real clicks, by running its enabling rules and triggering an entry,
// or by calling a command directly where no entry would be enabled.
class TestTextPopup : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextWindow> m_w;

    frmMain &win() { return *m_w->window; }
    TextPopup &popup() { return *m_w->popup; }

    // Data rows carry names because the boxes exist only once init has made the window. A name
    // outside these four gives null, so a new row must use one of them or extend this list.
    QWidget *boxByName(const QString &name)
    {
        if (name == QLatin1String("txtShowWrap"))
            return win().txtShowWrap;
        if (name == QLatin1String("txtKey"))
            return win().txtKey;
        if (name == QLatin1String("txtInline"))
            return win().txtInline;
        if (name == QLatin1String("txtType"))
            return win().txtType;
        return nullptr;
    }

    // A right click as the window system brings it: press and release at the
    // window, which also raises the context-menu event of the platform.
    void rightClick(QWidget *box)
    {
        // The viewport of a record box receives the mouse, so its coordinates are used there; a
        // line edit is clicked directly.
        QWidget *surface = box;
        if (auto *record = qobject_cast<RecordTextBox *>(box))
            surface = record->viewport();
        const QPoint at = surface->mapTo(&win(), QPoint(10, 5));
        QTest::mouseClick(win().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    }

    void closePopup()
    {
        // The window is activated again because focus changes and keys in the rest of a test need
        // it to be the active one.
        popup().mnu_txtpopup->hide();
        win().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win()));
    }

    // Chooses a popup entry as the user would: the popup's rules run when it
    // opens, and only an enabled entry can be chosen.
    bool choose(const char *name)
    {
        // An action keeps its enabled state until the rules run again, so without this call a
        // change of text, selection or clipboard would not count yet.
        popup().setTxtPopUpMenu();
        QAction *entry = m_w->action(QLatin1String(name));
        if (!entry || !entry->isEnabled())
            return false;
        entry->trigger();
        return true;
    }

private slots:
    void init()
    {
        m_w = std::make_unique<TextWindow>();
        QVERIFY(m_w->ready());
        // The clipboard outlives the window, so it is emptied here; otherwise text from an earlier
        // test could enable Paste.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { m_w.reset(); }

    // --- contents of the popup per box -----------------------------------------

    void popupContents_data()
    {
        // The index is the value of popupTarget for the focused box: 0 for the record boxes, 1 for
        // the search box, 2 for the type box, 3 for the find box, and -1 when none of them has the
        // focus.
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("targetIndex");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("record box")
            << "txtShowWrap" << 0
            << QStringList{"mnu_txtundo", "mnu_txtsep0",      "mnu_txtcut",
                           "mnu_txtcopy", "mnu_txtpaste",     "mnu_txtdelete",
                           "mnu_txtsep1", "mnu_txtselall",    "mnu_txtcopyall",
                           "mnu_txtsep2", "mnu_txtjoinlines", "mnu_txtcomplines"};
        QTest::newRow("search box")
            << "txtKey" << 1
            << QStringList{"mnu_txtundo",   "mnu_txtsep0",    "mnu_txtcut",    "mnu_txtcopy",
                           "mnu_txtpaste",  "mnu_txtpastego", "mnu_txtdelete", "mnu_txtsep1",
                           "mnu_txtselall", "mnu_txtsep3",    "mnu_txtreset"};
        // mnu_txtsep2 leads the line commands in the record box and the regular expression submenu
        // here. The search box has neither group and hides it, so no two separators meet.
        QTest::newRow("find box") << "txtInline" << 3
                                  << QStringList{"mnu_txtundo",   "mnu_txtsep0",  "mnu_txtcut",
                                                 "mnu_txtcopy",   "mnu_txtpaste", "mnu_txtpastego",
                                                 "mnu_txtdelete", "mnu_txtsep1",  "mnu_txtselall",
                                                 "mnu_txtsep2",   "mnu_rePopUp",  "mnu_txtsep3",
                                                 "mnu_txtreset"};
    }
    void popupContents()
    {
        QFETCH(QString, box);
        QFETCH(int, targetIndex);
        QFETCH(QStringList, expected);
        QWidget *target = boxByName(box);
        PopupWatch watch(popup().mnu_txtpopup);
        rightClick(target);
        // The menu is open while the test code runs on, so its entries can be read before
        // closePopup.
        QVERIFY(popup().mnu_txtpopup->isVisible());
        QVERIFY(watch.foreign.isEmpty());
        QCOMPARE(win().state().popupTarget, targetIndex);
        QVERIFY(target->hasFocus());
        QCOMPARE(visibleEntries(popup().mnu_txtpopup), expected);
        // Opening the popup takes the focus from the box but not the target.
        QCOMPARE(win().state().popupTarget, targetIndex);
        closePopup();
    }

    // The same box shows a different set when the target changes between
    // openings: each opening sets every entry's visibility afresh.
    void popupContentsFollowTheBox()
    {
        // The search box goes first because it shows Paste and Go and Reset. These must be hidden
        // again when the record box opens the same menu.
        rightClick(win().txtKey);
        closePopup();
        rightClick(win().txtShowWrap);
        // The list is taken while the menu is open and checked after it is closed, so a failed
        // check leaves no popup behind.
        const QStringList entries = visibleEntries(popup().mnu_txtpopup);
        closePopup();
        QVERIFY(entries.contains("mnu_txtjoinlines"));
        QVERIFY(!entries.contains("mnu_txtpastego"));
        QVERIFY(!entries.contains("mnu_txtreset"));
        QVERIFY(!entries.contains("mnu_rePopUp"));
    }

    void builtInMenuNeverOpens_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *name : {"txtShowWrap", "txtKey", "txtInline"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void builtInMenuNeverOpens()
    {
        QFETCH(QString, box);
        PopupWatch watch(popup().mnu_txtpopup);
        rightClick(boxByName(box));
        // 30 ms gives the watch, which looks every 10 ms, time to notice a menu that opens late.
        QTest::qWait(30);
        QVERIFY(watch.foreign.isEmpty());
        QVERIFY(popup().mnu_txtpopup->isVisible());
        closePopup();

        // A context-menu event of the keyboard opens the program's popup too.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2), QPoint(2, 2));
        // The event is sent straight to the box, without a mouse click before it, so the popup
        // must also open from this event alone.
        QApplication::sendEvent(boxByName(box), &key);
        QTest::qWait(30);
        QVERIFY(watch.foreign.isEmpty());
        QVERIFY(popup().mnu_txtpopup->isVisible());
        closePopup();
    }

    void nonwrappingBoxHasThePopupToo()
    {
        // The two record boxes take turns at being visible and share target index 0, so the popup
        // does not tell them apart by number.
        win().txtShowWrap->hide();
        win().txtShowNoWrap->show();
        PopupWatch watch(popup().mnu_txtpopup);
        rightClick(win().txtShowNoWrap);
        QVERIFY(watch.foreign.isEmpty());
        QVERIFY(popup().mnu_txtpopup->isVisible());
        QCOMPARE(win().state().popupTarget, 0);
        closePopup();
    }

    void leftAndMiddleButtonsOpenNothing()
    {
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
            // This is the same point that rightClick uses, so only the button differs from the
            // clicks that do open the popup.
            const QPoint at = win().txtKey->mapTo(&win(), QPoint(10, 5));
            QTest::mouseClick(win().windowHandle(), button, Qt::NoModifier, at);
            QVERIFY(!popup().mnu_txtpopup->isVisible());
        }
    }

    // --- enabling ---------------------------------------------------------------

    void enabling_data()
    {
        // Selection and clipboard vary independently of the text, so a rule that looked at the
        // wrong one of them would fail in some row.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("clipboard");
        QTest::newRow("record, empty") << "txtShowWrap"
                                       << "" << false << false;
        QTest::newRow("record, text, no selection") << "txtShowWrap"
                                                    << "ab\r\ncd" << false << true;
        QTest::newRow("record, selection") << "txtShowWrap"
                                           << "ab\r\ncd" << true << false;
        QTest::newRow("search, empty, clipboard") << "txtKey"
                                                  << "" << false << true;
        QTest::newRow("search, text") << "txtKey"
                                      << "word" << false << false;
        QTest::newRow("search, selection") << "txtKey"
                                           << "word" << true << true;
        QTest::newRow("find, selection") << "txtInline"
                                         << "a.b" << true << false;
        // The type box follows the rules of the record box: it shows Copy All and the line
        // commands, and hides Paste and Go and Reset.
        QTest::newRow("type box, text") << "txtType"
                                        << "T" << false << true;
    }
    void enabling()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, select);
        QFETCH(bool, clipboard);
        QWidget *target = boxByName(box);
        // The type box must be shown before it can take the focus; for a box that is already
        // visible the call changes nothing.
        target->show();
        if (clipboard)
            QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        else
            QGuiApplication::clipboard()->clear();
        QVERIFY(m_w->focus(target));
        // The target is asked for after the focus has moved, since it is looked up from the
        // focused box. Through it the same steps work for a record box and for a line edit.
        EditTarget edit = popup().txtPopUpTarget();
        QCOMPARE(edit.widget(), target);
        // The text goes in before the selection, which would be empty on an empty box. No key is
        // pressed here, so the rules have to be run by hand afterwards.
        edit.setText(text);
        if (select)
            edit.selectAll();
        popup().setTxtPopUpMenu();

        // A hidden entry counts as disabled, so each rule is checked where the
        // entry is shown.
        const bool hasText = !text.isEmpty();
        const bool search = target == win().txtKey || target == win().txtInline;
        // A failed QVERIFY2 returns from the lambda only, so the later checks still run and each
        // failure names its entry. That is also why the slot asks currentTestFailed afterwards.
        auto check = [this](const char *name, bool enabled, bool visible) {
            QAction *entry = m_w->action(QLatin1String(name));
            QVERIFY2(entry->isVisible() == visible, name);
            // With text on the clipboard and the record box as target, for example, Paste and Go
            // would be allowed by the clipboard but is hidden, so it must be disabled.
            QVERIFY2(entry->isEnabled() == (enabled && visible), name);
        };
        check("mnu_txtpaste", clipboard, true);
        check("mnu_txtpastego", clipboard, search);
        check("mnu_txtcut", select, true);
        check("mnu_txtcopy", select, true);
        check("mnu_txtdelete", select, true);
        check("mnu_txtjoinlines", select, !search);
        check("mnu_txtcomplines", select, !search);
        check("mnu_txtselall", hasText, true);
        // Copy All is enabled by the text of the target: in the row for the type box the record
        // box is empty and the entry is still enabled.
        check("mnu_txtcopyall", hasText, !search);
        check("mnu_txtreset", hasText, search);
        if (QTest::currentTestFailed())
            return;
        // Setting the text is no edit the box can undo.
        QVERIFY(!m_w->action("mnu_txtundo")->isEnabled());
    }

    void undoEnabledAfterTyping_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("record") << "txtShowWrap";
        QTest::newRow("search") << "txtKey";
    }
    void undoEnabledAfterTyping()
    {
        QFETCH(QString, box);
        QWidget *target = boxByName(box);
        QVERIFY(m_w->focus(target));
        QVERIFY(!m_w->action("mnu_txtundo")->isEnabled());
        // The key release runs the enabling rules.
        QTest::keyClicks(target, QStringLiteral("xy"));
        QVERIFY(m_w->action("mnu_txtundo")->isEnabled());
        QVERIFY(m_w->action("mnu_txtselall")->isEnabled());
        // Typing leaves a caret without a selection, so Undo and Select All are enabled but Cut is
        // not.
        QVERIFY(!m_w->action("mnu_txtcut")->isEnabled());
        // Shift+Left selects the last typed letter, and the release of the key runs the rules
        // again, which enables Cut.
        QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(m_w->action("mnu_txtcut")->isEnabled());
    }

    void noTargetChangesNothing()
    {
        QVERIFY(m_w->focus(win().txtKey));
        win().txtKey->setText(QStringLiteral("kept"));
        popup().setTxtPopUpMenu();
        QVERIFY(m_w->action("mnu_txtselall")->isEnabled());
        QVERIFY(m_w->action("mnu_txtreset")->isVisible());
        // The target is taken away by hand while the search box keeps its focus, so that only the
        // missing target can stop the rules.
        win().state().popupTarget = -1;
        // With a target, the emptied box would disable Select All at the next run. That the entry
        // stays enabled shows that the rules left everything as it was.
        win().txtKey->clear();
        popup().setTxtPopUpMenu();
        QVERIFY(m_w->action("mnu_txtselall")->isEnabled());
        QVERIFY(m_w->action("mnu_txtreset")->isVisible());
    }

    // --- the popup target and the focus colours ---------------------------------------

    void targetIsTheRecordBoxWhenCreated()
    {
        // This window is never shown, so no box has the focus and the popup starts with the record
        // box as its target. It is declared before the popup and so destroyed after it.
        frmMain window;
        TextPopup textPopup(window);
        QCOMPARE(window.state().popupTarget, 0);
        QCOMPARE(textPopup.txtPopUpTarget().widget(), window.txtShowWrap);
    }

    // Attached to a window that is up already, it starts from the focused box.
    void targetIsTheFocusedBoxWhenAttachedLate()
    {
        frmMain window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The box gets its focus before the popup exists, so there is no later focus change to
        // learn from. The popup has to read the current focus when it is created, and colour the
        // box at once.
        window.txtInline->setFocus(Qt::MouseFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return window.txtInline->hasFocus(); }, 1000));
        TextPopup textPopup(window);
        QCOMPARE(window.state().popupTarget, 3);
        QCOMPARE(window.txtInline->palette().color(QPalette::Base), QColor(255, 253, 204));
        QCOMPARE(window.txtKey->palette().color(QPalette::Base), QColor(Qt::white));
    }

    void targetFollowsFocus()
    {
        QVERIFY(m_w->focus(win().txtKey));
        QCOMPARE(win().state().popupTarget, 1);
        QVERIFY(m_w->focus(win().txtShowWrap));
        QCOMPARE(win().state().popupTarget, 0);
        QVERIFY(m_w->focus(win().txtInline));
        QCOMPARE(win().state().popupTarget, 3);
        win().txtType->show();
        QVERIFY(m_w->focus(win().txtType));
        QCOMPARE(win().state().popupTarget, 2);
        // Leaving all text boxes for the list clears the target, and the lookup then gives a null
        // target instead of the last box.
        QVERIFY(m_w->focus(win().lstHeads));
        QCOMPARE(win().state().popupTarget, -1);
        QVERIFY(popup().txtPopUpTarget().isNull());
    }

    void popupKeepsTheTarget()
    {
        QVERIFY(m_w->focus(win().txtInline));
        // The popup is opened by code at a point in the window, so no click can set the target; 3
        // must come from the focus before it.
        popup().openPopup(win().mapToGlobal(QPoint(50, 50)));
        QVERIFY(popup().mnu_txtpopup->isVisible());
        QCOMPARE(win().state().popupTarget, 3);
        closePopup();
        // Closing returns the focus to the window, which must not change the target either.
        QCOMPARE(win().state().popupTarget, 3);
    }

    void focusColours_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("search") << "txtKey";
        QTest::newRow("find") << "txtInline";
    }
    void focusColours()
    {
        QFETCH(QString, box);
        // Both rows name line edits, which makes the cast from QWidget valid.
        auto *line = static_cast<QLineEdit *>(boxByName(box));
        const QColor yellow(255, 253, 204);
        // The focus first goes to the list, so white is seen before yellow and the change is due
        // to the focus.
        QVERIFY(m_w->focus(win().lstHeads));
        QCOMPARE(line->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(m_w->focus(line));
        QCOMPARE(line->palette().color(QPalette::Base), yellow);
        // A popup over the box leaves it yellow.
        popup().openPopup(win().mapToGlobal(QPoint(50, 50)));
        QCOMPARE(line->palette().color(QPalette::Base), yellow);
        closePopup();
        // Only a real move of the focus to another widget turns the box white again.
        QVERIFY(m_w->focus(win().lstHeads));
        QCOMPARE(line->palette().color(QPalette::Base), QColor(Qt::white));
    }

    void recordBoxesKeepTheirColours()
    {
        // The colour is read from the box itself, so the test holds for whatever base colour the
        // platform style gives.
        const QColor before = win().txtShowWrap->palette().color(QPalette::Base);
        QVERIFY(m_w->focus(win().txtShowWrap));
        QCOMPARE(win().txtShowWrap->palette().color(QPalette::Base), before);
    }

    // --- the edit commands ------------------------------------------------------------

    void cutCopyPasteOnTheTarget_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("record") << "txtShowWrap";
        QTest::newRow("search") << "txtKey";
    }
    void cutCopyPasteOnTheTarget()
    {
        QFETCH(QString, box);
        QWidget *target = boxByName(box);
        QVERIFY(m_w->focus(target));
        // The wrapper hides the difference between the record box and a line edit, so both rows
        // run the same steps.
        EditTarget edit = popup().txtPopUpTarget();
        edit.setText(QStringLiteral("hello world"));
        edit.selectAll();
        QVERIFY(choose("mnu_txtcopy"));
        QCOMPARE(clipboardText(), QStringLiteral("hello world"));
        QCOMPARE(edit.text(), QStringLiteral("hello world"));

        QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
        // Copying kept the whole text selected, so the paste replaces it. Had the selection been
        // lost, "XY" would have been added to "hello world".
        QVERIFY(choose("mnu_txtpaste"));
        QCOMPARE(edit.text(), QStringLiteral("XY"));

        // After a paste the caret stands behind the new text with nothing selected, and Cut would
        // be disabled.
        edit.selectAll();
        QVERIFY(choose("mnu_txtcut"));
        QCOMPARE(edit.text(), QString());
        QCOMPARE(clipboardText(), QStringLiteral("XY"));
        // The cut must be one undoable edit, so a single Undo brings "XY" back.
        QVERIFY(choose("mnu_txtundo"));
        QCOMPARE(edit.text(), QStringLiteral("XY"));
    }

    void deleteIsUndoableAndNeedsASelection()
    {
        QVERIFY(m_w->focus(win().txtShowWrap));
        RecordTextBox *box = win().txtShowWrap;
        box->setBoxText(QStringLiteral("one\r\ntwo"));
        box->setCaret(0);
        QVERIFY(!choose("mnu_txtdelete"));
        // Even when run without the popup's rules, it keeps the text.
        popup().mnu_txtdelete_Click();
        QCOMPARE(box->text(), QStringLiteral("one\r\ntwo"));
        // Six characters from 1 on are "n", "e", CR, LF, "t" and "w", which leaves the first and
        // the last "o" on one line.
        box->setSelection(1, 6); // "ne\r\ntw"
        QVERIFY(choose("mnu_txtdelete"));
        QCOMPARE(box->text(), QStringLiteral("oo"));
        QVERIFY(box->canUndo());
        QVERIFY(choose("mnu_txtundo"));
        QCOMPARE(box->text(), QStringLiteral("one\r\ntwo"));

        QVERIFY(m_w->focus(win().txtKey));
        win().txtKey->setText(QStringLiteral("abc"));
        // The line edit gets the same check: with the cursor before "b" and nothing selected, the
        // text must stay whole.
        win().txtKey->setCursorPosition(1);
        popup().mnu_txtdelete_Click();
        QCOMPARE(win().txtKey->text(), QStringLiteral("abc"));
        win().txtKey->setSelection(1, 1);
        QVERIFY(choose("mnu_txtdelete"));
        QCOMPARE(win().txtKey->text(), QStringLiteral("ac"));
        QVERIFY(choose("mnu_txtundo"));
        QCOMPARE(win().txtKey->text(), QStringLiteral("abc"));
    }

    void selectAllSelectsTheWholeText()
    {
        QVERIFY(m_w->focus(win().txtShowWrap));
        RecordTextBox *box = win().txtShowWrap;
        // The length is 6 because both breaks count two, including the one at the end, which the
        // selection must cover as well.
        box->setBoxText(QStringLiteral("a\r\nb\r\n"));
        box->setCaret(2);
        QVERIFY(choose("mnu_txtselall"));
        QCOMPARE(box->selStart(), 0);
        QCOMPARE(box->selLength(), 6);
    }

    void copyAllCopiesTheRecordText()
    {
        // The record box is filled before the focus moves on, so the copied text must come from a
        // box that is not the target.
        win().txtShowWrap->setBoxText(QStringLiteral("first\r\nsecond"));
        // Whichever box is the target, the record text is copied.
        win().txtType->show();
        QVERIFY(m_w->focus(win().txtType));
        // The type box needs some text of its own, since an empty target would disable Copy All
        // and choose would return false.
        win().txtType->setText(QStringLiteral("T"));
        QVERIFY(choose("mnu_txtcopyall"));
        // The break is CR LF in the box but reads back from the clipboard as a single LF.
        QCOMPARE(clipboardText(), QStringLiteral("first\nsecond"));
    }

    void pasteAndGoRunsTheBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("search") << "txtKey";
        QTest::newRow("find") << "txtInline";
    }
    void pasteAndGoRunsTheBox()
    {
        QFETCH(QString, box);
        auto *line = static_cast<QLineEdit *>(boxByName(box));
        // returnPressed is the line edit's own signal for Enter, so counting it shows whether the
        // pasted text was also submitted.
        QSignalSpy entered(line, &QLineEdit::returnPressed);
        QVERIFY(m_w->focus(line));
        QGuiApplication::clipboard()->setText(QStringLiteral("needle"));
        QVERIFY(choose("mnu_txtpastego"));
        QCOMPARE(line->text(), QStringLiteral("needle"));
        QCOMPARE(entered.count(), 1);
        // The Home menu's entry does the same.
        line->clear();
        m_w->action("mnu_txtpastego1")->trigger(); // not in the popup, never disabled
        QCOMPARE(line->text(), QStringLiteral("needle"));
        QCOMPARE(entered.count(), 2);
    }

    void pasteAndGoInTheRecordBoxOnlyPastes()
    {
        QVERIFY(m_w->focus(win().txtShowWrap));
        // The record box has no returnPressed signal, so the key itself is counted. An Enter here
        // would add a line break to the record.
        KeyPressCounter enter(win().txtShowWrap, Qt::Key_Return);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        // The record box's popup has no Paste and Go; the Home menu's has.
        m_w->action("mnu_txtpastego1")->trigger();
        QCOMPARE(win().txtShowWrap->text(), QStringLiteral("pasted"));
        QCOMPARE(enter.count, 0);
    }

    void resetEmptiesAndDeliversEsc_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("search") << "txtKey";
        QTest::newRow("find") << "txtInline";
    }
    void resetEmptiesAndDeliversEsc()
    {
        QFETCH(QString, box);
        auto *line = static_cast<QLineEdit *>(boxByName(box));
        // The box is emptied and then also gets an Esc key press, so that whatever listens for Esc
        // in it runs as well. The counter sees that key arrive exactly once.
        KeyPressCounter escape(line, Qt::Key_Escape);
        QVERIFY(m_w->focus(line));
        line->setText(QStringLiteral("something"));
        QVERIFY(choose("mnu_txtreset"));
        QCOMPARE(line->text(), QString());
        QCOMPARE(escape.count, 1);
    }

    void commandsWithoutTargetDoNothing()
    {
        // Both boxes have text, the search box has a selection and the clipboard is filled, so
        // each command would find something to change if it fell back to a box.
        win().txtShowWrap->setBoxText(QStringLiteral("record"));
        win().txtKey->setText(QStringLiteral("key"));
        win().txtKey->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // The focus moves to the list last, since the earlier steps are meant to happen while the
        // boxes can still be prepared freely.
        QVERIFY(m_w->focus(win().lstHeads));
        QCOMPARE(win().state().popupTarget, -1);
        // The entries keep the state of their last opening; the commands
        // themselves must do nothing.
        TextPopup &p = popup();
        // The commands are called through member pointers because triggering a disabled action
        // does nothing, which would prove nothing about the command behind it.
        for (void (TextPopup::*command)() :
             {&TextPopup::mnu_txtundo_Click, &TextPopup::mnu_txtcut_Click,
              &TextPopup::mnu_txtcopy_Click, &TextPopup::mnu_txtpaste_Click,
              &TextPopup::mnu_txtpastego_Click, &TextPopup::mnu_txtdelete_Click,
              &TextPopup::mnu_txtselall_Click, &TextPopup::mnu_txtcopyall_Click,
              &TextPopup::mnu_txtreset_Click})
            (p.*command)();
        m_w->action("mnu_txtpastego1")->trigger();
        // The clipboard is compared too: Cut, Copy or Copy All acting on a leftover box would
        // replace "clip".
        QCOMPARE(win().txtShowWrap->text(), QStringLiteral("record"));
        QCOMPARE(win().txtKey->text(), QStringLiteral("key"));
        QCOMPARE(clipboardText(), QStringLiteral("clip"));
    }

    // --- keys of the record boxes --------------------------------------------------

    void altCCopiesAFilledBox()
    {
        RecordTextBox *box = win().txtShowWrap;
        QVERIFY(m_w->focus(box));
        // The clipboard gets a known text first, so that copying an empty box would be noticed: it
        // must not wipe what is there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(box, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        // The key must not type a "c" into the box either.
        QCOMPARE(box->text(), QString());

        box->setBoxText(QStringLiteral("all\r\nof it"));
        QTest::keyClick(box, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(clipboardText(), QStringLiteral("all\nof it"));
        QCOMPARE(box->text(), QStringLiteral("all\r\nof it"));
    }

    void ctrlSlashClicksTheSearchLabel()
    {
        // The struct has no signals or slots, so it needs no Q_OBJECT and can be local. It only
        // overrides eventFilter, and counts the release because that is what completes a click.
        struct LabelClicks : QObject {
            int left = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonRelease &&
                    static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                    ++left;
                return false;
            }
        } clicks;
        // The filter sits on the first label alone, so a click sent to another widget would leave
        // the count at 0.
        win().lblRemarks[0]->installEventFilter(&clicks);
        RecordTextBox *box = win().txtShowWrap;
        QVERIFY(m_w->focus(box));
        // Without Ctrl the key just types "/" and clicks nothing.
        QTest::keyClick(box, Qt::Key_Slash);
        QCOMPARE(clicks.left, 0);
        QTest::keyClick(box, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(clicks.left, 1);
        // The single "/" comes from the first key press; the one with Ctrl must be used up and add
        // no text.
        QCOMPARE(box->text(), QStringLiteral("/"));
    }
};

// These tests depend on focus, clipboard and popups, so they need a QApplication and a platform on
// which a window can become active.
QTEST_MAIN(TestTextPopup)
#include "tst_textpopup_ui.moc"
