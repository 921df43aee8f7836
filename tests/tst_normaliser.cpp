/*
 * Checks trimText(), keepShape() and cleanCtrlChars() against tables of worked rows, and the first
 * and last of them also against a reference implementation on random texts. The table rows run
 * through the reference as well, so that its verdict on random texts rests on the same worked
 * results. Further slots feed texts of a million characters or more, where a slow method would
 * show, and switch the code page that cleanCtrlChars() uses when it is given no lookup function.
 * That code page outlives a single call, so slots that change it set it back to the empty name for
 * those that follow.
 */
#include "startup/textcodec.h"
#include "store/normaliser.h"
#include "support/referencenormaliser.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Reads up to the terminating zero, so U+0000 cannot pass through here; texts that need it are
// built from QChar(0).
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The commas are separators, not test data: the random test splits the list at them, and the row
// that checks the whole set removes them first.
const QString VoicedKatakana =
    S(u"ゴ,ガ,ギ,グ,ゲ,ザ,ジ,ズ,ヅ,デ,ド,ポ,ベ,プ,ビ,パ,ヴ,ボ,ペ,ブ,ピ,バ,ヂ,ダ,ゾ,ゼ");

// Makes blanks and breaks tell apart in a failure message: a CR prints as <d>, a LF as <a> and an
// ideographic space as <3000>, while printable ASCII stays as it is.
QString visible(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() > 0x7E)
            out += QString("<%1>").arg(c.unicode(), 0, 16);
        else
            out += c;
    }
    return out;
}

// The list must not be empty, since at() needs a valid index. A token listed twice is drawn twice
// as often, which is how callers weight their lists.
QString pick(QRandomGenerator &random, const QStringList &tokens)
{
    return tokens.at(random.bounded(int(tokens.size())));
}

// Only ever lowers letters, each with an even chance, so tokens must be given in upper case to
// come out mixed: "/ZQB, " may become "/zQb, ". Characters that are not letters use up no random
// number.
QString randomCase(QRandomGenerator &random, const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.isLetter() && random.bounded(2))
            c = c.toLower();
    }
    return out;
}

} // namespace

// Qt Test finds the slots by name: it calls a slot ending in _data first, then runs its partner
// once for each row. The column names given to addColumn() must match the variable names in
// QFETCH.
class TestNormaliser : public QObject
{
    Q_OBJECT
private slots:
    // The number at the start of a row's name is the rule it checks. Many rows pin down the order
    // of the rules rather than a single one, because a later rule sees what the earlier ones left
    // and the earlier ones are not run again.
    void trimTextRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plain text unchanged") << "Hello world"
                                              << "Hello world";
        // Several rules at once: the indent of two spaces stays, three spaces shrink to one, the
        // blanks before the break go, four breaks become two and the last break is dropped.
        QTest::newRow("the documented example") << "  Hello   world  \r\n\r\n\r\n\r\nnext\r\n"
                                                << "  Hello world\r\n\r\nnext";

        // Rule 1: address lists.
        QTest::newRow("1: first suffix, repeated") << "a/ZQB@ZQB, b/ZQB@ZQB, c"
                                                   << "a/ZQB@ZQB,\r\nb/ZQB@ZQB,\r\nc";
        QTest::newRow("1: lower case becomes upper case") << "x/zqb, y"
                                                          << "x/ZQB,\r\ny";
        QTest::newRow("1: mixed case") << "p/ZqBnE@zQbNe, q"
                                       << "p/ZQBNE@ZQBNE,\r\nq";
        // The suffix at the end also turns its ", " into a comma and a break, but the break is
        // then a trailing one and rule 12 takes it, leaving the bare comma.
        QTest::newRow("1: last address keeps its comma") << "p/zqbne, q/ZQBNE, "
                                                         << "p/ZQBNE,\r\nq/ZQBNE,";
        QTest::newRow("1: no space after the comma") << "a/ZQB,b"
                                                     << "a/ZQB,b";
        // Rule 1 uses up the comma and one space. The second space then stands right after the new
        // break, where rule 7 removes it.
        QTest::newRow("1: second space goes with the line start") << "a/ZQB,  b"
                                                                  << "a/ZQB,\r\nb";
        QTest::newRow("1: needs the slash") << "ZQB, x"
                                            << "ZQB, x";
        QTest::newRow("1: mixed suffixes do not match") << "a/ZQB@ZQBNE, b"
                                                        << "a/ZQB@ZQBNE, b";

