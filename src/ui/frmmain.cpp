/*
 * Builds the main window, gives it its first place on the screen, routes its events and closes it.
 * The constructor creates the controls with provisional geometry, then the menu entries that read
 * them, and only then filters the client area's events. From there a resize of that area runs the
 * layout pass, and a press on its bare background or on a splitter becomes a call with positions
 * in twips. While a splitter is dragged, the same event filter also watches the whole application.
 * Closing first asks the guard, then runs the unload steps once.
 */
#include "ui/frmmain.h"

#include "browse/inlinefind_ui.h"
#include "editing/recordio_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/filehelpers.h"
#include "ui/edgeshape.h"
#include "widgets/mouseargs.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QScreen>

namespace zettors
{

namespace
{

// arrayName("shpEdge", 1) gives "shpEdge_1". The name must hold no percent sign, since the second
// arg() replaces the lowest place marker still left in the string.
QString arrayName(const char *name, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// Returns the same pointer with its own type, so that a control can be created, named and stored
// in one expression.
template <typename T> T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// Works on a copy of the palette, so the other roles stay as they were. The caller picks the role
// the widget paints with: Window for a label, Base for the field of a line edit, Text for its
// letters.
void setBackground(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(role, color);
    widget->setPalette(p);
}

} // namespace

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    mainWindow = this;
    setWindowTitle(QStringLiteral("Zettors"));
    m_client = named(new QWidget(this), QStringLiteral("client"));
    setCentralWidget(m_client);

    // The order counts: createMenuEntries() ends in setHideListMark(), which reads the position of
    // the left splitter.
    createControls();
    createMenuEntries();
    // The inline find belongs to the window's own boxes and panes.
    InlineFind::attach(*this);
    state().chkSort = chkSort;
    // Installed once all controls exist, because the first resize that comes through here runs
    // Form_Resize(), which touches nearly all of them.
    m_client->installEventFilter(this);
    placeOnScreen();
}

frmMain::~frmMain()
{
    // If the window goes in the middle of a drag, the application would otherwise keep it as an
    // event filter.
    endCapture();
    // The command objects watch this window's boxes through event filters and
    // read its members; the filters go first, so that none runs while the
    // boxes themselves are being destroyed.
    QObjectList commands;
    // Commands are told apart by kind: direct children that are neither widgets nor actions. Qt's
    // own helper objects may be among them, which does no harm, as removing a filter that was not
    // installed is ignored.
    for (QObject *child : children()) {
        if (!child->isWidgetType() && !qobject_cast<QAction *>(child))
            commands.append(child);
    }
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QObject *command : commands) {
        removeEventFilter(command);
        qApp->removeEventFilter(command);
        for (QWidget *widget : widgets)
            widget->removeEventFilter(command);
    }
}

