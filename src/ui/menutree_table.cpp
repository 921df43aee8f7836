/*
 * Holds the menus and the command bar as data from which the menu tree is built and captioned.
 * Small helpers fill one kind of row each, and buildTable() strings the rows into one flat list
 * per menu, where a sub() row opens a level and its matching end() row closes it. Both accessors
 * build their table on first use and then return the same object. Two things carry meaning beyond
 * the texts: a row's name, which ties it to an action or menu of the window, and its position,
 * which is the order on screen.
 */
#include "ui/menutree_table.h"

namespace zettors
{

namespace
{

using K = MenuEntrySpec::Kind;
using F = MenuEntrySpec::Flag;
using P = MenuSpec::Place;

// A row with flags but no key has to pass "" for the key, as mnu_ezdel does, because the flags
// come last.
MenuEntrySpec act(const char *name, const char *english, const char *chinese, const char *key = "",
                  unsigned flags = F::None)
{
    return {K::Action, name, english, chinese, key, flags};
}

// The name is needed although nothing is displayed, because the builder makes a named QAction for
// it. applyCaptions() passes over this kind.
MenuEntrySpec sep(const char *name)
{
    return {K::Separator, name, "", nullptr, "", F::None};
}

// The rows that follow belong to this submenu up to its end(). Where end() comes at once, as for
// mnu_switchto and mnu_moverec, the table supplies the menu and its title but no entries.
MenuEntrySpec sub(const char *name, const char *english, const char *chinese)
{
    return {K::Submenu, name, english, chinese, "", F::None};
}

// Has no name because the builder only pops a level for it. Leaving it out would put the remaining
// rows of that top-level menu inside the submenu; the next menu starts afresh.
MenuEntrySpec end()
{
    return {K::SubmenuEnd, "", "", nullptr, "", F::None};
}

// The rows store pointers, not copies of the text. String literals last for the whole run, whereas
// a pointer into a temporary string would dangle once the table is built.
QList<MenuSpec> buildTable()
{
    QList<MenuSpec> menus;
    // A single & marks the access key and && shows one ampersand, so "Paste && &Go" reads "Paste &
    // Go" with G as its key. Separator names need not be in numeric order, only unique: mnu_break5
    // stands before mnu_break4.
    menus.append({P::Bar,
                  "mnu_View",
                  "&Home",
                  "开始(&S)",
                  {
                      act("mnu_Paste", "&Paste New", "从剪贴板新增", "F5"),
                      act("mnu_srchfield", "&New Search", "搜索(&R)", "Ctrl+G"),
                      act("mnu_txtpastego1", "Paste && &Go", "粘贴并转到(&G)", "Ctrl+B"),
                      sep("mnu_break1"),
                      act("mnu_import", "I&mport ...", "导入(&I)", "Ctrl+O"),
                      act("mnu_export", "&Export ...", "导出(&E)", "F6"),
                      sep("mnu_break2"),
                      act("mnu_Print", "Exter&nal Editor", "外部编辑器", "Ctrl+P"),
                      act("mnu_viewsrc", "View So&urce", "查看原文件", "F2"),
                      sep("mnu_break3"),
                      act("mnu_chkwrap", "&Word Wrap", "自动换行", "Ctrl+W", F::Checked),
                      act("mnu_hidelst", "&Hide List", "隐藏列表(&H)", "F4", F::Checkable),
                      act("mnu_ezdel", "Eas&y Delete", "快速删除(&Y)", "", F::Checkable),
                      act("mnu_ontop", "&Top Level", "窗体置顶(&T)", "Ctrl+F11", F::Checkable),
                      sep("mnu_break5"),
                      act("mnu_desklink", "Create Desktop &Link", "创建桌面快捷方式(&L)"),
                      sep("mnu_break4"),
                      act("mnu_options", "&Options...", "选项设置(&P) ...", "Ctrl+F12"),
                      sep("mnu_break6"),
                      act("mnu_quit", "E&xit", "退出(&X)"),
                  }});
    // Separators use up a number in a series, so mnu_txtops_2 and mnu_txtops_6 are not commands.
    // Command bar entries 5 and 6 trigger mnu_find_1 and mnu_find_2 by name without a null test,
    // so a rename here must be made there too.
    menus.append({P::Bar,
                  "mnu_edit",
                  "&Edit",
                  "编辑(&E)",
                  {
                      act("mnu_txtops_0", "Select &All", "全选(&A)", "Ctrl+A"),
                      act("mnu_txtops_1", "&Clear Text", "清除(&C)", "Ctrl+E"),
                      sep("mnu_txtops_2"),
                      act("mnu_txtops_3", "Insert &Date", "插入日期", "Ctrl+F5"),
                      act("mnu_txtops_4", "Switch Case", "切换大小写", "Ctrl+U", F::Checkable),
                      act("mnu_txtops_5", "&Trim Text", "清理文本", "Ctrl+T"),
                      sep("mnu_txtops_6"),
                      act("mnu_find_0", "&Find Inline", "查找", "Ctrl+F"),
                      act("mnu_find_1", "Find Pre&vious", "上一个", "Shift+F3"),
                      act("mnu_find_2", "Find &Next", "下一个", "F3"),
                  }});
    // mnu_sqlman_2 also serves the list popup's Delete, and mnu_switchto also opens from the
    // "Search:" label; both are looked up by name. Delete Visible is created with the rest but
    // stays out of sight until some code shows it.
    menus.append({P::Bar,
                  "mnu_dbfPopUp",
                  "&Data",
                  "数据(&D)",
                  {
                      act("mnu_dbcreate", "New Data&base", "新建数据库(&N)"),
                      sep("mnu_splitter_dbcreate"),
                      sub("mnu_toolsentry", "&Tools", "维护(&T)"),
                      act("mnu_delvisible", "Delete Visib&le", "批量删除(&L)", "", F::Hidden),
                      act("mnu_remdups", "Remove D&uplicates", "清除重复项(&U)"),
                      act("mnu_fixerrors", "Fi&x Errors", "修复错误(&X)"),
                      act("mnu_trimtitles", "Trim &Titles", "精简标题(&T)"),
                      act("mnu_shrinkdata", "Co&mpact Data", "压缩数据库(&K)"),
                      end(),
                      sep("mnu_splitter_errfree"),
                      act("mnu_dbops_0", "&Create Table ...", "创建表(&C) ...", "Ctrl+Ins"),
                      act("mnu_dbops_1", "Re&name Table ...", "重命名(&R) ..."),
                      act("mnu_dbops_2", "&Drop Table ...", "删除表(&D) ..."),
                      sep("mnu_break11"),
                      sub("mnu_switchto", "S&witch to", "切换至(&W)"),
                      end(),
                      sep("mnu_tools"),
                      act("mnu_sqlman_0", "&Insert", "插入记录(&I)", "Ctrl+N"),
                      act("mnu_sqlman_1", "D&uplicate", "创建副本(&M)", "Ctrl+M"),
                      act("mnu_sqlman_2", "&Delete", "删除记录(&D)", "Ctrl+D"),
                      act("mnu_sqlman_3", "&Save", "保存记录(&S)", "Ctrl+S"),
                      sep("mnu_sqlman_4"),
                      act("mnu_sqlman_5", "&Refresh", "刷新(&R)", "Ctrl+R"),
                  }});
    // The row list is empty because the font names are known only at run time; initialiseWindow()
    // has a buildFontMenus step that runs after the tree exists.
    menus.append({P::RightEnd, "mnu_fontfaces", "f", nullptr, {}});
    // The closing separator sets the three commands apart from anything added to the menu later.
    menus.append({P::RightEnd,
                  "mnu_fontsizes",
                  "s",
                  nullptr,
                  {
                      act("mnu_sizes_0", "&Smaller", "缩小", "F7"),
                      act("mnu_sizes_1", "&Reset", "默认", "F9"),
                      act("mnu_sizes_2", "&Larger", "放大", "F8"),
                      sep("mnu_sizes_3"),
                  }});
    // Text after \t appears in the shortcut column but assigns no key. F6 belongs to mnu_export;
    // giving it to mnu_lstExport as a real key too would make it ambiguous, and Qt would then
    // trigger neither.
    menus.append({P::Popup,
                  "mnu_lstPopUp",
                  "",
                  nullptr,
                  {
                      act("mnu_lpu_delete", "&Delete\tDel", "删除(&D)\tCtrl+D"),
                      sep("mnu_lst_sep0"),
                      act("mnu_setsticky", "S&tick to Top", "置顶(&T)"),
                      act("mnu_nosticky", "&Unstick", "取消置顶(&U)"),
                      sep("mnu_lst_sep1"),
                      sub("mnu_moverec", "Mo&ve to", "移动至"),
                      end(),
                      act("mnu_lstImport", "&Import ...", "导入(&I) ...", "", F::Hidden),
                      act("mnu_lstExport", "&Export ...\tF6", "导出(&E) ...\tF6"),
                      sep("mnu_lst_sep2"),
                      act("mnu_lstNotepad2", "Exter&nal Editor", "外部编辑器"),
                  }});
    // mnu_rePopUp already exists when the builder gets here, since MenuTree creates it ahead of
    // TextPopup. Its sub() row finds it by name, places it in this popup and gives it a title, and
    // the "Find:" label opens the same menu on its own.
    menus.append({P::Popup,
                  "mnu_txtpopup",
                  "",
                  nullptr,
                  {
                      act("mnu_txtundo", "&Undo", "撤销(&U)\tCtrl+Z"),
                      sep("mnu_txtsep0"),
                      act("mnu_txtcut", "Cu&t", "剪切(&T)\tCtrl+X"),
                      act("mnu_txtcopy", "&Copy", "复制(&C)\tCtrl+C"),
                      act("mnu_txtpaste", "&Paste", "粘贴(&P)\tCtrl+P"),
                      act("mnu_txtpastego", "Paste && &Go\tCtrl+B", "粘贴并转到(&G)\tCtrl+B"),
                      act("mnu_txtdelete", "&Delete", "删除(&D)\tDel"),
                      sep("mnu_txtsep1"),
                      act("mnu_txtselall", "Select &All", "全选(&A)\tCtrl+A"),
                      act("mnu_txtcopyall", "Copy A&ll\tAlt+C", "复制全部(&O)\tAlt+C"),
                      sep("mnu_txtsep2"),
                      act("mnu_txtjoinlines", "&Join Lines", "合并行(&J)"),
                      act("mnu_txtcomplines", "Co&mpress Lines", "压缩行(&M)"),
                      sub("mnu_rePopUp", "RegE&x", "正则字符(&I)"),
                      end(),
                      sep("mnu_txtsep3"),
                      act("mnu_txtreset", "&Reset", "重置(&R)\tESC"),
                  }});
    // Top-level popups have an empty caption, as applyCaptions() sets no title for this place.
    menus.append({P::Popup,
                  "mnu_srcPopUp",
                  "",
                  nullptr,
                  {
                      act("mnu_openfile", "&Open", "打开(&O)"),
                      act("mnu_openfolder", "Open &Folder", "打开文件夹(&F)"),
                  }});
    menus.append({P::Popup,
                  "mnu_ilsPopUp",
                  "",
                  nullptr,
                  {
                      act("mnu_ilsCopyCmds_0", "&Copy", "复制(&C)"),
                      act("mnu_ilsCopyCmds_1", "Copy &All", "复制全部(&A)"),
                  }});
    // Both entries start unmarked. The stored Order by Title setting is applied by
    // initialiseWindow() once the tree is built.
    menus.append({P::Popup,
                  "mnu_soPopUp",
                  "",
                  nullptr,
                  {
                      act("mnu_SortOnTitle", "Order by &Title", "标题排序", "", F::Checkable),
                      act("mnu_InstantSrch", "Instant &Search", "即时搜索", "", F::Checkable),
                  }});
    return menus;
}

} // namespace

const QList<MenuSpec> &menuTable()
{
    // A local static is initialised once, on the first call, and lasts until the program exits, so
    // callers can hold on to the reference. It is const: later changes of state live in the
    // actions, not in the rows.
    static const QList<MenuSpec> table = buildTable();
    return table;
}

const QList<CommandBarSpec> &commandBarTable()
{
    // The position is the index used for mnu_top and mnu_top_Click(), so inserting or moving a row
    // shifts every command after it. Rows 8 and 9 give first symbols only; applyCaptions()
    // replaces them with "Ξ" and "|" when the window's state calls for it.
    static const QList<CommandBarSpec> table = {
        {"+", false}, {"#", false}, {"x", false}, {"=", false},  {"0", true},  {"<", false},
        {">", false}, {"@", false}, {"Z", false}, {"||", false}, {"H", false}, {"O", true},
    };
    return table;
}

} // namespace zettors