        // Rules 2 to 4: blanks before a CR.
        QTest::newRow("2: spaces before CR LF") << "ab   \r\ncd"
                                                << "ab\r\ncd";
        QTest::newRow("2: spaces before a lone CR") << "x  \ry"
                                                    << "x\r\ny";
        QTest::newRow("2: spaces before a lone LF") << "x  \ny"
                                                    << "x\r\ny";
        // Spaces go first, then ideographic spaces, then tabs, each kind once. After "a" the tab
        // is last, so the space rule finds nothing and the space survives; after "b" and "c" the
        // outer blank goes first and uncovers the inner one for a later rule.
        QTest::newRow("2-4: blanks before lone LFs, in rule order")
            << S(u"a \t\nb\u3000 \nc\t\u3000\n") << S(u"a \r\nb\r\nc");
        // The LF counts as CR LF, so the blank stands before a CR and goes. That leaves two CRs
        // before the LF, which rule 5 makes one break.
        QTest::newRow("2: a lone CR, a blank, a lone LF: as with CR LF")
            << "x\r \ny" << "x\r\ny";
        QTest::newRow("3: ideographic spaces") << S(u"x\u3000\u3000\r\ny") << "x\r\ny";
        QTest::newRow("3: space before ideographic space stays")
            << S(u"x \u3000\r\ny") << "x \r\ny";
        QTest::newRow("3: ideographic space before space goes") << S(u"x\u3000 \r\ny") << "x\r\ny";
        QTest::newRow("4: tabs") << "x\t\t\r\ny"
                                 << "x\r\ny";
        QTest::newRow("4: tab before space goes") << "a\t \r\nb"
                                                  << "a\r\nb";
        QTest::newRow("4: space before tab stays") << "a \t\r\nb"
                                                   << "a \r\nb";
        QTest::newRow("4: tab before ideographic space goes") << S(u"x\t\u3000\r\ny") << "x\r\ny";
        QTest::newRow("4: ideographic space before tab stays")
            << S(u"x\u3000\t\r\ny") << S(u"x\u3000\r\ny");
        // Rule 2 takes the last space and rule 4 the tab. The first space is only then at the end
        // of the line, too late for rule 2.
        QTest::newRow("4: space tab space") << "x \t \r\ny"
                                            << "x \r\ny";

        // Rules 5 and 6: line breaks.
        QTest::newRow("5: CR run before LF is one break") << "a\r\r\r\nb"
                                                          << "a\r\nb";
        QTest::newRow("5: CR LF LF") << "a\r\n\nb"
                                     << "a\r\n\r\nb";
        // Only CRs in front of a LF join it. Here the LF comes first, so the CR after it is a
        // break of its own.
        QTest::newRow("5: LF CR") << "a\n\rb"
                                  << "a\r\n\r\nb";
        QTest::newRow("5: blank between CRs goes first") << "a\r \r\nb"
                                                         << "a\r\nb";
        QTest::newRow("6: lone CRs") << "a\rb\rc"
                                     << "a\r\nb\r\nc";
        // Without a LF behind them the CRs do not merge, unlike the run in the first row for rule
        // 5: each one is a break.
        QTest::newRow("6: two lone CRs") << "a\r\rb"
                                         << "a\r\n\r\nb";

        // Rules 7 and 8: blanks after a line break.
        QTest::newRow("7: spaces after LF") << "a\n   b"
                                            << "a\r\nb";
        QTest::newRow("7: first line keeps its indent") << "  a\n  b"
                                                        << "  a\r\nb";
        QTest::newRow("8: ideographic spaces after LF") << S(u"a\n\u3000\u3000b") << "a\r\nb";
        // Rule 7 removes the first space and rule 8 the ideographic one. The last space reaches
        // the start of the line after rule 7 has run, so it stays.
        QTest::newRow("8: space, ideographic, space") << S(u"a\n \u3000 b") << "a\r\n b";
        QTest::newRow("8: ideographic then space") << S(u"a\n\u3000 b") << "a\r\n b";
        QTest::newRow("8: tab after LF stays") << "a\n\tb"
                                               << "a\r\n\tb";