// Siblings created later lie above earlier ones, so the order of creation is also the stacking
// order. Many of the sizes are placeholders: a width of 0 is filled in by autoSizeLabels(),
// placeDateLabel() or placeBoxFrames(), and Form_Resize() replaces most of the others.
void frmMain::createControls()
{
    QWidget *c = m_client;
    const QColor menuColor = palette().color(QPalette::Window);

    // Created first so that they lie below everything: the etched top edge
    // and the frames, each one pixel larger than its box and behind it.
    for (int i = 0; i < 2; ++i)
        shpEdge[i] = named(new EdgeShape(c), arrayName("shpEdge", i));
    shpEdge[0]->setBorderColor(palette().color(QPalette::Dark));
    shpEdge[1]->setBorderColor(palette().color(QPalette::Light));
    setTwGeometry(shpEdge[0], 30, 30, 0, EdgeHeight);
    setTwGeometry(shpEdge[1], 45, 45, 0, EdgeHeight);
    // placeBoxFrames() fixes which frame belongs to which box: 0 the record text, 1 the title
    // list, 2 the inline results, 3 the search box, 4 the find box.
    for (int i = 0; i < 5; ++i) {
        lblStaticBorder[i] = named(new QLabel(c), arrayName("lblStaticBorder", i));
        lblStaticBorder[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        lblStaticBorder[i]->setLineWidth(1);
    }

    lblRemarks[0] = named(new QLabel(L("Search:", "搜索:"), c), arrayName("lblRemarks", 0));
    setTwGeometry(lblRemarks[0], 120, RowTop, 0, 195);
    txtKey = named(new QLineEdit(c), QStringLiteral("txtKey"));
    txtKey->setFrame(false);
    // This width lasts: the layout pass moves the search box but does not resize it.
    setTwGeometry(txtKey, 720, RowTop, 3345, 215);
    lblRemarks[1] = named(new QLabel(L("Find:", "查找:"), c), arrayName("lblRemarks", 1));
    setTwGeometry(lblRemarks[1], 4170, RowTop, 0, 195);
    txtInline = named(new QLineEdit(c), QStringLiteral("txtInline"));
    txtInline->setFrame(false);
    setTwGeometry(txtInline, 4590, RowTop, 4125, 215);

    lblDate = named(new QLabel(c), QStringLiteral("lblDate"));
    lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label does not paint its Window colour unless it is told to fill its background.
    lblDate->setAutoFillBackground(true);
    setBackground(lblDate, QPalette::Window, menuColor);
    setTwGeometry(lblDate, 9510, RowTop, 0, 195);
    txtType = named(new QLineEdit(c), QStringLiteral("txtType"));
    txtType->setFrame(false);
    setBackground(txtType, QPalette::Base, menuColor);
    setBackground(txtType, QPalette::Text, QColor(0xC0, 0x40, 0x00));
    // Lies on the same spot as the date label; placeDateLabel() keeps the left edge and width of
    // the two equal.
    setTwGeometry(txtType, 9510, RowTop, 0, 215);
    txtType->hide();

    lstHeads = named(new QListView(c), QStringLiteral("lstHeads"));
    // The view is the model's parent and so deletes it; setModel() alone would not take ownership.
    lstHeadsModel = new TitleListModel(lstHeads);
    lstHeads->setModel(lstHeadsModel);
    lstHeads->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstHeads->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view take one row's height for all rows instead of measuring each, so rows must not
    // differ in height.
    lstHeads->setUniformItemSizes(true);
    lstHeads->setAcceptDrops(true);
    lstHeads->setFrameShape(QFrame::NoFrame);
    setTwGeometry(lstHeads, 24, BoxTop, 3000, 3000);

    for (int i = 0; i < 2; ++i) {
        fraSplitter[i] = named(new QFrame(c), arrayName("fraSplitter", i));
        fraSplitter[i]->setFrameShape(QFrame::NoFrame);
        fraSplitter[i]->setCursor(Qt::SizeHorCursor);
        // Presses on a splitter reach splitterEvent() through this filter; the moves and the
        // release come through the application filter set when the drag starts.
        fraSplitter[i]->installEventFilter(this);
        setTwGeometry(fraSplitter[i], 3060 + i * 6000, BoxTop, SplitterWidth, 3000);
    }

    txtShowWrap =
        named(new RecordTextBox(RecordTextBox::Wrap::Words, c), QStringLiteral("txtShowWrap"));
    setTwGeometry(txtShowWrap, 3120, BoxTop, 6000, 3000);
    txtShowNoWrap =
        named(new RecordTextBox(RecordTextBox::Wrap::None, c), QStringLiteral("txtShowNoWrap"));
    setTwGeometry(txtShowNoWrap, 3120, BoxTop, 6000, 3000);
    txtShowNoWrap->hide();

    lstInLineSrch = named(new QListWidget(c), QStringLiteral("lstInLineSrch"));
    lstInLineSrch->setFrameShape(QFrame::NoFrame);
    // The width matters although the pane starts hidden: showInlineResults() places the right
    // splitter from it when the pane first opens.
    setTwGeometry(lstInLineSrch, 9200, BoxTop, ResultPaneWidth, 3000);
    lstInLineSrch->hide();

    QFont statusFont(QStringLiteral("Tahoma"));
    // The size is fractional, which only the floating-point setter can take.
    statusFont.setPointSizeF(8.25);
    statusFont.setWeight(QFont::Normal);
    ucStatusLeft = named(new ucStatus(c), QStringLiteral("ucStatusLeft"));
    ucStatusRight = named(new ucStatus(c), QStringLiteral("ucStatusRight"));
    for (ucStatus *pane : {ucStatusLeft, ucStatusRight}) {
        pane->setCaptionFont(statusFont);
        pane->setCaption(QString());
        // Only the height lasts; the layout pass reads it back and sets the left edge, top and
        // width.
        setTwGeometry(pane, 0, 0, 3000, StatusHeight);
    }

    chkSort = named(new QCheckBox(c), QStringLiteral("chkSort"));
    chkSort->hide();
    lstFontNames = named(new QListWidget(c), QStringLiteral("lstFontNames"));
    lstFontNames->setSortingEnabled(true);
    lstFontNames->hide();
    lstFontSizes = named(new QListWidget(c), QStringLiteral("lstFontSizes"));
    lstFontSizes->hide();

    // Both text boxes are in the chain. Tab skips a hidden widget, so whichever box is shown
    // follows the title list.
    setTabOrder(txtKey, txtInline);
    setTabOrder(txtInline, lstHeads);
    setTabOrder(lstHeads, txtShowWrap);
    setTabOrder(txtShowWrap, txtShowNoWrap);

    // The layout pass places the top row from the widths of these labels, so they need their real
    // size.
    autoSizeLabels();
}

void frmMain::createMenuEntries()
{
    mnu_dbfPopUp = named(new QMenu(L("&Data", "数据(&D)"), this), QStringLiteral("mnu_dbfPopUp"));
    mnu_hidelst =
        named(new QAction(L("&Hide List", "隐藏列表(&H)"), this), QStringLiteral("mnu_hidelst"));
    mnu_hidelst->setCheckable(true);
    // The entries start without text; within this class only entry 9 gets one, from
    // setHideListMark().
    for (int i = 0; i < 12; ++i)
        mnu_top[i] = named(new QAction(this), arrayName("mnu_top", i));
    setHideListMark();
}

// Left 12 % and top 16 % of the screen, 76 % by 68 % of it: centred. The
// rectangle is the whole window, frame included; the frame is known only once
// the window is shown, and then the inside is made smaller by it.
void frmMain::placeOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // m_placement then stays null, which also turns fitPlacementToFrame() off.
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const double w = twipsFromPixelsX(s.width());
    const double h = twipsFromPixelsY(s.height());
    // On a 1920 by 1080 screen this is about 1459 by 734 pixels at (230, 173). The screen's own
    // origin is added in pixels, as a primary screen need not start at (0, 0).
    m_placement = QRect(s.x() + pixelsFromTwipsX(w * 0.12), s.y() + pixelsFromTwipsY(h * 0.16),
                        pixelsFromTwipsX(w * 0.76), pixelsFromTwipsY(h * 0.68));
    move(m_placement.topLeft());
    resize(m_placement.size());
}

