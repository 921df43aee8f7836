// The font and size lists behind the "f" and "s" menus: building, restoring
// the stored choice with its fallbacks, the selection handlers, Smaller /
// Reset / Larger and the Ctrl+wheel zoom.

#include "startup/appstate.h"
#include "startup/settingskeys.h"
#include "support/testenvironment.h"
#include "ui/displaysettings.h"
#include "ui/frmmain.h"
#include "widgets/fontchoice.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/windowservices.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace zettors;

namespace
{

// Delivers one wheel step to the target before returning, so the caller can check the new size on
// its next line. A delta of 120 is one notch away from the user, -120 one notch towards the user.
void wheel(QWidget *target, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(5, 5);
    // The delta goes into the vertical angle; the pixel delta stays empty, as with an ordinary
    // mouse wheel.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // The event lives on the stack, so it has to be sent and not posted: a posted event must be on
    // the heap and is handled later.
    QApplication::sendEvent(target, &event);
}

// Row that a missing or unusable font setting should select: the first match for the default font,
// ignoring case, or row 0 if the list lacks it.
int expectedDefaultIndex(const QListWidget *names)
{
    for (int i = 0; i < names->count(); ++i) {
        if (names->item(i)->text().compare(defaultFontName(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

} // namespace

// Tests write the settings they need, open a window with start() and then compare four things that
// must agree: the selected list row, the checked menu entry, the font of the text box and the
// stored setting. In the size menu the entry index is the list row plus 4, because Smaller, Reset,
// Larger and a separator come first; in the font menu index and row are the same.
class TestDisplaySettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        app().settingsFile = m_env.path("Zettors.ini");
        app().handOverFile = m_env.path("snippet.tmp");
        // m_env lasts for the whole run, so settings stored by the previous test would still be
        // there. The file is removed before each test and each data row.
        QFile::remove(app().settingsFile);
    }

    void cleanup()
    {
        delete m_w;
        // Cleared because some tests delete the window themselves and may stop before opening
        // another; deleting a null pointer then does nothing.
        m_w = nullptr;
    }

    void listsAndMenus()
    {
        start();
        QListWidget *names = m_w->lstFontNames;
        QVERIFY(names->count() > 0);
        const QStringList installed = QFontDatabase::families();
        QStringList listed;
        for (int i = 0; i < names->count(); ++i) {
            const QString name = names->item(i)->text();
            listed << name;
            QVERIFY2(installed.contains(name), qPrintable(name));
            QAction *entry = m_settings->fontEntry(i);
            QVERIFY(entry);
            QCOMPARE(entry->text(), name);
            QVERIFY(m_settings->fontMenu()->actions().contains(entry));
        }
        // One past the last font gives null, which fontMenuSelects() uses as the end of its loop.
        QVERIFY(!m_settings->fontEntry(names->count()));
        QStringList sorted = listed;
        sorted.sort();
        QCOMPARE(listed, sorted);
        // The default font is always offered, and only the families the
        // rule lets in besides it: on this system's families, DejaVu and
        // WenQuanYi are in, OpenSymbol and the aliases are out.
        QVERIFY(listed.contains(defaultFontName()));
        // These are checked only where installed, so the test also runs on systems without them.
        // The names in the next loop need no such test, as a family that is absent is not listed
        // either.
        for (const char *name : {"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei"}) {
            if (installed.contains(QLatin1String(name)))
                QVERIFY2(listed.contains(QLatin1String(name)), name);
        }
        for (const char *name : {"OpenSymbol", "Sans Serif", "Monospace", "DejaVu Math TeX Gyre"})
            QVERIFY2(!listed.contains(QLatin1String(name)), name);

        const QStringList sizes{"6",  "6.5", "7.5",  "8",  "9",  "10", "10.5", "11",
                                "12", "13",  "13.5", "14", "16", "18", "20",   "24",
                                "26", "28",  "32",   "36", "48", "56", "64",   "72"};
        QCOMPARE(m_w->lstFontSizes->count(), 24);
        const QList<QAction *> menu = m_settings->sizeMenu()->actions();
        // 24 sizes plus the four leading entries: Smaller, Reset, Larger and the separator at
        // index 3.
        QCOMPARE(menu.size(), 28);
        QCOMPARE(menu.at(0), m_settings->sizeEntry(0));
        QVERIFY(menu.at(3)->isSeparator());
        for (int i = 0; i < 24; ++i) {
            QCOMPARE(m_w->lstFontSizes->item(i)->text(), sizes.at(i));
            QCOMPARE(menu.at(i + 4)->text(), sizes.at(i));
            // The object name carries the menu index, not the list row: size 6 is row 0 but
            // mnu_sizes_4.
            QCOMPARE(menu.at(i + 4)->objectName(), QStringLiteral("mnu_sizes_%1").arg(i + 4));
        }
    }

    void fontListRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow("preferred") << "Tahoma" << true;
        // Names are compared exactly here, unlike the stored font name, which is matched ignoring
        // case in restoreFont().
        QTest::newRow("preferred, other case") << "tahoma" << false;
        QTest::newRow("Linux family") << "DejaVu Sans Mono" << true;
        QTest::newRow("Chinese with fragment") << QString::fromUtf8("文泉驿微米黑") << true;
        QTest::newRow("Chinese without fragment") << QString::fromUtf8("文泉驿") << false;
        // Having a Chinese character somewhere is not enough; a name that begins with Latin
        // letters is left out.
        QTest::newRow("fragment not first") << QString::fromUtf8("Font 黑") << false;
        QTest::newRow("other") << "Comic Sans MS" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fontListRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QCOMPARE(qualifiesForFontList(name), listed);
    }

    void restoreSize_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("absent") << QString() << 3;
        // Row 0 holds size 6, but a stored 0 is treated like an absent or unreadable value and
        // gives row 3, size 8.
        QTest::newRow("0 gives 8, never 6") << "0" << 3;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("last") << "23" << 23;
        QTest::newRow("past the last") << "24" << 3;
        QTest::newRow("negative") << "-4" << 3;
        QTest::newRow("not a number") << "big" << 3;
    }
    void restoreSize()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        // The "absent" row holds a null string and writes nothing, so the key is really missing
        // instead of present and empty.
        if (!stored.isNull())
            writeSetting(Setting::fontSize, stored);
        start();
        QCOMPARE(m_w->lstFontSizes->currentRow(), index);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(),
                 m_w->lstFontSizes->item(index)->text().toDouble());
        // Row 3 is menu entry 7, past the four leading entries.
        QVERIFY(m_settings->sizeEntry(index + 4)->isChecked());
        // The row in use is written back, so a bad value is replaced at start: a stored "24"
        // becomes "3".
        QCOMPARE(readSetting(Setting::fontSize), QString::number(index));
    }

    void restoreFont_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("not installed") << "missing";
        QTest::newRow("first entry") << "first";
        QTest::newRow("later entry, other case") << "last";
        QTest::newRow("absent") << "absent";
    }
    // Opens the window twice: once to learn which fonts this system lists, then again with a
    // setting made from that list.
    void restoreFont()
    {
        QFETCH(QString, which);
        // The list's content depends on the installed fonts; learn it first.
        start();
        QStringList names;
        for (int i = 0; i < m_w->lstFontNames->count(); ++i)
            names << m_w->lstFontNames->item(i)->text();
        const int defaultIndex = expectedDefaultIndex(m_w->lstFontNames);
        if (which == "last" && names.size() < 2)
            QSKIP("needs two listed fonts");
        delete m_w;
        m_w = nullptr;
        // The first start stored a font name of its own. Left in place, it would make the "absent"
        // case a restored choice.
        QFile::remove(app().settingsFile);

        // Stays the default for "first" as well: a stored name found at row 0 counts as no choice,
        // just as a stored size of 0 does. Only "last" expects another row.
        int expected = defaultIndex;
        if (which == "missing")
            writeSetting(Setting::fontName, QStringLiteral("No Such Font Family"));
        else if (which == "first")
            writeSetting(Setting::fontName, names.first());
        else if (which == "last") {
            // Stored in capitals to show that matching ignores case; the setting is afterwards
            // rewritten in the spelling of the list.
            writeSetting(Setting::fontName, names.last().toUpper());
            expected = int(names.size()) - 1;
        }
        start();
        QCOMPARE(m_w->lstFontNames->currentRow(), expected);
        QCOMPARE(m_w->txtTarget()->font().family(), names.at(expected));
        QCOMPARE(readSetting(Setting::fontName), names.at(expected));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(m_settings->fontEntry(i)->isChecked(), i == expected);
    }

    void restoreColors()
    {
        // The lowest byte of a stored colour is red, then green, then blue. So 255 is pure red and
        // 65536 * 255 pure blue.
        writeSetting(Setting::foreColor, QString::number(255));         // red
        writeSetting(Setting::backColor, QString::number(65536 * 255)); // blue
        start();
        for (QWidget *box :
             {static_cast<QWidget *>(m_w->txtTarget()), static_cast<QWidget *>(m_w->lstHeads),
              static_cast<QWidget *>(m_w->lstInLineSrch)}) {
            QCOMPARE(boxForeColor(box), QColor(255, 0, 0));
            QCOMPARE(boxBackColor(box), QColor(0, 0, 255));
        }
        // Default colours when nothing is stored: black on B7CEC6.
        delete m_w;
        m_w = nullptr;
        QFile::remove(app().settingsFile);
        start();
        QCOMPARE(boxForeColor(m_w->txtTarget()), QColor(0, 0, 0));
        // Hex B7CEC6 read from the low byte up: C6 is red 198, CE is green 206, B7 is blue 183.
        QCOMPARE(boxBackColor(m_w->lstHeads), QColor(198, 206, 183));
    }

    void fontMenuSelects()
    {
        start();
        if (m_w->lstFontNames->count() < 2)
            QSKIP("needs two listed fonts");
        // Picks a row that is not current, so that the trigger has to change the selection.
        const int other = m_w->lstFontNames->currentRow() == 0 ? 1 : 0;
        const QString name = m_w->lstFontNames->item(other)->text();
        m_settings->fontEntry(other)->trigger();
        QCOMPARE(m_w->lstFontNames->currentRow(), other);
        QCOMPARE(m_w->txtTarget()->font().family(), name);
        QCOMPARE(readSetting(Setting::fontName), name);
        // Exactly one entry may be checked, so the previous one must have lost its mark.
        for (int i = 0; m_settings->fontEntry(i); ++i)
            QCOMPARE(m_settings->fontEntry(i)->isChecked(), i == other);
        // Choosing the checked entry again keeps it checked.
        m_settings->fontEntry(other)->trigger();
        // A plain checkable action turns itself off when triggered again, so the mark has to be
        // held or restored.
        QVERIFY(m_settings->fontEntry(other)->isChecked());
        // The lists keep their own font.
        QVERIFY(m_w->lstHeads->font().family() != name || name == defaultFontName());
    }

    void smallerAndLargerAtTheEnds()
    {
        start();
        QAction *smaller = m_settings->sizeEntry(0);
        QAction *larger = m_settings->sizeEntry(2);
        QVERIFY(smaller->isEnabled() && larger->isEnabled());

        m_settings->sizeEntry(4)->trigger(); // size 6
        QCOMPARE(m_w->lstFontSizes->currentRow(), 0);
        QVERIFY(!smaller->isEnabled());
        QVERIFY(larger->isEnabled());
        QCOMPARE(readSetting(Setting::fontSize), QStringLiteral("0"));
        // Called directly because a disabled action ignores trigger(). The handler itself must
        // stop at row 0 and not step to -1.
        m_settings->mnu_sizes_Click(0);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 0);

        larger->trigger();
        QCOMPARE(m_w->lstFontSizes->currentRow(), 1);
        QVERIFY(smaller->isEnabled());
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 6.5);

        // 27 - 4 gives row 23, the last one.
        m_settings->mnu_sizes_Click(27); // size 72
        QCOMPARE(m_w->lstFontSizes->currentRow(), 23);
        QVERIFY(!larger->isEnabled());
        QVERIFY(smaller->isEnabled());
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 72.0);
        // Larger at the top end, again past the disabled action: the row must stay at 23.
        m_settings->mnu_sizes_Click(2);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 23);
        smaller->trigger();
        QCOMPARE(m_w->lstFontSizes->currentRow(), 22);
        QVERIFY(larger->isEnabled());
        // Only the current size is checked; Smaller, Reset and Larger never are.
        for (int i = 0; i < 28; ++i) {
            // Index 3 is the separator. The current row 22 is entry 26.
            if (i != 3)
                QCOMPARE(m_settings->sizeEntry(i)->isChecked(), i == 22 + 4);
        }
    }

    void resetAnsweredNo()
    {
        start();
        // 14 - 4 gives row 10, which is also the number that gets stored: the setting holds the
        // row and not the point size.
        m_settings->mnu_sizes_Click(14); // size 10
        // The first colour is the background, the second the text. The boxes are painted but
        // nothing is stored, which the last check of this test relies on.
        m_settings->applyColors(QColor(1, 2, 3), QColor(4, 5, 6));
        const QString storedFont = readSetting(Setting::fontName);
        // The prompt is not handed to anything; creating it is enough for the question to reach
        // it. It must exist, with an answer queued, before Reset is triggered.
        ScriptedPrompt prompt;
        prompt.enqueue(PromptAnswer::No);
        m_settings->sizeEntry(1)->trigger();
        QCOMPARE(prompt.asked().size(), 1);
        const PromptQuestion &q = prompt.asked().first();
        QCOMPARE(q.text, QStringLiteral("Load default display settings?   "));
        QCOMPARE(q.buttons, PromptButtons::YesNo);
        QCOMPARE(q.icon, PromptIcon::Question);
        QCOMPARE(q.defaultButton, PromptAnswer::Yes);
        QCOMPARE(q.title, QStringLiteral("Zettors"));
        QCOMPARE(m_w->lstFontSizes->currentRow(), 10);
        QCOMPARE(readSetting(Setting::fontSize), QStringLiteral("10"));
        QCOMPARE(readSetting(Setting::fontName), storedFont);
        QCOMPARE(boxBackColor(m_w->txtTarget()), QColor(1, 2, 3));
        // Colours are stored by Reset and the options dialog only.
        QCOMPARE(readSetting(Setting::backColor, QStringLiteral("absent")),
                 QStringLiteral("absent"));
    }

    void resetAnsweredYes()
    {
        // Each setting starts away from its default, so every check below shows a change made by
        // Reset: red text on black at row 20.
        writeSetting(Setting::foreColor, QStringLiteral("255"));
        writeSetting(Setting::backColor, QStringLiteral("0"));
        writeSetting(Setting::fontSize, QStringLiteral("20"));
        start();
        // Reset can only be seen to change the font if a second one is listed to switch to first.
        QVERIFY(m_w->lstFontNames->count() > 1);
        const int other = m_w->lstFontNames->item(0)->text() == defaultFontName() ? 1 : 0;
        // Font entries have no leading commands, so the index is the list row without an offset.
        m_settings->mnu_fonts_Click(other);
        QVERIFY(m_w->txtTarget()->font().family() != defaultFontName());
        ScriptedPrompt prompt;
        prompt.enqueue(PromptAnswer::Yes);
        m_settings->mnu_sizes_Click(1);
        QCOMPARE(prompt.asked().size(), 1);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 8.0);
        QCOMPARE(readSetting(Setting::fontSize), QStringLiteral("3"));
        QCOMPARE(readSetting(Setting::foreColor), QStringLiteral("0"));
        // 183 * 65536 + 206 * 256 + 198 = 12046022, the default background with red in the lowest
        // byte.
        QCOMPARE(readSetting(Setting::backColor), QStringLiteral("12046022"));
        for (QWidget *box :
             {static_cast<QWidget *>(m_w->txtTarget()), static_cast<QWidget *>(m_w->lstHeads),
              static_cast<QWidget *>(m_w->lstInLineSrch)}) {
            QCOMPARE(boxBackColor(box), QColor(198, 206, 183));
            QCOMPARE(boxForeColor(box), QColor(0, 0, 0));
        }
        // The default font is in the list, so Reset always chooses it.
        QCOMPARE(m_w->lstFontNames->currentItem()->text(), defaultFontName());
        QCOMPARE(readSetting(Setting::fontName), defaultFontName());
        QCOMPARE(m_w->txtTarget()->font().family(), defaultFontName());
    }

    void resetInChinese()
    {
        app().chinese = true;
        start();
        ScriptedPrompt prompt;
        prompt.enqueue(PromptAnswer::No);
        m_settings->mnu_sizes_Click(1);
        // Set back before the first check: a failing QCOMPARE leaves the function at once, and
        // app() is shared with the tests that follow.
        app().chinese = false;
        QCOMPARE(prompt.asked().size(), 1);
        QCOMPARE(prompt.asked().first().text, QString::fromUtf8("恢复默认显示设置?   "));
    }

    void ctrlWheelOnTheRecordBoxes()
    {
        start();
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        // Sent to the viewport, the child widget of a scroll area that receives the wheel over its
        // text. Towards the user means one row smaller, 3 to 2.
        wheel(m_w->txtShowWrap->viewport(), -120, Qt::ControlModifier); // towards the user
        QCOMPARE(m_w->lstFontSizes->currentRow(), 2);
        wheel(m_w->txtShowWrap->viewport(), 120, Qt::ControlModifier);
        // Each notch moves one row, so two notches go from 2 to 4.
        wheel(m_w->txtShowWrap->viewport(), 120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 4);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 9.0);
        // Without Ctrl the wheel belongs to scrolling and must leave the size alone.
        wheel(m_w->txtShowWrap->viewport(), -120, Qt::NoModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 4);
        // Both record boxes step the same size list: the count goes on from row 4, which was
        // reached over the other box.
        wheel(m_w->txtShowNoWrap->viewport(), 120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 5);

        // The ends change nothing.
        m_settings->mnu_sizes_Click(4);
        wheel(m_w->txtShowWrap->viewport(), -120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 0);
        m_settings->mnu_sizes_Click(27);
        wheel(m_w->txtShowWrap->viewport(), 120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 23);

        // At row 23 a notch towards the user would normally give 22, so an unchanged row shows
        // that the wheel is no longer handled.
        m_settings->unhookWheel();
        wheel(m_w->txtShowWrap->viewport(), -120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 23);
    }

    // Over a record box's scroll bars the wheel zooms as over its text; a
    // plain wheel there still scrolls.
    void ctrlWheelOverTheScrollBars()
    {
        start();
        RecordTextBox *box = m_w->txtShowWrap;
        // 400 lines do not fit into a window 500 high, so the vertical bar gets a range to scroll
        // in.
        box->setBoxText(QStringLiteral("line\r\n").repeated(400));
        m_w->resize(700, 500);
        m_w->show();
        // The scroll bar has its final range only once the window is laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        wheel(box->verticalScrollBar(), 120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 4);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        // The event is sent straight to the bar, so this works whether or not the box shows one at
        // the moment.
        wheel(m_w->txtShowNoWrap->horizontalScrollBar(), -120, Qt::ControlModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        wheel(box->verticalScrollBar(), -120, Qt::NoModifier);
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        // Scrolled down from 0 with the size unchanged: the plain wheel got through to the bar.
        QVERIFY(box->verticalScrollBar()->value() > 0);
    }

    void ctrlWheelElsewhereDoesNothing()
    {
        start();
        // The lists receive the wheel on their viewports, the line edit on itself. Row 3 leaves
        // room below, so an unchanged row means the wheel was ignored and not stopped at the end.
        for (QWidget *target : {m_w->lstHeads->viewport(), m_w->lstInLineSrch->viewport(),
                                static_cast<QWidget *>(m_w->txtKey)}) {
            wheel(target, -120, Qt::ControlModifier);
            wheel(target, -120, Qt::ControlModifier);
            QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        }
    }

    void takesOverExistingEntries()
    {
        // Does not use start(), because the action and the menu must belong to the window, under
        // their object names, before attach() and buildFontMenus() run.
        m_w = new frmMain;
        auto *placeholder = new QAction(m_w);
        placeholder->setObjectName(QStringLiteral("mnu_sizes_2"));
        auto *menu = new QMenu(m_w);
        menu->setObjectName(QStringLiteral("mnu_fontsizes"));
        m_settings = &DisplaySettings::attach(*m_w);
        // Attaching twice gives the same object, so one window has one DisplaySettings.
        QCOMPARE(&DisplaySettings::attach(*m_w), m_settings);
        m_settings->readDisplaySettings();
        m_settings->buildFontMenus();
        m_settings->applyDisplaySettings();
        QCOMPARE(m_settings->sizeEntry(2), placeholder);
        QCOMPARE(m_settings->sizeMenu(), menu);
        QCOMPARE(menu->actions().size(), 28);
        placeholder->trigger();
        // Entry 2 is Larger, so the action that was taken over must now step from row 3 to row 4.
        QCOMPARE(m_w->lstFontSizes->currentRow(), 4);
        // Building again replaces the entries instead of adding more.
        m_settings->buildFontMenus();
        QCOMPARE(menu->actions().size(), 28);
    }

private:
    // Opens a window and restores the stored display settings into it. A test has to write its
    // settings before this call, and one that already has a window must delete it first, as
    // restoreFont() does, since m_w is simply overwritten.
    void start()
    {
        m_w = new frmMain;
        m_settings = &DisplaySettings::attach(*m_w);
        m_settings->readDisplaySettings();
        m_settings->buildFontMenus();
        m_settings->applyDisplaySettings();
    }

    test::TestEnvironment m_env;
    frmMain *m_w = nullptr;
    // Comes from attach() for the current m_w and is not deleted by the tests; it has to be
    // fetched again whenever the window is replaced.
    DisplaySettings *m_settings = nullptr;
};

QTEST_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
