/*
 * Checks the built-in texts that resourceString returns by number, many of them in English and
 * Chinese pairs. Two helpers cut a text into lines at CR LF, and the tests then compare counts,
 * chosen lines and tab-separated columns. The key tables are compared row by row, so a row added
 * to or moved in one language has to be matched in the other.
 */
#include "resources/stringtable.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

using namespace zettors;

namespace
{
// Splitting keeps empty parts: a blank line counts as an entry, and a text that ends with a line
// break gains an empty last one.
QStringList linesOf(int id)
{
    return resourceString(id).split(QStringLiteral("\r\n"));
}

// The entries of a help text: the lines that hold a tab.
QStringList tabLines(int id)
{
    QStringList result;
    for (const QString &line : linesOf(id)) {
        if (line.contains(QLatin1Char('\t')))
            result << line;
    }
    return result;
}
} // namespace

class TestStringTable : public QObject
{
    Q_OBJECT
private slots:
    void templates()
    {
        // Both name the SQLite engine; each keeps its own default file.
        QCOMPARE(resourceString(103), QStringLiteral("Provider=SQLite;Data Source=Zettors.mdb"));
        QCOMPARE(resourceString(104), QStringLiteral("Provider=SQLite;Data Source=Zettors.accdb"));
    }

    void unknownIdsAreEmpty_data()
    {
        // The numbers 102 and 115 lie just outside the range 103 to 114 used by the other tests.
        QTest::addColumn<int>("id");
        QTest::newRow("below") << 102;
        QTest::newRow("banner bitmap number") << 101;
        QTest::newRow("above") << 115;
        QTest::newRow("negative") << -1;
    }
    void unknownIdsAreEmpty()
    {
        QFETCH(int, id);
        QVERIFY(resourceString(id).isEmpty());
    }

    void proverbs()
    {
        const QStringList list = linesOf(105);
        QCOMPARE(list.size(), 49);
        QCOMPARE(list.at(0), QString::fromUtf8("A journey of a thousand miles begins with single "
                                               "step.#千里之行，始于足下。"));
        QCOMPARE(list.at(1), QString::fromUtf8("Honesty is the best policy.#诚实才是上策。"));
        static const QRegularExpression han(QStringLiteral("\\p{Han}"));
        for (const QString &line : list) {
            // Each line is English, then #, then Chinese. Demanding no Han character in the first
            // half and at least one in the second catches a swapped pair; exactly two halves rules
            // out a second #.
            const QStringList halves = line.split(QLatin1Char('#'));
            QVERIFY2(halves.size() == 2, qPrintable(line));
            QVERIFY2(!halves.at(0).isEmpty() && !halves.at(0).contains(han), qPrintable(line));
            QVERIFY2(halves.at(1).contains(han), qPrintable(line));
        }
        QStringList unique = list;
        // removeDuplicates returns how many entries it dropped, so 0 means that the 49 lines all
        // differ.
        QCOMPARE(unique.removeDuplicates(), 0);
    }

    void keyTables()
    {
        const QStringList en = linesOf(107);
        const QStringList zh = linesOf(106);
        QCOMPARE(en.at(0), QStringLiteral("Button\tDescrition\tKey"));
        QCOMPARE(zh.at(0), QString::fromUtf8("按钮\t功能说明\t快捷键"));
        QVERIFY(en.at(1).isEmpty());
        QVERIFY(zh.at(1).isEmpty());
        QCOMPARE(en.at(9), QString::fromUtf8("Z/\u2261\tWrap/UnWrap\tCtrl+W"));
        QCOMPARE(zh.at(2), QString::fromUtf8("+\t新增 (剪贴板优先)\tCtrl+N"));
        QCOMPARE(en.at(10), QStringLiteral("||/|\tShow/Hide List\tF4"));
        QCOMPARE(en.last(), QStringLiteral("O\tView Source\tF2"));
        // The Chinese table ends with a line break, the English one does not.
        QVERIFY(resourceString(106).endsWith(QStringLiteral("\r\n")));
        QVERIFY(!resourceString(107).endsWith(QLatin1Char('\n')));
        QCOMPARE(en.size(), 13);
        // The Chinese text has 13 rows too; the fourteenth entry is the empty part after its final
        // line break. The loop below runs to en.size() and so never reaches it, and starts at 2 to
        // pass the heading and the blank row.
        QCOMPARE(zh.size(), 14);
        // Both tables name the same buttons and keys in the same rows.
        for (int row = 2; row < en.size(); ++row) {
            const QStringList e = en.at(row).split(QLatin1Char('\t'));
            const QStringList z = zh.at(row).split(QLatin1Char('\t'));
            QCOMPARE(e.size(), 3);
            QCOMPARE(z.size(), 3);
            QCOMPARE(z.at(0), e.at(0));
            QCOMPARE(z.at(2), e.at(2));
        }
    }

