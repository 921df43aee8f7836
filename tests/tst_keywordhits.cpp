// Where the literal parts of a search keyword occur in a record text.

#include "browse/keywordhits.h"
#include "browse/titlequery.h"

#include <QTest>

using namespace zettors;

using Spans = QList<TextSpan>;
// A data column needs a metatype. Qt derives the one for a QList from its element type, so
// declaring TextSpan is enough for the Spans column.
Q_DECLARE_METATYPE(TextSpan)

class TestKeywordHits : public QObject
{
    Q_OBJECT

private slots:
    // Each expected span is a start and a length, counted in QString's UTF-16 units.
    void hits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box"); // what the search box held
        QTest::addColumn<Spans>("expected");
        QTest::newRow("one word, any case") << "Cat and cat and CAT"
                                            << "cat" << Spans{{0, 3}, {8, 3}, {16, 3}};
        // Spans come in text order, not keyword order: "needle" at 4 precedes "hay" at 18 although
        // "hay" was typed first.
        QTest::newRow("two words are two parts") << "the needle in the hay"
                                                 << "hay needle" << Spans{{4, 6}, {18, 3}};
        // Each part is looked for on its own, so "a", "c" and "x" are marked at 0, 2 and 4 while
        // both "b" letters stay unmarked.
        QTest::newRow("asterisk and underscore split") << "abc xbz"
                                                       << "a*c_x" << Spans{{0, 1}, {2, 1}, {4, 1}};
        QTest::newRow("class splits, its letters unmarked")
            << "grey gray"
            << "gr[ae]y" << Spans{{0, 2}, {3, 1}, {5, 2}, {8, 1}};
        // "aa" and "aaa" match at several overlapping places in "aaaa"; the result is their union,
        // one span of 4.
        QTest::newRow("overlapping parts joined") << "aaaa"
                                                  << "aa aaa" << Spans{{0, 4}};
        QTest::newRow("accented capitals fold")
            << QString::fromUtf8("ÉCOLE école") << QString::fromUtf8("école")
            << Spans{{0, 5}, {6, 5}};
        QTest::newRow("Chinese") << QString::fromUtf8("今天的会议，明天的会议")
                                 << QString::fromUtf8("会议") << Spans{{3, 2}, {9, 2}};
        // The emoji takes two UTF-16 units, so the first "cat" starts at 3 rather than 2, and the
        // second at 9.
        QTest::newRow("after a character outside the BMP")
            << QString::fromUtf8("😀 cat 😀cat") << "cat" << Spans{{3, 3}, {9, 3}};
        QTest::newRow("line breaks count one") << "x\ncat"
                                               << "cat" << Spans{{2, 3}};
        QTest::newRow("no literal part") << "anything"
                                         << "* _" << Spans{};
        QTest::newRow("not there") << "anything"
                                   << "zebra" << Spans{};
        QTest::newRow("empty text") << ""
                                    << "cat" << Spans{};
    }
    void hits()
    {
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(Spans, expected);
        QCOMPARE(keywordHits(text, searchKeyword(box)), expected);
    }

    // Both replacements keep the length. The "cat" at 10 lies within the first MaxKeywordHitText
    // characters and is found; the one starting 50 past that limit must not be.
    void hugeTextIsLookedThroughAtItsStart()
    {
        QString text(MaxKeywordHitText + 100, u'x');
        text.replace(10, 3, QStringLiteral("cat"));
        text.replace(MaxKeywordHitText + 50, 3, QStringLiteral("cat"));
        QCOMPARE(keywordHits(text, QStringLiteral("cat")), (Spans{{10, 3}}));
    }

    void limitKeepsTheFirst()
    {
        const QString text = QStringLiteral("ab ").repeated(100);
        // The limit counts places after joining: "a" at 0 and "b" at 1 become {0, 2}, so five
        // places cover ten single matches.
        const Spans spans = keywordHits(text, searchKeyword("a b"), 5);
        // Touching parts are one place.
        QCOMPARE(spans, (Spans{{0, 2}, {3, 2}, {6, 2}, {9, 2}, {12, 2}}));
        // With no limit given, all 100 matches come back, so the default limit must not drop below
        // 100.
        QCOMPARE(keywordHits(text, QStringLiteral("b")).size(), 100);
    }
};

QTEST_GUILESS_MAIN(TestKeywordHits)
#include "tst_keywordhits.moc"
