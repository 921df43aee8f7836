/*
 * Builds and runs the tabbed options dialog: its controls, texts, tab switching, painting and the
 * values it starts with. The constructor sets everything up in a fixed order: controls come first,
 * then their texts, because the tab headers are sized from their captions, and the lists are
 * filled and connected before the main window's font and size are selected in them. After that the
 * event filter drives much of the dialog, turning mouse events on plain labels into tab switches,
 * new previews and the donation message. Positions are kept in twips and become pixels only when
 * they are applied.
 */
#include "dialogs/frmhelp.h"

#include "dialogs/colorchart.h"
#include "resources/stringtable.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "store/records.h"
#include "widgets/fontchoice.h"
#include "widgets/maincontrols.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"
#include "widgets/windowservices.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace zettors
{

namespace
{

// The ZETTORS_VERSION macros must expand to integer constants.
constexpr int kVersionMajor = ZETTORS_VERSION_MAJOR;
constexpr int kVersionMinor = ZETTORS_VERSION_MINOR;
constexpr int kVersionRevision = ZETTORS_VERSION_PATCH;

// Designed geometry, twips.
constexpr int kPageLeft = 150;
constexpr int kPageTop = 930;
constexpr int kPageWidth = 5625;
constexpr int kPageHeight = 5055;
// The page with an equal margin on both sides: 150 + 5625 + 150 = 5925. layOutTabs widens the
// dialog when the headers need more.
constexpr int kDialogWidth = 5925;
constexpr int kDialogHeight = 6900;
constexpr int kHeaderTop = 510;
constexpr int kFirstHeaderLeft = 2610;
constexpr int kHeaderGap = 5;

const QColor kInfoBack = colorFromValue(0xF6F6F6);
const QColor kFrameColor = colorFromValue(0xC0C0C0);
const QColor kLineColor = colorFromValue(0x808080);
const QColor kSelectedHeader = colorFromValue(0x66965E);

// Object name of one element of a control array: bdrLines and 3 give bdrLines_3. The name must be
// null-terminated Latin-1.
QString arrayName(const char *name, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// Hands back the same pointer with its own type, so that creating, naming and assigning a control
// fit in one statement. Ownership stays with the widget's parent.
template <typename T> T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// The blanks at both ends count in the header width that layOutTabs measures; lblFlatTabs_Click
// trims them off for the window title. Index 3 lands in the default branch.
QString headerCaption(int index)
{
    switch (index) {
    case 0:
        return L(" Options ", " 选项设置 ");
    case 1:
        return L(" Features ", " 功能描述 ");
    case 2:
        return L(" RegEx ", " 正则语法 ");
    default:
        return L(" About ", " 关于 ");
    }
}

// Tab stops in dialog units: a quarter of the box font's average character
// width each.
void setTabStops(QPlainTextEdit *box, std::initializer_list<int> dialogUnits)
{
    // With an average character width of 8 pixels a unit is 2 pixels, so the stops 48 and 192 fall
    // at 96 and 384.
    const double unit = box->fontMetrics().averageCharWidth() / 4.0;
    // Changing a copy of the document's own option keeps its other settings, such as the wrap
    // mode.
    QTextOption option = box->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (int stop : dialogUnits)
        tabs << QTextOption::Tab(stop * unit, QTextOption::LeftTab);
    option.setTabs(tabs);
    box->document()->setDefaultTextOption(option);
}

// The key table of the Features tab: each column starts where the widest
// entry of the column before it ends (the first never before the designed 48
// dialog units), and a row is never broken, so a key stays on the row it
// belongs to whatever the font size. The tips below the table wrap as long as
// the table fits the box.
void lineUpKeyTable(QPlainTextEdit *box)
{
    // Measured with the box's font, not the document's: eventFilter calls this before the box has
    // handled its font change, when the widget's font is already the new one.
    const QFontMetricsF metrics(box->font());
    const qreal unit = metrics.averageCharWidth() / 4.0;
    const qreal gap = 2 * metrics.averageCharWidth();
    qreal widest[3] = {0, 0, 0};
    QTextDocument *document = box->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QStringList cells = block.text().split(u'\t');
        // A line without a tab splits into a single cell and has no say in the column widths.
        if (cells.size() < 2)
            continue;
        // Cells after the third are not measured, as the third stop is the last one set.
        for (qsizetype i = 0; i < cells.size() && i < 3; ++i)
            widest[i] = std::max(widest[i], metrics.horizontalAdvance(cells.at(i)));
    }
    QList<QTextOption::Tab> tabs;
    // With an average width of 8 the minimum is 96 and the gap 16. Widest cells of 100, 60 and 200
    // pixels then give stops at 116, 192 and 408.
    qreal at = std::max(48 * unit, widest[0] + gap);
    tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    at += widest[1] + gap;
    tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    at += widest[2] + gap;
    tabs << QTextOption::Tab(at, QTextOption::LeftTab);
    QTextOption option = document->defaultTextOption();
    option.setTabs(tabs);
    document->setDefaultTextOption(option);

    // A row wider than the box would break its last column onto a line of
    // its own; then no line is broken (the box scrolls sideways instead).
    const qreal room = box->viewport()->width() - 2 * document->documentMargin();
    // Without the trailing gap the widest row ends at 408 - 16 = 392 in that example, so wrapping
    // is turned off once the room is below 392. A later, smaller font turns it on again.
    box->setLineWrapMode(at - gap > room ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

// A plain child QWidget shows no background of its own, so the line gets its colour by
// auto-filling with the palette's Window colour. drawTabBorder gives it its place and thickness.
QWidget *line(QWidget *parent, const QString &name)
{
    auto *widget = named(new QWidget(parent), name);
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, kLineColor);
    widget->setPalette(p);
    return widget;
}

} // namespace

// Major 2, minor 0 and revision 5 give " v2.0.5", with the leading blank.
QString versionCaption()
{
    return QStringLiteral(" v%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

QString featuresText(bool chinese)
{
    QString keys = resourceString(chinese ? 106 : 107);
    // One empty line between the table and the tips, whether or not the
    // table ends with a line break.
    if (!keys.endsWith(QLatin1String("\r\n")))
        keys += QLatin1String("\r\n");
    // The table ends with a line break by now, and this second one makes the empty line.
    return keys + QLatin1String("\r\n") + resourceString(chinese ? 108 : 109);
}

QString aboutText(bool chinese)
{
    // The description depends on the language; string 114 is used for both.
    QString text =
        resourceString(chinese ? 112 : 113) + QLatin1String("\r\n\r\n") + resourceString(114);
    if (chinese) {
        const QString indent(2, QChar(0x3000));
        // The indent goes in after each line break, so the empty line gets it too. The first line
        // has no break before it and needs the prepend.
        text.replace(QLatin1String("\r\n"), QLatin1String("\r\n") + indent);
        text.prepend(indent);
    }
    return text;
}

// The dialog keeps a reference to main, which must outlive it. The tab is selected last because
// lblFlatTabs_Click needs the headers in their final places and may replace the Cancel caption
// that setCaptions has just set.
frmHelp::frmHelp(MainControls &main) : QDialog(main.mainWindow), m_main(main)
{
    setObjectName(QStringLiteral("frmHelp"));
    setModal(true);
    loadResources();
    // The dialog's designed font: every twip position above assumes it.
    QFont font(defaultFontName());
    // Must come before createControls, which copies the version label's font and changes only its
    // size.
    font.setPointSize(8);
    setFont(font);
    setFixedSize(pixelsFromTwipsX(kDialogWidth), pixelsFromTwipsY(kDialogHeight));

    // 1. Icon and version.
    setIcon(this, QStringLiteral("VORN"), false);
    createControls();
    lblVersion->setText(versionCaption());
    lblVersion->adjustSize();
    // 2. The three text tabs, the tooltips, the tab and Donate captions.
    fillTexts();
    // 3. Tabs left to right, pages stacked, frames.
    layOutTabs();
    // 4. Labels and buttons.
    setCaptions();
    // 5. The lists.
    for (int i = 0; i < m_main.lstFontNames->count(); ++i)
        lstFontNames->addItem(m_main.lstFontNames->item(i)->text());
    // Rows here must line up with the main window's size list: takeCurrentDisplay takes over that
    // list's row number, and okClicked writes the row number back, not the size.
    lstFontSizes->addItems(fontSizeText().split(QLatin1Char(',')));
    // Connected before takeCurrentDisplay, so that selecting the current font and size there
    // already draws the first preview.
    connect(lstFontNames, &QListWidget::currentRowChanged, this, [this] {
        lblPreview->clear();
        showPreview();
    });
    connect(lstFontSizes, &QListWidget::currentRowChanged, this, [this] {
        lblPreview->clear();
        showPreview();
    });
    // 6. The main window's current display.
    takeCurrentDisplay();
    // 7. The database folder and the connection string.
    txtCnnStr0->setText(app().conn.dbFolder);
    // The tags hold what the boxes were filled with. okClicked compares against them to tell
    // whether the user changed anything, so a box and its tag must be set from the same value.
    m_folderTag = app().conn.dbFolder;
    txtCnnStr1->setPlainText(app().conn.connString);
    m_connTag = app().conn.connString;
    m_tableTag = app().conn.table;
    chkTidyText->setChecked(tidyTextWhenStoring());
    // 8. Labels in the Chinese character set when it is in use.
    setLabelCharset(this);
    // 9. The start tab.
    lblFlatTabs_Click(qBound(0, int(m_main.state().startTab), 3));
}

// The tab goes into the main window's state before the dialog is built, because the constructor
// reads it from there and clamps it to 0 to 3. The callbacks can be set afterwards, since they run
// only at OK. The result is that of exec: Accepted after OK, Rejected after Cancel or closing.
int frmHelp::showOn(MainControls &main, int tab,
                    const std::function<void(const QString &)> &changeFolder,
                    const OpenServer &openServer)
{
    main.state().startTab = qint16(tab);
    frmHelp dialog(main);
    dialog.changeDatabaseFolder = changeFolder;
    dialog.openServerNotebook = openServer;
    return dialog.exec();
}

// Creates the controls under their Qt parents, which delete them. Headers, border lines and
// buttons belong to the dialog itself and stay in place when the page changes; the option controls
// belong to page 0.
void frmHelp::createControls()
{
    for (int i = 0; i < 4; ++i) {
        lblFlatTabs[i] = named(new QLabel(this), arrayName("lblFlatTabs", i));
        // A QLabel has no clicked signal, so eventFilter turns a mouse release on it into
        // lblFlatTabs_Click.
        lblFlatTabs[i]->installEventFilter(this);
        lblFlatTabs[i]->setCursor(Qt::PointingHandCursor);
    }
    for (int i = 0; i < 5; ++i)
        bdrLines[i] = line(this, arrayName("bdrLines", i));
    for (int i = 0; i < 4; ++i) {
        picHolders[i] = named(new QWidget(this), arrayName("picHolders", i));
        // Hidden explicitly, so that showing the dialog does not show all four pages;
        // lblFlatTabs_Click shows the selected one.
        picHolders[i]->hide();
    }
    setTwGeometry(picHolders[0], kPageLeft, kPageTop, kPageWidth, kPageHeight);
    // These staggered places are provisional: layOutTabs moves pages 1 to 3 exactly onto page 0.
    for (int i = 1; i < 4; ++i)
        setTwGeometry(picHolders[i], kPageLeft + i * 60, kPageTop + i * 60, kPageWidth,
                      kPageHeight);

    QWidget *page = picHolders[0];
    for (int i = 0; i < 3; ++i)
        lblOptions[i] = named(new QLabel(page), arrayName("lblOptions", i));
    setTwGeometry(lblOptions[0], 60, 0, 1110, 195);
    txtCnnStr0 = named(new QLineEdit(page), QStringLiteral("txtCnnStr_0"));
    txtCnnStr0->setFrame(false);
    setTwGeometry(txtCnnStr0, 30, 270, 4995, 285);
    cmdSetBank = named(new QPushButton(QStringLiteral("..."), page), QStringLiteral("cmdSetBank"));
    // An auto-default button would become the default on getting focus, and Enter would then open
    // the folder browser instead of pressing OK.
    cmdSetBank->setAutoDefault(false);
    setTwGeometry(cmdSetBank, 5070, 240, 525, 345);
    setTwGeometry(lblOptions[1], 60, 660, 1320, 195);
    txtCnnStr1 = named(new QPlainTextEdit(page), QStringLiteral("txtCnnStr_1"));
    // A server notebook's connection string may be typed here.
    txtCnnStr1->setTabChangesFocus(true);
    txtCnnStr1->setFrameShape(QFrame::NoFrame);
    setTwGeometry(txtCnnStr1, 30, 930, 5565, 705);
    setTwGeometry(lblOptions[2], 60, 1740, 1185, 195);
    picColorPicker = new ColorChart(page);
    // At 15 twips per pixel this is 162 x 106 pixels, two more each way than the 160 x 104 chart.
    setTwGeometry(picColorPicker, 30, 2010, 2430, 1590);
    lstFontNames = named(new QListWidget(page), QStringLiteral("lstFontNames"));
    setTwGeometry(lstFontNames, 2550, 2010, 2280, 1590);
    lstFontSizes = named(new QListWidget(page), QStringLiteral("lstFontSizes"));
    setTwGeometry(lstFontSizes, 4920, 2010, 675, 1590);
    for (QListWidget *list : {lstFontNames, lstFontSizes}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    picCanvas = named(new QWidget(page), QStringLiteral("picCanvas"));
    picCanvas->setAutoFillBackground(true);
    // The preview gives up the page's last lines to the tidy-text choice.
    setTwGeometry(picCanvas, 30, 3750, 5565, 975);
    // The label covers part of the canvas, so both are watched; a double click on either shows
    // another proverb.
    picCanvas->installEventFilter(this);
    lblPreview = named(new QLabel(picCanvas), QStringLiteral("lblPreview"));
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->installEventFilter(this);
    chkTidyText = named(new QCheckBox(page), QStringLiteral("chkTidyText"));
    // Ends at 4770 + 255 = 5025, just inside the page height of 5055; the canvas above ends at
    // 3750 + 975 = 4725.
    setTwGeometry(chkTidyText, 30, 4770, 5565, 255);
    connect(picColorPicker, &ColorChart::foreColorPicked, this, &frmHelp::setPreviewForeColor);
    connect(picColorPicker, &ColorChart::backColorPicked, this, &frmHelp::setPreviewBackColor);
    connect(cmdSetBank, &QPushButton::clicked, this, &frmHelp::cmdSetBank_Click);

    for (int i = 0; i < 3; ++i) {
        // The text boxes are shifted by one against the pages: txtInfoes 0, 1 and 2 sit on pages
        // 1, 2 and 3, since the Options page has none.
        txtInfoes[i] = named(new QPlainTextEdit(picHolders[i + 1]), arrayName("txtInfoes", i));
        txtInfoes[i]->setReadOnly(true);
        txtInfoes[i]->setFrameShape(QFrame::NoFrame);
        setTwGeometry(txtInfoes[i], 180, 120, 5235, 4800);
    }

    for (int i = 0; i < 3; ++i) {
        cmdOptOps[i] = named(new QPushButton(this), arrayName("cmdOptOps", i));
        cmdOptOps[i]->setAutoDefault(false);
        connect(cmdOptOps[i], &QPushButton::clicked, this, [this, i] { cmdOptOps_Click(i); });
    }
    cmdOptOps[0]->setDefault(true);
    // From left to right the buttons stand as Default, OK, Cancel, which is not their index order.
    setTwGeometry(cmdOptOps[2], 2280, 6120, 1125, 375);
    setTwGeometry(cmdOptOps[0], 3450, 6120, 1125, 375);
    setTwGeometry(cmdOptOps[1], 4620, 6120, 1125, 375);

    lblDonate = named(new QLabel(this), QStringLiteral("lblDonate"));
    lblDonate->setCursor(Qt::PointingHandCursor);
    lblDonate->installEventFilter(this);
    setTwGeometry(lblDonate, 210, 6195, 1500, 195);
    lblVersion = named(new QLabel(this), QStringLiteral("lblVersion"));
    QFont small = lblVersion->font();
    small.setPointSize(6);
    lblVersion->setFont(small);
    setTwGeometry(lblVersion, 1890, 210, 900, 150);
}

void frmHelp::fillTexts()
{
    const bool chinese = app().chinese;
    for (QPlainTextEdit *box : txtInfoes) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, kInfoBack);
        box->setPalette(p);
    }
    setTabStops(txtInfoes[1], {48, 192});
    txtInfoes[0]->setPlainText(featuresText(chinese));
    // Has to follow setPlainText, because the columns are measured from the text in the box.
    lineUpKeyTable(txtInfoes[0]);
    txtInfoes[0]->installEventFilter(this);
    txtInfoes[1]->setPlainText(resourceString(chinese ? 110 : 111));
    txtInfoes[2]->setPlainText(aboutText(chinese));

    lstFontNames->setToolTip(L("Font Name", "字体"));
    lstFontSizes->setToolTip(L("Font Size", "字号"));
    picColorPicker->setToolTip(L("Left Click to select font color and right for background color.",
                                 "点击左键选择字体颜色，右键选择背景颜色。"));
    picCanvas->setToolTip(L("Display Preview", "显示预览"));

    for (int i = 0; i < 4; ++i)
        lblFlatTabs[i]->setText(headerCaption(i));
    lblDonate->setText(L("Donate", "在线捐赠"));
    QFont font = lblDonate->font();
    font.setUnderline(!chinese);
    lblDonate->setFont(font);
    QPalette p = lblDonate->palette();
    p.setColor(QPalette::WindowText, palette().color(QPalette::Link));
    lblDonate->setPalette(p);
}

// Needs the captions from fillTexts. Sizes the headers, lines them up, widens the dialog if they
// do not fit, and stacks the pages.
void frmHelp::layOutTabs()
{
    // Each header is as wide as its bold caption, so selecting it moves
    // nothing.
    for (int i = 0; i < 4; ++i) {
        QFont bold = lblFlatTabs[i]->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        lblFlatTabs[i]->resize(metrics.horizontalAdvance(lblFlatTabs[i]->text()) + 2,
                               metrics.height() + 2);
    }
    setTwLeft(lblFlatTabs[0], kFirstHeaderLeft);
    setTwTop(lblFlatTabs[0], kHeaderTop);
    // Each header starts from the edge of the one before it, which must already be sized and
    // placed, so the loop runs left to right.
    for (int i = 1; i < 4; ++i) {
        setTwLeft(lblFlatTabs[i],
                  twLeft(lblFlatTabs[i - 1]) + twWidth(lblFlatTabs[i - 1]) + kHeaderGap);
        setTwTop(lblFlatTabs[i], kHeaderTop);
        lblFlatTabs[i]->show();
    }
    // A wider font than the designed one may push the last header out.
    const QLabel *last = lblFlatTabs[3];
    const int needed = last->x() + last->width() + pixelsFromTwipsX(kPageLeft);
    // The dialog is 395 pixels wide at 15 twips per pixel. A last header at 330 with a width of 70
    // needs 330 + 70 + 10 = 410 and widens it; the dialog is never made narrower here.
    if (needed > width())
        setFixedWidth(needed);
    for (int i = 1; i < 4; ++i)
        picHolders[i]->setGeometry(picHolders[0]->geometry());

    // Page 0 gets no frame of its own. The casts give the braced list one element type, QWidget *,
    // without which it would not compile.
    for (QWidget *framed :
         {picHolders[1], picHolders[2], picHolders[3], static_cast<QWidget *>(picColorPicker),
          static_cast<QWidget *>(lstFontNames), static_cast<QWidget *>(lstFontSizes), picCanvas,
          static_cast<QWidget *>(txtCnnStr0), static_cast<QWidget *>(txtCnnStr1)})
        setBorderColor(framed, kFrameColor);
}

void frmHelp::setCaptions()
{
    lblOptions[0]->setText(L("Database path:", "数据库路径:"));
    lblOptions[1]->setText(L("Connection string:", "数据连接字:"));
    lblOptions[2]->setText(L("Display settings:", "显示设置:"));
    // The caption length depends on the language, so each label is fitted to its text.
    for (QLabel *label : lblOptions)
        label->adjustSize();
    chkTidyText->setText(L("Tidy text when storing: trims blanks and indentation",
                           "保存时整理文本：去除多余空白和缩进"));
    cmdOptOps[0]->setText(L("&OK", "确定(&O)"));
    cmdOptOps[1]->setText(L("&Cancel", "取消(&C)"));
    cmdOptOps[2]->setText(L("&Default", "默认(&D)"));
}

// Selects the main window's font and size in the lists, then sets the preview from the record box
// directly. The second part matters when the box's font is not in the list: the preview still
// shows that font, with no row selected.
void frmHelp::takeCurrentDisplay()
{
    RecordTextBox *box = m_main.txtTarget();
    const QString fontName = box->font().family();
    // MatchFixedString ignores case, so a family name in different case is still found.
    const QList<QListWidgetItem *> found = lstFontNames->findItems(fontName, Qt::MatchFixedString);
    if (!found.isEmpty())
        lstFontNames->setCurrentItem(found.first());
    // The row is -1 when the main window has no size selected; the list here is then left alone.
    const int sizeIndex = m_main.lstFontSizes->currentRow();
    if (sizeIndex >= 0 && sizeIndex < lstFontSizes->count())
        lstFontSizes->setCurrentRow(sizeIndex);

    QFont font = lblPreview->font();
    if (lstFontSizes->currentItem()) {
        const double size = lstFontSizes->currentItem()->text().toDouble();
        font.setPointSizeF(size > 0 ? size : 8);
    }
    font.setFamily(fontName);
    lblPreview->setFont(font);
    setPreviewForeColor(boxForeColor(box));
    setPreviewBackColor(boxBackColor(box));
}

// Selects a tab: all headers and pages are reset first, then the chosen one is marked and shown,
// so the code need not know which was active before. The start value of -1 in m_currentTab lets
// the first call through even for tab 0.
void frmHelp::lblFlatTabs_Click(int index)
{
    if (index < 0 || index > 3 || index == m_currentTab)
        return;
    for (int i = 0; i < 4; ++i) {
        QFont font = lblFlatTabs[i]->font();
        font.setBold(false);
        lblFlatTabs[i]->setFont(font);
        QPalette p = lblFlatTabs[i]->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        lblFlatTabs[i]->setPalette(p);
        picHolders[i]->hide();
    }
    QFont font = lblFlatTabs[index]->font();
    font.setBold(true);
    lblFlatTabs[index]->setFont(font);
    QPalette p = lblFlatTabs[index]->palette();
    p.setColor(QPalette::WindowText, kSelectedHeader);
    lblFlatTabs[index]->setPalette(p);
    drawTabBorder(index);
    picHolders[index]->show();
    m_currentTab = index;

    const bool options = index == 0;
    cmdOptOps[0]->setVisible(options);
    cmdOptOps[2]->setVisible(options);
    // Away from the Options page this button reads OK, but a click on it still rejects the dialog,
    // so changes made on the Options page are not stored that way.
    cmdOptOps[1]->setText(options ? L("&Cancel", "取消(&C)") : L("&OK", "确定(&O)"));
    setWindowTitle(lblFlatTabs[index]->text().trimmed());
}

void frmHelp::drawTabBorder(int index)
{
    // In twips: a top line from L - 1 to L + W at T - 3, a side line down
    // each edge to T + H + 4, and the page's top line on both sides of the
    // header; each lands on the pixel that holds its twip position.
    const QLabel *header = lblFlatTabs[index];
    const double l = twLeft(header);
    const double t = twTop(header);
    const double w = twWidth(header);
    const double h = twHeight(header);
    auto pxX = [](double twips) { return int(std::floor(twips / twipsPerPixelX())); };
    auto pxY = [](double twips) { return int(std::floor(twips / twipsPerPixelY())); };
    // At 15 twips per pixel a header at 2610, 510 starts at pixel 174, 34. The border gets
    // floor(2609 / 15) = 173 and floor(507 / 15) = 33, one pixel outside it.
    const int left = pxX(l - 1);
    const int right = pxX(l + w);
    const int top = pxY(t - 3);
    const int bottom = pxY(t + h + 4);
    // Both end pixels belong to the line, hence the + 1.
    bdrLines[0]->setGeometry(left, top, right - left + 1, 1);
    bdrLines[1]->setGeometry(left, top, 1, bottom - top + 1);
    bdrLines[2]->setGeometry(right, top, 1, bottom - top + 1);
    // The page's top line is in two parts that leave out the stretch below the header, so the
    // selected tab looks joined to its page. The right part uses the current dialog width, so
    // layOutTabs must have run.
    bdrLines[3]->setGeometry(0, bottom, left + 1, 1);
    bdrLines[4]->setGeometry(right, bottom, width() - right, 1);
    for (QWidget *line : bdrLines) {
        line->show();
        // The pages are siblings of the lines and could otherwise cover them.
        line->raise();
    }
}

// Returning true ends the event here; all other events go on to QDialog and the watched control.
// The mouse button is not looked at, so any button counts as a click.
bool frmHelp::eventFilter(QObject *watched, QEvent *event)
{
    // No return here: the box still has to handle the font change itself.
    if (event->type() == QEvent::FontChange && watched == txtInfoes[0])
        lineUpKeyTable(txtInfoes[0]);
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i) {
            if (watched == lblFlatTabs[i]) {
                lblFlatTabs_Click(i);
                return true;
            }
        }
        if (watched == lblDonate) {
            lblDonate_Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               (watched == lblPreview || watched == picCanvas)) {
        showPreview();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmHelp::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Loaded at the first painting and then kept. If loading fails the image stays null, nothing
    // is drawn, and the next painting tries again.
    if (m_banner.isNull())
        m_banner = QImage(QStringLiteral(":/images/banner.png"));
    if (!m_banner.isNull()) {
        QPainter painter(this);
        // Drawn unscaled from the top left corner; the child widgets are painted over it.
        painter.drawImage(0, 0, m_banner);
    }
}

} // namespace zettors
