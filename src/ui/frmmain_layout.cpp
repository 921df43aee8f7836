// The layout pass and the moves that open and close the panes. Every step
// stands alone: a placement a control refuses (a negative size in a very
// narrow window) leaves that control as it was and the next step runs.

#include "ui/frmmain.h"

#include "ui/edgeshape.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>

#include <cmath>

namespace zettors
{

namespace
{

// The wrapping and the non-wrapping box always share one rectangle.
void copyRect(QWidget *to, const QWidget *from)
{
    // Reads what the source box really got, so if a size was refused there, both boxes still
    // match.
    setTwLeft(to, twLeft(from));
    setTwTop(to, twTop(from));
    setTwWidth(to, twWidth(from));
    setTwHeight(to, twHeight(from));
}

} // namespace

// Each step reads back positions set by earlier ones, so the order matters. With W = 15000 the
// left splitter goes to 3750, and the right one to 11250 with the result pane open or to 15000
// with it hidden.
void frmMain::Form_Resize()
{
    if (isMinimized())
        return;
    autoSizeLabels();
    const double W = clientWidth();
    const double H = clientHeight();
    const int px = twipsPerPixelX();
    const int py = twipsPerPixelY();
    QWidget *split0 = fraSplitter[0];
    QWidget *split1 = fraSplitter[1];

    // Status panes along the bottom edge: the left one takes 38.2 %.
    setTwLeft(ucStatusLeft, 0);
    setTwTop(ucStatusLeft, H - twHeight(ucStatusLeft));
    // For W = 15000 at 15 twips to the pixel the left pane is 5730 wide; the right one starts two
    // pixels on, at 5760, and takes the remaining 9240.
    setTwWidth(ucStatusLeft, W * 0.382);
    setTwLeft(ucStatusRight, twLeft(ucStatusLeft) + twWidth(ucStatusLeft) + 2 * px);
    setTwTop(ucStatusRight, twTop(ucStatusLeft));
    setTwWidth(ucStatusRight, W - twLeft(ucStatusRight));

    setTwHeight(lstHeads, H - twTop(lstHeads) - twHeight(ucStatusLeft));

    // Top row: the search box keeps its width, the find box takes the rest.
    setTwLeft(txtKey, twLeft(lblRemarks[0]) + twWidth(lblRemarks[0]) + 3 * px);
    setTwLeft(lblRemarks[1], twLeft(txtKey) + twWidth(txtKey) + 10 * px);
    setTwLeft(txtInline, twLeft(lblRemarks[1]) + twWidth(lblRemarks[1]) + 3 * px);
    // Comes after the find box has its left edge, because the box's width is measured from there
    // to the date label.
    placeDateLabel();

    // A resize puts a shown list back to a quarter of the width.
    if (!lstHeads->isHidden())
        setTwLeft(split0, std::floor(W * 0.25));
    setTwLeft(split1, lstInLineSrch->isHidden() ? W : std::floor(W * 0.75));
    // With the list hidden the splitter is parked left of the client area, so this width is
    // negative and refused. The list thus keeps its last width for toggleTitleList().
    setTwWidth(lstHeads, twLeft(split0) - twLeft(lstHeads) - 2 * px);

    setTwTop(txtShowWrap, twTop(lstHeads));
    setTwLeft(txtShowWrap, twLeft(split0) + twWidth(split0) + px);
    setTwWidth(txtShowWrap, twLeft(split1) - twLeft(txtShowWrap) - px);
    setTwHeight(txtShowWrap, H - twTop(txtShowWrap) - twHeight(ucStatusLeft) - 5 * py);

    setTwLeft(lstInLineSrch, twLeft(split1) + twWidth(split1) + px);
    // With the pane hidden the splitter stands at W, so this width is negative and refused, and
    // the pane keeps its width for showInlineResults().
    setTwWidth(lstInLineSrch, W - (twLeft(split1) + twWidth(split1) + 3 * px));
    setTwHeight(lstInLineSrch, twHeight(lstHeads));

    copyRect(txtShowNoWrap, txtShowWrap);
    setTwHeight(split0, twHeight(txtShowWrap));
    setTwHeight(split1, twHeight(txtShowWrap));

    // Last, since the frames are drawn around the final rectangles.
    placeBoxFrames();
}

void frmMain::placeDateLabel()
{
    if (isMinimized())
        return;
    // Measured here and not left to the layout request, which is only posted and would arrive
    // after the positions below were worked out.
    const QSize wanted = lblDate->sizeHint();
    if (lblDate->size() != wanted)
        lblDate->resize(wanted);
    const int px = twipsPerPixelX();
    // With W = 15000, a label 1500 wide and 15 twips to the pixel, the label starts at 13425 and
    // the find box ends at 13350.
    setTwLeft(lblDate, clientWidth() - twWidth(lblDate) - 5 * px);
    setTwWidth(txtInline, twLeft(lblDate) - twLeft(txtInline) - 5 * px);
    setTwLeft(txtType, twLeft(lblDate));
    setTwWidth(txtType, twWidth(lblDate));
}

void frmMain::toggleTitleList()
{
    const int px = twipsPerPixelX();
    QWidget *split0 = fraSplitter[0];
    // isHidden() tells whether the list itself was hidden; isVisible() would also be false while
    // the window is not shown.
    lstHeads->setVisible(lstHeads->isHidden());
    if (!lstHeads->isHidden()) {
        // The list kept its width while hidden, so the splitter returns to the list's right edge.
        setTwLeft(split0, twLeft(lstHeads) + twWidth(lstHeads) + 2 * px);
        split0->show();
    } else {
        // A negative left edge is what setHideListMark() takes as hidden; it also lets the text
        // box begin near the window's left edge.
        setTwLeft(split0, -px);
        split0->hide();
    }
    setHideListMark();
    setTwLeft(txtShowWrap, twLeft(split0) + twWidth(split0) + px);
    setTwWidth(txtShowWrap, twLeft(fraSplitter[1]) - twLeft(txtShowWrap) - 2 * px);
    copyRect(txtShowNoWrap, txtShowWrap);
    placeBoxFrames();
}

void frmMain::showInlineResults(bool open)
{
    const int px = twipsPerPixelX();
    const double W = clientWidth();
    QWidget *split1 = fraSplitter[1];
    if (open) {
        if (lstInLineSrch->isHidden()) {
            lstInLineSrch->show();
            // The pane keeps the width it had: designed or last dragged.
            setTwLeft(split1, W - (twWidth(lstInLineSrch) + twWidth(split1) + 2 * px));
            setTwWidth(txtShowWrap, twLeft(split1) - twLeft(txtShowWrap) - px);
            setTwLeft(lstInLineSrch, twLeft(split1) + twWidth(split1) + px);
            setTwWidth(txtShowNoWrap, twWidth(txtShowWrap));
            setTwHeight(lstInLineSrch, twHeight(lstHeads));
        }
    } else {
        // Results and pattern are cleared even if the pane is already hidden, so neither outlasts
        // a close.
        lstInLineSrch->clear();
        state().inlinePattern.clear();
        if (!lstInLineSrch->isHidden()) {
            lstInLineSrch->hide();
            setTwLeft(split1, W - px);
            // No gap is taken off here because the splitter already stands one pixel inside W; the
            // text box gets the same width as in Form_Resize().
            setTwWidth(txtShowWrap, twLeft(split1) - twLeft(txtShowWrap));
            setTwWidth(txtShowNoWrap, twWidth(txtShowWrap));
        }
    }
    // Follows the width changes, since a new width can rewrap the text and move the caret's line.
    txtTarget()->scrollCaret();
    placeBoxFrames();
}

void frmMain::frameAround(QLabel *frame, const QWidget *box)
{
    // One pixel more on each side: a box at 3000 with width 6000 gets a frame at 2985 with width
    // 6030, at 15 twips to the pixel.
    const int px = twipsPerPixelX();
    const int py = twipsPerPixelY();
    setTwLeft(frame, twLeft(box) - px);
    setTwTop(frame, twTop(box) - py);
    setTwWidth(frame, twWidth(box) + 2 * px);
    setTwHeight(frame, twHeight(box) + 2 * py);
}

void frmMain::placeBoxFrames()
{
    const int px = twipsPerPixelX();
    const int py = twipsPerPixelY();
    const double W = clientWidth();
    RecordTextBox *target = txtTarget();
    // One frame serves both text boxes, following the one txtTarget() returns.
    frameAround(lblStaticBorder[0], target);
    lblStaticBorder[0]->setVisible(!target->isHidden());
    frameAround(lblStaticBorder[1], lstHeads);
    lblStaticBorder[1]->setVisible(!lstHeads->isHidden());
    frameAround(lblStaticBorder[2], lstInLineSrch);
    lblStaticBorder[2]->setVisible(!lstInLineSrch->isHidden());
    frameAround(lblStaticBorder[3], txtKey);
    frameAround(lblStaticBorder[4], txtInline);

    // The two edges are one pixel apart both ways, which gives the etched look: with W = 15000
    // they run from 15 to 14985 and from 30 to 15000. Their height stays as created.
    setTwLeft(shpEdge[0], px);
    setTwTop(shpEdge[0], py);
    setTwWidth(shpEdge[0], W - 2 * px);
    setTwLeft(shpEdge[1], 2 * px);
    setTwTop(shpEdge[1], 2 * py);
    setTwWidth(shpEdge[1], W - 2 * px);
}

} // namespace zettors