        // Rules 9 to 12: empty lines and the ends.
        QTest::newRow("10: three breaks become two") << "a\n\n\nb"
                                                     << "a\r\n\r\nb";
        QTest::newRow("10: eight breaks become two") << "a\n\n\n\n\n\n\n\nb"
                                                     << "a\r\n\r\nb";
        QTest::newRow("10: two breaks stay") << "a\n\nb"
                                             << "a\r\n\r\nb";
        // The blanks must be gone before rule 10 counts breaks; otherwise the spaces would
        // separate the four breaks and none would be dropped.
        QTest::newRow("10: lines of spaces count as empty") << "a\n  \n  \n  \nb"
                                                            << "a\r\n\r\nb";
        QTest::newRow("11: leading breaks") << "\r\n\r\n\r\nabc"
                                            << "abc";
        QTest::newRow("12: trailing breaks") << "abc\r\n\r\n"
                                             << "abc";
        QTest::newRow("12: trailing spaces before a lone LF") << "abc  \n"
                                                              << "abc";
        QTest::newRow("only line breaks") << "\r\n\n\r\r\r\n" << QString();
        // Rule 8 needs the break in front of the ideographic space, so the leading break may only
        // be removed afterwards. With the two steps swapped the ideographic space would be left at
        // the start.
        QTest::newRow("ideographic space after leading break") << S(u"\n\u3000 x") << " x";

        // Rule 13: runs of spaces.
        QTest::newRow("13: two spaces stay") << "a  b"
                                             << "a  b";
        // Three spaces become one until no three are left, so each step removes two and the parity
        // decides the result. Seven go to five, three and one; six go to four and two. An odd run
        // ends as one space, an even run as two.
        QTest::newRow("13: three spaces") << "a   b"
                                          << "a b";
        QTest::newRow("13: four spaces") << "a    b"
                                         << "a  b";
        QTest::newRow("13: five spaces") << "a     b"
                                         << "a b";
        QTest::newRow("13: six spaces") << "a      b"
                                        << "a  b";
        QTest::newRow("13: seven spaces") << "a       b"
                                          << "a b";
        QTest::newRow("13: only spaces") << "         "
                                         << " ";
        QTest::newRow("13: ideographic spaces untouched")
            << S(u"a\u3000\u3000\u3000b") << S(u"a\u3000\u3000\u3000b");

