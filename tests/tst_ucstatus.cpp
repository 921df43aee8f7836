/*
 * Checks a status pane made of a border label and a text label: its default values, geometry,
 * colours, font, tooltip and mouse signals. Before each test function and data row a fresh pane of
 * 200 by 15 pixels is shown, and it is deleted afterwards, so no test sees another's changes. Most
 * mouse events are sent to the top-level window, where the position decides which label receives
 * them, and signal spies count what the pane emits. The pixel positions used in the tests
 * therefore depend on that starting size.
 */
#include "support/testenvironment.h"
#include "widgets/mouseargs.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zettors;

class TestUcStatus : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_pane = new ucStatus;
        m_pane->resize(200, 15);
        // show() creates the native window that window() hands out; before it, windowHandle()
        // would be null and there would be nothing to click on.
        m_pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pane));
    }
    // Deleting the pane takes its child labels with it. The pointer dangles until the next init()
    // replaces it.
    void cleanup() { delete m_pane; }

    void defaults()
    {
        ucStatus pane;
        QCOMPARE(pane.Caption(), QStringLiteral("Caption"));
        QCOMPARE(pane.Alignment(), qint16(ucStatus::AlignLeft));
        QCOMPARE(pane.lblCaption->toolTip(), QStringLiteral("Caption"));
        // Compared with the pane's own palette and not with fixed colours, so the check holds
        // under any desktop theme.
        QCOMPARE(pane.BackColor(), pane.palette().color(QPalette::Button));
        QCOMPARE(pane.ForeColor(), pane.palette().color(QPalette::ButtonText));
    }

    void captionTextSitsOnePixelInsideTheBorder()
    {
        QCOMPARE(m_pane->lblBorder->geometry(), QRect(0, 0, 200, 15));
        QCOMPARE(m_pane->lblCaption->geometry(), QRect(1, 1, 198, 13));
        // A visible widget gets its resize event at once, so the labels can be measured without
        // running the event loop. The text label loses one pixel on each side: 90 by 20 becomes 88
        // by 18.
        m_pane->resize(90, 20);
        QCOMPARE(m_pane->lblBorder->geometry(), QRect(0, 0, 90, 20));
        QCOMPARE(m_pane->lblCaption->geometry(), QRect(1, 1, 88, 18));
        // Too small for the inset: the text label shrinks to nothing, no negative size.
        m_pane->resize(1, 1);
        QCOMPARE(m_pane->lblCaption->size(), QSize(0, 0));
    }

    void tooltipFollowsCaption()
    {
        const QString longText =
            QStringLiteral("A status text far wider than the pane it is shown in, "
                           "so only the tooltip shows all of it");
        m_pane->setCaption(longText);
        QCOMPARE(m_pane->Caption(), longText);
        QCOMPARE(m_pane->lblCaption->toolTip(), longText);
        // The long text is set first, so this step shows that an empty caption also clears the old
        // tooltip.
        m_pane->setCaption(QString());
        QCOMPARE(m_pane->lblCaption->toolTip(), QString());
    }

    void alignment_data()
    {
        // The property's numbers follow their own order, with right before centred, and must be
        // mapped to the Qt flags one by one.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("horizontal");
        QTest::newRow("left") << 0 << int(Qt::AlignLeft);
        QTest::newRow("right") << 1 << int(Qt::AlignRight);
        QTest::newRow("centred") << 2 << int(Qt::AlignHCenter);
    }
    void alignment()
    {
        QFETCH(int, value);
        QFETCH(int, horizontal);
        m_pane->setAlignment(static_cast<qint16>(value));
        QCOMPARE(m_pane->Alignment(), qint16(value));
        // The mask drops the vertical flags, which the label's alignment may also carry.
        QCOMPARE(int(m_pane->lblCaption->alignment() & Qt::AlignHorizontal_Mask), horizontal);
    }

    void backColourOnlyInside()
    {
        // Read before the colours change, so that the later comparisons can show that the border
        // kept its own.
        const QColor borderBefore = m_pane->lblBorder->palette().color(QPalette::WindowText);
        m_pane->setBackColor(QColor(10, 20, 30));
        m_pane->setForeColor(QColor(200, 100, 0));
        QCOMPARE(m_pane->BackColor(), QColor(10, 20, 30));
        QCOMPARE(m_pane->ForeColor(), QColor(200, 100, 0));
        QCOMPARE(m_pane->lblBorder->palette().color(QPalette::WindowText), borderBefore);
        QVERIFY(m_pane->lblBorder->palette().color(QPalette::Window) != QColor(10, 20, 30));
        const QImage shot = m_pane->grab().toImage();
        // Column 0 is the border's left edge at half height. Column 100 lies inside, beyond the
        // end of the short left-aligned caption, so it shows plain background.
        QCOMPARE(shot.pixelColor(0, 7), borderBefore);
        QCOMPARE(shot.pixelColor(100, 7), QColor(10, 20, 30));
    }

    void fontGoesToTheText()
    {
        QFont font(QStringLiteral("Sans"));
        // A half point size shows that the size is not rounded to a whole number on its way to the
        // label.
        font.setPointSizeF(12.5);
        m_pane->setCaptionFont(font);
        QCOMPARE(m_pane->Font().pointSizeF(), 12.5);
        QCOMPARE(m_pane->lblCaption->font().pointSizeF(), 12.5);
    }

    void clickOnTextRaisesEvents()
    {
        QSignalSpy clicks(m_pane, &ucStatus::Click);
        QSignalSpy ups(m_pane, &ucStatus::MouseUp);
        // (50, 7) in the pane is (49, 6) in the text label.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 7));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(ups.count(), 1);
        // The arguments are button, modifier mask, x and y. The position is relative to the text
        // label and in twips: at 15 twips per pixel, x would be 49 * 15 = 735.
        const QList<QVariant> args = ups.takeFirst();
        QCOMPARE(args.at(0).value<qint16>(), qint16(LeftButton));
        QCOMPARE(args.at(1).value<qint16>(), qint16(ShiftMask));
        QCOMPARE(args.at(2).toFloat(), float(49 * twipsPerPixelX()));
        QCOMPARE(args.at(3).toFloat(), float(6 * twipsPerPixelY()));
    }

    void rightButtonRaisesMouseUpOnly()
    {
        QSignalSpy clicks(m_pane, &ucStatus::Click);
        QSignalSpy ups(m_pane, &ucStatus::MouseUp);
        // (1, 1) is the first pixel inside the border, the text label's own (0, 0), hence the x of
        // 0 below.
        QTest::mouseClick(window(), Qt::RightButton, Qt::ControlModifier, QPoint(1, 1));
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(ups.count(), 1);
        const QList<QVariant> args = ups.takeFirst();
        QCOMPARE(args.at(0).value<qint16>(), qint16(RightButton));
        QCOMPARE(args.at(1).value<qint16>(), qint16(CtrlMask));
        QCOMPARE(args.at(2).toFloat(), 0.0f);
    }

    void clickOnBorderRaisesNothing_data()
    {
        QTest::addColumn<QPoint>("at");
        // The border is one pixel wide, so in a pane of 200 by 15 the last column is 199 and the
        // last row is 14.
        QTest::newRow("left edge") << QPoint(0, 7);
        QTest::newRow("top edge") << QPoint(100, 0);
        QTest::newRow("right edge") << QPoint(199, 7);
        QTest::newRow("bottom edge") << QPoint(100, 14);
        QTest::newRow("corner") << QPoint(199, 14);
    }
    void clickOnBorderRaisesNothing()
    {
        QFETCH(QPoint, at);
        QSignalSpy clicks(m_pane, &ucStatus::Click);
        QSignalSpy doubles(m_pane, &ucStatus::DblClick);
        QSignalSpy ups(m_pane, &ucStatus::MouseUp);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, at);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(doubles.count(), 0);
        QCOMPARE(ups.count(), 0);
    }

    void doubleClickOnText()
    {
        QSignalSpy clicks(m_pane, &ucStatus::Click);
        QSignalSpy doubles(m_pane, &ucStatus::DblClick);
        QSignalSpy ups(m_pane, &ucStatus::MouseUp);
        // The window system sends press, release, double click, release:
        // one click, one double click, two releases.
        QTest::mousePress(m_pane, Qt::LeftButton, {}, QPoint(30, 5));
        QTest::mouseRelease(m_pane, Qt::LeftButton, {}, QPoint(30, 5));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(30, 5));
        // The second release raises MouseUp again but no second Click, so the two signals do not
        // come in pairs.
        QCOMPARE(doubles.count(), 1);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(ups.count(), 2);
    }

private:
    // Events go through the window, so they reach whichever label lies under
    // the pointer, as real clicks do.
    QWindow *window() const { return m_pane->windowHandle(); }

    // Built together with the test object, so it is in place before the first init() and lasts for
    // the whole run.
    test::TestEnvironment m_env;
    ucStatus *m_pane = nullptr;
};

QTEST_MAIN(TestUcStatus)
#include "tst_ucstatus.moc"