    void tips()
    {
        const QStringList en = linesOf(109);
        const QStringList zh = linesOf(108);
        QCOMPARE(en.at(0), QStringLiteral("Misc Tips"));
        QCOMPARE(zh.at(0), QString::fromUtf8("操作提示"));
        QCOMPARE(en.size(), 9);
        QCOMPARE(zh.size(), 9);
        QCOMPARE(en.at(3),
                 QStringLiteral("- Import files thru Drag & Drop, SendTo menu or CMD parameter."));
        QCOMPARE(zh.at(8), QString::fromUtf8("- 开始 > 快速删除选项启用时删除记录不提示"));
    }

    void regexHelp()
    {
        QCOMPARE(linesOf(111).at(0), QStringLiteral("RegExp Syntax (Single Lines Only)"));
        QCOMPARE(linesOf(110).at(0), QString::fromUtf8("正则表达式语法 (单行简版)"));
        QVERIFY(linesOf(111).at(1).isEmpty());
        // The heading and the blank line hold no tab and drop out here, so index 0 is the entry
        // for "." and index 13 the one for "+".
        const QStringList en = tabLines(111);
        const QStringList zh = tabLines(110);
        QCOMPARE(en.size(), 14);
        QCOMPARE(zh.size(), 14);
        const QStringList tags = {".",   "^",   "$",   "|",   "[...]", "[^...]", "\\d",
                                  "\\D", "\\s", "\\S", "\\w", "\\W",   "*",      "+"};
        for (int i = 0; i < tags.size(); ++i) {
            QCOMPARE(en.at(i).section(QLatin1Char('\t'), 0, 0), tags.at(i));
            QCOMPARE(zh.at(i).section(QLatin1Char('\t'), 0, 0), tags.at(i));
        }
        QCOMPARE(en.at(10), QStringLiteral("\\w\tAny \"word\" char"));
        QCOMPARE(en.at(4), QStringLiteral("[...]\tA set of chars ([abc]) or a range ([a-z])"));
        QCOMPARE(zh.at(5), QString::fromUtf8("[^...]\t一组字符或一个序列以外的字符"));
        QCOMPARE(zh.at(13), QString::fromUtf8("+\t匹配前一个字符 1 或多次"));
    }

    void descriptions()
    {
        const QString en = resourceString(113);
        QCOMPARE(linesOf(113).size(), 5);
        QCOMPARE(linesOf(112).size(), 5);
        // A range lets the wording change a little while still catching a text that is cut short
        // or doubled.
        QVERIFY2(en.size() > 700 && en.size() < 860, qPrintable(QString::number(en.size())));
        for (const QString &paragraph : linesOf(112) + linesOf(113))
            QVERIFY(!paragraph.trimmed().isEmpty());
        QVERIFY(resourceString(112).contains(QStringLiteral("Zettors")));

        const QStringList maker = linesOf(114);
        QCOMPARE(maker.size(), 3);
        // Only the form is checked: an @ in the second line and an https prefix in the third.
        QVERIFY(maker.at(1).contains(QLatin1Char('@')));
        QVERIFY(maker.at(2).startsWith(QStringLiteral("https://")));
        QVERIFY(donationAccount().contains(QLatin1Char('@')));
        QVERIFY(donationSite().startsWith(QStringLiteral("https://")));
    }
};

// These tests need no widgets, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestStringTable)
#include "tst_stringtable.moc"
