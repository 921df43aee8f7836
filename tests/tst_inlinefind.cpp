// Finding a pattern inside one record's CR LF text, the result items, the
// step rules of Find Previous and Find Next, the proposal of Find Inline and
// the regular-expression character menu's entries.

#include "browse/inlinefind.h"
#include "resources/stringtable.h"
#include "startup/appstate.h"

#include <QTest>

using namespace zettors;

using Matches = QList<InlineMatch>;
// The test macros carry column values in a QVariant, so the list type is declared to Qt's
// meta-type system. The declaration specialises a Qt template and therefore stands at global
// scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(Matches)

namespace
{

// Builds an expected list from offset and text pairs. The literals are read as UTF-8, but the
// offsets count QString's UTF-16 units, so a Chinese character of three bytes moves the next
// offset by one.
Matches matches(std::initializer_list<std::pair<int, const char *>> list)
{
    Matches out;
    for (const auto &[offset, text] : list)
        out.append({offset, QString::fromUtf8(text)});
    return out;
}

// Joins the items into one string such as "0 > ab | 3 > b", so that a failed comparison prints
// both lists whole, offsets included.
QString dump(const Matches &list)
{
    QStringList parts;
    for (const InlineMatch &m : list)
        parts.append(inlineItemText(m));
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// The data-driven slots pair with a function of the same name plus _data, which Qt Test calls
// first to fill the rows. The one state shared between tests is the program's language flag.
class TestInlineFind : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row, even when a check has failed and returned
    // early, so the Chinese setting made in statusTexts can't leak into a later test.
    void cleanup() { app().chinese = false; }

    // Expected offsets count from the start of the whole text, not of the line, and a CR LF adds
    // two.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Matches>("expected");

        QTest::newRow("any letter case")
            << QStringLiteral("Cat CAT cat cAt") << QStringLiteral("cat")
            << matches({{0, "Cat"}, {4, "CAT"}, {8, "cat"}, {12, "cAt"}});
        QTest::newRow("upper-case pattern")
            << QStringLiteral("a cat") << QStringLiteral("CAT") << matches({{2, "cat"}});
        // Ä must fold to ä as well, which a comparison of ASCII letters alone would miss. The
        // second word starts at 10, after five letters, a space, "und" and a space.
        QTest::newRow("letter case beyond ASCII")
            << QString::fromUtf8("Äpfel und äpfel") << QString::fromUtf8("äpfel")
            << matches({{0, "Äpfel"}, {10, "äpfel"}});
        // x* also matches nothing at a, b, c and y. Those hits are dropped, which leaves "xx" at 5
        // (three letters plus the break) and "x" at 9.
        QTest::newRow("empty matches left out")
            << QStringLiteral("abc\r\nxx yx") << QStringLiteral("x*")
            << matches({{5, "xx"}, {9, "x"}});
        QTest::newRow("only empty matches")
            << QStringLiteral("abc\r\n\r\ndef") << QStringLiteral("z*") << Matches();
        // The second "ab" of line one isn't at a line start, and the last line begins with a
        // space, so neither counts.
        QTest::newRow("caret anchors at every line")
            << QStringLiteral("ab ab\r\nab\r\n ab") << QStringLiteral("^ab")
            << matches({{0, "ab"}, {7, "ab"}});
        // The dollar has to match ahead of the CR, not just ahead of the LF. The last line ends in
        // a space and so gives nothing.
        QTest::newRow("dollar anchors at every line")
            << QStringLiteral("ab ab\r\nab\r\nab ") << QStringLiteral("ab$")
            << matches({{3, "ab"}, {7, "ab"}});
        // The matches hold no CR, and the blank line yields none because .+ needs at least one
        // character. It still adds its two break characters: "three" starts at 12.
        QTest::newRow("whole line")
            << QStringLiteral("one\r\ntwo\r\n\r\nthree") << QStringLiteral("^.+$")
            << matches({{0, "one"}, {5, "two"}, {12, "three"}});
        QTest::newRow("line break counts two")
            << QStringLiteral("x\r\n\r\nx") << QStringLiteral("x") << matches({{0, "x"}, {5, "x"}});
        // Two characters and the break put the second line at 4; three characters and a space
        // later 猫 stands at 8. Counting bytes would give larger numbers.
        QTest::newRow("after Chinese text")
            << QString::fromUtf8("中文\r\n第二行 猫 cat") << QStringLiteral("cat|猫")
            << matches({{8, "猫"}, {10, "cat"}});
        // \s matches CR and LF in regular expressions, so this row fails if the engine is ever
        // given more than one line at a time.
        QTest::newRow("no match across a line break")
            << QStringLiteral("a\r\nb") << QStringLiteral("a\\s*b") << Matches();
        QTest::newRow("dot stays in its line")
            << QStringLiteral("a\r\nb ab") << QStringLiteral("a.b") << Matches();
        // At 8 the underscore is neither a digit nor in the excluded set, so the third alternative
        // takes "_1" as one piece before \d+ can claim the 1.
        QTest::newRow("classes and alternation")
            << QStringLiteral("id 42, x_1 or y") << QStringLiteral("\\d+|\\bor\\b|[^a-z ,]+")
            << matches({{3, "42"}, {8, "_1"}, {11, "or"}});
        // The Chinese characters separate two matches. With Unicode word rules the whole text
        // would be a single one.
        QTest::newRow("word characters are ASCII")
            << QString::fromUtf8("ab中文cd") << QStringLiteral("\\w+")
            << matches({{0, "ab"}, {4, "cd"}});
        // The dollar matches with zero length here, so even the line end and the empty rest after
        // the break add no item.
        QTest::newRow("trailing line break")
            << QStringLiteral("end\r\n") << QStringLiteral("$") << Matches();
        QTest::newRow("nothing found") << QStringLiteral("abc") << QStringLiteral("q") << Matches();
        QTest::newRow("empty text") << QString() << QStringLiteral("a") << Matches();
        // Each match is reported where it lies, even when its text occurs
        // earlier in the line.
        QTest::newRow("match text also earlier in the line")
            << QStringLiteral("ab b") << QStringLiteral("b|ab") << matches({{0, "ab"}, {3, "b"}});
        QTest::newRow("digits") << QStringLiteral("12 2 12") << QStringLiteral("\\d+")
                                << matches({{0, "12"}, {3, "2"}, {5, "12"}});
        QTest::newRow("every line") << QStringLiteral("ab b\r\nb") << QStringLiteral("b")
                                    << matches({{1, "b"}, {3, "b"}, {6, "b"}});
    }
    // The limit and the stop callback are left at their defaults, so each row must run to the end
    // and report Done, also when it finds nothing.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(Matches, expected);
        const InlineSearch found = searchInline(text, pattern);
        QCOMPARE(found.outcome, InlineSearch::Outcome::Done);
        QCOMPARE(dump(found.matches), dump(expected));
        // Every reported text stands at its offset.
        for (const InlineMatch &m : found.matches)
            QCOMPARE(text.mid(m.offset, m.text.size()), m.text);
    }

    void badPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("open group") << QStringLiteral("(ab");
        QTest::newRow("open set") << QStringLiteral("[a-");
        QTest::newRow("nothing to repeat") << QStringLiteral("*a");
    }
    void badPattern()
    {
        QFETCH(QString, pattern);
        // The text contains all three patterns literally, so falling back to a plain text search
        // would produce a match and fail the test.
        const InlineSearch found = searchInline(QStringLiteral("ab (ab [a- *a"), pattern);
        QCOMPARE(found.outcome, InlineSearch::Outcome::BadPattern);
        QVERIFY(found.matches.isEmpty());
    }

    // The pattern is a*, which yields empty matches too. TooMany needs one more non-empty match
    // than fits: "a a\r\na a" has four against a limit of 3, so three are listed and the flag is
    // set.
    void limit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("tooMany");
        QTest::addColumn<int>("listed");
        QTest::newRow("below") << QStringLiteral("a a") << 3 << false << 2;
        QTest::newRow("exactly full") << QStringLiteral("a a\r\na") << 3 << false << 3;
        QTest::newRow("one more") << QStringLiteral("a a\r\na a") << 3 << true << 3;
        // Empty matches after a full list are no more matches.
        QTest::newRow("full, then only empty matches")
            << QStringLiteral("aaa\r\nbbb") << 1 << false << 1;
    }
    void limit()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(bool, tooMany);
        QFETCH(int, listed);
        const InlineSearch found = searchInline(text, QStringLiteral("a*"), limit);
        QCOMPARE(found.outcome == InlineSearch::Outcome::TooMany, tooMany);
        QCOMPARE(found.matches.size(), listed);
    }

    // Each line is "x" plus CR LF, three units long, so the match with index n lies at n * 3 and
    // the last one kept at (MaxInlineMatches - 1) * 3. Which matches survive is thereby checked
    // too: the first ones, in order.
    void listHoldsAtMost32767()
    {
        const QString text = QStringLiteral("x\r\n").repeated(MaxInlineMatches + 5);
        const InlineSearch found = searchInline(text, QStringLiteral("X"));
        QCOMPARE(found.outcome, InlineSearch::Outcome::TooMany);
        QCOMPARE(found.matches.size(), MaxInlineMatches);
        QCOMPARE(found.matches.last().offset, (MaxInlineMatches - 1) * 3);

        // Cuts the text to exactly MaxInlineMatches lines. A list that is just full still counts
        // as Done, though a line break follows the last match.
        const InlineSearch full =
            searchInline(text.left(MaxInlineMatches * 3), QStringLiteral("x"));
        QCOMPARE(full.outcome, InlineSearch::Outcome::Done);
        QCOMPARE(full.matches.size(), MaxInlineMatches);
    }

    // The search asks before every step of the engine and keeps what it
    // found when told to stop, the match in hand included.
    void stopKeepsTheMatchesFound_data()
    {
        // The number of times the callback answers yes before it says stop.
        QTest::addColumn<int>("steps");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<bool>("stopped");
        // "ab ab\r\nab\r\n\r\nab": the engine runs once per non-empty
        // line and once more after each match.
        QTest::newRow("before anything") << 0 << QList<int>{} << true;
        QTest::newRow("first match in hand") << 1 << QList<int>{0} << true;
        QTest::newRow("second line started") << 3 << QList<int>{0, 3} << true;
        QTest::newRow("last line started") << 5 << QList<int>{0, 3, 7} << true;
        // Three non-empty lines and four matches make seven engine runs, so 1000 is never reached.
        // With 3 steps, runs one and two find offsets 0 and 3, run three finds the first line
        // exhausted, and the fourth question stops the search.
        QTest::newRow("never stopped") << 1000 << QList<int>{0, 3, 7, 13} << false;
    }
    void stopKeepsTheMatchesFound()
    {
        QFETCH(int, steps);
        QFETCH(QList<int>, offsets);
        QFETCH(bool, stopped);
        int asked = 0;
        // True means go on. The counter rises with each question, so the first `steps` questions
        // get a yes and the next one a no.
        const InlineSearch found =
            searchInline(QStringLiteral("ab ab\r\nab\r\n\r\nab"), QStringLiteral("AB"),
                         MaxInlineMatches, [&] { return asked++ < steps; });
        QList<int> got;
        for (const InlineMatch &match : found.matches)
            got.append(match.offset);
        QCOMPARE(got, offsets);
        QCOMPARE(found.outcome,
                 stopped ? InlineSearch::Outcome::Stopped : InlineSearch::Outcome::Done);
    }

    // The two functions are inverses for the text part: one writes "offset > text", the other gets
    // the text back from the list item alone.
    void itemTexts()
    {
        QCOMPARE(inlineItemText({57, QStringLiteral("cat")}), QStringLiteral("57 > cat"));
        QCOMPARE(inlineItemMatchText(QStringLiteral("57 > cat")), QStringLiteral("cat"));
        // Only the first separator splits: a match may hold " > " itself.
        QCOMPARE(inlineItemMatchText(QStringLiteral("3 > a > b")), QStringLiteral("a > b"));
        QCOMPARE(inlineItemMatchText(QStringLiteral("no separator")), QString());
    }

    // The singular form is for a count of 1. The texts follow the language flag at the time of the
    // call, so switching it midway is enough.
    void statusTexts()
    {
        QCOMPARE(inlineFoundText(1), QStringLiteral("1 match found."));
        QCOMPARE(inlineFoundText(2), QStringLiteral("2 matches found."));
        QCOMPARE(tooManyMatchesText(), QStringLiteral("Too many matches."));
        app().chinese = true;
        QCOMPARE(inlineFoundText(12), QString::fromUtf8("关键字查找共 12 处匹配。"));
        QCOMPARE(tooManyMatchesText(), QString::fromUtf8("匹配结果过多，请尝试修改查找条件。"));
    }

    // Results are indexes into the ascending offsets, not offsets. Previous takes the last match
    // before the caret, Next the first one after it; a match at the caret itself is skipped. With
    // the caret at 10 in {5, 10, 20} that gives 0 and 2. Past either end the step wraps round, and
    // an empty list gives -1.
    void steps_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        const QList<int> three{5, 10, 20};
        QTest::newRow("on a match") << three << 10 << 0 << 2;
        QTest::newRow("between matches") << three << 12 << 1 << 2;
        QTest::newRow("on the first: previous wraps") << three << 5 << 2 << 1;
        QTest::newRow("before all") << three << 0 << 2 << 0;
        QTest::newRow("on the last: next wraps") << three << 20 << 1 << 0;
        QTest::newRow("after all") << three << 99 << 2 << 0;
        QTest::newRow("single") << QList<int>{7} << 7 << 0 << 0;
        QTest::newRow("empty") << QList<int>() << 3 << -1 << -1;
    }
    void steps()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, caret);
        QFETCH(int, previous);
        QFETCH(int, next);
        QCOMPARE(findPreviousItem(offsets, caret), previous);
        QCOMPARE(findNextItem(offsets, caret), next);
    }

    // The selection comes first, then the search box, then the clipboard. The chosen text is cut
    // to its first line, loses its outer spaces, and has each inner space replaced by ".*".
    void proposal_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("searchBox");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        const QString none;
        QTest::newRow("selection") << "word"
                                   << "key"
                                   << "clip"
                                   << "word";
        QTest::newRow("selection without outer spaces") << "  word "
                                                        << "key" << none << "word";
        QTest::newRow("two selected words") << "two words" << none << none << "two.*words";
        // Spaces aren't merged: the two between a and b become two ".*" in a row.
        QTest::newRow("every inner space") << " a  b c " << none << none << "a.*.*b.*c";
        // Trimming concerns spaces alone, so tabs at the ends are kept.
        QTest::newRow("tabs stay") << "\ta\t" << none << none << "\ta\t";
        QTest::newRow("selected lines: the first")
            << "first line\r\nsecond" << none << none << "first.*line";
        // A selection that begins with a line break isn't blank, so the search box is not
        // consulted.
        QTest::newRow("selection starting with a break") << "\r\nnext"
                                                         << "key" << none << "";
        // A selection of nothing but spaces counts as none, and the search box gets its turn.
        QTest::newRow("blank selection: search box") << "   "
                                                     << "key word"
                                                     << "clip"
                                                     << "key.*word";
        QTest::newRow("search box") << none << " key"
                                    << "clip"
                                    << "key";
        QTest::newRow("clipboard's first line") << none << none << "from the clipboard\r\nmore"
                                                << "from.*the.*clipboard";
        QTest::newRow("clipboard with LF breaks") << none << none << "one\ntwo"
                                                  << "one";
        QTest::newRow("Chinese") << QString::fromUtf8("中文 查找") << none << none
                                 << QString::fromUtf8("中文.*查找");
        QTest::newRow("nothing anywhere") << none << none << none << "";
    }
    void proposal()
    {
        QFETCH(QString, selected);
        QFETCH(QString, searchBox);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QCOMPARE(inlineFindProposal(selected, searchBox, clipboard), expected);
    }

    void regExMenuEntries_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("English") << false << "RegExp Syntax (Single Lines Only)"
                                 << ".\tAny character"
                                 << "+\tMatches preceding 1 or more times";
        QTest::newRow("Chinese") << true << QString::fromUtf8("正则表达式语法 (单行简版)")
                                 << QString::fromUtf8(".\t任意单个字符")
                                 << QString::fromUtf8("+\t匹配前一个字符 1 或多次");
    }
    // Checks the real string resources, so a changed help text that loses a tab or reorders its
    // lines shows up here.
    void regExMenuEntries()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QString help = resourceString(chinese ? 110 : 111);
        // The title and the blank line after it hold no tab, which keeps them out of the entries.
        QVERIFY(help.startsWith(title + QStringLiteral("\r\n\r\n")));
        const QList<RegExCharEntry> entries = regExCharEntries(help);
        const QStringList tags{".",   "^",   "$",   "|",   "[...]", "[^...]", "\\d",
                               "\\D", "\\s", "\\S", "\\w", "\\W",   "*",      "+"};
        QStringList got;
        for (const RegExCharEntry &e : entries) {
            got.append(e.tag);
            // The caption keeps the whole line, with the tag and its tab still in front.
            QVERIFY(e.caption.startsWith(e.tag + u'\t'));
        }
        QCOMPARE(got, tags);
        QCOMPARE(entries.first().caption, first);
        QCOMPARE(entries.last().caption, last);
    }

    void regExEntriesFromAnyText()
    {
        // Lines without a tab are no entries; LF-only breaks split too; only
        // the first tab ends the tag.
        const QList<RegExCharEntry> entries =
            regExCharEntries(QStringLiteral("Title\n\nx\ty\tz\r\nplain\r\n\ttagless"));
        QCOMPARE(entries.size(), 2);
        // The extra parentheses are needed: without them the preprocessor would split the macro
        // argument at the comma inside the braces.
        QCOMPARE(entries.at(0), (RegExCharEntry{QStringLiteral("x\ty\tz"), QStringLiteral("x")}));
        // A line that starts with a tab is still an entry, with an empty tag.
        QCOMPARE(entries.at(1), (RegExCharEntry{QStringLiteral("\ttagless"), QString()}));
    }

    // The dots in "[...]" are a placeholder in the menu and aren't typed, whereas the tag "." has
    // to come through unchanged.
    void regExInsertion_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("typed");
        QTest::newRow("set") << "[...]"
                             << "[]";
        QTest::newRow("negated set") << "[^...]"
                                     << "[^]";
        QTest::newRow("class") << "\\d"
                               << "\\d";
        QTest::newRow("dot") << "."
                             << ".";
    }
    void regExInsertion()
    {
        QFETCH(QString, tag);
        QFETCH(QString, typed);
        QCOMPARE(regExCharInsertion(tag), typed);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestInlineFind)
#include "tst_inlinefind.moc"
