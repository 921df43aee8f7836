/*
 * Checks the conversion between text with CR LF line breaks and text box text, where a break is a
 * single LF, and the mapping of positions between the two forms. Qt Test runs a slot once per row
 * of its matching _data slot, so a new case is usually just a new row. The last test cuts texts
 * into slices and converts them one by one, which must give the same result as converting the
 * whole. The tests share no state and can run in any order.
 */
#include "store/crlftext.h"

#include <QTest>

using namespace zettors;

class TestCrlfText : public QObject
{
    Q_OBJECT
private slots:
    void intoBox_data()
    {
        QTest::addColumn<QString>("crlf");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no break") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("crlf") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("two crlf") << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a\n\nb");
        QTest::newRow("lone lf") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("lone cr") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
        // Only a CR directly followed by an LF counts as one break, so the reversed pair gives
        // two.
        QTest::newRow("lf cr is two breaks")
            << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
        // The first CR stands alone and the second pairs with the LF: three characters, two
        // breaks.
        QTest::newRow("cr cr lf") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\n\nb");
        QTest::newRow("trailing cr") << QStringLiteral("a\r") << QStringLiteral("a\n");
        QTest::newRow("chinese") << QStringLiteral("中文\r\n文本") << QStringLiteral("中文\n文本");
    }
    void intoBox()
    {
        QFETCH(QString, crlf);
        QFETCH(QString, box);
        QCOMPARE(toBoxText(crlf), box);
    }

    void outOfBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("crlf");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("breaks") << QStringLiteral("\na\n\nb\n")
                                << QStringLiteral("\r\na\r\n\r\nb\r\n");
        // A no-break space and U+2028 must pass unchanged; treating U+2028 as a line break would
        // fail here.
        QTest::newRow("other characters kept")
            << QStringLiteral("a\tb\u00a0c\u2028d") << QStringLiteral("a\tb\u00a0c\u2028d");
    }
    void outOfBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, crlf);
        QCOMPARE(toCrlfText(box), crlf);
        QCOMPARE(toBoxText(crlf), box);
    }

    // Box text "ab\ncd\n\ne" is "ab\r\ncd\r\n\r\ne" in CR LF positions.
    void positions_data()
    {
        QTest::addColumn<int>("crlfPos");
        QTest::addColumn<int>("boxPos");
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("before first break") << 2 << 2;
        // The CR is at 2 and the LF at 3. The box has no position between them, so 3 rounds down
        // to 2.
        QTest::newRow("between CR and LF falls before the break") << 3 << 2;
        QTest::newRow("after first break") << 4 << 3;
        QTest::newRow("inside second line") << 5 << 4;
        QTest::newRow("after second line") << 6 << 5;
        QTest::newRow("inside second break") << 7 << 5;
        // Two whole breaks lie before 8, and each is one unit shorter in the box: 8 - 2 = 6.
        QTest::newRow("empty line") << 8 << 6;
        QTest::newRow("inside third break") << 9 << 6;
        QTest::newRow("before last char") << 10 << 7;
        QTest::newRow("end") << 11 << 8;
        QTest::newRow("beyond end clamps") << 50 << 8;
        QTest::newRow("negative clamps") << -3 << 0;
    }
    void positions()
    {
        QFETCH(int, crlfPos);
        QFETCH(int, boxPos);
        const QString box = QStringLiteral("ab\ncd\n\ne");
        QCOMPARE(boxPosition(box, crlfPos), boxPos);
    }

    void positionsBack_data()
    {
        QTest::addColumn<int>("boxPos");
        QTest::addColumn<int>("crlfPos");
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("before break") << 2 << 2;
        QTest::newRow("after break") << 3 << 4;
        QTest::newRow("after two breaks") << 6 << 8;
        QTest::newRow("end") << 8 << 11;
        QTest::newRow("beyond end clamps") << 20 << 11;
        QTest::newRow("negative clamps") << -1 << 0;
    }
    void positionsBack()
    {
        QFETCH(int, boxPos);
        QFETCH(int, crlfPos);
        const QString box = QStringLiteral("ab\ncd\n\ne");
        QCOMPARE(crlfPosition(box, boxPos), crlfPos);
        // Clamped positions do not return to their start: 20 becomes 11, which maps back to 8, the
        // length of the box text.
        if (boxPos >= 0 && boxPos <= 8)
            QCOMPARE(boxPosition(box, crlfPos), boxPos);
    }

    void surrogatesCountAsTwoUnits()
    {
        // Positions are UTF-16 code units: an emoji is two, like in the store.
        const QString box = QStringLiteral("\U0001F600\nx");
        // The emoji takes units 0 and 1 and the LF unit 2, so x is at 3; the added CR moves it to
        // 4.
        QCOMPARE(crlfPosition(box, 3), 4);
        QCOMPARE(boxPosition(box, 4), 3);
    }

    // Cut into slices of any size, a text converts slice by slice exactly as
    // it does whole: no CR LF pair and no surrogate pair is ever split, and
    // every slice ends after a line break where the slice holds one.
    void slicesConvertLikeTheWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("crlf lines") << QStringLiteral("one\r\ntwo\r\n\r\nthree\r\n");
        QTest::newRow("lone breaks") << QStringLiteral("a\rb\nc\r\r\n\n\rd");
        QTest::newRow("one long line of pairs")
            << QString(QStringLiteral("x\U0001F600")).repeated(40);
        QTest::newRow("pairs and breaks")
            << QString(QStringLiteral("\U0001F600\r\n中\r")).repeated(30);
        QTest::newRow("box text") << QStringLiteral("line\nnext\n\nlast");
    }
    void slicesConvertLikeTheWhole()
    {
        QFETCH(QString, text);
        // A limit of 1 could hold neither a CR LF pair nor a surrogate pair, so sizes start at 2.
        for (qsizetype most = 2; most <= 40; ++most) {
            QString pieces;
            for (qsizetype from = 0; from < text.size();) {
                const qsizetype end = sliceEnd(text, from, most);
                // Without progress the inner loop would never end; a failed check leaves the test.
                QVERIFY(end > from);
                QVERIFY(end - from <= most);
                const QStringView slice = QStringView(text).sliced(from, end - from);
                // The last slice is exempt because the text may end without a break. A lone CR
                // does not have to end a slice.
                if (end < text.size() && slice.contains(u'\n'))
                    QCOMPARE(slice.back(), QChar(u'\n'));
                pieces += toBoxText(slice.toString());
                from = end;
            }
            // A pair cut in two would show up here: "a\r" and "\nb" convert to "a\n\nb" instead of
            // "a\nb".
            QCOMPARE(pieces, toBoxText(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrlfText)
#include "tst_crlftext.moc"
