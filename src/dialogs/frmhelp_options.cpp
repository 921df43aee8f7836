/*
 * Handles the choices on the Options page: the live preview, the defaults, the folder browser and
 * what OK does with the result. The preview widgets themselves hold the chosen font and colours;
 * list changes and chart clicks alter them, and OK reads them back. OK first deals with a typed
 * connection string, which can stop it, and only then writes the settings, changes the folder and
 * updates the main window. Browsing for a folder merely fills the two boxes, so its result takes
 * effect at OK.
 */
#include "dialogs/frmhelp.h"

#include "dialogs/colorchart.h"
#include "resources/stringtable.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/connstring.h"
#include "startup/serverconnlist.h"
#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"
#include "store/tables.h"
#include "widgets/folderpicker.h"
#include "widgets/fontchoice.h"
#include "widgets/maincontrols.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/ucstatus.h"
#include "widgets/windowservices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>

namespace zettors
{

// showPreview may add a Chinese font as second family; family() gives the first, so the chosen
// font is what gets stored.
QString frmHelp::previewFontName() const
{
    return lblPreview->font().family();
}

double frmHelp::previewFontSize() const
{
    return lblPreview->font().pointSizeF();
}

QColor frmHelp::previewForeColor() const
{
    return lblPreview->palette().color(QPalette::WindowText);
}

// The background belongs to the canvas and not to the label, so it fills the whole preview area
// around the text.
QColor frmHelp::previewBackColor() const
{
    return picCanvas->palette().color(QPalette::Window);
}

void frmHelp::setPreviewForeColor(const QColor &color)
{
    QPalette p = lblPreview->palette();
    p.setColor(QPalette::WindowText, color);
    lblPreview->setPalette(p);
}

void frmHelp::setPreviewBackColor(const QColor &color)
{
    QPalette p = picCanvas->palette();
    p.setColor(QPalette::Window, color);
    picCanvas->setPalette(p);
}

// Reads the font and size from the lists and leaves the colours alone. Without a selected row the
// label keeps its present family or size.
void frmHelp::showPreview()
{
    // 1. A random proverb: the index rounds half to even.
    const QStringList proverbs = resourceString(105).split(QStringLiteral("\r\n"));
    // The random number lies from 0 up to but not including 1. With 5 proverbs, 0.6 gives 0.6 * 4
    // = 2.4 and index 2. split returns at least one entry, so the index is valid even for a single
    // proverb.
    const double random = QRandomGenerator::global()->generateDouble();
    const int index =
        qBound(0, int(std::nearbyint(random * (proverbs.size() - 1))), int(proverbs.size()) - 1);

    // 2. The chosen font and size; a size of 0 previews at 8.
    QFont font = lblPreview->font();
    if (QListWidgetItem *name = lstFontNames->currentItem())
        font.setFamily(name->text());
    if (QListWidgetItem *size = lstFontSizes->currentItem()) {
        const double points = leadingNumber(size->text());
        font.setPointSizeF(points > 0 ? points : 8);
    }
    // 3. The Chinese half is drawn from a simplified-Chinese font.
    if (app().chinese || app().systemChinese) {
        // The chosen family stays first and the Chinese one only supplies characters it lacks. The
        // list is built anew from family(), so repeated previews do not lengthen it.
        const QString chinese = simplifiedChineseFont();
        if (!chinese.isEmpty())
            font.setFamilies({font.family(), chinese});
    }
    lblPreview->setFont(font);

    // 4. English above, Chinese below.
    QString caption = proverbs.at(index);
    lblPreview->setText(caption.replace(QLatin1Char('#'), QLatin1Char('\n')));

    // 5. Centred, a little above the middle.
    lblPreview->adjustSize();
    // The label must have its new size by now. A text wider than the canvas gets a negative left
    // and is cut off about equally on both sides.
    const int left = (picCanvas->width() - lblPreview->width()) / 2;
    // With a canvas 65 pixels high and a label of 30, the top is 35 * 0.4 = 14, leaving 21 below.
    const int top = int((picCanvas->height() - lblPreview->height()) * 0.4);
    lblPreview->move(left, top);
}

void frmHelp::cmdOptOps_Click(int index)
{
    switch (index) {
    case 0:
        okClicked();
        break;
    case 1:
        reject();
        break;
    case 2:
        setDefaults();
        break;
    default:
        break;
    }
}

// Changes only the dialog's own controls, so nothing is stored until OK. Selecting another row
// redraws the preview through the list signals. The tidy-text choice and the database boxes are
// left as they are.
void frmHelp::setDefaults()
{
    const QList<QListWidgetItem *> font =
        lstFontNames->findItems(defaultFontName(), Qt::MatchFixedString);
    // Without the default font in the list, the current font stays selected.
    if (!font.isEmpty())
        lstFontNames->setCurrentItem(font.first());
    const QList<QListWidgetItem *> size =
        lstFontSizes->findItems(QStringLiteral("8"), Qt::MatchExactly);
    if (!size.isEmpty())
        lstFontSizes->setCurrentItem(size.first());
    // The lists' own colours.
    setPreviewBackColor(lstFontSizes->palette().color(QPalette::Base));
    setPreviewForeColor(lstFontSizes->palette().color(QPalette::Text));
}

// True lets OK go on; false means the user has been told the reason and the dialog stays open.
// Text equal to what the box held at opening, apart from outer blanks, counts as untouched.
bool frmHelp::takeTypedConnString()
{
    const QString typed = txtCnnStr1->toPlainText().trimmed();
    if (typed == m_connTag.trimmed())
        return true;
    QString problem = typedConnStringProblem(typed);
    if (problem.isEmpty() && !isServerConnString(typed)) {
        // A file's string comes from the folder box and its browser; only a
        // server's is opened from here.
        if (typed == m_browsedConn.trimmed())
            return true;
        problem = L("Only the connection string of a server notebook is taken from this box; "
                    "a notebook file is chosen with the database path and \"...\".",
                    "此处只接受服务器笔记本的连接字符串; 笔记本文件请通过数据库路径和 "
                    "\"...\" 选择。");
    }
    // The callback may fill in problem, which is then shown below like the reasons found here.
    if (problem.isEmpty() && openServerNotebook && openServerNotebook(typed, problem))
        return true;
    if (problem.isEmpty())
        return true;
    ask(problem, PromptButtons::Ok, PromptIcon::Exclamation, PromptAnswer::Ok);
    // The text stays for the user to put right.
    txtCnnStr1->setFocus();
    return false;
}

// The connection string comes first, so that a refusal leaves the settings, the folder and the
// main window unchanged.
void frmHelp::okClicked()
{
    // 0. A connection string typed into its box: refused, or opened.
    if (!takeTypedConnString())
        return;

    // 1. The four display settings.
    const QColor fore = previewForeColor();
    const QColor back = previewBackColor();
    const int sizeIndex = lstFontSizes->currentRow();
    const int fontIndex = lstFontNames->currentRow();
    writeSetting(Setting::fontName, previewFontName());
    // Stores the row and not the point size: the third entry is stored as 2, and no selection as
    // -1.
    writeSetting(Setting::fontSize, QString::number(sizeIndex));
    writeSetting(Setting::foreColor, QString::number(colorValue(fore)));
    writeSetting(Setting::backColor, QString::number(colorValue(back)));
    writeSetting(Setting::tidyText,
                 chkTidyText->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));