// Called on each show and move, but acts once: m_placement is cleared when the fit is made or
// given up. With a frame that adds 4 pixels in width and 32 in height, a placement of 1459 by 734
// leaves an inside of 1455 by 702.
void frmMain::fitPlacementToFrame()
{
    if (m_placement.isNull())
        return;
    // Sized or moved by someone else before it was shown: theirs stands.
    if (size() != m_placement.size()) {
        m_placement = QRect();
        return;
    }
    const QRect frame = frameGeometry();
    const QRect inside = geometry();
    // m_placement is kept here, so the next move event tries again.
    if (frame == inside)
        return; // no frame yet (the window manager adds it after the show)
    const QRect placement = m_placement;
    // Cleared before the resize and the move, since the move can bring moveEvent() back into this
    // method.
    m_placement = QRect();
    resize(placement.size() - (frame.size() - inside.size()));
    move(placement.topLeft()); // a top-level window's position is its frame's
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    fitPlacementToFrame();
}

void frmMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    fitPlacementToFrame();
}

double frmMain::clientWidth() const
{
    return twipsFromPixelsX(m_client->width());
}

double frmMain::clientHeight() const
{
    return twipsFromPixelsY(m_client->height());
}

// The labels size themselves to their captions; a caption set anywhere
// posts a layout request to the client area, which lands here.
void frmMain::autoSizeLabels()
{
    for (QLabel *label : {lblRemarks[0], lblRemarks[1], lblDate}) {
        const QSize wanted = label->sizeHint();
        if (label->size() != wanted)
            label->resize(wanted);
    }
}

void frmMain::setHideListMark()
{
    // Goes by the splitter, which toggleTitleList() parks one pixel left of the client area, so
    // call this after the splitter has moved.
    const bool hidden = twLeft(fraSplitter[0]) < 0;
    mnu_hidelst->setChecked(hidden);
    mnu_top[9]->setText(hidden ? QStringLiteral("|") : QStringLiteral("||"));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Comes first because during a drag the application filter brings in events of all objects,
    // and moves and releases must be caught before the normal handling.
    if (m_dragged >= 0 && captureEvent(watched, event))
        return true;
    if (watched == m_client) {
        switch (event->type()) {
        case QEvent::Resize:
            Form_Resize();
            break;
        case QEvent::LayoutRequest:
            autoSizeLabels();
            break;
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only the bare background: presses that a control let through
            // still reach the client area, with a control under the pointer.
            if (!m_client->childAt(mouse->position().toPoint())) {
                // At 15 twips to the pixel, a press at pixel 7 becomes 105 and falls inside
                // ListToggleMargin; pixel 8 becomes 120 and does not.
                Form_MouseDown(buttonCode(mouse->button()), shiftCode(mouse->modifiers()),
                               mouse->position().x() * twipsPerPixelX(),
                               mouse->position().y() * twipsPerPixelY());
                return true;
            }
            break;
        }
        default:
            break;
        }
        // The client area still gets its own resize and layout events.
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (watched == fraSplitter[i])
            return splitterEvent(i, event);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A refusal leaves everything untouched, m_unloaded included, so the window can be closed
    // again later.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmMain::whenUnloading(QObject *context, std::function<void()> step)
{
    // The connection ends with the context object, so a step does not outlive what it works on.
    connect(this, &frmMain::unloading, context, std::move(step));
}

bool frmMain::storePendingEdits()
{
    // The qualified name is needed: inside the class the plain name finds this method, which takes
    // no argument.
    return zettors::storePendingEdits(*this);
}

void frmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the signal, so that a step asking isUnloaded() gets true and a nested call
    // returns at once.
    m_unloaded = true;
    emit unloading();
    endCapture();
    // Errors are of no interest here: a file that cannot go stays.
    tryToKillFile(app().handOverFile);
}

} // namespace zettors
