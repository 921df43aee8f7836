// The main window's layout pass, splitters, panes and frames, at a client
// area of 720 x 480 pixels: W = 10800 and H = 7200 twips at 15 twips per pixel.

#include "startup/appstate.h"
#include "support/testenvironment.h"
#include "ui/edgeshape.h"
#include "ui/frmmain.h"
#include "widgets/mouseargs.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTest>

using namespace zettors;

namespace
{

constexpr int ClientWidth = 720;
constexpr int ClientHeight = 480;
constexpr double W = 10800;
constexpr double H = 7200;
constexpr double Px = 15;

struct Rect {
    double left, top, width, height;
};

// The values are twips as the helpers report them, not pixels multiplied by 15. A splitter can
// therefore stand at 1701 twips, which is 113.4 pixels, and be compared exactly.
Rect twRect(const QWidget *w)
{
    return {twLeft(w), twTop(w), twWidth(w), twHeight(w)};
}

} // namespace

// This is a macro so that a failed QCOMPARE returns from the test itself and reports the caller's
// line. The casts are needed because QCOMPARE takes two values of one type, while callers mix
// integers and doubles.
#define COMPARE_TW(widget, l, t, w, h)                                                             \
    do {                                                                                           \
        const Rect r_ = twRect(widget);                                                            \
        QCOMPARE(r_.left, double(l));                                                              \
        QCOMPARE(r_.top, double(t));                                                               \
        QCOMPARE(r_.width, double(w));                                                             \
        QCOMPARE(r_.height, double(h));                                                            \
    } while (false)

class TestFrmMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every figure below is computed for a 96 dpi screen.
        QCOMPARE(twipsPerPixelX(), qint16(15));
        QCOMPARE(twipsPerPixelY(), qint16(15));
        // The path is set once for the whole run, since m_env lives as long as the test object.
        // unloadDeletesHandOverFile() creates its file there.
        app().handOverFile = m_env.path("snippet.tmp");
    }

    void init()
    {
        m_w = new frmMain;
        // The date label is sized by its caption and the find box takes the room left beside it,
        // so a fixed text keeps these widths steady within a test.
        m_w->lblDate->setText(QStringLiteral("2024-05-06 07:08"));
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
        // The window opens at a size derived from the screen. This brings the client area to 720 x
        // 480, which the figures in the tests assume, and makes the layout pass run.
        resizeClient(ClientWidth, ClientHeight);
    }

    void cleanup()
    {
        delete m_w;
        m_w = nullptr;
    }

    // The whole window, frame included, is centred: 12 % and 16 % of the
    // screen before it, 76 % by 68 % of it. The test screen is 800 by 800.
    void windowPlacedFromScreenSize()
    {
        // The expected rectangle holds for this screen size: 12 % of 800 is 96, 16 % is 128, 76 %
        // is 608 and 68 % is 544.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
        frmMain fresh;
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        // Without a frame the next check could not tell whether the figures were applied to the
        // whole window or to its inside.
        QVERIFY(fresh.frameGeometry() != fresh.geometry()); // the platform draws a frame
        QCOMPARE(fresh.frameGeometry(), QRect(96, 128, 608, 544));
        QCOMPARE(fresh.frameGeometry().center(), QRect(0, 0, 800, 800).center());

        // A window sized before it is shown keeps that size.
        frmMain sized;
        sized.resize(500, 400);
        sized.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sized));
        QCOMPARE(sized.size(), QSize(500, 400));
    }

    void startState()
    {
        QVERIFY(!m_w->lstHeads->isHidden());
        QVERIFY(!m_w->txtShowWrap->isHidden());
        QVERIFY(m_w->txtShowNoWrap->isHidden());
        QVERIFY(m_w->lstInLineSrch->isHidden());
        QVERIFY(m_w->txtType->isHidden());
        QVERIFY(m_w->chkSort->isHidden());
        // txtTarget() gives whichever of the two record boxes is shown; at the start that is the
        // wrapping one.
        QCOMPARE(m_w->txtTarget(), m_w->txtShowWrap);
        QVERIFY(!m_w->mnu_hidelst->isChecked());
        // The caption shows the state of the list: two bars while it is shown, one bar once it has
        // been marked as hidden.
        QCOMPARE(m_w->mnu_top[9]->text(), QStringLiteral("||"));
        QCOMPARE(m_w->lstHeads->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(m_w->lstHeads->uniformItemSizes());
        // Elements of a widget array carry their index in the object name, so index 1 is found as
        // lblRemarks_1.
        QCOMPARE(m_w->findChild<QWidget *>(QStringLiteral("lblRemarks_1")), m_w->lblRemarks[1]);
        QCOMPARE(m_w->findChild<QWidget *>(QStringLiteral("fraSplitter_0")), m_w->fraSplitter[0]);
        QCOMPARE(m_w->fraSplitter[0]->cursor().shape(), Qt::SizeHorCursor);
    }

    void layoutPass()
    {
        frmMain &w = *m_w;
        // 38.2 % of 10800 is 4125.6 twips. The right status bar starts two pixels later at 4155.6
        // and takes the remaining 6644.4.
        const double left = W * 0.382;
        COMPARE_TW(w.ucStatusLeft, 0, H - 225, left, 225);
        COMPARE_TW(w.ucStatusRight, left + 2 * Px, H - 225, W - (left + 2 * Px), 225);

        // Top row, from the auto-sized labels.
        QCOMPARE(w.lblRemarks[0]->size(), w.lblRemarks[0]->sizeHint());
        QCOMPARE(w.lblDate->size(), w.lblDate->sizeHint());
        // The row is chained from the left: label, key box of fixed width, second label, find box.
        // The date is placed from the right edge, and the find box gets what remains between them,
        // so it absorbs a change in the window's width or in the date's caption.
        QCOMPARE(twLeft(w.txtKey), twLeft(w.lblRemarks[0]) + twWidth(w.lblRemarks[0]) + 3 * Px);
        QCOMPARE(twWidth(w.txtKey), 3345.0);
        QCOMPARE(twLeft(w.lblRemarks[1]), twLeft(w.txtKey) + 3345 + 10 * Px);
        QCOMPARE(twLeft(w.txtInline), twLeft(w.lblRemarks[1]) + twWidth(w.lblRemarks[1]) + 3 * Px);
        QCOMPARE(twLeft(w.lblDate), W - twWidth(w.lblDate) - 5 * Px);
        QCOMPARE(twWidth(w.txtInline), twLeft(w.lblDate) - twLeft(w.txtInline) - 5 * Px);
        // The type box shares the date label's place and width. It is hidden at the start, so the
        // two do not cover each other.
        QCOMPARE(twLeft(w.txtType), twLeft(w.lblDate));
        QCOMPARE(twWidth(w.txtType), twWidth(w.lblDate));
        QCOMPARE(twTop(w.txtType), 120.0);
        QCOMPARE(twHeight(w.txtType), 215.0);

        // List a quarter wide, the text pane to the right edge.
        COMPARE_TW(w.lstHeads, 24, 510, 2700 - 24 - 2 * Px, H - 510 - 225);
        COMPARE_TW(w.fraSplitter[0], 2700, 510, 48, H - 510 - 225 - 5 * Px);
        COMPARE_TW(w.fraSplitter[1], W, 510, 48, H - 510 - 225 - 5 * Px);
        COMPARE_TW(w.txtShowWrap, 2763, 510, W - 2763 - Px, H - 510 - 225 - 5 * Px);
        // The hidden record box is laid out like the visible one, so switching between them needs
        // no new layout pass.
        COMPARE_TW(w.txtShowNoWrap, 2763, 510, W - 2763 - Px, H - 510 - 225 - 5 * Px);
        // A closed pane beyond the right edge cannot get its negative width and
        // keeps the designed one.
        COMPARE_TW(w.lstInLineSrch, W + 48 + Px, 510, 3555, H - 510 - 225);

        COMPARE_TW(w.shpEdge[0], Px, Px, W - 2 * Px, 405);
        COMPARE_TW(w.shpEdge[1], 2 * Px, 2 * Px, W - 2 * Px, 405);
        verifyFrames();
    }

    void labelsSizeThemselvesToTheirCaptions()
    {
        QLabel *date = m_w->lblDate;
        const int before = date->width();
        date->setText(QStringLiteral("2024-05-06 07:08 and a longer caption"));
        // The label may take its new size through the event loop, so the check is repeated until
        // it holds or times out.
        QTRY_COMPARE(date->size(), date->sizeHint());
        QVERIFY(date->width() > before);
        // The next layout pass right-aligns it again.
        m_w->Form_Resize();
        QCOMPARE(twLeft(date), W - twWidth(date) - 5 * Px);
    }

    void resizeRecomputesEverything()
    {
        resizeClient(900, 500);
        // 900 pixels are 13500 twips, a quarter of which is 3375; the text pane then starts at
        // 3438 and is 10047 wide.
        QCOMPARE(twLeft(m_w->fraSplitter[0]), std::floor(13500 * 0.25));
        QCOMPARE(twWidth(m_w->ucStatusLeft), 13500 * 0.382);
        QCOMPARE(twTop(m_w->ucStatusLeft), 7500.0 - 225);
        QCOMPARE(twWidth(m_w->txtShowWrap), 13500 - (3375 + 48 + Px) - Px);
        verifyFrames();
    }

    void leftSplitterDrag()
    {
        frmMain &w = *m_w;
        // The x given here, 20, becomes the anchor: the point inside the splitter that stays under
        // the pointer. In the calls that follow, x is again measured from the splitter's own left
        // edge, wherever it stands by then.
        w.fraSplitter_MouseDown(0, LeftButton, 0, 20, 100);
        QCOMPARE(w.draggedSplitter(), 0);
        // new position = left + x - anchor
        w.fraSplitter_MouseMove(0, LeftButton, 0, 1500 - 2700 + 20, 100);
        QCOMPARE(twLeft(w.fraSplitter[0]), 1500.0);
        // A drag leaves slightly different gaps than the layout pass: the list is 3 pixels
        // narrower than the splitter's position, and the text pane ends 2 pixels before the edge
        // instead of 1.
        QCOMPARE(twWidth(w.lstHeads), 1500 - 3 * Px);
        QCOMPARE(twLeft(w.txtShowWrap), 1500 + 48 + Px);
        QCOMPARE(twWidth(w.txtShowWrap), W - (1500 + 48 + Px) - 2 * Px);
        QCOMPARE(twRect(w.txtShowNoWrap).left, twLeft(w.txtShowWrap));
        QCOMPARE(twRect(w.txtShowNoWrap).width, twWidth(w.txtShowWrap));
        verifyFrames();

        // Moves without the left button do nothing.
        w.fraSplitter_MouseMove(0, 0, 0, 500, 100);
        QCOMPARE(twLeft(w.fraSplitter[0]), 1500.0);

        // Three quarters of the right splitter's place (8100) is the limit.
        w.fraSplitter_MouseMove(0, LeftButton, 0, 8100 - 1500 + 20, 100);
        QCOMPARE(twLeft(w.fraSplitter[0]), 1500.0);
        w.fraSplitter_MouseMove(0, LeftButton, 0, 8099 - 1500 + 20, 100);
        QCOMPARE(twLeft(w.fraSplitter[0]), 8099.0);

        w.fraSplitter_MouseUp(0, LeftButton, 0, 20, 100);
        QCOMPARE(w.draggedSplitter(), -1);
        QVERIFY(!w.mnu_hidelst->isChecked());

        // A resize with the list shown puts the splitter back at a quarter.
        resizeClient(ClientWidth, ClientHeight + 10);
        QCOMPARE(twLeft(w.fraSplitter[0]), 2700.0);
    }

    void leftSplitterRoundsToWholeTwips()
    {
        m_w->fraSplitter_MouseDown(0, LeftButton, 0, 20, 0);
        // 2700 + x - 20 = 1700.6
        m_w->fraSplitter_MouseMove(0, LeftButton, 0, -979.4, 0);
        QCOMPARE(twLeft(m_w->fraSplitter[0]), 1701.0);
        m_w->fraSplitter_MouseUp(0, LeftButton, 0, 0, 0);
    }

    // A press with another button starts no drag, so the move after it has no splitter to act on.
    void otherButtonsDoNotDrag()
    {
        m_w->fraSplitter_MouseDown(0, RightButton, 0, 20, 0);
        QCOMPARE(m_w->draggedSplitter(), -1);
        m_w->fraSplitter_MouseMove(0, RightButton, 0, -1000, 0);
        QCOMPARE(twLeft(m_w->fraSplitter[0]), 2700.0);
    }

    void leftSplitterPointerLeftOfClientRefused()
    {
        frmMain &w = *m_w;
        w.fraSplitter_MouseDown(0, LeftButton, 0, 20, 0);
        // left + x = -1: the pointer is outside the client area.
        w.fraSplitter_MouseMove(0, LeftButton, 0, -2701, 0);
        QCOMPARE(twLeft(w.fraSplitter[0]), 2700.0);
        QVERIFY(!w.lstHeads->isHidden());
        w.fraSplitter_MouseUp(0, LeftButton, 0, 0, 0);
    }

    void releaseAtZeroHidesListButLeavesMarkClear()
    {
        frmMain &w = *m_w;
        // The drag to 1000 gives the list a width of 955, a value of its own by which the later
        // checks can recognise it.
        const double listWidth = 1000 - 3 * Px;
        w.fraSplitter_MouseDown(0, LeftButton, 0, 20, 0);
        w.fraSplitter_MouseMove(0, LeftButton, 0, 1000 - 2700 + 20, 0);
        QCOMPARE(twWidth(w.lstHeads), listWidth);
        // The pointer is at 1000 - 980 = 20, inside the client area, so the move counts. Position
        // 0 would make the list -45 wide; that width is refused and the list is hidden instead.
        w.fraSplitter_MouseMove(0, LeftButton, 0, 0 - 1000 + 20, 0);
        QCOMPARE(twLeft(w.fraSplitter[0]), 0.0);
        QVERIFY(w.lstHeads->isHidden());
        QVERIFY(w.fraSplitter[0]->isHidden());
        QVERIFY(w.lblStaticBorder[1]->isHidden());
        // The list keeps its last positive width.
        QCOMPARE(twWidth(w.lstHeads), listWidth);
        QCOMPARE(twLeft(w.txtShowWrap), 0 + 48 + Px);
        w.fraSplitter_MouseUp(0, LeftButton, 0, 20, 0);
        // The mark is set on release for a position below zero, and 0 is not below it. The list is
        // hidden here while the menu still says that it is shown.
        QVERIFY(!w.mnu_hidelst->isChecked());
        QCOMPARE(w.mnu_top[9]->text(), QStringLiteral("||"));

        // Shown again at that width.
        w.toggleTitleList();
        QVERIFY(!w.lstHeads->isHidden());
        QCOMPARE(twWidth(w.lstHeads), listWidth);
        QCOMPARE(twLeft(w.fraSplitter[0]), 24 + listWidth + 2 * Px);
        QVERIFY(!w.fraSplitter[0]->isHidden());
        verifyFrames();
    }

    void releaseLeftOfEdgeSetsMark()
    {
        frmMain &w = *m_w;
        // An anchor of 40 inside the splitter lets it go 30 twips left of the edge.
        w.fraSplitter_MouseDown(0, LeftButton, 0, 40, 0);
        // x is -2690, which puts the pointer at 10, still inside the client area. Taking off the
        // anchor of 40 gives -30, the negative position that sets the mark on release.
        w.fraSplitter_MouseMove(0, LeftButton, 0, -30 - 2700 + 40, 0);
        QCOMPARE(twLeft(w.fraSplitter[0]), -30.0);
        w.fraSplitter_MouseUp(0, LeftButton, 0, 40, 0);
        QVERIFY(w.mnu_hidelst->isChecked());
        QCOMPARE(w.mnu_top[9]->text(), QStringLiteral("|"));
    }

    void rightSplitterNeedsOpenPane()
    {
        frmMain &w = *m_w;
        w.fraSplitter_MouseDown(1, LeftButton, 0, 20, 0);
        // 6000 is a position that rightSplitterLimits() sees accepted, so it is the closed pane
        // that stops the move here.
        w.fraSplitter_MouseMove(1, LeftButton, 0, 6000 - W + 20, 0);
        QCOMPARE(twLeft(w.fraSplitter[1]), W);
        w.fraSplitter_MouseUp(1, LeftButton, 0, 20, 0);
        QCOMPARE(w.draggedSplitter(), -1);
    }

    void rightSplitterLimits()
    {
        frmMain &w = *m_w;
        w.showInlineResults(true);
        // The pane opens at its designed width, which puts the splitter at 10800 - (3555 + 48 +
        // 30) = 7167.
        const double start = W - (3555 + 48 + 2 * Px);
        QCOMPARE(twLeft(w.fraSplitter[1]), start);
        w.fraSplitter_MouseDown(1, LeftButton, 0, 10, 0);
        // The splitter's present place is read for every call, so a target is reached correctly
        // after refused moves as well as after accepted ones.
        auto moveTo = [&](double position) {
            w.fraSplitter_MouseMove(1, LeftButton, 0, position - twLeft(w.fraSplitter[1]) + 10, 0);
        };
        // At least 25 splitter widths right of the left splitter ...
        moveTo(2700 + 25 * 48);
        QCOMPARE(twLeft(w.fraSplitter[1]), start);
        moveTo(2700 + 25 * 48 + 1);
        QCOMPARE(twLeft(w.fraSplitter[1]), 3901.0);
        // ... and at least 10 widths away from the right edge.
        moveTo(W - 10 * 48 + 1);
        QCOMPARE(twLeft(w.fraSplitter[1]), 3901.0);
        moveTo(W - 10 * 48);
        QCOMPARE(twLeft(w.fraSplitter[1]), W - 480);

        moveTo(6000);
        QCOMPARE(twLeft(w.fraSplitter[1]), 6000.0);
        QCOMPARE(twWidth(w.txtShowWrap), 6000 - 2763 - Px);
        QCOMPARE(twWidth(w.txtShowNoWrap), 6000 - 2763 - Px);
        QCOMPARE(twLeft(w.lstInLineSrch), 6000 + 48 + Px);
        // The pane runs from 6063 to one pixel before the edge, which makes it 10800 - 6078 = 4722
        // wide.
        QCOMPARE(twWidth(w.lstInLineSrch), W - (6000 + 48 + 2 * Px));
        verifyFrames();
        w.fraSplitter_MouseUp(1, LeftButton, 0, 10, 0);

        // The pane keeps its dragged width when it is closed and opened again.
        const double dragged = twWidth(w.lstInLineSrch);
        w.showInlineResults(false);
        w.showInlineResults(true);
        QCOMPARE(twWidth(w.lstInLineSrch), dragged);
        // The position is worked out from the kept width, 10800 - (4722 + 78), and so comes back
        // to 6000.
        QCOMPARE(twLeft(w.fraSplitter[1]), W - (dragged + 48 + 2 * Px));
    }

    void inlineResultsOpenAndClose()
    {
        frmMain &w = *m_w;
        w.showInlineResults(true);
        QVERIFY(!w.lstInLineSrch->isHidden());
        const double split = W - (3555 + 48 + 2 * Px);
        QCOMPARE(twLeft(w.fraSplitter[1]), split);
        QCOMPARE(twWidth(w.txtShowWrap), split - 2763 - Px);
        QCOMPARE(twWidth(w.txtShowNoWrap), split - 2763 - Px);
        // The pane reaches from 7230 to 10785, one pixel before the right edge, and is as high as
        // the title list.
        COMPARE_TW(w.lstInLineSrch, split + 48 + Px, 510, 3555, twHeight(w.lstHeads));
        QVERIFY(!w.lblStaticBorder[2]->isHidden());
        verifyFrames();

        // Opening an open pane moves nothing.
        w.fraSplitter_MouseDown(1, LeftButton, 0, 0, 0);
        w.fraSplitter_MouseMove(1, LeftButton, 0, -500, 0);
        w.fraSplitter_MouseUp(1, LeftButton, 0, 0, 0);
        const Rect pane = twRect(w.lstInLineSrch);
        w.showInlineResults(true);
        QCOMPARE(twRect(w.lstInLineSrch).left, pane.left);
        QCOMPARE(twRect(w.lstInLineSrch).width, pane.width);

        // A resize keeps it open at three quarters.
        resizeClient(ClientWidth, ClientHeight);
        w.Form_Resize();
        QCOMPARE(twLeft(w.fraSplitter[1]), std::floor(W * 0.75));
        // The layout pass does not keep the dragged width: it puts the splitter at 8100 and leaves
        // the pane 10800 - 8193 = 2607 twips.
        QCOMPARE(twWidth(w.lstInLineSrch), W - (8100 + 48 + 3 * Px));

        w.lstInLineSrch->addItem(QStringLiteral("57 > cat"));
        w.state().inlinePattern = QStringLiteral("cat");
        // Closing does more than hide the pane: it empties the list of hits and forgets the
        // pattern they were found with.
        w.showInlineResults(false);
        QVERIFY(w.lstInLineSrch->isHidden());
        QCOMPARE(w.lstInLineSrch->count(), 0);
        QVERIFY(w.state().inlinePattern.isEmpty());
        // Closing parks the splitter one pixel inside the edge, while a layout pass with the pane
        // closed puts it at W. The text pane is 8022 wide in both cases.
        QCOMPARE(twLeft(w.fraSplitter[1]), W - Px);
        QCOMPARE(twWidth(w.txtShowWrap), W - Px - 2763);
        QCOMPARE(twWidth(w.txtShowNoWrap), W - Px - 2763);
        QVERIFY(w.lblStaticBorder[2]->isHidden());

        // Closing a closed pane still empties it but moves nothing.
        w.lstInLineSrch->addItem(QStringLiteral("1 > x"));
        w.showInlineResults(false);
        QCOMPARE(w.lstInLineSrch->count(), 0);
        QCOMPARE(twLeft(w.fraSplitter[1]), W - Px);
    }

    void toggleTitleList()
    {
        frmMain &w = *m_w;
        w.toggleTitleList();
        QVERIFY(w.lstHeads->isHidden());
        QVERIFY(w.fraSplitter[0]->isHidden());
        // A hidden list parks the splitter at -15, so the text pane starts at -15 + 48 + 15 = 48.
        // The negative place goes with the mark being set, unlike a drag that ends at 0.
        QCOMPARE(twLeft(w.fraSplitter[0]), -Px);
        QVERIFY(w.mnu_hidelst->isChecked());
        QCOMPARE(w.mnu_top[9]->text(), QStringLiteral("|"));
        QCOMPARE(twLeft(w.txtShowWrap), -Px + 48 + Px);
        QCOMPARE(twWidth(w.txtShowWrap), W - 48 - 2 * Px);
        QCOMPARE(twRect(w.txtShowNoWrap).width, twWidth(w.txtShowWrap));
        QVERIFY(w.lblStaticBorder[1]->isHidden());
        verifyFrames();

        // A resize leaves a hidden list hidden.
        resizeClient(ClientWidth + 30, ClientHeight);
        QCOMPARE(twLeft(w.fraSplitter[0]), -Px);
        resizeClient(ClientWidth, ClientHeight);

        w.toggleTitleList();
        QVERIFY(!w.lstHeads->isHidden());
        QVERIFY(!w.fraSplitter[0]->isHidden());
        // 2646 is the width from the layout pass, so the splitter returns to 2700. The text pane
        // comes out at 8007, one pixel narrower than after a layout pass.
        QCOMPARE(twLeft(w.fraSplitter[0]), 24 + 2646 + 2 * Px);
        QVERIFY(!w.mnu_hidelst->isChecked());
        QCOMPARE(w.mnu_top[9]->text(), QStringLiteral("||"));
        QCOMPARE(twLeft(w.txtShowWrap), 2700 + 48 + Px);
        QCOMPARE(twWidth(w.txtShowWrap), W - 2763 - 2 * Px);
        verifyFrames();
    }

    void frameFollowsVisibleRecordBox()
    {
        frmMain &w = *m_w;
        w.txtShowWrap->hide();
        w.txtShowNoWrap->show();
        setTwWidth(w.txtShowNoWrap, 4000);
        // Showing, hiding or resizing a box directly leaves its frame behind until
        // placeBoxFrames() is called. Frame 0 belongs to no fixed box: it goes around the one that
        // txtTarget() returns.
        w.placeBoxFrames();
        QCOMPARE(w.txtTarget(), w.txtShowNoWrap);
        QCOMPARE(twWidth(w.lblStaticBorder[0]), 4000 + 2 * Px);
        QVERIFY(!w.lblStaticBorder[0]->isHidden());
        verifyFrames();
    }

    void minimisedChangesNothing()
    {
        frmMain &w = *m_w;
        // A dragged splitter, which any layout pass would put back at a quarter.
        w.fraSplitter_MouseDown(0, LeftButton, 0, 0, 0);
        w.fraSplitter_MouseMove(0, LeftButton, 0, -1200, 0);
        w.fraSplitter_MouseUp(0, LeftButton, 0, 0, 0);
        QCOMPARE(twLeft(w.fraSplitter[0]), 1500.0);
        // The snapshot is taken with the splitter at 1500, so a layout pass that ran in spite of
        // the minimised state would move it to 2700 and be noticed.
        const QList<QRect> before = geometries();
        w.showMinimized();
        QTRY_VERIFY(w.isMinimized());
        QCOMPARE(geometries(), before);
        // Whatever size the client area gets while minimised, nothing moves.
        w.client()->resize(200, 100);
        w.Form_Resize();
        QCOMPARE(geometries(), before);
    }

    void narrowWindowKeepsRefusedSizes()
    {
        frmMain &w = *m_w;
        // At 60 pixels the client area is 900 twips wide. The key box alone takes 3345, so the
        // find box would start far to the right of the date label that should end it.
        const double findWidth = twWidth(w.txtInline);
        const double statusHeight = twHeight(w.ucStatusLeft);
        resizeClient(60, 40);
        // The find box would get a negative width: it keeps its old one.
        QCOMPARE(twWidth(w.txtInline), findWidth);
        QCOMPARE(twHeight(w.ucStatusLeft), statusHeight);
        // Steps after a refused one still ran.
        QCOMPARE(twLeft(w.fraSplitter[0]), std::floor(900 * 0.25));
        QCOMPARE(twWidth(w.shpEdge[0]), 900 - 2 * Px);
        // Refused sizes do no lasting harm, as the next pass at a normal size computes the layout
        // afresh.
        resizeClient(ClientWidth, ClientHeight);
        QCOMPARE(twLeft(w.fraSplitter[0]), 2700.0);
    }

    void backgroundClickMargin_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("toggles");
        // The margin is everything left of 120 twips, with 120 itself outside it, and it answers
        // to the left button alone.
        QTest::newRow("left at 119") << 119.0 << int(LeftButton) << true;
        QTest::newRow("left at 120") << 120.0 << int(LeftButton) << false;
        QTest::newRow("left at 0") << 0.0 << int(LeftButton) << true;
        QTest::newRow("right at 119") << 119.0 << int(RightButton) << false;
        QTest::newRow("middle at 50") << 50.0 << int(MiddleButton) << false;
    }
    void backgroundClickMargin()
    {
        QFETCH(double, x);
        QFETCH(int, button);
        QFETCH(bool, toggles);
        // The right and middle buttons can open the data menu, so it is disabled to keep this test
        // to the list.
        m_w->mnu_dbfPopUp->setEnabled(false);
        m_w->Form_MouseDown(static_cast<qint16>(button), 0, x, 300);
        QCOMPARE(m_w->lstHeads->isHidden(), toggles);
    }

    void backgroundClickThroughTheWindow()
    {
        // 7 pixels are 105 twips, 8 pixels 120; y = 30 pixels is bare background.
        QTest::mouseClick(m_w->windowHandle(), Qt::LeftButton, {}, clientPoint(8, 30));
        QVERIFY(!m_w->lstHeads->isHidden());
        QTest::mouseClick(m_w->windowHandle(), Qt::LeftButton, {}, clientPoint(7, 30));
        QVERIFY(m_w->lstHeads->isHidden());
        // The etched edge of the top panel lies over the background without taking clicks.
        QVERIFY(m_w->shpEdge[0]->geometry().contains(QPoint(5, 10)));
        // 5 pixels are 75 twips, inside the margin. The click before hid the list, so a click that
        // reaches the background must bring it back.
        QTest::mouseClick(m_w->windowHandle(), Qt::LeftButton, {}, clientPoint(5, 10));
        QVERIFY(!m_w->lstHeads->isHidden());
        // A press on a control that lets it through is no background click.
        const QPoint onLabel = m_w->lblRemarks[0]->geometry().center();
        const bool hidden = m_w->lstHeads->isHidden();
        QTest::mouseClick(m_w->windowHandle(), Qt::LeftButton, {},
                          clientPoint(onLabel.x(), onLabel.y()));
        QCOMPARE(m_w->lstHeads->isHidden(), hidden);
    }

    void backgroundDataMenu_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("opens");
        // In the margin both the right and the middle button open the menu; elsewhere the right
        // one does, provided that the menu is enabled.
        QTest::newRow("right in the margin") << 50.0 << int(RightButton) << true << true;
        QTest::newRow("middle in the margin") << 50.0 << int(MiddleButton) << true << true;
        QTest::newRow("right elsewhere") << 2000.0 << int(RightButton) << true << true;
        QTest::newRow("right elsewhere, menu disabled")
            << 2000.0 << int(RightButton) << false << false;
        QTest::newRow("middle elsewhere") << 2000.0 << int(MiddleButton) << true << false;
        QTest::newRow("left elsewhere") << 2000.0 << int(LeftButton) << true << false;
    }
    void backgroundDataMenu()
    {
        QFETCH(double, x);
        QFETCH(int, button);
        QFETCH(bool, enabled);
        QFETCH(bool, opens);
        m_w->mnu_dbfPopUp->addAction(QStringLiteral("entry"));
        m_w->mnu_dbfPopUp->setEnabled(enabled);
        m_w->Form_MouseDown(static_cast<qint16>(button), 0, x, 300);
        // This is checked after Form_MouseDown() has returned, so the menu must open without
        // waiting for a choice; otherwise the test would hang here.
        QCOMPARE(m_w->mnu_dbfPopUp->isVisible(), opens);
        m_w->mnu_dbfPopUp->close();
        QVERIFY(!m_w->lstHeads->isHidden());
    }

    void splitterDragThroughTheWindow()
    {
        frmMain &w = *m_w;
        QWindow *window = w.windowHandle();
        // The point is taken once and kept, because the later positions are window points and must
        // not shift along with the splitter. One pixel inside makes the anchor 15 twips.
        const QPoint start = w.fraSplitter[0]->geometry().topLeft() + QPoint(1, 50); // (181, 84)
        QTest::mousePress(window, Qt::LeftButton, {}, clientPoint(start.x(), start.y()));
        QCOMPARE(w.draggedSplitter(), 0);
        QTest::mouseMove(window, clientPoint(start.x() - 80, start.y()));
        QCOMPARE(twLeft(w.fraSplitter[0]), 2700 - 80 * Px);
        // Dragging over other controls and outside the splitter keeps moving it.
        QTest::mouseMove(window, clientPoint(start.x() + 20, start.y() + 30));
        QCOMPARE(twLeft(w.fraSplitter[0]), 2700 + 20 * Px);
        // To the edge: the list and the splitter disappear, the drag goes on.
        QTest::mouseMove(window, clientPoint(1, start.y()));
        QCOMPARE(twLeft(w.fraSplitter[0]), 0.0);
        QVERIFY(w.fraSplitter[0]->isHidden());
        QTest::mouseRelease(window, Qt::LeftButton, {}, clientPoint(1, start.y()));
        QCOMPARE(w.draggedSplitter(), -1);
        QVERIFY(!w.mnu_hidelst->isChecked());
        // After the release moves drag nothing.
        QTest::mouseMove(window, clientPoint(300, start.y()));
        QCOMPARE(twLeft(w.fraSplitter[0]), 0.0);
    }

    void unloadDeletesHandOverFile()
    {
        QFile file(app().handOverFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("/tmp/a.txt\r\n");
        file.close();

        bool allow = false;
        m_w->setCloseGuard([&allow] { return allow; });
        // A refused close must leave the file, as the window goes on living. It is deleted once
        // the guard lets the window close.
        QVERIFY(!m_w->close());
        QVERIFY(QFile::exists(app().handOverFile));
        allow = true;
        // Closing must not destroy the window object, because cleanup() still deletes it.
        QVERIFY(m_w->close());
        QVERIFY(!QFile::exists(app().handOverFile));
    }

private:
    void resizeClient(int width, int height)
    {
        // The window is larger than its client area by whatever lies around it, so that difference
        // is added to get the wanted client size. The wait is needed because the client area may
        // follow later.
        const QSize extra = m_w->size() - m_w->client()->size();
        m_w->resize(QSize(width, height) + extra);
        QTRY_COMPARE(m_w->client()->size(), QSize(width, height));
    }

    // A point of the client area in the window's coordinates.
    QPoint clientPoint(int x, int y) const { return m_w->client()->mapTo(m_w, QPoint(x, y)); }

    // Each frame lies exactly one pixel outside its box.
    void verifyFrames()
    {
        // The order must match the indexes of lblStaticBorder. The record box is looked up on each
        // call, since it can change between two checks.
        const QWidget *boxes[5] = {m_w->txtTarget(), m_w->lstHeads, m_w->lstInLineSrch, m_w->txtKey,
                                   m_w->txtInline};
        for (int i = 0; i < 5; ++i) {
            const QRect frame = m_w->lblStaticBorder[i]->geometry();
            QCOMPARE(frame, boxes[i]->geometry().adjusted(-1, -1, 1, 1));
            // Visibility is compared for the first three, the panes that can be hidden; for the
            // key and find boxes the position alone is checked. A failure leaves this helper and
            // not the calling test, which runs on but counts as failed.
            if (i < 3)
                QCOMPARE(m_w->lblStaticBorder[i]->isHidden(), boxes[i]->isHidden());
        }
    }

    QList<QRect> geometries() const
    {
        // Direct children are enough, as they are what the layout pass places. Two snapshots
        // compare equal only if the children are also listed in the same order.
        QList<QRect> all;
        for (const QWidget *child :
             m_w->client()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            all.append(child->geometry());
        return all;
    }

    // One environment serves all tests here, while the window is made anew for each.
    test::TestEnvironment m_env;
    frmMain *m_w = nullptr;
};

QTEST_MAIN(TestFrmMainLayout)
#include "tst_frmmain_layout.moc"
