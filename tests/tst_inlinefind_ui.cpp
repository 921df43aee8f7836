// Inline find in a real main window: the find box's keys, the result pane,
// Find Previous and Find Next from the caret, Find Inline's proposal, the
// regular-expression character menu and the result pane's popup.

#include "browse/inlinefind_ui.h"
#include "startup/appstate.h"
#include "support/testenvironment.h"
#include "ui/frmmain.h"
#include "ui/menutree.h"
#include "widgets/recordtextbox.h"
#include "widgets/ucstatus.h"

#include <QLabel>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zettors;

namespace
{

// "The cat sat." is 12 characters and its line break 2 more, so the second
// line starts at 14; "中文猫 " puts "CAT" at 18; the third line starts at 23.
const QString Record = QString::fromUtf8("The cat sat.\r\n中文猫 CAT\r\ncat");

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace

// Each test gets its own environment and window from init(), so no search, pattern or popup
// carries over from one test to the next. Most tests load text with search(), drive the window
// through trigger() or real key and mouse events, then compare the pane, the box's selection and
// the status caption.
class TestInlineFindUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    // Declared after m_env, so that member destruction also takes the window down before the
    // environment it was built in.
    std::unique_ptr<frmMain> m_window;
    // Owned by the window, found anew in init(). It dangles once cleanup() has reset m_window.
    InlineFind *m_find = nullptr;
    // The menus that the inline find asked to open, in order, filled by the hook set in init().
    QList<QMenu *> m_popups;

    frmMain &w() { return *m_window; }
    // Asked anew on each call, because the target changes when the window switches between its
    // wrapping and non-wrapping box.
    RecordTextBox *box() { return w().txtTarget(); }
    QListWidget *list() { return w().lstInLineSrch; }

    // A failed check returns from this helper only; the calling test runs on, with the failure
    // recorded.
    void trigger(const char *name)
    {
        QAction *action = w().findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        // QAction::trigger() does nothing on a disabled action, so without this check a disabled
        // command would show up only as a puzzling failure later.
        QVERIFY2(action->isEnabled(), name);
        action->trigger();
    }

    void enter() { QTest::keyClick(w().txtInline, Qt::Key_Return); }

    // Enter searches only when the pattern differs from the one last searched; with an unchanged
    // pattern it steps to the previous match. A test that calls this twice therefore has to vary
    // the pattern or press Esc in between.
    void search(const QString &text, const QString &pattern)
    {
        box()->setBoxText(text);
        w().txtInline->setText(pattern);
        enter();
    }

