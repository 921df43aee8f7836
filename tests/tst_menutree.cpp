#include "menuwindow.h"

#include "browse/titlelist_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/settingskeys.h"
#include "transfer/exportwiring_ui.h"
#include "transfer/importcommands_ui.h"
#include "ui/databasecommands.h"
#include "ui/displaywiring.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>

using namespace zettors;
using test::MenuWindow;

namespace
{

// One line of the expected tree: depth, object name, English and Chinese
// captions (nullptr: the same in both), key, and the state after the window
// has initialised and shown its first record.
enum : unsigned { Sep = 1, Chk = 2, Checked = 4, Hid = 8, Off = 16, Menu = 32 };
// The name is the object name, which the tests also use to find entries. The flags are bits and
// are combined with |; Off is given for visible entries alone, as walk does not report a hidden
// entry as disabled.
struct Expected {
    int depth;
    const char *name;
    const char *en;
    const char *zh;
    // Spelled as QKeySequence writes portable text. A key that stands in the caption after a tab
    // is mere text and gets no entry here: mnu_lpu_delete shows Del but has an empty key.
    const char *key;
    unsigned flags;
};

// Written out by hand from the program's menu description, in display order.
const Expected kTree[] = {
    // the bar, left to right
    {0, "mnu_View", "&Home", "开始(&S)", "", Menu},
    {1, "mnu_Paste", "&Paste New", "从剪贴板新增", "F5", 0},
    {1, "mnu_srchfield", "&New Search", "搜索(&R)", "Ctrl+G", 0},
    {1, "mnu_txtpastego1", "Paste && &Go", "粘贴并转到(&G)", "Ctrl+B", 0},
    {1, "mnu_break1", "", nullptr, "", Sep},
    {1, "mnu_import", "I&mport ...", "导入(&I)", "Ctrl+O", 0},
    {1, "mnu_export", "&Export ...", "导出(&E)", "F6", 0},
    {1, "mnu_break2", "", nullptr, "", Sep},
    {1, "mnu_Print", "Exter&nal Editor", "外部编辑器", "Ctrl+P", 0},
    // shown only while the record's source can be opened; this one has none
    {1, "mnu_viewsrc", "View So&urce", "查看原文件", "F2", Hid},
    {1, "mnu_break3", "", nullptr, "", Sep},
    {1, "mnu_chkwrap", "&Word Wrap", "自动换行", "Ctrl+W", Chk | Checked},
    {1, "mnu_hidelst", "&Hide List", "隐藏列表(&H)", "F4", Chk},
    {1, "mnu_ezdel", "Eas&y Delete", "快速删除(&Y)", "", Chk},
    {1, "mnu_ontop", "&Top Level", "窗体置顶(&T)", "Ctrl+F11", Chk},
    {1, "mnu_break5", "", nullptr, "", Sep},
    {1, "mnu_desklink", "Create Desktop &Link", "创建桌面快捷方式(&L)", "", 0},
    {1, "mnu_break4", "", nullptr, "", Sep},
    {1, "mnu_options", "&Options...", "选项设置(&P) ...", "Ctrl+F12", 0},
    {1, "mnu_break6", "", nullptr, "", Sep},
    {1, "mnu_quit", "E&xit", "退出(&X)", "", 0},
    {0, "mnu_edit", "&Edit", "编辑(&E)", "", Menu},
    {1, "mnu_txtops_0", "Select &All", "全选(&A)", "Ctrl+A", 0},
    {1, "mnu_txtops_1", "&Clear Text", "清除(&C)", "Ctrl+E", 0},
    {1, "mnu_txtops_2", "", nullptr, "", Sep},
    {1, "mnu_txtops_3", "Insert &Date", "插入日期", "Ctrl+F5", 0},
    {1, "mnu_txtops_4", "Switch Case", "切换大小写", "Ctrl+U", Chk},
    {1, "mnu_txtops_5", "&Trim Text", "清理文本", "Ctrl+T", 0},
    {1, "mnu_txtops_6", "", nullptr, "", Sep},
    {1, "mnu_find_0", "&Find Inline", "查找", "Ctrl+F", 0},
    {1, "mnu_find_1", "Find Pre&vious", "上一个", "Shift+F3", 0},
    {1, "mnu_find_2", "Find &Next", "下一个", "F3", 0},
    {0, "mnu_dbfPopUp", "&Data", "数据(&D)", "", Menu},
    {1, "mnu_dbcreate", "New Data&base", "新建数据库(&N)", "", 0},
    {1, "mnu_splitter_dbcreate", "", nullptr, "", Sep},
    {1, "mnu_toolsentry", "&Tools", "维护(&T)", "", Menu},
    {2, "mnu_delvisible", "Delete Visib&le", "批量删除(&L)", "", Hid},
    {2, "mnu_remdups", "Remove D&uplicates", "清除重复项(&U)", "", 0},
    {2, "mnu_fixerrors", "Fi&x Errors", "修复错误(&X)", "", 0},
    {2, "mnu_trimtitles", "Trim &Titles", "精简标题(&T)", "", 0},
    {2, "mnu_shrinkdata", "Co&mpact Data", "压缩数据库(&K)", "", 0},
    {1, "mnu_splitter_errfree", "", nullptr, "", Sep},
    {1, "mnu_dbops_0", "&Create Table ...", "创建表(&C) ...", "Ctrl+Ins", 0},
    {1, "mnu_dbops_1", "Re&name Table ...", "重命名(&R) ...", "", 0},
    {1, "mnu_dbops_2", "&Drop Table ...", "删除表(&D) ...", "", 0},
    {1, "mnu_break11", "", nullptr, "", Sep},
    {1, "mnu_switchto", "S&witch to", "切换至(&W)", "", Menu},
    {2, "mnu_availdb_0", "t.mdb - Memo", nullptr, "", Chk | Checked},
    {1, "mnu_tools", "", nullptr, "", Sep},
    {1, "mnu_sqlman_0", "&Insert", "插入记录(&I)", "Ctrl+N", 0},
    {1, "mnu_sqlman_1", "D&uplicate", "创建副本(&M)", "Ctrl+M", 0},
    {1, "mnu_sqlman_2", "&Delete", "删除记录(&D)", "Ctrl+D", 0},
    {1, "mnu_sqlman_3", "&Save", "保存记录(&S)", "Ctrl+S", 0},
    {1, "mnu_sqlman_4", "", nullptr, "", Sep},
    {1, "mnu_sqlman_5", "&Refresh", "刷新(&R)", "Ctrl+R", 0},
    // the command bar
    {0, "mnu_top_0", "+", nullptr, "", 0},
    {0, "mnu_top_1", "#", nullptr, "", 0},
    {0, "mnu_top_2", "x", nullptr, "", 0},
    // Save: enabled only while the shown record has unsaved edits
    {0, "mnu_top_3", "=", nullptr, "", Off},
    {0, "mnu_top_4", "0", nullptr, "", Hid},
    {0, "mnu_top_5", "<", nullptr, "", 0},
    {0, "mnu_top_6", ">", nullptr, "", 0},
    {0, "mnu_top_7", "@", nullptr, "", 0},
    {0, "mnu_top_8", "Z", nullptr, "", 0},
    {0, "mnu_top_9", "||", nullptr, "", 0},
    {0, "mnu_top_10", "H", nullptr, "", 0},
    {0, "mnu_top_11", "O", nullptr, "", Hid},
    // the right end of the bar
    {0, "mnu_fontfaces", "f", nullptr, "", Menu},
    {0, "mnu_fontsizes", "s", nullptr, "", Menu},
    {1, "mnu_sizes_0", "&Smaller", "缩小", "F7", 0},
    {1, "mnu_sizes_1", "&Reset", "默认", "F9", 0},
    {1, "mnu_sizes_2", "&Larger", "放大", "F8", 0},
    {1, "mnu_sizes_3", "", nullptr, "", Sep},
    {0, "mnu_help", "?", nullptr, "", 0},
    // the popups
    {0, "mnu_lstPopUp", "", nullptr, "", Menu},
    {1, "mnu_lpu_delete", "&Delete\tDel", "删除(&D)\tCtrl+D", "", 0},
    {1, "mnu_lst_sep0", "", nullptr, "", Sep},
    {1, "mnu_setsticky", "S&tick to Top", "置顶(&T)", "", 0},
    {1, "mnu_nosticky", "&Unstick", "取消置顶(&U)", "", 0},
    {1, "mnu_lst_sep1", "", nullptr, "", Sep},
    {1, "mnu_moverec", "Mo&ve to", "移动至", "", Menu},
    {2, "mnu_avtables_0", "Memo", nullptr, "", Off},
    {1, "mnu_lstImport", "&Import ...", "导入(&I) ...", "", Hid},
    {1, "mnu_lstExport", "&Export ...\tF6", "导出(&E) ...\tF6", "", 0},
    {1, "mnu_lst_sep2", "", nullptr, "", Sep},
    {1, "mnu_lstNotepad2", "Exter&nal Editor", "外部编辑器", "", 0},
    {0, "mnu_txtpopup", "", nullptr, "", Menu},
    {1, "mnu_txtundo", "&Undo", "撤销(&U)\tCtrl+Z", "", 0},
    {1, "mnu_txtsep0", "", nullptr, "", Sep},
    {1, "mnu_txtcut", "Cu&t", "剪切(&T)\tCtrl+X", "", 0},
    {1, "mnu_txtcopy", "&Copy", "复制(&C)\tCtrl+C", "", 0},
    {1, "mnu_txtpaste", "&Paste", "粘贴(&P)\tCtrl+P", "", 0},
    {1, "mnu_txtpastego", "Paste && &Go\tCtrl+B", "粘贴并转到(&G)\tCtrl+B", "", 0},
    {1, "mnu_txtdelete", "&Delete", "删除(&D)\tDel", "", 0},
    {1, "mnu_txtsep1", "", nullptr, "", Sep},
    {1, "mnu_txtselall", "Select &All", "全选(&A)\tCtrl+A", "", 0},
    {1, "mnu_txtcopyall", "Copy A&ll\tAlt+C", "复制全部(&O)\tAlt+C", "", 0},
    {1, "mnu_txtsep2", "", nullptr, "", Sep},
    {1, "mnu_txtjoinlines", "&Join Lines", "合并行(&J)", "", 0},
    {1, "mnu_txtcomplines", "Co&mpress Lines", "压缩行(&M)", "", 0},
    {1, "mnu_rePopUp", "RegE&x", "正则字符(&I)", "", Menu},
    {1, "mnu_txtsep3", "", nullptr, "", Sep},
    {1, "mnu_txtreset", "&Reset", "重置(&R)\tESC", "", 0},
    {0, "mnu_srcPopUp", "", nullptr, "", Menu},
    {1, "mnu_openfile", "&Open", "打开(&O)", "", 0},
    {1, "mnu_openfolder", "Open &Folder", "打开文件夹(&F)", "", 0},
    {0, "mnu_ilsPopUp", "", nullptr, "", Menu},
    {1, "mnu_ilsCopyCmds_0", "&Copy", "复制(&C)", "", 0},
    {1, "mnu_ilsCopyCmds_1", "Copy &All", "复制全部(&A)", "", 0},
    {0, "mnu_soPopUp", "", nullptr, "", Menu},
    {1, "mnu_SortOnTitle", "Order by &Title", "标题排序", "", Chk},
    {1, "mnu_InstantSrch", "Instant &Search", "即时搜索", "", Chk},
};

// Makes one line from either side of the comparison, so that a mismatch reads like a menu entry.
// Depth 1, mnu_chkwrap, its caption, Ctrl+W and Chk | Checked give two blanks, the name, the
// caption in quotes, key=Ctrl+W and [x].
QString describe(int depth, const QString &name, const QString &caption, const QString &key,
                 unsigned flags)
{
    QString line = QString(depth * 2, QLatin1Char(' ')) + name;
    // A separator is compared by place and name alone; its text, key and visibility are left out.
    if (flags & Sep)
        return line + QStringLiteral(" ----");
    line += QStringLiteral(" \"") + caption + QLatin1Char('"');
    if (!key.isEmpty())
        line += QStringLiteral(" key=") + key;
    if (flags & Menu)
        line += QStringLiteral(" menu");
    if (flags & Chk)
        line += flags & Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    if (flags & Hid)
        line += QStringLiteral(" hidden");
    if (flags & Off)
        line += QStringLiteral(" disabled");
    return line;
}

// The entries the database, the columns of the table and the inline find add
// while the program runs are checked by their own tests; the walk lists the
// Switch-to and Move-to entries of this one table only.
bool isRuntimeEntry(const QString &name)
{
    // Matched by prefix, so the number of such entries does not matter. An entry with another name
    // is still listed, and fails the comparison if the table lacks it.
    return name.startsWith(QLatin1String("mnu_AvailFields_")) ||
           name.startsWith(QLatin1String("mnu_RegExChar")) ||
           name.startsWith(QLatin1String("mnu_fonts_"));
}

// Goes depth first: a submenu's own line comes before its entries, which get depth + 1. The table
// is in the same order, so the lines can be compared index by index.
void walk(const QList<QAction *> &actions, int depth, QStringList &lines)
{
    for (QAction *entry : actions) {
        // For a submenu the name and caption are those of the QMenu, while visible and enabled are
        // taken from the action that opens it. It gets no key and skips the runtime filter below.
        if (QMenu *sub = entry->menu()) {
            unsigned flags = Menu;
            if (!entry->isVisible())
                flags |= Hid;
            if (entry->isVisible() && !entry->isEnabled())
                flags |= Off;
            lines.append(describe(depth, sub->objectName(), sub->title(), QString(), flags));
            // The RegEx characters come with the inline find.
            if (sub->objectName() != QLatin1String("mnu_rePopUp"))
                walk(sub->actions(), depth + 1, lines);
            continue;
        }
        if (isRuntimeEntry(entry->objectName()))
            continue;
        unsigned flags = 0;
        if (entry->isSeparator())
            flags |= Sep;
        if (entry->isCheckable())
            flags |= Chk;
        if (entry->isChecked())
            flags |= Checked;
        if (!entry->isVisible())
            flags |= Hid;
        // A hidden entry always reads as disabled.
        if (entry->isVisible() && !entry->isEnabled())
            flags |= Off;
        lines.append(describe(depth, entry->objectName(), entry->text(),
                              entry->shortcut().toString(QKeySequence::PortableText), flags));
    }
}

} // namespace

