#pragma once

#include "widgets/maincontrols.h"

#include <QMainWindow>
#include <QRect>

#include <functional>

class QLabel;

namespace zettors
{

class EdgeShape;

// The main window. It builds the controls and lays them out; what the
// controls do lives in the command classes of the other folders, which are
// given this window as its MainControls (its widgets and its MainState).
//
// Controls carry their given names as member names and object names. A
// control array is a C++ array whose element i has the object name
// "<name>_<i>" (lblRemarks[1] is "lblRemarks_1", fraSplitter[0] is
// "fraSplitter_0"). Controls are placed without Qt layouts: positions and
// sizes are twips (widgets/twips.h), converted to pixels when placed.
class frmMain final : public QMainWindow, public MainControls
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    // The designed geometry, in twips.
    static constexpr int RowTop = 120;
    static constexpr int BoxTop = 510;
    static constexpr int SplitterWidth = 48;
    static constexpr int ResultPaneWidth = 3555;
    static constexpr int StatusHeight = 225;
    static constexpr int EdgeHeight = 405;
    static constexpr int ListToggleMargin = 120; // background clicks left of this toggle the list

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The client area: every control lies in it; W and H are its size.
    QWidget *client() const { return m_client; }
    double clientWidth() const;  // W in twips
    double clientHeight() const; // H in twips

    // The layout pass; does nothing while the window is minimised. Runs on
    // every size change of the client area.
    void Form_Resize();
    void toggleTitleList() override;
    void showInlineResults(bool open) override;
    void placeBoxFrames() override;
    // The right end of the top row: the date label keeps its right edge when
    // its caption changes, and the find box and the type box follow it.
    void placeDateLabel() override;

    // Mouse handlers with button and shift codes (widgets/mouseargs.h) and x, y in
    // twips relative to the splitter or the client area. The Qt events of the
    // splitters and of the bare client area arrive here.
    void fraSplitter_MouseDown(int index, qint16 button, qint16 shift, double x, double y);
    void fraSplitter_MouseMove(int index, qint16 button, qint16 shift, double x, double y);
    void fraSplitter_MouseUp(int index, qint16 button, qint16 shift, double x, double y);
    void Form_MouseDown(qint16 button, qint16 shift, double x, double y);
    // -1 when no splitter is being dragged.
    int draggedSplitter() const { return m_dragged; }

    // Called when the window is about to close; returning false keeps it open.
    // The record commands install the save question here.
    void setCloseGuard(std::function<bool()> guard) override { m_closeGuard = std::move(guard); }
    // Deletes the hand-over file; runs once, when the window closes.
    void Form_Unload();
    // The window has closed for good (Form_Unload has run).
    bool isUnloaded() const override { return m_unloaded; }
    void whenUnloading(QObject *context, std::function<void()> step) override;
    bool storePendingEdits() override;

    // Controls (see the class comment for the naming of arrays); the ones the
    // commands work on are the MainControls'.
    QLabel *lblStaticBorder[5] = {};
    EdgeShape *shpEdge[2] = {};

signals:
    // The window is closing for good: work under way (an import) stops.
    void unloading();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void createControls();
    void createMenuEntries();
    void placeOnScreen();
    void fitPlacementToFrame();
    void autoSizeLabels();
    void setHideListMark();
    void frameAround(QLabel *frame, const QWidget *box);
    bool splitterEvent(int index, QEvent *event);
    bool captureEvent(QObject *watched, QEvent *event);
    void startCapture(int index);
    void endCapture();

    QWidget *m_client = nullptr;
    QRect m_placement; // the first placement, frame included, until it is fitted
    double m_dragAnchor[2] = {0, 0};
    int m_dragged = -1;
    bool m_unloaded = false;
    std::function<bool()> m_closeGuard;
};

} // namespace zettors
