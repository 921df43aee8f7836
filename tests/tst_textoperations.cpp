/*
 * Checks the text functions behind the menu commands on plain strings, without a window. Each test
 * slot has a partner ending in _data that fills a table, and Qt Test runs the slot once for each
 * row. The slot fetches its columns by name, calls one function and compares the result, so a new
 * case needs only a new row. The functions get all they need as arguments, including the time, so
 * rows share no state and their order does not matter.
 */
#include "editing/textoperations.h"

#include <QTest>

using namespace zettors;

class TestTextOperations : public QObject
{
    Q_OBJECT
private slots:
    void joinLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Both CR LF pairs go, and so does the tab directly behind the first: a, break, tab, b,
        // break, c leaves "abc".
        QTest::newRow("tab after break goes") << QStringLiteral("a\r\n\tb\r\nc") << "abc";
        QTest::newRow("several tabs go") << QStringLiteral("a\r\n\t\t\tb") << "ab";
        // Only tabs that follow a removed break go, so the one between "a" and "b" stays although
        // a break comes later.
        QTest::newRow("tab inside a line stays") << QStringLiteral("a\tb\r\nc") << "a\tbc";
        QTest::newRow("space after break stays") << QStringLiteral("a\r\n b") << "a b";
        QTest::newRow("empty lines go too") << QStringLiteral("a\r\n\r\n\r\nb") << "ab";
        // Removing one pair brings a CR and an LF together; that pair goes too.
        QTest::newRow("pair formed by removal") << QStringLiteral("a\r\r\n\nb") << "ab";
        // A CR or LF without its partner is ordinary text here and stays.
        QTest::newRow("lone breaks are not CR LF") << QStringLiteral("a\nb\rc") << "a\nb\rc";
        QTest::newRow("no break") << QStringLiteral("abc") << "abc";
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("chinese") << QStringLiteral("第一\r\n\t第二") << QStringLiteral("第一第二");
    }
    void joinLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The function has to be named with its namespace, because inside the class the plain name
        // means this slot.
        QCOMPARE(zettors::joinLines(input), expected);
    }

    void compressLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three breaks") << QStringLiteral("a\r\n\r\n\r\nb") << "a\r\nb";
        QTest::newRow("two breaks") << QStringLiteral("a\r\n\r\nb") << "a\r\nb";
        QTest::newRow("single break stays") << QStringLiteral("a\r\nb") << "a\r\nb";
        // Runs at the ends are shortened and not dropped: two breaks in front become one, and so
        // do the three behind.
        QTest::newRow("leading and trailing runs")
            << QStringLiteral("\r\n\r\na\r\n\r\n\r\n\r\n") << "\r\na\r\n";
        // The space keeps the two breaks apart, so there is no run to shorten, and a line holding
        // only a space survives.
        QTest::newRow("blank line with a space stays")
            << QStringLiteral("a\r\n \r\nb") << "a\r\n \r\nb";
        // Two breaks become one, but the tab behind them stays, unlike when lines are joined.
        QTest::newRow("tabs stay") << QStringLiteral("a\r\n\r\n\tb") << "a\r\n\tb";
        QTest::newRow("empty") << QString() << QString();
    }
    void compressLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(zettors::compressLines(input), expected);
    }

    void switchCase_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper") << "MiXed Case 12" << true << "MIXED CASE 12";
        QTest::newRow("lower") << "MiXed Case 12" << false << "mixed case 12";
        QTest::newRow("breaks kept") << "a\r\nB" << true << "A\r\nB";
        QTest::newRow("accented") << QStringLiteral("éçà") << true << QStringLiteral("ÉÇÀ");
        // Case is mapped for every script that has it and not just for ASCII; the row below shows
        // letters without case passing unchanged.
        QTest::newRow("greek lower") << QStringLiteral("ΣΞΩ") << false << QStringLiteral("σξω");
        QTest::newRow("chinese unchanged")
            << QStringLiteral("中文abc") << true << QStringLiteral("中文ABC");
        // The full mapping would give "SS" and "FI"; the length must not change.
        QTest::newRow("sharp s keeps its length")
            << QStringLiteral("straße") << true << QStringLiteral("STRAßE");
        QTest::newRow("ligature keeps its length")
            << QStringLiteral("\uFB01x") << true << QStringLiteral("\uFB01X");
        // Deseret letters lie beyond U+FFFF and have case.
        QTest::newRow("surrogate pair upper")
            << QString::fromUcs4(U"\U00010428a") << true << QString::fromUcs4(U"\U00010400A");
        QTest::newRow("surrogate pair lower")
            << QString::fromUcs4(U"\U00010400A") << false << QString::fromUcs4(U"\U00010428a");
        // 0xD801 is the first half of a surrogate pair with no second half behind it. It is passed
        // on as it is, and the letter after it is still switched.
        QTest::newRow("lone surrogate kept")
            << QString(QChar(0xD801)) + "a" << true << QString(QChar(0xD801)) + "A";
        QTest::newRow("empty") << QString() << true << QString();
    }
    void switchCase()
    {
        QFETCH(QString, input);
        QFETCH(bool, upper);
        QFETCH(QString, expected);
        const QString result = zettors::switchCase(input, upper);
        QCOMPARE(result, expected);
        // Equal length is what lets a selection over the switched text keep its start and length.
        QCOMPARE(result.size(), input.size());
    }

    void insertDateText_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        // Month and day are written without padding, hour, minute and second with two digits:
        // 7:5:9 becomes 07:05:09 while the day stays 8.
        QTest::newRow("no leading zeros in month and day")
            << QDateTime(QDate(2009, 10, 8), QTime(7, 5, 9)) << "\r\n> 2009-10-8 07:05:09\r\n";
        QTest::newRow("one-digit month")
            << QDateTime(QDate(2026, 1, 31), QTime(23, 59, 58)) << "\r\n> 2026-1-31 23:59:58\r\n";
        QTest::newRow("midnight") << QDateTime(QDate(2000, 12, 1), QTime(0, 0, 0))
                                  << "\r\n> 2000-12-1 00:00:00\r\n";
        QTest::newRow("afternoon is 24-hour")
            << QDateTime(QDate(2010, 5, 5), QTime(13, 4, 0)) << "\r\n> 2010-5-5 13:04:00\r\n";
    }
    void insertDateText()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(zettors::insertDateText(when), expected);
    }

    void selectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        // The end is exclusive: 1 to 4 takes the characters at 1, 2 and 3.
        QTest::newRow("middle") << "abcdef" << 1 << 4 << "bcd";
        QTest::newRow("whole") << "abcdef" << 0 << 6 << "abcdef";
        // CR and LF take one position each, so 1 to 5 is "b", CR, LF, "c".
        QTest::newRow("across a break") << "ab\r\ncd" << 1 << 5 << "b\r\nc";
        QTest::newRow("nothing selected") << "abcdef" << 3 << 3 << QString();
        // A reversed range gives an empty string; the two ends are not swapped.
        QTest::newRow("end before start") << "abcdef" << 4 << 2 << QString();
        // The end is cut to the length of the text, so 1 to 10 in "abc" gives the two characters
        // from 1 on.
        QTest::newRow("end beyond the text") << "abc" << 1 << 10 << "bc";
        QTest::newRow("empty text") << QString() << 0 << 0 << QString();
    }
    void selectedText()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        QCOMPARE(zettors::selectedText(text, start, end), expected);
    }
};

// No widget is used, so the guiless main is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestTextOperations)
#include "tst_textoperations.moc"