class tst_menutree : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { app() = AppState{}; }
    void wholeTree_data();
    void wholeTree();
    void labelsAndCorner_data();
    void labelsAndCorner();
    void keysAreUnique_data();
    void keysAreUnique();
    void keysWinOverTextBoxes_data();
    void keysWinOverTextBoxes();
    void helpKey();
    void topLevelKeepsTheFocus();
    void commandBarStates();
    void titleLine();
    void labelMenus();
    void listPopup();
    void initialisationOrder();

private:
    // The least a test needs for a window that shows a record. Must run before open, which loads
    // the list.
    static void oneRecord(MenuWindow &w)
    {
        w.createTable("t.mdb", "Memo");
        w.addRow("t.mdb", "Memo", "first");
        w.use("t.mdb", "Memo");
    }
};

void tst_menutree::wholeTree_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::newRow("English") << false;
    QTest::newRow("Chinese") << true;
}

void tst_menutree::wholeTree()
{
    QFETCH(bool, chinese);
    MenuWindow w(chinese);
    oneRecord(w);
    frmMain &window = w.open();

    QStringList expected;
    for (const Expected &line : kTree) {
        // The condition is chinese and a Chinese caption; a nullptr falls back to en, as for the
        // single signs of the bar.
        const char *text = chinese && line.zh ? line.zh : line.en;
        expected.append(describe(line.depth, QString::fromLatin1(line.name),
                                 QString::fromUtf8(text), QString::fromLatin1(line.key),
                                 line.flags));
    }

    QStringList actual;
    // The order of the calls is that of the table: the bar, its right end, then the popups. The
    // right end is a widget of its own, so the bar's actions do not include it.
    walk(window.menuBar()->actions(), 0, actual);
    walk(w.tree().rightEnd()->actions(), 0, actual);
    for (const char *popup :
         {"mnu_lstPopUp", "mnu_txtpopup", "mnu_srcPopUp", "mnu_ilsPopUp", "mnu_soPopUp"}) {
        QMenu *menu = w.tree().menu(QString::fromLatin1(popup));
        QVERIFY2(menu, popup);
        QVERIFY(!menu->isVisible());
        // No action is walked for the popup itself, so its top line is made here and its entries
        // start at depth 1.
        actual.append(describe(0, menu->objectName(), menu->title(), QString(), Menu));
        walk(menu->actions(), 1, actual);
    }

    // Lines are compared before the counts: a missing entry then fails at its place with its name,
    // while a bare count would not tell which one it is. The count afterwards catches entries
    // lacking or left over at the end.
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i)
        QCOMPARE(actual.at(i), expected.at(i));
    QCOMPARE(actual.size(), expected.size());
}

