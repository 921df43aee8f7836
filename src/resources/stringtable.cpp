/*
 * Holds the program's longer texts as UTF-8 literals and hands them out by number.
 * resourceString() maps a number to one of the private builder functions, and where a text comes
 * in two languages it also turns the number into the builder's language flag. The multi-line
 * builders pass their rows through lines(), which fixes the CR LF separator in one place. Nothing
 * is cached: each call builds its text again from the literals.
 */
#include "resources/stringtable.h"

#include <QStringList>

namespace zettors
{

namespace
{

// lines() reads this namespace-scope object, so resourceString() should not be called while
// another source file's static objects are being constructed: the order between files is not
// fixed, and the separator may not exist yet.
const QString kCrLf = QStringLiteral("\r\n");

// Joins the parts with a CR LF between neighbours and none after the last, so splitting the result
// at CR LF gives the same parts back. An empty part makes a blank line: "a", "", "b" becomes "a",
// CR LF, CR LF, "b".
QString lines(std::initializer_list<const char *> parts)
{
    // The literals are decoded as UTF-8 explicitly, so this source file has to stay saved as UTF-8
    // for the Chinese text to come out right.
    QStringList list;
    for (const char *part : parts)
        list << QString::fromUtf8(part);
    return list.join(kCrLf);
}

// Each entry is one line with a single '#' between the English and the Chinese half. Neither half
// may contain a '#' of its own, or the boundary would be ambiguous.
QString proverbs()
{
    // The comma ends an entry, not the end of a source line: the proverb about rowing upstream is
    // two adjacent literals that the language joins into one. A comma between them would produce
    // two broken entries, the first without a '#'.
    return lines({
        "A journey of a thousand miles begins with single step.#千里之行，始于足下。",
        "Honesty is the best policy.#诚实才是上策。",
        "Practice makes perfect.#熟能生巧。",
        "Where there is a will, there is a way.#有志者，事竟成。",
        "Rome was not built in a day.#罗马不是一天建成的。",
        "Time is money.#时间就是金钱。",
        "Knowledge is power.#知识就是力量。",
        "Actions speak louder than words.#事实胜于雄辩。",
        "Better late than never.#迟做总比不做好。",
        "A friend in need is a friend indeed.#患难见真情。",
        "All roads lead to Rome.#条条大路通罗马。",
        "Seeing is believing.#眼见为实。",
        "No pains, no gains.#不劳无获。",
        "Every coin has two sides.#凡事都有两面性。",
        "Failure is the mother of success.#失败是成功之母。",
        "Great minds think alike.#英雄所见略同。",
        "Haste makes waste.#欲速则不达。",
        "Look before you leap.#三思而后行。",
        "Many hands make light work.#众人拾柴火焰高。",
        "Never put off till tomorrow what you can do today.#今日事，今日毕。",
        "While there is life, there is hope.#一息尚存，希望不灭。",
        "Birds of a feather flock together.#物以类聚，人以群分。",
        "Easier said than done.#说起来容易，做起来难。",
        "The early bird catches the worm.#早起的鸟儿有虫吃。",
        "Two heads are better than one.#三个臭皮匠，顶个诸葛亮。",
        "Well begun is half done.#良好的开端是成功的一半。",
        "Time and tide wait for no man.#岁月不待人。",
        "It is never too late to learn.#活到老，学到老。",
        "Experience is the best teacher.#经验是最好的老师。",
        "Let bygones be bygones.#过去的就让它过去吧。",
        "Nothing is impossible to a willing heart.#世上无难事，只怕有心人。",
        "One today is worth two tomorrows.#一个今天胜似两个明天。",
        "Out of sight, out of mind.#眼不见，心不烦。",
        "Still waters run deep.#静水流深。",
        "Constant dripping wears away the stone.#滴水穿石。",
        "Strike while the iron is hot.#趁热打铁。",
        "Union is strength.#团结就是力量。",
        "A man is known by the company he keeps.#观其友，知其人。",
        "Don't put all your eggs in one basket.#不要把所有的鸡蛋放在一个篮子里。",
        "Every dog has its day.#凡人皆有得意日。",
        "Learning is like rowing upstream: not to advance is to drop "
        "back.#学如逆水行舟，不进则退。",
        "East or west, home is best.#金窝银窝，不如自己的草窝。",
        "A bird in the hand is worth two in the bush.#一鸟在手胜过双鸟在林。",
        "When in Rome, do as the Romans do.#入乡随俗。",
        "The pen is mightier than the sword.#笔比剑更有力量。",
        "There is no smoke without fire.#无风不起浪。",
        "A little learning is a dangerous thing.#一知半解，害人不浅。",
        "Even Homer sometimes nods.#智者千虑，必有一失。",
        "All things are difficult before they are easy.#万事开头难。",
    });
}

// Tab-separated rows of three columns: button face, what it does, shortcut. "(none)" fills the
// third column where a button has no shortcut, so every button row keeps two tabs. Both languages
// list the same buttons in the same order; a new button needs a row in each.
QString keyTable(bool chinese)
{
    // Heading row, an empty line, then one row per command-bar button.
    if (chinese)
        return lines({
                   "按钮\t功能说明\t快捷键",
                   "",
                   "+\t新增 (剪贴板优先)\tCtrl+N",
                   "#\t创建副本\tCtrl+M",
                   "x\t删除\tCtrl+D",
                   "=\t保存\tCtrl+S",
                   "<\t查找 (向前)\tShift+F3",
                   ">\t查找 (向后)\tF3",
                   "@\t刷新\tCtrl+R",
                   "Z/≡\t自动/手动换行\tCtrl+W",
                   "||/|\t显示/隐藏列表\tF4",
                   "H\t插入标题\t(none)",
                   "O\t查看来源\tF2",
               }) +
               kCrLf;
    // The English rows end without a closing line break while the Chinese ones have one, so code
    // that appends to this text cannot count on either form.
    return lines({
        "Button\tDescrition\tKey",
        "",
        "+\tPaste New\tCtrl+N",
        "#\tDuplicate\tCtrl+M",
        "x\tDelete\tCtrl+D",
        "=\tSave\tCtrl+S",
        "<\tFind Previous\tShift+F3",
        ">\tFind Next\tF3",
        "@\tReload\tCtrl+R",
        "Z/≡\tWrap/UnWrap\tCtrl+W",
        "||/|\tShow/Hide List\tF4",
        "H\tInsert Title\t(none)",
        "O\tView Source\tF2",
    });
}

// A heading, a blank line and one "- " row per tip. The two lists carry the same tips in the same
// order, so a change to one belongs in the other as well.
QString tips(bool chinese)
{
    if (chinese)
        return lines({
            "操作提示",
            "",
            "- 支持命令行参数 /add 从系统剪贴板添加记录",
            "- 通过命令行参数、拖放、右键发送文件/文件夹实现批量导入",
            "- 可导入的文件格式包括文本类 、Word、Excel 文档等",
            "- 文本框中使用 Ctrl+滚轮 可快速调整字号",
            "- ESC 键清除搜索、查找关键字",
            "- 单个记录可以通过列表右键在同一库内各表间移动",
            "- 开始 > 快速删除选项启用时删除记录不提示",
        });
    return lines({
        "Misc Tips",
        "",
        "- Use /add switch to insert record from clipboard.",
        "- Import files thru Drag & Drop, SendTo menu or CMD parameter.",
        "- Plain Text files, Word and Excel documents can be imported.",
        "- Use Ctrl + Mouse Wheel to adjust font size.",
        "- Press Esc key to clear search/find keywords.",
        "- Record can be moved across tables within database.",
        "- Enable Easy Delete option to delete quietly.",
    });
}

// The heading and the blank line contain no tab, which keeps them out of the menu; a tab added to
// the heading would turn it into an entry. Backslashes are doubled only for C++: "\\d\t" is a
// backslash, the letter d and the tab, so the entry inserts \d. Spaces placed before the tab for
// alignment would be inserted too.
QString regexHelp(bool chinese)
{
    // Every line with a tab becomes an entry of the find box's character menu:
    // the part before the tab is what the entry inserts.
    if (chinese)
        return lines({
            "正则表达式语法 (单行简版)",
            "",
            ".\t任意单个字符",
            "^\t行首",
            "$\t行尾",
            "|\t或操作符",
            "[...]\t一组字符 ([abc]) 或一个序列 ([a-z])",
            "[^...]\t一组字符或一个序列以外的字符",
            "\\d\t任意十进制数字",
            "\\D\t任意非十进制数字字符",
            "\\s\t任意空白字符",
            "\\S\t任意非空白字符",
            "\\w\t任意字母",
            "\\W\t任意非字母",
            "*\t匹配前一个字符 0 或多次",
            "+\t匹配前一个字符 1 或多次",
        });
    return lines({
        "RegExp Syntax (Single Lines Only)",
        "",
        ".\tAny character",
        "^\tStart of a line",
        "$\tEnd of a line",
        "|\tLogical OR operator",
        "[...]\tA set of chars ([abc]) or a range ([a-z])",
        "[^...]\tChars NOT in the set or range",
        "\\d\tAny decimal digit",
        "\\D\tAny non-digit char",
        "\\s\tAny whitespace char",
        "\\S\tNot a whitespace char",
        "\\w\tAny \"word\" char",
        "\\W\tAny \"non-word\" char",
        "*\tMatches preceding 0 or more times",
        "+\tMatches preceding 1 or more times",
    });
}

// A paragraph is several adjacent literals joined by the compiler, and the comma closes it. A
// dropped comma merges two paragraphs and an extra one splits a sentence. Joining adds no space,
// so the English pieces carry their own at the end.
QString description(bool chinese)
{
    // Five paragraphs, one per line, so that the Chinese indentation can be
    // put after every line break.
    if (chinese)
        return lines({
            "Zettors 是一个小巧的笔记本，用来收集值得保存的文字片段：网页和文档中的段落、"
            "笔记、命令和引文。每条记录都有标题、正文、日期和来源。",
            "在搜索框中输入几个关键字，列表即列出标题或来源中含有这些关键字的全部记录，"
            "最新的在前；启用全文搜索时也查找正文。置顶的记录始终排在最前。",
            "可以从剪贴板直接粘贴新记录，也可以把文件和文件夹拖放到窗口上：纯文本、文档"
            "和电子表格一次即可导入。",
            "正则表达式可在当前记录中找出所有匹配；维护工具可删除重复记录、清除控制字符并"
            "压缩数据库。",
            "Zettors 是绿色软件：设置和数据都保存在程序自己的文件夹中，整个笔记本可以装在 "
            "U 盘里随身携带。",
        });
    return lines({
        "Zettors is a small notebook for the pieces of text worth keeping: passages from web "
        "pages and documents, notes, commands and quotations. Each snippet keeps a title, its "
        "text, a date and the place it came from.",
        "Type a few words in the search box and the list shows every snippet whose title or "
        "source holds them, newest first; full text search looks inside the texts too. Pinned "
        "snippets stay on top.",
        "Paste a new snippet from the clipboard, or drop files and folders on the window: plain "
        "text, documents and spreadsheets are read in one go.",
        "Regular expressions find every match in the shown snippet; maintenance tools remove "
        "duplicates, clean control characters and compact the database.",
        "Zettors is portable: settings and data stay in its own folder, so the notebook travels "
        "on a USB stick.",
    });
}

// Takes no language flag: the same three lines serve both languages, which is why this text has a
// single number.
QString makerLines()
{
    // Placeholder addresses until the project has real ones.
    return lines({
        "Zettors project",
        "zettors@example.org",
        "https://zettors.example.org",
    });
}

} // namespace

// The numbers are a contract with the callers, so an existing one cannot be reassigned without
// changing them too.
QString resourceString(int id)
{
    switch (id) {
    // The two templates differ only in the extension of the data file; the provider is SQLite in
    // both.
    case 103:
        return QStringLiteral("Provider=SQLite;Data Source=Zettors.mdb");
    case 104:
        return QStringLiteral("Provider=SQLite;Data Source=Zettors.accdb");
    case 105:
        return proverbs();
    // Both numbers of a pair share one branch, and comparing with the even one yields the language
    // flag: 106 passes true and gives Chinese, 107 passes false and gives English. The pairs below
    // work the same way.
    case 106:
    case 107:
        return keyTable(id == 106);
    case 108:
    case 109:
        return tips(id == 108);
    case 110:
    case 111:
        return regexHelp(id == 110);
    case 112:
    case 113:
        return description(id == 112);
    case 114:
        return makerLines();
    // The null string returned here answers true to isEmpty(), so an unknown number shows up as
    // missing text and not as an error.
    default:
        return QString();
    }
}

// Kept out of the numbering, so resourceString() cannot return it; the same value serves both
// languages.
QString donationAccount()
{
    return QStringLiteral("donate@example.org");
}

// A complete address including its scheme, unlike the bare account above.
QString donationSite()
{
    return QStringLiteral("https://pay.example.org");
}

} // namespace zettors