        // Rule 14: voiced katakana.
        QTest::newRow("14: all 26 removed") << QString(VoicedKatakana).remove(',') << QString();
        QTest::newRow("14: others stay") << S(u"カキクヷ") << S(u"カキクヷ");
        // The space rule saw one space and two spaces, both short enough to stay. Removing the
        // katakana afterwards joins them to three, which nothing shortens any more.
        QTest::newRow("14: removed after the space rule") << S(u"a ゴ  b") << "a   b";
        // While the katakana stood on its line the longest run was two breaks. Its removal leaves
        // three in a row.
        QTest::newRow("14: removed after the empty-line rule")
            << S(u"a\r\nゴ\r\n\r\nb") << "a\r\n\r\n\r\nb";
        // Rule 10 cuts the three breaks to two, and rule 11 leaves them because the text still
        // begins with the katakana.
        QTest::newRow("14: removed after the leading-break rule")
            << S(u"ゴ\r\n\r\n\r\nb") << "\r\n\r\nb";
        QTest::newRow("14: removed after the trailing-break rule") << S(u"a\r\nヴ") << "a\r\n";
    }
    void trimTextRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A failing QCOMPARE returns from the slot, so for a row that trimText() gets wrong the
        // reference is not checked.
        QCOMPARE(trimText(input), expected);
        // The rows are also a check on the reference the random test relies on.
        QCOMPARE(referenceTrimText(input), expected);
    }

    void trimTextMatchesTheRulesOnRandomTexts()
    {
        const QStringList suffixes = {"/ZQB@ZQB, ", "/ZQB, ", "/ZQBNE@ZQBNE, ", "/ZQBNE, "};
        const QStringList pieces = {"/", "/ZQB", "ZQB", "NE", "@", ",", ", ", "@ZQB"};
        // Repeats are weights: out of ten entries a single space comes up three times and CR LF
        // twice.
        QStringList blanks = {" ", " ", " ", "   ", S(u"\u3000"), "\t", "\r", "\n", "\r\n", "\r\n"};
        QStringList others = {"a", "b", "x", S(u"中"), S(u"カ"), QString(QChar(1)), "\x0b", "\x0c",
                              QString(QChar(0xD83D))};
        others += VoicedKatakana.split(',');

        // The fixed seed gives the same texts on each run, so a failure can be repeated. Changing
        // the order or number of draws below changes all later texts.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 5000; ++round) {
            QString text;
            const int tokens = random.bounded(40);
            for (int k = 0; k < tokens; ++k) {
                // Half of the tokens are blanks or breaks, a fifth other characters, a tenth whole
                // address suffixes and a fifth fragments. Fragments can join into a suffix or a
                // near miss, such as "/ZQB", "@ZQB" and ", ".
                const int kind = random.bounded(10);
                if (kind < 5)
                    text += pick(random, blanks);
                else if (kind < 7)
                    text += pick(random, others);
                else if (kind < 8)
                    text += randomCase(random, pick(random, suffixes));
                else
                    text += randomCase(random, pick(random, pieces));
            }
            const QString expected = referenceTrimText(text);
            const QString actual = trimText(text);
            if (actual != expected) {
                QFAIL(qPrintable(QString("input %1\n   expected %2\n   actual   %3")
                                     .arg(visible(text), visible(expected), visible(actual))));
            }
            // The same text written with CR LF where it has a lone LF comes
            // out the same.
            const QString withCrLf = crBeforeLoneLf(text);
            // At this point actual equals the reference result, since QFAIL has left the slot
            // otherwise.
            if (trimText(withCrLf) != actual) {
                QFAIL(qPrintable(QString("LF text %1\n   gives %2\n   its CR LF form %3")
                                     .arg(visible(text), visible(actual),
                                          visible(trimText(withCrLf)))));
            }
        }
    }

    // Texts on which replacement loops would take quadratic time; the result
    // is known without running them.
    void trimTextLongRuns()
    {
        const qsizetype million = 1000000;
        const QString spaces(million, ' ');
        QCOMPARE(trimText("a" + spaces + "\r\nb"), QString("a\r\nb"));
        // A million is even, so the run ends as two spaces; one space more makes it odd and leaves
        // one.
        QCOMPARE(trimText(spaces), QString("  "));
        QCOMPARE(trimText(spaces + " "), QString(" "));
        QCOMPARE(trimText(QString(million, '\r')), QString());
        QCOMPARE(trimText("a" + QString(million, '\r') + "b"), QString("a\r\n\r\nb"));
        // The LF makes the whole run of CRs a single break, whereas the line before counts a
        // million breaks and keeps two.
        QCOMPARE(trimText("a" + QString(million, '\r') + "\nb"), QString("a\r\nb"));
        QCOMPARE(trimText("a\n" + spaces + "b"), QString("a\r\nb"));
        const QString spaceTabs = QString(" \t").repeated(million / 2);
        // The run ends in a tab. Rule 4 takes just that one, because the space before it stops the
        // rule, and rule 2 is already over.
        QCOMPARE(trimText("a" + spaceTabs + "\r\nb"), "a" + spaceTabs.chopped(1) + "\r\nb");
        QCOMPARE(trimText(QString("x\n").repeated(million)),
                 QString("x\r\n").repeated(million).chopped(2));
        QCOMPARE(trimText(QString("/zqb, ").repeated(million / 10)),
                 QString("/ZQB,\r\n").repeated(million / 10).chopped(2));
    }

    void keepShapeRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no break") << "  a  b  "
                                  << "  a  b  ";
        QTest::newRow("LF, CR, CR LF alike") << "a\nb\rc\r\nd"
                                             << "a\r\nb\r\nc\r\nd";
        QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                             << "a\r\n\r\nb";
        // Here a CR joins a LF only as a direct pair, so the first CR is a break of its own.
        // trimText() would make one break of the same text.
        QTest::newRow("CR CR LF is two breaks") << "a\r\r\nb"
                                                << "a\r\n\r\nb";
        QTest::newRow("leading breaks stay") << "\n\n  x"
                                             << "\r\n\r\n  x";
        QTest::newRow("trailing breaks go, blanks stay") << "x \t\r\n\n\r"
                                                         << "x \t";
        QTest::newRow("empty lines stay") << "a\n\n\n\nb"
                                          << "a\r\n\r\n\r\n\r\nb";
    }
    void keepShapeRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(keepShape(text), kept);
    }

    void cleanCtrlCharsRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString controls = [] {
            QString s;
            for (char16_t c = 0; c < 32; ++c)
                s += QChar(c);
            return s;
        }();
        QTest::newRow("empty") << QString() << QString();
        // Codes 0 to 8 give nine spaces, tab and LF stay, 11 and 12 give two spaces, CR stays, and
        // 14 to 31 give eighteen: 32 characters in and out.
        QTest::newRow("every code below 32")
            << controls << QString(9, ' ') + "\t\n" + "  \r" + QString(18, ' ');
        // The literals are split because a hex escape takes in all hex digits that follow: "\x0bb"
        // would be read as one number.
        QTest::newRow("vertical tab and form feed") << "a\x0b"
                                                       "b\x0c"
                                                       "c\td\r\ne"
                                                    << "a b c\td\r\ne";
        QTest::newRow("printable ASCII and DEL stay") << "Az09 !?~\x7f"
                                                      << "Az09 !?~\x7f";
        QTest::newRow("code 128 stays") << S(u"5€") << S(u"5€");
        // Four spaces are expected: three replaced characters and the space that was there before.
        QTest::newRow("single bytes above 128")
            << S(u"caf\u00e9 \u0081\u00ff") << "caf" + QString(4, ' ');
        QTest::newRow("double-byte stays") << S(u"中文") << S(u"中文");
        QTest::newRow("unencodable becomes ?") << S(u"한 a") << "? a";
        QTest::newRow("encodable pair stays") << S(u"x😀y") << S(u"x😀y");
        // One question mark stands for each UTF-16 unit, so a surrogate pair gives two and the
        // length of the text does not change.
        QTest::newRow("unencodable pair becomes ??") << S(u"x💩y") << "x??y";
        QTest::newRow("lone surrogates become ?")
            << QString("a") + QChar(0xD83D) + "b" + QChar(0xDE00) << "a?b?";
        QTest::newRow("null character") << QString(QChar(0)) + "x"
                                        << " x";
    }
    void cleanCtrlCharsRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(cleanCtrlChars(input, &madeUpCharCode), expected);
        QCOMPARE(referenceCleanCtrlChars(input, &madeUpCharCode), expected);
    }

    void cleanCtrlCharsMatchesTheRuleOnRandomTexts()
    {
        // The two lone surrogates at the end can land side by side and then form the encodable
        // pair 😀, so both the lone and the joined case come up.
        QStringList alphabet = {"a",
                                "Z",
                                " ",
                                "?",
                                "\t",
                                "\r",
                                "\n",
                                "\x7f",
                                S(u"€"),
                                S(u"\u00e9"),
                                S(u"\u0081"),
                                S(u"\u00ff"),
                                S(u"中"),
                                S(u"文"),
                                S(u"한"),
                                S(u"😀"),
                                S(u"💩"),
                                QString(QChar(0xD83D)),
                                QString(QChar(0xDE00))};
        for (char16_t c = 0; c < 32; ++c)
            alphabet << QString(QChar(c));
        QRandomGenerator random(77031);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            const int length = random.bounded(30);
            for (int k = 0; k < length; ++k)
                text += pick(random, alphabet);
            const QString expected = referenceCleanCtrlChars(text, &madeUpCharCode);
            const QString actual = cleanCtrlChars(text, &madeUpCharCode);
            // Replacement is one UTF-16 unit for one, whatever the character. This holds the
            // length apart from the content compared below.
            QCOMPARE(actual.size(), text.size());
            if (actual != expected) {
                QFAIL(qPrintable(QString("input %1\n   expected %2\n   actual   %3")
                                     .arg(visible(text), visible(expected), visible(actual))));
            }
        }
    }

    void cleanCtrlCharsLongText()
    {
        const qsizetype million = 1000000;
        // The contents are undefined until the loop has written each position.
        QString controls(million, Qt::Uninitialized);
        for (qsizetype i = 0; i < million; ++i)
            controls[i] = QChar(char16_t(i % 9)); // 0 to 8: all become spaces
        QCOMPARE(cleanCtrlChars(controls), QString(million, ' '));
        QCOMPARE(cleanCtrlChars(controls, &madeUpCharCode), QString(million, ' '));
    }

    // The program's own code page: ASCII is the same in every code page it
    // can be given.
    void cleanCtrlCharsInTheAnsiCodePage()
    {
        QCOMPARE(cleanCtrlChars(QString(QChar(0)) + "a\x01\x0b\x0c\x1f\t\r\n\x7f?~"),
                 QString(" a    \t\r\n\x7f?~"));
        QCOMPARE(cleanCtrlChars(QString("plain text")), QString("plain text"));
    }

    void cleanCtrlCharsInRealCodePages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString lone = QString(QChar(0xDC00));
        // In UTF-8 a character above 127 takes at least two bytes, so even U+0081 is no single
        // byte above 128 and stays.
        QTest::newRow("UTF-8 keeps every character")
            << "UTF-8" << S(u"中文 café € 한 😀\u0081") << S(u"中文 café € 한 😀\u0081");
        QTest::newRow("UTF-8: lone surrogate") << "UTF-8"
                                               << "a" + lone << "a?";
        QTest::newRow("UTF-8: controls") << "UTF-8"
                                         << "a\x01\x0b\tb"
                                         << "a  \tb";
        // In this code page é and ÿ are single bytes above 128 and become spaces, while € is
        // exactly 128 and stays.
        QTest::newRow("CP1252: letters above 128 become spaces")
            << "CP1252" << S(u"café € ÿ") << S(u"caf  €  ");
        QTest::newRow("CP1252: outside the code page") << "CP1252" << S(u"中 😀") << "? ??";
        QTest::newRow("GBK: double-byte characters stay") << "GBK" << S(u"中文é") << S(u"中文é");
        QTest::newRow("GBK: outside the code page") << "GBK" << S(u"한😀a") << "???a";
    }
    void cleanCtrlCharsInRealCodePages()
    {
        QFETCH(QString, page);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        setAnsiCodePage(page);
        QCOMPARE(ansiCodePage(), page);
        const QString actual = cleanCtrlChars(input);
        // Reset before the result is compared, because a failing QCOMPARE returns at once and
        // would leave the page set for the slots that follow.
        setAnsiCodePage(QString());
        QCOMPARE(actual, expected);
    }

    // Codes remembered between calls must be those of the code page in
    // effect, also after it changes.
    void cleanCtrlCharsFollowsTheCodePage()
    {
        const QStringList alphabet = {
            "a",         " ",      "\x01",   "\t",    S(u"\u00e9"),
            S(u"€"),     S(u"中"), S(u"한"), S(u"😀"), QString(QChar(0xD800)),
            S(u"\u0081")};
        QRandomGenerator random(4242);
        // The same characters pass through each page in turn. é is a single byte in CP1252 and
        // becomes a space, but two bytes in GBK and stays, so a code kept from the previous page
        // would show.
        for (const QString &page : {QString("CP1252"), QString("GBK"), QString()}) {
            setAnsiCodePage(page);
            for (int round = 0; round < 200; ++round) {
                QString text;
                for (int k = random.bounded(20); k > 0; --k)
                    text += pick(random, alphabet);
                // The call that is handed ansiCharCodeAt serves as the measure, so no expected
                // texts have to be written down for each page.
                QCOMPARE(cleanCtrlChars(text), cleanCtrlChars(text, &ansiCharCodeAt));
            }
        }
        setAnsiCodePage(QString());
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestNormaliser)
#include "tst_normaliser.moc"