void tst_menutree::labelsAndCorner_data()
{
    wholeTree_data();
}

void tst_menutree::labelsAndCorner()
{
    QFETCH(bool, chinese);
    MenuWindow w(chinese);
    oneRecord(w);
    frmMain &window = w.open();
    QCOMPARE(window.lblRemarks[0]->text(),
             chinese ? QString::fromUtf8("搜索:") : QStringLiteral("Search:"));
    QCOMPARE(window.lblRemarks[1]->text(),
             chinese ? QString::fromUtf8("查找:") : QStringLiteral("Find:"));
    // "f", "s" and "?" stand at the right end of the bar.
    QCOMPARE(window.menuBar()->cornerWidget(Qt::TopRightCorner), w.tree().rightEnd());
    QVERIFY(w.tree().rightEnd()->isVisible());
    // Both positions are in the bar's coordinates, as the corner widget is its child. mnu_top[10]
    // is the last of the command bar to be seen here, since mnu_top[11] is hidden for a record
    // without a source.
    QVERIFY(w.tree().rightEnd()->geometry().left() >
            window.menuBar()->actionGeometry(window.mnu_top[10]).right());
}

void tst_menutree::keysAreUnique_data()
{
    QTest::addColumn<bool>("asTheProgramStarts");
    QTest::newRow("menu tree alone") << false;
    // The start makes the import and export entries before the initialisation.
    QTest::newRow("with import and export") << true;
}

