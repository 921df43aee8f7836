/*
 * Checks LIKE pattern matching at three levels: the matcher itself on UTF-8 bytes, the folded text
 * search findFolded, and the LIKE operator inside SQL statements. A slow reference matcher works
 * on whole code points and fills a table of subproblems. The hand-written cases run through both
 * matchers, so the reference is verified against known answers too. The random test then relies on
 * it to judge the fast matcher on thousands of generated pairs. The SQL tests open a new database
 * in a test environment and check nulls, escapes and patterns that change from row to row.
 */
#include "store/engine.h"
#include "store/likepattern.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace zettors;

namespace
{

// A plain dynamic-programming matcher over case-folded characters, written
// straight from the wildcard rules and independent of the fast matcher.
bool referenceLike(const QString &patternText, const QString &valueText,
                   char32_t escape = LikePattern::kNoEscape)
{
    // Folds one code point to one code point, so the result keeps the length and indices of its
    // input. Working in UCS-4 rather than UTF-16 makes a character outside the basic plane a
    // single element.
    auto fold = [](const QString &s) {
        QList<uint> out = s.toUcs4();
        for (uint &c : out)
            c = QChar::toCaseFolded(c);
        return out;
    };
    // Syntax characters are recognised in raw, while literals and class members are compared in
    // the folded p. Both lists share the index i, which holds because folding keeps the length.
    const QList<uint> raw = patternText.toUcs4();
    const QList<uint> p = fold(patternText);
    const QList<uint> v = fold(valueText);
    const qsizetype n = p.size();
    const qsizetype m = v.size();
    // One cell per pair of positions, including the end positions n and m: -1 is unknown, 0 is no
    // match, 1 is a match. Without it, patterns with several percent signs would solve the same
    // remainders again and again.
    std::vector<signed char> memo(static_cast<size_t>((n + 1) * (m + 1)), -1);
    // Tells whether the pattern from i on matches the value from j on, right to its end. The
    // reference into memo stays valid through the recursion because the vector is never resized.
    std::function<bool(qsizetype, qsizetype)> at = [&](qsizetype i, qsizetype j) -> bool {
        signed char &slot = memo[static_cast<size_t>(i * (m + 1) + j)];
        if (slot >= 0)
            return slot;
        bool result;
        if (i == n) {
            result = j == m;
        } else if (escape != LikePattern::kNoEscape && raw[i] == escape) {
            // The character after the escape is taken literally, and an escape at the very end
            // stands for itself. In that last case i + 2 would be n + 1, one row past the table,
            // hence the std::min below.
            const uint lit = i + 1 < n ? p[i + 1] : p[i];
            result = j < m && v[j] == lit && at(std::min(i + 2, n), j + 1);
        } else if (raw[i] == '%') {
            result = false;
            // Tries every length the percent sign can cover, from nothing (k == j) to the whole
            // rest (k == m), and stops at the first that works.
            for (qsizetype k = j; k <= m && !result; ++k)
                result = at(i + 1, k);
        } else if (raw[i] == '_') {
            result = j < m && at(i + 1, j + 1);
        } else if (raw[i] == '[') {
            qsizetype first = i + 1;
            const bool negated = first < n && (raw[first] == '^' || raw[first] == '!');
            if (negated)
                ++first;
            qsizetype close = first;
            // The first ']' after the optional negation sign closes the class, so ']' cannot be a
            // member itself.
            while (close < n && raw[close] != ']')
                ++close;
            // With no closing bracket, '[' is an ordinary character. Just that one is consumed and
            // the rest is parsed as pattern again, so "[a_" matches "[ab".
            if (close == n) {
                result = j < m && v[j] == p[i] && at(i + 1, j + 1);
            } else if (close == first) {
                // "[]" matches the empty string and consumes nothing; "[^]" has nothing to exclude
                // and so takes any one character.
                result = negated ? (j < m && at(close + 1, j + 1)) : at(close + 1, j);
            } else if (j == m) {
                result = false;
            } else {
                bool member = false;
                for (qsizetype k = first; k < close; ++k) {
                    // A dash makes a range only with a member on both sides of it. In "[a-]", k +
                    // 2 equals close at 'a', so 'a' and '-' become two single members. For a
                    // range, k += 2 and the loop's own ++k together step past its upper end.
                    if (k + 2 < close && raw[k + 1] == '-') {
                        // Both ends are folded, so "[A-C]" covers a to c and accepts "b". A
                        // backwards range such as "[c-a]" satisfies neither order and matches
                        // nothing.
                        member = member || (v[j] >= p[k] && v[j] <= p[k + 2]);
                        k += 2;
                    } else {
                        member = member || v[j] == p[k];
                    }
                }
                // A plain class needs member to be true and a negated one needs it false, which
                // the inequality expresses in one test.
                result = member != negated && at(close + 1, j + 1);
            }
        } else {
            result = j < m && v[j] == p[i] && at(i + 1, j + 1);
        }
        slot = result ? 1 : 0;
        return result;
    };
    return at(0, 0);
}

bool fastLike(const QString &pattern, const QString &value,
              char32_t escape = LikePattern::kNoEscape)
{
    // The byte arrays are named locals because the string views point into them and must stay
    // valid until matches() has returned.
    const QByteArray p = pattern.toUtf8();
    const QByteArray v = value.toUtf8();
    return LikePattern(std::string_view(p.constData(), static_cast<size_t>(p.size())), escape)
        .matches(std::string_view(v.constData(), static_cast<size_t>(v.size())));
}

QString connFor(const QString &path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

// Both signs fold to a plain ASCII letter but take more bytes in UTF-8: the Kelvin sign three, the
// long s two. A matching stretch of the value can therefore be longer in bytes than the pattern
// text.
const QString kKelvin = QString(QChar(0x212A));
const QString kLongS = QString(QChar(0x017F));

} // namespace

class TestLike : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a pattern, a value and the verdict that both matchers must reach.
    void cases_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("match");
        QTest::newRow("contains, other case") << "%abc%"
                                              << "xxABCxx" << true;
        QTest::newRow("contains, absent") << "%abd%"
                                          << "xxABCxx" << false;
        QTest::newRow("whole, other case") << "abc"
                                           << "AbC" << true;
        QTest::newRow("whole, longer value") << "abc"
                                             << "abcd" << false;
        QTest::newRow("percent alone, empty") << "%"
                                              << "" << true;
        QTest::newRow("empty pattern, empty") << ""
                                              << "" << true;
        QTest::newRow("empty pattern, text") << ""
                                             << "a" << false;
        QTest::newRow("one char") << "a_c"
                                  << "abc" << true;
        QTest::newRow("one char, missing") << "a_c"
                                           << "ac" << false;
        // The Chinese character is three bytes in UTF-8 but must use up a single underscore.
        QTest::newRow("one char is a character, not a byte") << "a_c"
                                                             << "a中c" << true;
        QTest::newRow("underscore on empty") << "_"
                                             << "" << false;
        QTest::newRow("prefix") << "x%"
                                << "XA" << true;
        QTest::newRow("suffix") << "%x"
                                << "aX" << true;
        QTest::newRow("suffix, not at end") << "%x"
                                            << "xa" << false;
        QTest::newRow("ordered parts") << "a%b%c"
                                       << "aXbYc" << true;
        QTest::newRow("parts out of order") << "a%b%c"
                                            << "acb" << false;
        // One value character cannot serve as both head and tail, so this pattern needs at least
        // two characters.
        QTest::newRow("head and tail overlap") << "a%a"
                                               << "a" << false;
        // Head and tail need four characters together, yet the value has three and they would
        // share the "b".
        QTest::newRow("head and tail meet") << "ab%ba"
                                            << "aba" << false;
        // Attempts at offsets 0 and 1 fail on their third letter, and the match begins at offset
        // 2. A search that skipped ahead too far after a partial match would miss it.
        QTest::newRow("repeated tail") << "%aab"
                                       << "aaaab" << true;
        QTest::newRow("class") << "[abc]x"
                               << "Bx" << true;
        QTest::newRow("range") << "[a-c]x"
                               << "Cx" << true;
        QTest::newRow("range, outside") << "[a-c]x"
                                        << "dx" << false;
        QTest::newRow("upper range") << "[A-C]"
                                     << "b" << true;
        QTest::newRow("caret negation") << "[^a-c]x"
                                        << "bx" << false;
        QTest::newRow("bang negation") << "[!a-c]x"
                                       << "dx" << true;
        QTest::newRow("dash at end") << "[a-]"
                                     << "-" << true;
        QTest::newRow("dash at start") << "[-a]"
                                       << "-" << true;
        QTest::newRow("backwards range") << "[c-a]"
                                         << "b" << false;
        QTest::newRow("bracketed percent") << "100[%]"
                                           << "100%" << true;
        QTest::newRow("bracketed percent, not a wildcard") << "100[%]"
                                                           << "1000" << false;
        QTest::newRow("bracketed underscore") << "a[_]b"
                                              << "axb" << false;
        // The second '[' is an ordinary member of the class opened by the first.
        QTest::newRow("bracketed bracket") << "[[]x"
                                           << "[x" << true;
        QTest::newRow("empty class is nothing") << "a[]b"
                                                << "ab" << true;
        QTest::newRow("negated empty class is any one") << "a[^]b"
                                                        << "axb" << true;
        QTest::newRow("unclosed bracket") << "[abc"
                                          << "[ABC" << true;
        QTest::newRow("closing bracket alone") << "a]"
                                               << "a]" << true;
        QTest::newRow("accented letter") << "%É%"
                                         << "café" << true;
        QTest::newRow("accented upper in value") << "%über%"
                                                 << "ÜBERALL" << true;
        QTest::newRow("accent is not the base letter") << "%e%"
                                                       << "café" << false;
        QTest::newRow("chinese") << "%中文%"
                                 << "这是中文文本" << true;
        QTest::newRow("chinese, absent") << "%中国%"
                                         << "这是中文文本" << false;
        QTest::newRow("chinese class") << "[中国]文"
                                       << "国文" << true;
        QTest::newRow("kelvin sign folds to k") << "%k%" << kKelvin << true;
        QTest::newRow("long s folds to s") << "%business%"
                                           << "bu" + kLongS + "ine" + kLongS + "s" << true;
        // Capital sigma and final sigma both fold to the ordinary small sigma, so the last letter
        // matches although the value writes it differently.
        QTest::newRow("final sigma") << "ΣΑΣ"
                                     << "σας" << true;
        QTest::newRow("capital sharp s") << "%ß%" << QString(QChar(0x1E9E)) << true;
        QTest::newRow("cyrillic") << "%ПРИВЕТ%"
                                  << "привет мир" << true;
        // The emoji is two units in UTF-16 and four bytes in UTF-8, but one character for the
        // underscore.
        QTest::newRow("emoji") << "_x"
                               << "😀x" << true;
        QTest::newRow("long text, late hit")
            << "%needle%" << QString(500, 'a') + "NeEdLe" + QString(40, 'b') << true;
        QTest::newRow("long text, every letter folded")
            << "%azbycxdw%" << QString(100, '.') + "AZBYCXDW" + QString(100, '.') << true;
        // A and Z are the limits of the ASCII letter range, where an off-by-one in byte-wise
        // folding would show.
        QTest::newRow("long text, A and Z at the ends")
            << "%zaz%" << QString(100, '.') + "ZAZ" + QString(100, '.') << true;
        // Nearly every position starts with the right first letter, and the end of the text is one
        // letter short of a hit, so the search must not read past it.
        QTest::newRow("long text, no hit") << "%needle%" << QString(500, 'n') + "needl" << false;
    }
    void cases()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(bool, match);
        QCOMPARE(fastLike(pattern, value), match);
        QCOMPARE(referenceLike(pattern, value), match);
    }

    // Generates pattern and value pairs and requires the fast matcher to agree with the reference,
    // with and without an escape character.
    void randomisedAgainstReference()
    {
        // Letters with case variants of other byte lengths, wildcards and the
        // class syntax as plain characters in values too.
        const QString alphabet = QString::fromUtf8("aAbBkKsSxX01 éÉüÜ中文字ßΣσς-[]^!%_") + kKelvin +
                                 kLongS + QString::fromUtf8("ẞ😀");
        // Repeated characters act as weights: three of the twelve are '%', so a quarter of the
        // wildcard picks are percent signs.
        const QString wild = QStringLiteral("%%%__[[]]-^!");
        // Picking from code points keeps the emoji whole; picking from the QString could yield
        // half a surrogate pair.
        const QList<uint> letters = alphabet.toUcs4();
        const QList<uint> wilds = wild.toUcs4();
        // A fixed seed gives the same sequence on every run, so a reported failure can be
        // reproduced.
        QRandomGenerator random(20240611);
        auto pick = [&](const QList<uint> &from) {
            const char32_t c = from.at(random.bounded(static_cast<int>(from.size())));
            return QString::fromUcs4(&c, 1);
        };
        int matched = 0;
        for (int round = 0; round < 6000; ++round) {
            QString pattern;
            // The bound is exclusive: lengths run from 0 to 8, and the empty pattern is included.
            const int plen = random.bounded(9);
            for (int i = 0; i < plen; ++i)
                pattern += random.bounded(3) == 0 ? pick(wilds) : pick(letters);
            if (random.bounded(2))
                pattern = '%' + pattern + '%';
            QString value;
            if (random.bounded(2)) {
                // Spell the pattern out, so that matches are common.
                for (const uint c : pattern.toUcs4()) {
                    if (c == '%') {
                        for (int k = random.bounded(4); k > 0; --k)
                            value += pick(letters);
                    } else if (c == '_') {
                        value += pick(letters);
                    } else {
                        // Upper-casing can change the length, as "ß" becomes "SS", and brackets
                        // are copied as they stand. A spelled-out value is thus no sure match, and
                        // the verdict is left to the reference.
                        const QString ch =
                            QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
                        value += random.bounded(2) ? ch.toUpper() : ch;
                    }
                }
            } else {
                // Every tenth round allows up to 79 characters instead of 13, to reach code that
                // handles longer text.
                const int vlen = random.bounded(round % 10 == 0 ? 80 : 14);
                for (int i = 0; i < vlen; ++i)
                    value += pick(letters);
            }
            const bool expected = referenceLike(pattern, value);
            matched += expected;
            if (fastLike(pattern, value) != expected)
                QFAIL(qPrintable(QStringLiteral("pattern '%1' value '%2': expected %3")
                                     .arg(pattern, value, expected ? "match" : "no match")));
            // The same pair is tried again with '!' as escape. It occurs in both alphabets, so
            // many patterns contain it, and within a class it can still be the negation sign.
            const char32_t esc = '!';
            if (fastLike(pattern, value, esc) != referenceLike(pattern, value, esc))
                QFAIL(qPrintable(
                    QStringLiteral("escape '!': pattern '%1' value '%2'").arg(pattern, value)));
        }
        // Both outcomes must be well represented for the comparison to mean anything.
        QVERIFY2(matched > 600 && matched < 5400, qPrintable(QString::number(matched)));
    }

    void invalidUtf8StandsForItself()
    {
        // The literal is split because "\xffb" would be read as one long hex escape. The value has
        // four bytes, and the last is a lead byte with no continuation after it.
        const std::string value = "a\xff"
                                  "b\xc3";
        QVERIFY(LikePattern("a_b_").matches(value));
        QVERIFY(LikePattern("%\xff%").matches(value));
        // Fails because the dangling lead byte at the end counts as a fourth character.
        QVERIFY(!LikePattern("a_b").matches(value));
        QVERIFY(LikePattern("%\xc3").matches(value));
        // A byte that is part of a whole character is not that character.
        QVERIFY(!LikePattern("%\xa9%").matches("\xc3\xa9"));
        QVERIFY(LikePattern("%\xa9%").matches("x\xa9"));
        // A stray continuation byte after a whole character is one character.
        QVERIFY(LikePattern("%\xa9").matches("\xc3\xa9\xa9"));
        QVERIFY(LikePattern("__").matches("\xc3\xa9\xa9"));
        QVERIFY(LikePattern("%\xc3\xa9_").matches("\xc3\xa9\xa9"));
    }

    void findFoldedScansLongText()
    {
        std::string hay(1000, 'q');
        // Replaces six characters by six, so the text keeps its length of 1000 and the hit starts
        // at 700.
        hay.replace(700, 6, "NEEDLE");
        QCOMPARE(findFolded(hay, "needle", 0, true), size_t(700));
        // The start position lies one past the beginning of the only hit.
        QCOMPARE(findFolded(hay, "needle", 701, true), std::string_view::npos);
        // 998 is the last offset at which two characters still fit; from 999 only one is left.
        QCOMPARE(findFolded(hay, "qq", 998, false), size_t(998));
        QCOMPARE(findFolded(hay, "qq", 999, false), std::string_view::npos);
        // '@' and '`' differ only in the case bit but are not letters.
        QCOMPARE(findFolded(std::string(40, '`') + "@x", "@x", 0, true), size_t(40));
    }

    void inSql_data()
    {
        QTest::addColumn<QString>("expression");
        // An invalid QVariant stands for SQL NULL, which LIKE must yield when either side is NULL.
        QTest::addColumn<QVariant>("result");
        QTest::newRow("match") << "'Zettors Notes' LIKE '%notes%'" << QVariant(1);
        QTest::newRow("class in SQL") << "'b' LIKE '[a-c]'" << QVariant(1);
        QTest::newRow("null value") << "NULL LIKE '%'" << QVariant();
        QTest::newRow("null pattern") << "'x' LIKE NULL" << QVariant();
        // After C++ unescaping the SQL reads 'a\%b' ESCAPE '\', so the percent sign is literal.
        // The next row shows that it no longer stands for other text.
        QTest::newRow("escape") << "'a%b' LIKE 'a\\%b' ESCAPE '\\'" << QVariant(1);
        QTest::newRow("escape, literal only") << "'axb' LIKE 'a\\%b' ESCAPE '\\'" << QVariant(0);
        QTest::newRow("number as text") << "12345 LIKE '%234%'" << QVariant(1);
        QTest::newRow("not like") << "'abc' NOT LIKE '%B%'" << QVariant(0);
    }
    void inSql()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, result);
        // Declared before the connection so that it is destroyed after it.
        test::TestEnvironment env;
        Connection db(connFor(env.path("l.mdb")), Connection::Mode::Create);
        Statement row(db, "SELECT " + expression);
        QVERIFY2(row.next(), qPrintable(db.error().description));
        if (result.isValid())
            QCOMPARE(row.integer(0), result.toLongLong());
        else
            QVERIFY(row.isNull(0));
    }

    void badEscapeIsAnError()
    {
        test::TestEnvironment env;
        Connection db(connFor(env.path("l.mdb")), Connection::Mode::Create);
        // An escape of two characters must make the statement fail, with a message that names the
        // clause.
        QVERIFY(!db.exec("SELECT 'a' LIKE 'a' ESCAPE 'xy'"));
        QVERIFY(db.error().description.contains("ESCAPE"));
    }

    void patternPerRowAndConstantPattern()
    {
        // One compiled pattern serves a constant argument; a pattern that
        // changes from row to row must never be matched with a stale one.
        test::TestEnvironment env;
        Connection db(connFor(env.path("l.mdb")), Connection::Mode::Create);
        QVERIFY(db.exec("CREATE TABLE t (p TEXT, v TEXT, want INTEGER)"));
        // Neighbouring rows change one thing at a time. The second keeps the value "xAx" but
        // changes the pattern, so a leftover "%a%" would wrongly give 1; the third keeps the
        // pattern and changes the value.
        const QList<std::tuple<QString, QString, int>> rows = {
            {"%a%", "xAx", 1}, {"%b%", "xAx", 0}, {"%b%", "bbb", 1},
            {"c_", "CD", 1},   {"c_", "C", 0},    {"[x-z]%", "yes", 1},
        };
        for (const auto &[p, v, want] : rows)
            QVERIFY(db.exec("INSERT INTO t VALUES (?, ?, ?)", {p, v, want}));
        // Counts the rows whose LIKE result equals the wanted one, so a single wrong row makes the
        // count fall short of six.
        Statement perRow(db, "SELECT count(*) FROM t WHERE (v LIKE p) = want");
        QVERIFY(perRow.next());
        QCOMPARE(perRow.integer(0), rows.size());
        // Only the two "xAx" rows contain an a, in either case. As both values are equal, the
        // order in which group_concat visits the rows does not matter.
        Statement constant(db, "SELECT group_concat(v, ',') FROM t WHERE v LIKE ?", {"%A%"});
        QVERIFY(constant.next());
        QCOMPARE(constant.text(0), QString("xAx,xAx"));
    }
};

QTEST_GUILESS_MAIN(TestLike)
#include "tst_like.moc"
