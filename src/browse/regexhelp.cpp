/*
 * Builds the regular-expression help text from a fixed table of tags, each paired with an English
 * and a Chinese description.
 */
#include "browse/regexhelp.h"

namespace zettors
{

namespace
{

struct HelpLine {
    const char *tag;
    const char *english;
    const char *chinese;
};

// Rows appear in the help in this order. Backslashes are doubled for C++, so "\\d" is shown as \d.
constexpr HelpLine Lines[] = {
    {".", "Any character", "任意单个字符"},
    {"^", "Start of a line", "行首"},
    {"$", "End of a line", "行尾"},
    {"|", "Logical OR operator", "或操作符"},
    {"[...]", "A set of chars ([abc]) or a range ([a-z])", "一组字符 ([abc]) 或一个序列 ([a-z])"},
    {"[^...]", "Chars NOT in the set or range", "一组字符或一个序列以外的字符"},
    {"\\d", "Any decimal digit", "任意十进制数字"},
    {"\\D", "Any non-digit char", "任意非十进制数字字符"},
    {"\\s", "Any whitespace char", "任意空白字符"},
    {"\\S", "Not a whitespace char", "任意非空白字符"},
    {"\\w", "Any \"word\" char", "任意字母"},
    {"\\W", "Any \"non-word\" char", "任意非字母"},
    {"*", "Matches preceding 0 or more times", "匹配前一个字符 0 或多次"},
    {"+", "Matches preceding 1 or more times", "匹配前一个字符 1 或多次"},
};

} // namespace

QString regExHelpText(bool chinese)
{
    const QString breakText = QStringLiteral("\r\n");
    QString text = chinese ? QStringLiteral("正则表达式语法 (单行简版)")
                           : QStringLiteral("RegExp Syntax (Single Lines Only)");
    text += breakText + breakText;
    for (const HelpLine &line : Lines) {
        // The table holds narrow literals, so both parts are decoded as UTF-8; the Chinese column
        // depends on it. The last row also ends with a line break.
        text += QString::fromUtf8(line.tag) + u'\t' +
                QString::fromUtf8(chinese ? line.chinese : line.english) + breakText;
    }
    return text;
}

} // namespace zettors