void tst_menutree::keysAreUnique()
{
    QFETCH(bool, asTheProgramStarts);
    MenuWindow w;
    oneRecord(w);
    // The function passed to open gets the window before it is initialised. Import and export then
    // come first and the menu tree has to take up their entries; making them again would fail the
    // name check below.
    frmMain &window = w.open([asTheProgramStarts](frmMain &created) {
        if (asTheProgramStarts) {
            ImportCommands::attach(created);
            ExportWiring::attach(created);
        }
    });
    // One action per entry name.
    QSet<QString> names;
    // Searches the whole object tree under the window, so entries of popups count as well. Unnamed
    // actions are left out, as no name could clash.
    for (const QAction *entry : window.findChildren<QAction *>()) {
        if (entry->objectName().isEmpty())
            continue;
        QVERIFY2(!names.contains(entry->objectName()), qPrintable(entry->objectName()));
        names.insert(entry->objectName());
    }
    // Two entries with one key would make the key do nothing at all.
    QHash<QString, QString> owners;
    for (const QAction *entry : window.findChildren<QAction *>()) {
        if (entry->shortcut().isEmpty())
            continue;
        const QString key = entry->shortcut().toString(QKeySequence::PortableText);
        QVERIFY2(!owners.contains(key),
                 qPrintable(key + ": " + owners.value(key) + " and " + entry->objectName()));
        owners.insert(key, entry->objectName());
        // The key must work wherever the focus is in the window, and for that the action is also
        // added to the window itself and not just to a menu.
        QCOMPARE(entry->shortcutContext(), Qt::WindowShortcut);
        QVERIFY2(window.actions().contains(entry), qPrintable(entry->objectName()));
    }
    // The same number as the filled key fields of the table: 11 under Home, 8 under Edit, 6 under
    // Data and 3 for the font sizes. It is equal for both rows, so import and export bring no
    // further keys.
    QCOMPARE(owners.size(), 28);
}