    // The record box's selection as the user sees it.
    QString shownSelection() { return box()->textCursor().selectedText(); }

private slots:
    void init()
    {
        // The environment has to exist before the window is constructed, and cleanup() tears the
        // two down in the opposite order.
        m_env = std::make_unique<test::TestEnvironment>();
        app().chinese = false;
        m_window = std::make_unique<frmMain>();
        m_find = m_window->findChild<InlineFind *>();
        QVERIFY(m_find); // the window makes it
        // attach() on a window that already has an inline find must return that one; a second
        // instance would answer the same keys and commands twice.
        QCOMPARE(&InlineFind::attach(*m_window), m_find);
        m_popups.clear();
        // Replaces the real popup with a recorder, so a test can check which menu was asked for
        // without a menu taking over the mouse and keyboard.
        m_find->openPopup = [this](QMenu *menu, const QPoint &) { m_popups.append(menu); };
        m_window->resize(900, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks in the tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Find Inline falls back on the clipboard for its proposal, so text left there by an
        // earlier test would change the result.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        m_window.reset();
        m_env.reset();
        app().chinese = false;
    }

    void enterSearchesAndSelectsTheFirstMatch()
    {
        // A known caption beforehand shows that the match count was written by this search.
        w().ucStatusLeft->setCaption(QStringLiteral("before"));
        QVERIFY(list()->isHidden());
        search(Record, QStringLiteral("cat"));

        // Each entry is the match's offset, " > " and the text as it stands in the record. The
        // search ignores case, so "cat" also finds "CAT". Offsets count both characters of a line
        // break: 14 for the second line plus 4 for the three Chinese characters and the blank
        // gives 18.
        QCOMPARE(itemTexts(list()),
                 (QStringList{QStringLiteral("4 > cat"), QStringLiteral("18 > CAT"),
                              QStringLiteral("23 > cat")}));
        // The offset is also kept as a number in the item's user data, which is what the selection
        // is made from, not the displayed text.
        QCOMPARE(list()->item(1)->data(Qt::UserRole).toInt(), 18);
        QVERIFY(!list()->isHidden());
        QVERIFY(list()->isEnabled());
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(box()->selStart(), 4);
        QCOMPARE(box()->selLength(), 3);
        // The searched pattern is remembered in the window's state; later steps compare the find
        // box with it to choose between stepping and searching again.
        QCOMPARE(w().state().inlinePattern, QStringLiteral("cat"));
        QCOMPARE(w().ucStatusLeft->Caption(), QStringLiteral("3 matches found."));
        // The focus stays in the find box for the next Enter.
        QCOMPARE(QApplication::focusWidget(), w().txtInline);
    }

    void statusInChinese()
    {
        // Set after the window was built, so the caption's language has to be looked up when the
        // search ends.
        app().chinese = true;
        search(Record, QStringLiteral("sat"));
        QCOMPARE(w().ucStatusLeft->Caption(), QString::fromUtf8("关键字查找共 1 处匹配。"));
    }

    void enterWalksBackwardsAndF3Forwards()
    {
        search(Record, QStringLiteral("cat"));
        QCOMPARE(list()->currentRow(), 0);
        // Backwards: from the first to the last, then on down, and round again.
        for (int expected : {2, 1, 0, 2}) {
            // The pattern is unchanged since search(), so this Enter steps instead of searching.
            enter();
            QCOMPARE(list()->currentRow(), expected);
            // Row and selection must move together: the box's selection starts at the offset
            // stored in the row that is now current.
            QCOMPARE(box()->selStart(), list()->currentItem()->data(Qt::UserRole).toInt());
            QCOMPARE(box()->selLength(), 3);
        }
        // Forwards from the last: round to the first.
        for (int expected : {0, 1, 2, 0}) {
            trigger("mnu_find_2");
            QCOMPARE(list()->currentRow(), expected);
            QCOMPARE(box()->selStart(), list()->currentItem()->data(Qt::UserRole).toInt());
        }
        // Find Next and Previous put the focus in the record box.
        QCOMPARE(QApplication::focusWidget(), box());
        trigger("mnu_find_1");
        // The forward walk ended on row 0, so one step back wraps to the last row.
        QCOMPARE(list()->currentRow(), 2);
    }

    void stepsStartAtTheCaret()
    {
        search(Record, QStringLiteral("cat"));
        box()->setCaret(10); // after the first match, before the second
        trigger("mnu_find_2");
        // Of the matches at 4, 18 and 23, the first one after caret 10 is at 18. The caret
        // decides, not the current row.
        QCOMPARE(box()->selStart(), 18);
        box()->setCaret(20);
        trigger("mnu_find_1");
        // Caret 20 lies inside the match at 18 to 21. Only the start of a match counts, so this
        // match is already the previous one.
        QCOMPARE(box()->selStart(), 18);
        box()->setCaret(18);
        trigger("mnu_find_1");
        // A match starting exactly at the caret is not before it, so the step from 18 goes to 4.
        // Otherwise repeated steps would stay on the same match.
        QCOMPARE(box()->selStart(), 4);
    }

    void matchAfterChineseAndBreaksSelectedExactly()
    {
        search(Record, QStringLiteral("cat"));
        trigger("mnu_find_2");
        QCOMPARE(shownSelection(), QStringLiteral("CAT"));
        trigger("mnu_find_2");
        QCOMPARE(shownSelection(), QStringLiteral("cat"));
        QCOMPARE(box()->textCursor().selectionStart(), 21); // one character per break

        // The same in the box without wrap, with a Chinese match.
        w().txtShowWrap->hide();
        // With the wrapping box hidden and this one shown, txtTarget() switches over, which the
        // next check confirms before the search relies on it.
        w().txtShowNoWrap->show();
        QCOMPARE(box(), w().txtShowNoWrap);
        search(QString::fromUtf8("第一行\r\n\r\n二 中文字 中文"), QString::fromUtf8("中文"));
        // The first line takes 0 to 2 and the two breaks 3 to 6, so the third line starts at 7 and
        // its first match at 9. In the text document each break is one character, so the same
        // match starts at 7 there.
        QCOMPARE(itemTexts(list()),
                 (QStringList{QString::fromUtf8("9 > 中文"), QString::fromUtf8("13 > 中文")}));
        QCOMPARE(shownSelection(), QString::fromUtf8("中文"));
        QCOMPARE(box()->textCursor().selectionStart(), 7);
    }

    void anchorsAndEmptyMatchesInTheWindow()
    {
        // The anchors work per line: "^ab" finds 0 and 7, "ab$" finds 3 and 12. The "ab" alone on
        // the second line satisfies both alternatives but is listed once.
        search(QStringLiteral("ab ab\r\nab\r\nxab"), QStringLiteral("^ab|ab$"));
        QCOMPARE(itemTexts(list()),
                 (QStringList{QStringLiteral("0 > ab"), QStringLiteral("3 > ab"),
                              QStringLiteral("7 > ab"), QStringLiteral("12 > ab")}));
        // "x*" also matches the empty string at nearly every position; such matches are left out
        // and only the "xx" at 5 remains.
        search(QStringLiteral("one\r\nxx\r\nthree"), QStringLiteral("x*"));
        QCOMPARE(itemTexts(list()), QStringList{QStringLiteral("5 > xx")});
    }

    void changedPatternSearchesAgain()
    {
        search(Record, QStringLiteral("cat"));
        w().txtInline->setText(QStringLiteral("SAT"));
        // No Enter was pressed after the edit. Find Next itself notices that the box no longer
        // agrees with the remembered pattern and searches first.
        trigger("mnu_find_2");
        QCOMPARE(itemTexts(list()), QStringList{QStringLiteral("8 > sat")});
        QCOMPARE(w().state().inlinePattern, QStringLiteral("SAT"));
        QCOMPARE(box()->selStart(), 8);
    }

    void unchangedPatternKeepsTheResults()
    {
        search(Record, QStringLiteral("cat"));
        // The results describe the text as it was searched.
        box()->setCaret(0);
        // The insertion leaves the caret at 4. The step still uses the old offsets: 4 is not after
        // the caret, so the next match is the one stored as 18, though the text there has since
        // moved by four characters.
        box()->replaceSelection(QStringLiteral("cat "));
        trigger("mnu_find_2");
        QCOMPARE(list()->count(), 3);
        QCOMPARE(list()->item(0)->text(), QStringLiteral("4 > cat"));
        QCOMPARE(list()->currentRow(), 1); // the caret is after the inserted text
        QCOMPARE(box()->selStart(), 18);
    }

    void noMatchOrBadPatternLeavesPaneAndStatus_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("status");
        QTest::newRow("no match") << QStringLiteral("dog") << QStringLiteral("No match found.");
        // The pattern fails to compile, so the caption of the search before it stays.
        QTest::newRow("bad pattern")
            << QStringLiteral("(cat") << QStringLiteral("3 matches found.");
    }
    // A search that finds nothing says so; a pattern that does not compile
    // ends without a word.
    void noMatchOrBadPatternLeavesPaneAndStatus()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, status);
        search(Record, QStringLiteral("cat"));
        QCOMPARE(w().ucStatusLeft->Caption(), QStringLiteral("3 matches found."));
        w().txtInline->setText(pattern);
        enter();
        // In both cases the old results are dropped and the pane is disabled, but a pane that was
        // open stays open. The pattern is remembered even when it does not compile.
        QCOMPARE(list()->count(), 0);
        QVERIFY(!list()->isEnabled());
        QVERIFY(!list()->isHidden());
        QCOMPARE(w().state().inlinePattern, pattern);
        QCOMPARE(w().ucStatusLeft->Caption(), status);

        // From a closed pane nothing opens.
        QTest::keyClick(w().txtInline, Qt::Key_Escape);
        w().txtInline->setText(pattern);
        enter();
        QVERIFY(list()->isHidden());
    }

    void escEmptiesTheBoxAndClosesThePane()
    {
        search(Record, QStringLiteral("cat"));
        QTest::keyClick(w().txtInline, Qt::Key_Escape);
        QVERIFY(w().txtInline->text().isEmpty());
        QVERIFY(list()->isHidden());
        QCOMPARE(list()->count(), 0);
        // If the old pattern were kept here, typing it again would step through results that are
        // no longer listed.
        QVERIFY(w().state().inlinePattern.isEmpty());
    }

    void tooManyMatches()
    {
        // 33000 matching lines exceed the pane's limit of 32767 entries. Each line is 3 characters
        // long with its break, so the last entry, index 32766, has the offset 32766 * 3 = 98298.
        search(QStringLiteral("a\r\n").repeated(33000), QStringLiteral("A"));
        QCOMPARE(list()->count(), 32767);
        QCOMPARE(list()->item(32766)->text(), QStringLiteral("98298 > a"));
        QCOMPARE(w().ucStatusLeft->Caption(), QStringLiteral("Too many matches."));
        QVERIFY(!list()->isHidden());
        QVERIFY(list()->isEnabled());
        QCOMPARE(box()->selStart(), 0);

        app().chinese = true;
        // The pattern differs in case from the one before, so that Enter searches again rather
        // than stepping.
        search(QStringLiteral("a\r\n").repeated(33000), QStringLiteral("a"));
        QCOMPARE(w().ucStatusLeft->Caption(),
                 QString::fromUtf8("匹配结果过多，请尝试修改查找条件。"));
    }

    void findInlineProposes_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("searchBox");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        // In "The cat sat.": "cat sat" is 4..11.
        QTest::newRow("two selected words") << 4 << 7 << "key"
                                            << "clip"
                                            << "cat.*sat";
        // Nine characters from 8 cover "sat.", the break and three Chinese characters; only the
        // part before the break is proposed. The full stop is taken over unescaped.
        QTest::newRow("selection over a break") << 8 << 9 << ""
                                                << ""
                                                << "sat.";
        QTest::newRow("search box") << 0 << 0 << "key word"
                                    << "clip"
                                    << "key.*word";
        QTest::newRow("clipboard's first line") << 0 << 0 << ""
                                                << "first line\nsecond"
                                                << "first.*line";
        QTest::newRow("nothing") << 0 << 0 << ""
                                 << ""
                                 << "";
    }
    void findInlineProposes()
    {
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, searchBox);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        box()->setBoxText(Record);
        box()->setSelection(selStart, selLength);
        w().txtKey->setText(searchBox);
        if (!clipboard.isEmpty())
            QGuiApplication::clipboard()->setText(clipboard);
        trigger("mnu_find_0");
        QCOMPARE(w().txtInline->text(), expected);
        // The whole proposal is selected, so typing replaces it at once.
        QCOMPARE(w().txtInline->selectedText(), expected);
        QCOMPARE(QApplication::focusWidget(), w().txtInline);
        // No search yet.
        QCOMPARE(list()->count(), 0);
        QVERIFY(list()->isHidden());
        if (!expected.isEmpty()) {
            // QLineEdit::setText() clears the undo history, so the proposal has to go in as an
            // ordinary edit for Undo to bring back the empty box.
            QVERIFY(w().txtInline->isUndoAvailable());
            w().txtInline->undo();
            QVERIFY(w().txtInline->text().isEmpty());
        }
    }

    void findInlineKeepsATypedPattern()
    {
        box()->setBoxText(Record);
        box()->setSelection(4, 3);
        w().txtInline->setText(QStringLiteral("typed"));
        w().txtInline->setCursorPosition(2);
        // A pattern already in the box wins over the selected "cat". The command only selects it
        // whole, wherever the cursor was.
        trigger("mnu_find_0");
        QCOMPARE(w().txtInline->text(), QStringLiteral("typed"));
        QCOMPARE(w().txtInline->selectedText(), QStringLiteral("typed"));
    }

    void stepWithEmptyFindBoxProposes()
    {
        box()->setBoxText(Record);
        box()->setSelection(8, 3);
        // With nothing to search for, Find Next behaves like Find Inline: it proposes the selected
        // word and leaves the search to the next command.
        trigger("mnu_find_2");
        QCOMPARE(w().txtInline->text(), QStringLiteral("sat"));
        QCOMPARE(list()->count(), 0);
    }

    void regExMenu_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("setCaption");
        QTest::newRow("English") << false << "[...]\tA set of chars ([abc]) or a range ([a-z])";
        QTest::newRow("Chinese") << true
                                 << QString::fromUtf8("[...]\t一组字符 ([abc]) 或一个序列 ([a-z])");
    }
    void regExMenu()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, setCaption);
        QMenu *menu = w().findChild<QMenu *>(QStringLiteral("mnu_rePopUp"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 14); // complete from the window's creation
        app().chinese = chinese;
        // The captions are made in the language set at the time of the build, so the language has
        // to be chosen first.
        m_find->buildRegExMenu(); // the initialisation's build replaces the entries
        QCOMPARE(menu->actions().size(), 14);
        // Looked up after the rebuild, since the earlier entry of that name has been replaced. The
        // comparison below shows that the name leads to the entry now in the menu.
        QAction *set = w().findChild<QAction *>(QStringLiteral("mnu_RegExChar_4"));
        QVERIFY(set);
        QCOMPARE(menu->actions().at(4), set);
        QCOMPARE(set->text(), setCaption);

        // The entry replaces the selection at the caret, without its "...".
        w().txtInline->setText(QStringLiteral("abc"));
        // Selects the "b", so inserting "[]" gives "a[]c". One Undo must take back both the
        // removal and the insertion.
        w().txtInline->setSelection(1, 1);
        set->trigger();
        QCOMPARE(w().txtInline->text(), QStringLiteral("a[]c"));
        QCOMPARE(QApplication::focusWidget(), w().txtInline);
        w().txtInline->undo();
        QCOMPARE(w().txtInline->text(), QStringLiteral("abc"));
        w().txtInline->setCursorPosition(3);
        trigger("mnu_RegExChar_5");
        QCOMPARE(w().txtInline->text(), QStringLiteral("abc[^]"));
        // The previous entry left the caret behind its text, so this one is appended after "[^]".
        trigger("mnu_RegExChar_6");
        QCOMPARE(w().txtInline->text(), QStringLiteral("abc[^]\\d"));
    }

    void copyAndCopyAll()
    {
        search(Record, QStringLiteral("cat"));
        // Moves from the first result to the second, so that copying the current line can be told
        // apart from copying the first.
        trigger("mnu_find_2");
        trigger("mnu_ilsCopyCmds_0");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("18 > CAT"));
        trigger("mnu_ilsCopyCmds_1");
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("4 > cat\n18 > CAT\n23 > cat"));
    }

    void clickSelectsTheMatch()
    {
        search(Record, QStringLiteral("cat"));
        const QRect second = list()->visualItemRect(list()->item(1));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(list()->currentRow(), 1);
        QCOMPARE(shownSelection(), QStringLiteral("CAT"));
        QCOMPARE(QApplication::focusWidget(), box());

        // A second click on the current result selects it again.
        box()->setCaret(0);
        // The current row does not change on this click, so the selection has to follow from the
        // click itself and not from a change of row alone.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(box()->selStart(), 18);
        QCOMPARE(box()->selLength(), 3);

        // A result with a negative offset selects nothing.
        auto *odd = new QListWidgetItem(QStringLiteral("-1 > cat"), list());
        // The offset is set before the item becomes current, because making it current is what
        // triggers the selection.
        odd->setData(Qt::UserRole, -1);
        box()->setCaret(2);
        list()->setCurrentItem(odd);
        QCOMPARE(box()->selStart(), 2);
        QCOMPARE(box()->selLength(), 0);
    }

    void rightClickChoosesAndOpensThePopup()
    {
        search(Record, QStringLiteral("cat"));
        const QRect third = list()->visualItemRect(list()->item(2));
        // The press alone must choose the row and ask for the popup; no release follows.
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, third.center());
        QCOMPARE(list()->currentRow(), 2);
        QCOMPARE(list()->selectedItems(), QList<QListWidgetItem *>{list()->item(2)});
        QCOMPARE(box()->selStart(), 23);
        QCOMPARE(m_popups, QList<QMenu *>{w().findChild<QMenu *>(QStringLiteral("mnu_ilsPopUp"))});
        QCOMPARE(m_popups.first()->actions(),
                 (QList<QAction *>{m_find->mnu_ilsCopyCmds[0], m_find->mnu_ilsCopyCmds[1]}));

        // Below the last item: no popup, the current result stays.
        const QPoint below(third.center().x(), third.bottom() + 40);
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(list()->currentRow(), 2);
        QCOMPARE(m_popups.size(), 1);

        // An empty pane opens nothing.
        list()->clear();
        // The pane no longer has an item at this point, although the third one stood there before
        // clear().
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, third.center());
        QCOMPARE(m_popups.size(), 1);
    }

    // A pattern that backtracks without end on every line: lines of "a"s
    // that end in "b" under (a+)+$. The first lines match at once.
    static QString runawayRecord()
    {
        // "aaa" matches at 0. The second line starts at 5, and its "aaaa" matches at 6 after the
        // "x". The first runaway line starts at 12.
        QStringList lines{QStringLiteral("aaa"), QStringLiteral("xaaaa")};
        for (int i = 0; i < 2000; ++i)
            lines.append(QString(60, u'a') + u'b');
        return lines.join(QStringLiteral("\r\n"));
    }

    // A chosen result stands in the middle of the pane, not on its last line.
    void resultLandsInTheMiddle()
    {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines.append(QStringLiteral("row %1").arg(i));
        // Row 150 of 300 has enough text on both sides for the box to scroll it to the middle;
        // near either end it could not.
        lines[150] = QStringLiteral("the mark is here");
        search(lines.join(QStringLiteral("\r\n")), QStringLiteral("mark"));
        QCOMPARE(shownSelection(), QStringLiteral("mark"));
        const QRect caret = box()->cursorRect();
        const int middle = box()->viewport()->height() / 2;
        // One caret height of tolerance, since the box need not be able to centre a line to the
        // pixel.
        QVERIFY2(qAbs(caret.center().y() - middle) <= caret.height(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(caret.center().y()).arg(middle)));
    }

    void runawayPatternStopsAtTheBudget_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("status");
        QTest::newRow("English") << false << "Search stopped: the pattern takes too long";
        QTest::newRow("Chinese") << true << QString::fromUtf8("查找已停止：表达式耗时过长");
    }
    void runawayPatternStopsAtTheBudget()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, status);
        app().chinese = chinese;
        // Checks the default budget before it is shortened to keep the test quick.
        QCOMPARE(m_find->timeBudgetMs, 2000);
        m_find->timeBudgetMs = 300;
        QElapsedTimer clock;
        clock.start();
        search(runawayRecord(), QStringLiteral("(a+)+$"));
        // Far above the 300 ms budget, to allow for slow machines, yet low enough to catch a
        // search that ignores the budget.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // What was found before the stop is listed and the first one chosen.
        QCOMPARE(itemTexts(list()), (QStringList{"0 > aaa", "6 > aaaa"}));
        QVERIFY(!list()->isHidden());
        QCOMPARE(box()->selStart(), 0);
        QCOMPARE(box()->selLength(), 3);
        // The stop message takes the place of the match count, even though two matches are listed.
        QCOMPARE(w().ucStatusLeft->Caption(), status);
        // The window takes input again.
        QTest::keyClicks(w().txtInline, QStringLiteral("x"));
        QCOMPARE(w().txtInline->text(), QStringLiteral("(a+)+$x"));
    }

    void runawayPatternWithoutMatchesSaysSo()
    {
        m_find->timeBudgetMs = 200;
        w().ucStatusLeft->setCaption(QStringLiteral("before"));
        // Cuts off the 12 characters of the two matching lines and their breaks, leaving only
        // lines on which the pattern fails. The pane was closed and stays so, but the caption
        // still changes.
        search(runawayRecord().mid(12), QStringLiteral("(a+)+$"));
        QCOMPARE(list()->count(), 0);
        QVERIFY(list()->isHidden());
        QCOMPARE(w().ucStatusLeft->Caption(),
                 QStringLiteral("Search stopped: the pattern takes too long"));
    }

    // Esc stops a long search long before its budget; the key does not also
    // empty the find box, and nothing else typed meanwhile reaches the window.
    void escStopsTheSearch()
    {
        // Ten minutes, so that only Esc can end the search within the time checked below.
        m_find->timeBudgetMs = 600000;
        // search() returns only when the search is over, so this timer has to fire while it runs;
        // the search must let events through for that. Z is sent first to show that it is
        // swallowed.
        QTimer::singleShot(200, w().txtInline, [this] {
            QTest::keyClick(w().txtInline, Qt::Key_Z);
            QTest::keyClick(w().txtInline, Qt::Key_Escape);
        });
        QElapsedTimer clock;
        clock.start();
        search(runawayRecord(), QStringLiteral("(a+)+$"));
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(itemTexts(list()), (QStringList{"0 > aaa", "6 > aaaa"}));
        QCOMPARE(w().ucStatusLeft->Caption(),
                 QStringLiteral("Search stopped: the pattern takes too long"));
        // Neither the "z" nor the emptying that Esc does outside a search may show here.
        QCOMPARE(w().txtInline->text(), QStringLiteral("(a+)+$"));
    }

    // With the menu tree in place: its keys and the "Find:" label reach the
    // inline find's commands and menus.
    void keysAndLabelOfTheWindow()
    {
        MenuTree &tree = MenuTree::attach(w());
        QList<QMenu *> opened;
        // The tree has its own popup hook, apart from the inline find's, and menus opened by its
        // keys and labels come through this one.
        tree.openPopup = [&opened](QMenu *menu, const QPoint &) { opened.append(menu); };

        search(Record, QStringLiteral("cat"));
        QCOMPARE(list()->currentRow(), 0);
        QTest::keyClick(box(), Qt::Key_F3);
        QCOMPARE(list()->currentRow(), 1);
        QTest::keyClick(box(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(box(), Qt::Key_F3, Qt::ShiftModifier);
        // From row 1 the first step back reaches row 0 and the second wraps round to row 2.
        QCOMPARE(list()->currentRow(), 2);

        // Empties the find box; otherwise Ctrl+F would keep the typed pattern instead of proposing
        // the selection.
        QTest::keyClick(w().txtInline, Qt::Key_Escape);
        box()->setSelection(4, 7);
        QTest::keyClick(box(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w().txtInline->text(), QStringLiteral("cat.*sat"));
        QCOMPARE(QApplication::focusWidget(), w().txtInline);

        QTest::keyClick(w().txtInline, Qt::Key_Slash, Qt::ControlModifier);
        QTest::mouseClick(w().lblRemarks[1], Qt::RightButton);
        // One request from Ctrl+/ in the find box and one from the right click on the label, both
        // for the same menu.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), m_find->mnu_rePopUp);
        QCOMPARE(opened.at(1), m_find->mnu_rePopUp);
        QCOMPARE(m_find->mnu_rePopUp->actions().size(), 14);
    }
};

QTEST_MAIN(TestInlineFindUi)
#include "tst_inlinefind_ui.moc"