    // 2. Another database folder.
    const QString folder = txtCnnStr0->text();
    if (folder != m_folderTag) {
        if (changeDatabaseFolder)
            changeDatabaseFolder(folder);
        else
            app().conn.dbFolder = folder;
    }

    // 3. The colours, 4. the font and size through the main window's lists.
    setBoxColors(m_main.lstHeads, back, fore);
    setBoxColors(m_main.lstInLineSrch, back, fore);
    setBoxColors(m_main.txtTarget(), back, fore);
    // A row of -1, or one past the end of the main window's list, leaves its selection unchanged.
    if (sizeIndex >= 0 && sizeIndex < m_main.lstFontSizes->count())
        m_main.lstFontSizes->setCurrentRow(sizeIndex);
    if (fontIndex >= 0 && fontIndex < m_main.lstFontNames->count())
        m_main.lstFontNames->setCurrentRow(fontIndex);

    // 5.
    accept();
}

// Looks through the chosen folder for the first file with a snippet table and puts the folder and
// that file's connection string into the boxes. If none is found the boxes keep their contents and
// the main window's status shows why.
void frmHelp::cmdSetBank_Click()
{
    FolderQuestion question;
    question.title = L("Choose database files path:", "选择数据库文件所在路径:");
    question.initialFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString folder = FolderPicker::current().pickFolder(this, question);
    // An empty result means no folder was chosen.
    if (folder.isEmpty())
        return;

    const QString files = listDbFiles(folder);
    if (files.isEmpty()) {
        m_main.ucStatusLeft->setCaption(L("No MS Access db file found at the specified location.",
                                          "指定路径未检测到 MS Access 数据文件。"));
        return;
    }
    for (const QString &file : files.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString path = joinPath(folder, file);
        const QString connString = getConnString(path, app().conn);
        for (const QString &table : getTables(path, app().conn).split(QLatin1Char('|'))) {
            if (!table.isEmpty() && isSnippetTable(connString, table)) {
                txtCnnStr0->setText(folder);
                txtCnnStr1->setPlainText(connString);
                // Remembered so that takeTypedConnString lets this file's string pass at OK; a
                // different file string in the box is refused there.
                m_browsedConn = connString;
                return;
            }
        }
    }
    m_main.ucStatusLeft->setCaption(L("No Zettors data file found at the specified location.",
                                      "指定路径未检测到 Zettors 数据库。"));
}

void frmHelp::lblDonate_Click()
{
    // The message shows the heading, an empty line, the account and the site. The answer is not
    // used, as there is only one button.
    const QString text = L("Please donate to my Alipay account:", "支付宝收款账户:") +
                         QStringLiteral("\t\r\n\r\n") + donationAccount() + QStringLiteral("\r\n") +
                         donationSite();
    ask(text, PromptButtons::Ok, PromptIcon::None, PromptAnswer::Ok);
}

} // namespace zettors