// Qt first offers a key to the widget with the focus, and a text box that claims it keeps the
// shortcut from running. Ctrl+A, for one, is Select All in a QLineEdit. The rows pair such boxes
// with keys the menu must get.
void tst_menutree::keysWinOverTextBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Ctrl+A in the search box")
        << "txtKey" << int(Qt::Key_A) << int(Qt::ControlModifier) << "mnu_txtops_0";
    QTest::newRow("Ctrl+E in the find box")
        << "txtInline" << int(Qt::Key_E) << int(Qt::ControlModifier) << "mnu_txtops_1";
    QTest::newRow("Ctrl+U in the record box")
        << "txtShowWrap" << int(Qt::Key_U) << int(Qt::ControlModifier) << "mnu_txtops_4";
    QTest::newRow("Ctrl+Ins in the record box")
        << "txtShowWrap" << int(Qt::Key_Insert) << int(Qt::ControlModifier) << "mnu_dbops_0";
    QTest::newRow("Shift+F3 in the search box")
        << "txtKey" << int(Qt::Key_F3) << int(Qt::ShiftModifier) << "mnu_find_1";
    QTest::newRow("F6 in the list") << "lstHeads" << int(Qt::Key_F6) << 0 << "mnu_export";
}

void tst_menutree::keysWinOverTextBoxes()
{
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, entry);
    MenuWindow w;
    oneRecord(w);
    frmMain &window = w.open();
    // A window shortcut runs in the active window alone, and both activation and focus may arrive
    // late, so the test waits for them before it sends the key.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *target = window.findChild<QWidget *>(box);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(QTest::qWaitFor([target] { return target->hasFocus(); }));
    // The name dialog would wait for an answer: Cancel it.
    w.answerName(QString());

    QSignalSpy spy(w.action(entry), &QAction::triggered);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(spy.count(), 1);
}

