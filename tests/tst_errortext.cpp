/*
 * Pins the exact wording of error messages: the number closes the text in parentheses, an extra
 * number goes before " > ", and the trimTitles form has no space before its dash.
 */
#include "startup/errortext.h"

#include <QTest>

using namespace zettors;

class TestErrorText : public QObject
{
    Q_OBJECT
private slots:
    void forms()
    {
        QCOMPARE(errorText("delDupRec", "disk full", 13), QString("delDupRec - disk full (13)"));
        QCOMPARE(errorText("fixErrors", 42, "no such table", -2147217865),
                 QString("fixErrors - 42 > no such table (-2147217865)"));
        QCOMPARE(trimTitlesErrorText("locked", 5), QString("trimTitles- locked (5)"));
    }
};

QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