// Follows the ways into the options dialog: F1 and the help entry open tab 3, the Options entry
// tab 0. The tab is also kept in startTab.
void tst_menutree::helpKey()
{
    MenuWindow w;
    oneRecord(w);
    frmMain &window = w.open();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QList<int> tabs;
    QList<bool> onTopMeanwhile;
    // Stands in for the dialog: it notes the tab and whether the window is on top at that moment,
    // then returns as if the dialog had been closed.
    w.tree().showOptionsDialog = [&](int tab) {
        tabs.append(tab);
        onTopMeanwhile.append(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    };

    window.txtShowWrap->setFocus();
    // The release of F1 is what opens the help. F1 is no shortcut of an entry, so it is missing
    // from the key table.
    QTest::keyRelease(window.txtShowWrap, Qt::Key_F1);
    QCOMPARE(tabs, QList<int>({3}));
    QCOMPARE(window.state().startTab, qint16(3));

    // Top Level: out of the top band while the dialog is open, back after.
    QVERIFY(w.trigger("mnu_ontop"));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing a flag of a shown window can make Qt hide it, and showing it again can cost the
    // active state, so the test asks for it anew.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.txtKey->setFocus();
    QTest::keyRelease(window.txtKey, Qt::Key_F1);
    QCOMPARE(tabs, QList<int>({3, 3}));
    // False the second time too, although Top Level was on: the flag is taken away for the dialog
    // and set again after it.
    QCOMPARE(onTopMeanwhile, QList<bool>({false, false}));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QVERIFY(w.trigger("mnu_options"));
    QCOMPARE(tabs, QList<int>({3, 3, 0}));
    QCOMPARE(window.state().startTab, qint16(0));
    QVERIFY(w.trigger("mnu_help"));
    QCOMPARE(tabs.last(), 3);

    QVERIFY(w.trigger("mnu_ontop"));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Typed keys reach the box that had the focus after Top Level is switched on
// or off, and after the options dialog opened and closed with Top Level on.
void tst_menutree::topLevelKeepsTheFocus()
{
    MenuWindow w;
    oneRecord(w);
    frmMain &window = w.open();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.txtKey->setFocus();
    w.tree().showOptionsDialog = [&window](int tab) {
        // Queued before the dialog opens because that call blocks. The timer fires in the dialog's
        // own event loop and sends Escape; without it the test would hang.
        QTimer::singleShot(0, [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        showOptionsDialog(window, tab);
    };
    // Sends the keys to the window and not to txtKey, so they land in the box only if it really
    // has the focus. Qt's letter codes are those of the capitals, and without Shift they type
    // small letters: ab is sent as A and B and arrives as ab.
    auto typed = [&window](const QString &text) {
        for (QChar c : text)
            QTest::keyClick(window.windowHandle(), Qt::Key(c.toUpper().unicode()), Qt::NoModifier);
    };

    QTest::keyClick(window.windowHandle(), Qt::Key_F11, Qt::ControlModifier);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.txtKey);
    typed(QStringLiteral("ab"));
    QCOMPARE(window.txtKey->text(), QStringLiteral("ab"));

    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.txtKey);
    typed(QStringLiteral("c"));
    // The result abc also shows that the old text was not selected when the focus came back;
    // otherwise c would have replaced ab.
    QCOMPARE(window.txtKey->text(), QStringLiteral("abc"));

    QTest::keyClick(window.windowHandle(), Qt::Key_F11, Qt::ControlModifier);
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.txtKey);
    typed(QStringLiteral("d"));
    QCOMPARE(window.txtKey->text(), QStringLiteral("abcd"));
}

void tst_menutree::commandBarStates()
{
    MenuWindow w;
    oneRecord(w);
    frmMain &window = w.open();
    QAction *save = window.mnu_top[3];
    QVERIFY(!save->isEnabled());
    // The typed x lands before first, which turns the record into xfirst. The list check after
    // Refresh counts on that title.
    window.txtTarget()->setFocus();
    QTest::keyClicks(window.txtTarget(), "x");
    QVERIFY(save->isEnabled());
    QVERIFY(w.trigger("mnu_top_3"));
    QVERIFY(!save->isEnabled());

    QCOMPARE(window.mnu_top[8]->text(), QStringLiteral("Z"));
    QVERIFY(w.trigger("mnu_top_8"));
    QCOMPARE(window.mnu_top[8]->text(), QString::fromUtf8("\u039E"));
    QVERIFY(window.txtShowWrap->isHidden());
    QVERIFY(w.trigger("mnu_top_8"));
    QCOMPARE(window.mnu_top[8]->text(), QStringLiteral("Z"));

    QCOMPARE(window.mnu_top[9]->text(), QStringLiteral("||"));
    // Entry 9 hides the list and shows one bar in place of two. isHidden looks at the list itself,
    // so the state of its parents does not matter.
    QVERIFY(w.trigger("mnu_top_9"));
    QCOMPARE(window.mnu_top[9]->text(), QStringLiteral("|"));
    QVERIFY(window.lstHeads->isHidden());
    QVERIFY(w.trigger("mnu_top_9"));
    QCOMPARE(window.mnu_top[9]->text(), QStringLiteral("||"));
    QVERIFY(!window.lstHeads->isHidden());

    // One click on a bar entry runs it.
    QSignalSpy refresh(window.mnu_top[7], &QAction::triggered);
    QMenuBar *bar = window.menuBar();
    // actionGeometry is relative to the bar, so the centre it gives can be clicked there directly.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.mnu_top[7]).center());
    QCOMPARE(refresh.count(), 1);

    // Previous and next match are the Edit menu's.
    QSignalSpy previous(w.action("mnu_find_1"), &QAction::triggered);
    QSignalSpy next(w.action("mnu_find_2"), &QAction::triggered);
    QVERIFY(w.trigger("mnu_top_5"));
    QVERIFY(w.trigger("mnu_top_6"));
    QCOMPARE(previous.count(), 1);
    QCOMPARE(next.count(), 1);

    // Refresh: a record added behind the window's back appears.
    w.addRow("t.mdb", "Memo", "second", "2025-01-01 00:00:00");
    QVERIFY(w.trigger("mnu_top_7"));
    // (the saved record's date is the moment of saving)
    QCOMPARE(w.titles(), QStringList({"xfirst", "second"}));

    // View Source follows the shown record's source.
    const QString source = w.path("source.txt");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The year 2099 sorts the record above the one saved during the test, so it is row 0.
    w.addRow("t.mdb", "Memo", "linked", "2099-01-01 00:00:00", source);
    QVERIFY(w.trigger("mnu_top_7"));
    w.select({0});
    QCOMPARE(w.titles().first(), QStringLiteral("linked"));
    QVERIFY(window.mnu_top[11]->isVisible());
    QSignalSpy view(w.action("mnu_viewsrc"), &QAction::triggered);
    QVERIFY(w.trigger("mnu_top_11"));
    QCOMPARE(view.count(), 1);
}

void tst_menutree::titleLine()
{
    MenuWindow w;
    w.createTable("t.mdb", "Memo");
    w.use("t.mdb", "Memo");
    frmMain &window = w.open();
    // An empty list: nothing.
    window.txtTarget()->setBoxText(QStringLiteral("body"));
    w.tree().mnu_top_Click(10);
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("body"));
    QVERIFY(w.prompt.asked().isEmpty());
    // Setting the text may count as an edit; clearing the flag keeps the reload below free of
    // unsaved changes.
    window.state().modified = false;

    w.addRow("t.mdb", "Memo", "Title", "2024-01-01 00:00:00", QString(), "Title\r\ntext");
    w.tree().commands().titleList().getRecSet();
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("Title\r\ntext"));
    // Position 7 is behind the five letters of Title and the two characters of the line break, at
    // the start of text.
    window.txtTarget()->setCaret(7);
    QVERIFY(!window.state().modified);
    QVERIFY(w.trigger("mnu_top_10"));
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("Title\r\nTitle\r\ntext"));
    QVERIFY(window.state().modified);
    // One undoable edit.
    window.txtTarget()->undo();
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("Title\r\ntext"));

    // A list without a current item: only the line break.
    window.lstHeads->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    w.tree().mnu_top_Click(10);
    QCOMPARE(window.txtTarget()->text(), QStringLiteral("\r\nTitle\r\ntext"));
}

void tst_menutree::labelMenus()
{
    MenuWindow w;
    oneRecord(w);
    frmMain &window = w.open();
    QList<QPair<QString, QPoint>> opened;
    w.tree().openPopup = [&](QMenu *menu, const QPoint &global) {
        opened.append({menu->objectName(), global});
    };
    QLabel *search = window.lblRemarks[0];
    QLabel *find = window.lblRemarks[1];

    QTest::mouseClick(search, Qt::LeftButton);
    QTest::mouseClick(search, Qt::RightButton);
    QTest::mouseClick(find, Qt::RightButton);
    QTest::mouseClick(find, Qt::MiddleButton);
    // Ctrl+/ in a box opens the same menu as its label: the switch menu from the search box, the
    // RegEx menu from the find box.
    QTest::keyClick(window.txtKey, Qt::Key_Slash, Qt::ControlModifier);
    QTest::keyClick(window.txtInline, Qt::Key_Slash, Qt::ControlModifier);
    QStringList names;
    for (const auto &entry : opened)
        names.append(entry.first);
    // On the search label left and right click differ: left opens the database choice, right the
    // sort options. On the find label the right and the middle button open the same menu.
    QCOMPARE(names, QStringList({"mnu_switchto", "mnu_soPopUp", "mnu_rePopUp", "mnu_rePopUp",
                                 "mnu_switchto", "mnu_rePopUp"}));

    // Just below the label and three pixels left of it.
    const QPoint underSearch =
        window.client()->mapToGlobal(QPoint(search->x() - 3, search->y() + search->height() + 3));
    // Places 0 and 2 are the first clicks on the two labels. The distance is the sum of both
    // offsets, and up to two pixels are allowed for rounding.
    QVERIFY((opened.at(0).second - underSearch).manhattanLength() <= 2);
    const QPoint underFind =
        window.client()->mapToGlobal(QPoint(find->x() - 3, find->y() + find->height() + 3));
    QVERIFY((opened.at(2).second - underFind).manhattanLength() <= 2);

    // The real opening shows the menu.
    w.tree().openPopup = [](QMenu *menu, const QPoint &global) { menu->popup(global); };
    QTest::mouseClick(search, Qt::LeftButton);
    QMenu *switchTo = w.tree().menu("mnu_switchto");
    // popup returns at once, so the test waits for the menu to appear and hides it before the
    // window goes.
    QVERIFY(QTest::qWaitFor([switchTo] { return switchTo->isVisible(); }));
    switchTo->hide();
}

void tst_menutree::listPopup()
{
    MenuWindow w;
    oneRecord(w);
    w.addRow("t.mdb", "Memo", "second", "2025-01-01 00:00:00");
    frmMain &window = w.open();
    w.tree().commands().titleList().getRecSet();
    QStringList opened;
    w.tree().openPopup = [&](QMenu *menu, const QPoint &) { opened.append(menu->objectName()); };
    QWidget *viewport = window.lstHeads->viewport();
    // Here second means the second row, not the record of that name: newest comes first, so the
    // record second is row 0 and first is row 1.
    const QRect second = window.lstHeads->visualRect(window.lstHeadsModel->index(1));
    QTest::mouseClick(viewport, Qt::RightButton, {}, second.center());
    QCOMPARE(opened, QStringList({"mnu_lstPopUp"}));
    // The right click has to select the row under it, or Delete would act on the row selected
    // before.
    QCOMPARE(w.selectedRows(), QList<int>({1}));

    // The popup's Delete is the Data menu's Delete.
    QSignalSpy deletes(w.action("mnu_sqlman_2"), &QAction::triggered);
    w.prompt.enqueue(PromptAnswer::Yes);
    QVERIFY(w.trigger("mnu_lpu_delete"));
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(w.titles(), QStringList({"second"}));
}

// Checks when the outside steps run, not what they do. Each replaced step calls note, which
// records how far the initialisation has got.
void tst_menutree::initialisationOrder()
{
    MenuWindow w;
    oneRecord(w);
    writeSetting(Setting::obTitle, QStringLiteral("1"));
    frmMain window;
    MenuTree &tree = MenuTree::attach(window);
    QStringList steps;
    auto note = [&](const char *step) {
        // What is already there when each outside step runs.
        const bool menusFilled =
            tree.action("mnu_availdb_0")->text() == QLatin1String("t.mdb - Memo");
        const bool checked = tree.action("mnu_availdb_0")->isChecked();
        const bool searched = window.lstHeadsModel->count() > 0;
        steps.append(QStringLiteral("%1 menus=%2 checked=%3 searched=%4")
                         .arg(QLatin1String(step))
                         .arg(menusFilled)
                         .arg(checked)
                         .arg(searched));
    };
    InitialisationSteps outside;
    outside.readDisplaySettings = [&] { note("display settings"); };
    outside.buildFontMenus = [&] { note("font menus"); };
    outside.applyDisplaySettings = [&] { note("font and colours"); };
    outside.arguments = QStringList({w.path("some.txt")});
    outside.importArguments = [&](const FirstStartPlan &plan) {
        // A failed QCOMPARE here leaves the lambda alone and not the test, so this step would then
        // also be missing from the list compared below.
        QCOMPARE(plan.paths, outside.arguments);
        note("command line");
    };
    outside.setTextMargins = [&] { note("margins"); };
    outside.buildRegExMenu = [&] { note("regex menu"); };
    initialiseWindow(window, outside);

    // Read downwards: the menus are filled first, the current table is checked after the display
    // settings, and the first search follows the font and colour step. The command line comes
    // after the search, then margins and the RegEx menu.
    QCOMPARE(steps, QStringList({"display settings menus=1 checked=0 searched=0",
                                 "font menus menus=1 checked=1 searched=0",
                                 "font and colours menus=1 checked=1 searched=0",
                                 "command line menus=1 checked=1 searched=1",
                                 "margins menus=1 checked=1 searched=1",
                                 "regex menu menus=1 checked=1 searched=1"}));
    QVERIFY(tree.action("mnu_SortOnTitle")->isChecked());
    QCOMPARE(window.windowTitle(), QStringLiteral("Zettors - <t.mdb - Memo>"));
}

QTEST_MAIN(tst_menutree)
#include "tst_menutree.moc"
