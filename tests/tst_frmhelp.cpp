// The options dialog: its tabs, texts and preview, the colour chart, OK,
// Cancel, Default and Esc, the folder browser and the Donate message.

#include "dialogs/colorchart.h"
#include "dialogs/frmhelp.h"
#include "resources/stringtable.h"
#include "startup/appstate.h"
#include "startup/connstring.h"
#include "startup/settingskeys.h"
#include "store/records.h"
#include "store/tables.h"
#include "support/testenvironment.h"
#include "ui/displaysettings.h"
#include "ui/frmmain.h"
#include "widgets/folderpicker.h"
#include "widgets/fontchoice.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/twips.h"
#include "widgets/ucstatus.h"
#include "widgets/windowservices.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

using namespace zettors;

namespace
{

// Builds the event by hand so that `button` and `held` can be set separately: a move carries
// NoButton plus the held buttons, a release names its button while none is held. The position may
// lie outside the widget, as it does when a drag leaves it. sendEvent() delivers at once and takes
// no ownership, so a local event is enough.
void mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
           const QPoint &at)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The fallback handed to readSetting(). It is returned when the key is not in the settings file,
// which tells "never written" apart from a stored value.
QString absent()
{
    return QStringLiteral("(absent)");
}

} // namespace

// init() gives each test a fresh main window and no settings file, and the dialogs are built on
// that window. Most live on the test function's stack, so they are gone before cleanup() deletes
// the window they refer to. Clicks reach the dialog either as real mouse events or as direct calls
// to its _Click methods, and results are read back from the settings file, app() and the main
// window.
class TestFrmHelp : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // app() outlives the single test, so the fields the tests rely on are set again each time
        // instead of being inherited from the test before.
        app().chinese = false;
        app().systemChinese = false;
        app().settingsFile = m_env.path("Zettors.ini");
        app().handOverFile = m_env.path("snippet.tmp");
        app().conn.dbFolder = m_env.path("db");
        app().conn.connString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                m_env.path("db/a.mdb");
        app().conn.table = QStringLiteral("a");
        // The file goes before the window is built and the settings are read, so that no font,
        // size or colour stored by an earlier test is loaded.
        QFile::remove(app().settingsFile);
        m_w = new frmMain;
        // attach() returns an object the test does not delete. The pointer is good only while m_w
        // lives and is set anew for each test.
        m_settings = &DisplaySettings::attach(*m_w);
        m_settings->readDisplaySettings();
        m_settings->buildFontMenus();
        m_settings->applyDisplaySettings();
        // Start-up wrote the font and size; the dialog's own writes are what counts.
        QFile::remove(app().settingsFile);
    }

    void cleanup()
    {
        delete m_w;
        m_w = nullptr;
        // Repeated here because a failed check leaves a test early, before it could switch the
        // language back itself.
        app().chinese = false;
    }

    void opensOnAbout()
    {
        // The dialog takes its first page from startTab while it is constructed, so the value must
        // be set beforehand.
        m_w->state().startTab = 3;
        frmHelp dialog(*m_w);
        QCOMPARE(dialog.currentTab(), 3);
        // The dialog is never shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether a child would appear once the dialog does.
        QVERIFY(dialog.picHolders[3]->isVisibleTo(&dialog));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!dialog.picHolders[i]->isVisibleTo(&dialog));
        // On a text page the middle button alone stays and reads OK. On the Options page the same
        // button is Cancel, so its meaning depends on the current tab.
        QVERIFY(!dialog.cmdOptOps[0]->isVisibleTo(&dialog));
        QVERIFY(!dialog.cmdOptOps[2]->isVisibleTo(&dialog));
        QVERIFY(dialog.cmdOptOps[1]->isVisibleTo(&dialog));
        QCOMPARE(dialog.cmdOptOps[1]->text(), QStringLiteral("&OK"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
        QVERIFY(dialog.lblFlatTabs[3]->font().bold());
        QVERIFY(!dialog.lblFlatTabs[0]->font().bold());
        QCOMPARE(dialog.lblFlatTabs[3]->palette().color(QPalette::WindowText),
                 colorFromValue(0x66965E));
        // The text box returns plain "\n" line ends whatever it was given, so the resource text
        // has to be converted before the two can be equal.
        QCOMPARE(dialog.txtInfoes[2]->toPlainText(),
                 QString(aboutText(false)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void opensOnOptions()
    {
        m_w->state().startTab = 0;
        frmHelp dialog(*m_w);
        QCOMPARE(dialog.currentTab(), 0);
        QVERIFY(dialog.picHolders[0]->isVisibleTo(&dialog));
        for (int i = 0; i < 3; ++i)
            QVERIFY(dialog.cmdOptOps[i]->isVisibleTo(&dialog));
        QCOMPARE(dialog.cmdOptOps[0]->text(), QStringLiteral("&OK"));
        QCOMPARE(dialog.cmdOptOps[1]->text(), QStringLiteral("&Cancel"));
        QCOMPARE(dialog.cmdOptOps[2]->text(), QStringLiteral("&Default"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        // The dialog starts from the live connection: the boxes show its folder and connection
        // string, and the tags keep the folder and table it was opened with.
        QCOMPARE(dialog.txtCnnStr0->text(), app().conn.dbFolder);
        QCOMPARE(dialog.txtCnnStr1->toPlainText(), app().conn.connString);
        QCOMPARE(dialog.folderTag(), app().conn.dbFolder);
        QCOMPARE(dialog.tableTag(), QStringLiteral("a"));
    }

    void showOnRunsModallyOnTheTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("Options") << 0;
        QTest::newRow("Help") << 3;
    }
    void showOnRunsModallyOnTheTab()
    {
        QFETCH(int, tab);
        int seenTab = -1;
        bool modal = false;
        // showOn() does not return until the dialog closes. The zero timer is set before the call
        // and fires inside the dialog's own event loop, which is where the dialog can be examined
        // and closed. The captured locals stay alive because the function is still waiting there.
        QTimer::singleShot(0, this, [&] {
            QWidget *active = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<frmHelp *>(active);
            if (!dialog) {
                if (active)
                    active->close(); // whatever it is, the test must not hang on it
                return;
            }
            seenTab = dialog->currentTab();
            modal = dialog->isModal() && dialog->parentWidget() == m_w;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Esc makes showOn() return Rejected. Had the lambda not found the dialog, seenTab would
        // still be -1 and the next check would fail.
        QCOMPARE(frmHelp::showOn(*m_w, tab), int(QDialog::Rejected));
        QCOMPARE(seenTab, tab);
        QVERIFY(modal);
        // QCOMPARE needs both sides to have the same type, and startTab is a qint16, hence the
        // cast.
        QCOMPARE(m_w->state().startTab, qint16(tab));
    }

    void tabsAndOutline()
    {
        frmHelp dialog(*m_w);
        const QStringList captions = {" Options ", " Features ", " RegEx ", " About "};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(dialog.lblFlatTabs[i]->text(), captions.at(i));
            QCOMPARE(twTop(dialog.lblFlatTabs[i]), 510.0);
            // The four pages lie exactly on top of each other; switching tabs changes which one is
            // visible, not where it is.
            QCOMPARE(dialog.picHolders[i]->geometry(), dialog.picHolders[0]->geometry());
        }
        QCOMPARE(twLeft(dialog.lblFlatTabs[0]), 2610.0);
        // Each header starts 5 twips after the end of the one before. Positions are rounded to
        // whole pixels, so a difference below one pixel is accepted: at 96 dpi a pixel is 15 twips
        // and the gap is a third of it.
        for (int i = 1; i < 4; ++i)
            QVERIFY(qAbs(twLeft(dialog.lblFlatTabs[i]) - (twLeft(dialog.lblFlatTabs[i - 1]) +
                                                          twWidth(dialog.lblFlatTabs[i - 1]) + 5)) <
                    twipsPerPixelX());

        dialog.lblFlatTabs_Click(2);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RegEx"));
        QVERIFY(dialog.picHolders[2]->isVisibleTo(&dialog));
        QVERIFY(!dialog.picHolders[0]->isVisibleTo(&dialog));
        QCOMPARE(dialog.cmdOptOps[1]->text(), QStringLiteral("&OK"));
        // The outline opens the selected header into its page.
        const QRect header = dialog.lblFlatTabs[2]->geometry();
        QVERIFY(dialog.bdrLines[0]->geometry().bottom() < header.top());
        QVERIFY(dialog.bdrLines[1]->geometry().right() < header.left());
        QVERIFY(dialog.bdrLines[2]->geometry().left() >= header.right());
        // This line runs from the left edge of the dialog to just before the header, and
        // bdrLines[4] ends at the right edge. QRect::right() is left + width - 1, so the last
        // column is width() - 1.
        QCOMPARE(dialog.bdrLines[3]->x(), 0);
        QVERIFY(dialog.bdrLines[3]->geometry().right() < header.left());
        QCOMPARE(dialog.bdrLines[4]->geometry().right(), dialog.width() - 1);
        QVERIFY(dialog.bdrLines[3]->y() > header.bottom());

        // A click on the selected tab changes nothing.
        dialog.setWindowTitle(QStringLiteral("untouched"));
        // The odd title is a marker. If the click ran the tab change again, the title would go
        // back to "RegEx".
        QTest::mouseClick(dialog.lblFlatTabs[2], Qt::LeftButton);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("untouched"));
        // A click on another one selects it.
        QTest::mouseClick(dialog.lblFlatTabs[0], Qt::LeftButton);
        QCOMPARE(dialog.currentTab(), 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        QVERIFY(dialog.cmdOptOps[2]->isVisibleTo(&dialog));
    }

    void textTabs()
    {
        frmHelp dialog(*m_w);
        const QString features = dialog.txtInfoes[0]->toPlainText();
        QVERIFY(features.startsWith(QStringLiteral("Button\tDescrition\tKey\n\n+\tPaste New")));
        QVERIFY(features.contains(QStringLiteral("O\tView Source\tF2\n\nMisc Tips\n\n- Use")));
        // The features table has three tab stops and the RegEx page two, so the boxes cannot share
        // one setting.
        QCOMPARE(dialog.txtInfoes[0]->document()->defaultTextOption().tabs().size(), 3);
        QCOMPARE(dialog.txtInfoes[1]->document()->defaultTextOption().tabs().size(), 2);
        QCOMPARE(dialog.txtInfoes[1]->toPlainText(),
                 resourceString(111).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        for (QPlainTextEdit *box : dialog.txtInfoes)
            QCOMPARE(boxBackColor(box), QColor(0xF6, 0xF6, 0xF6));
        // The pattern fixes the form and not the numbers: a leading space, "v" and three numbers,
        // as in " v1.2.3". A new version number does not break the test.
        QVERIFY(QRegularExpression(QStringLiteral("^ v\\d+\\.\\d+\\.\\d+$"))
                    .match(dialog.lblVersion->text())
                    .hasMatch());
        QCOMPARE(dialog.lblVersion->font().pointSize(), 6);
        QVERIFY(dialog.lblDonate->font().underline());
        QCOMPARE(dialog.lstFontSizes->toolTip(), QStringLiteral("Font Size"));
        // The framed controls share the light grey frame.
        QCOMPARE(borderColor(), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(dialog.lstFontNames->findChild<QWidget *>(QStringLiteral("borderFrame")));
    }

    // The key table's rows stay one line each, the key column on the row it
    // belongs to, in both languages and at every size of the size list; the
    // columns line up (every row's key starts at the same place).
    void featuresKeyColumnNeverWraps_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void featuresKeyColumnNeverWraps()
    {
        QFETCH(bool, chinese);
        app().chinese = chinese;
        frmHelp dialog(*m_w);
        // The dialog is really shown and the Features page selected first, so that the box has its
        // final width when lines are measured for wrapping.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.lblFlatTabs_Click(1);
        QPlainTextEdit *box = dialog.txtInfoes[0];
        // Other tests address these sizes by row, counted from 0: row 3 is 8, row 10 is 13.5, row
        // 12 is 16, row 15 is 24 and row 20 is 48.
        const QStringList sizes{"6",  "6.5", "7.5",  "8",  "9",  "10", "10.5", "11",
                                "12", "13",  "13.5", "14", "16", "18", "20",   "24",
                                "26", "28",  "32",   "36", "48", "56", "64",   "72"};
        for (const QString &size : sizes) {
            QFont font = box->font();
            font.setPointSizeF(size.toDouble());
            box->setFont(font);
            QTextDocument *document = box->document();
            int rows = 0;
            QList<qreal> keyStarts;
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                // Only table rows contain a tab. The tips and the blank lines have none and may
                // wrap freely.
                if (!block.text().contains(u'\t'))
                    continue;
                ++rows;
                document->documentLayout()->blockBoundingRect(block); // lays the block out
                QTextLayout *layout = block.layout();
                QVERIFY2(layout->lineCount() == 1,
                         qPrintable(size + QStringLiteral(": ") + block.text()));
                // The key starts just after the last tab. For "O\tView Source\tF2" the tabs are at
                // 1 and 13, so the key starts at character 14.
                const int keyAt = int(block.text().lastIndexOf(u'\t')) + 1;
                keyStarts.append(layout->lineAt(0).cursorToX(keyAt));
            }
            // The exact count, which includes the heading row, keeps the loop from passing when no
            // table row was found.
            QCOMPARE(rows, 12);
            for (qreal x : keyStarts)
                QCOMPARE(x, keyStarts.first());
        }
        app().chinese = false;
    }

    void chineseTexts()
    {
        app().chinese = true;
        frmHelp dialog(*m_w);
        QCOMPARE(dialog.lblFlatTabs[0]->text(), QString::fromUtf8(" 选项设置 "));
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("选项设置"));
        QCOMPARE(dialog.cmdOptOps[1]->text(), QString::fromUtf8("取消(&C)"));
        // The underline belongs to the English text only; textTabs() checks the opposite case.
        QVERIFY(!dialog.lblDonate->font().underline());
        QVERIFY(dialog.txtInfoes[0]->toPlainText().startsWith(QString::fromUtf8("按钮\t功能说明")));
        const QStringList about = dialog.txtInfoes[2]->toPlainText().split('\n');
        QCOMPARE(about.size(), 5 + 1 + 3);
        // Two ideographic spaces (U+3000), the usual Chinese paragraph indent. Every line must
        // begin with them, and the first must not go on with a third, which would mean it was
        // indented twice.
        const QString indent(2, QChar(0x3000));
        for (const QString &line : about)
            QVERIFY2(line.startsWith(indent), qPrintable(line));
        QVERIFY(!about.first().startsWith(indent + QChar(0x3000)));
    }

    void previewTakesTheMainDisplay()
    {
        // The size menu's index is 4 higher than the row in the size list, so entry 16 selects row
        // 12, which is 16 points.
        m_settings->mnu_sizes_Click(4 + 12); // 16
        m_settings->applyColors(QColor(10, 20, 30), QColor(200, 100, 50));
        frmHelp dialog(*m_w);
        QCOMPARE(dialog.lstFontSizes->currentRow(), 12);
        QCOMPARE(dialog.lstFontNames->count(), m_w->lstFontNames->count());
        QCOMPARE(dialog.lstFontNames->currentItem()->text(), m_w->txtTarget()->font().family());
        QCOMPARE(dialog.previewFontSize(), 16.0);
        QCOMPARE(dialog.previewFontName(), m_w->txtTarget()->font().family());
        QCOMPARE(dialog.previewBackColor(), QColor(10, 20, 30));
        QCOMPARE(dialog.previewForeColor(), QColor(200, 100, 50));

        // The resource holds one proverb per line, with "#" marking a line break inside it. The
        // test accepts any of them, because it cannot know which one the dialog picked.
        const QStringList proverbs = resourceString(105).split(QStringLiteral("\r\n"));
        QStringList shown;
        for (const QString &line : proverbs)
            shown << QString(line).replace('#', '\n');
        QVERIFY(shown.contains(dialog.lblPreview->text()));
        // Row 0 is 6 points. The text is checked again after the change because the label must
        // still hold a complete proverb, whichever one it is.
        dialog.lstFontSizes->setCurrentRow(0);
        QCOMPARE(dialog.previewFontSize(), 6.0);
        QVERIFY(shown.contains(dialog.lblPreview->text()));
        // Centred horizontally, a little above the middle.
        const QRect label = dialog.lblPreview->geometry();
        const QWidget *canvas = dialog.picCanvas;
        QVERIFY(qAbs(label.left() - (canvas->width() - label.width()) / 2) <= 1);
        // The factor 0.4 puts the label above the middle: with a canvas 100 high and a label 20
        // high, its top is at 32 instead of 40. One pixel of rounding is allowed, as for the left
        // edge.
        QVERIFY(qAbs(label.top() - int((canvas->height() - label.height()) * 0.4)) <= 1);
    }

    void colourChartDrag()
    {
        frmHelp dialog(*m_w);
        ColorChart *chart = dialog.picColorPicker;
        QVERIFY(chart->width() >= ColorChart::ChartWidth);
        const QPoint a(20, 4), b(150, 60), c(80, 100);
        // The two points must differ in colour, otherwise the drag from one to the other would
        // prove nothing.
        QVERIFY(chart->colorAt(a.x(), a.y()) != chart->colorAt(b.x(), b.y()));

        mouse(chart, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a);
        // A move event names no button of its own, so the chart has to tell left from right by the
        // buttons held or by the earlier press.
        mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, a);
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(a.x(), a.y()));
        mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b);
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(b.x(), b.y()));
        // Outside the chart nothing is picked.
        mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(-3, 5));
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(b.x(), b.y()));
        // Letting go also picks, at the point of release. The colour becomes that of c although no
        // move ever went there.
        mouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, c);
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(c.x(), c.y()));
        QVERIFY(!chart->mouseIsDown());
        // Without a pressed button the pointer picks nothing.
        const QColor back = dialog.previewBackColor();
        mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, a);
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(c.x(), c.y()));

        // The right button sets the background and the left one the text colour. The last check of
        // this test shows that a whole right-button drag leaves the text colour alone.
        mouse(chart, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, a);
        mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, b);
        QCOMPARE(dialog.previewBackColor(), chart->colorAt(b.x(), b.y()));
        QVERIFY(dialog.previewBackColor() != back);
        mouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, b);
        QCOMPARE(dialog.previewForeColor(), chart->colorAt(c.x(), c.y()));
    }

    void okStoresAndApplies()
    {
        frmHelp dialog(*m_w);
        // The last font in the list is taken by position, since the installed fonts differ between
        // machines.
        const int fontIndex = dialog.lstFontNames->count() - 1;
        dialog.lstFontNames->setCurrentRow(fontIndex);
        dialog.lstFontSizes->setCurrentRow(10); // 13.5
        dialog.setPreviewForeColor(QColor(1, 2, 3));
        dialog.setPreviewBackColor(QColor(250, 240, 230));
        const QString name = dialog.lstFontNames->item(fontIndex)->text();
        QTest::mouseClick(dialog.cmdOptOps[0], Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(readSetting(Setting::fontName, absent()), name);
        // The stored size is the row in the size list, not the points: "10" stands for 13.5.
        QCOMPARE(readSetting(Setting::fontSize, absent()), QStringLiteral("10"));
        // Colours are stored as one decimal number with red in the lowest byte: (1, 2, 3) gives 1
        // + 512 + 196608 = 197121.
        QCOMPARE(readSetting(Setting::foreColor, absent()),
                 QString::number(1 + 256 * 2 + 65536 * 3));
        QCOMPARE(readSetting(Setting::backColor, absent()),
                 QString::number(250 + 256 * 240 + 65536 * 230));
        QCOMPARE(m_w->lstFontSizes->currentRow(), 10);
        QCOMPARE(m_w->lstFontNames->currentRow(), fontIndex);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 13.5);
        QCOMPARE(m_w->txtTarget()->font().family(), name);
        // Menu entry 14 is list row 10 plus the offset of 4, so the menu's check mark must have
        // moved along with the list.
        QVERIFY(m_settings->sizeEntry(14)->isChecked());
        // All three boxes of the main window take the same pair of colours. The casts give the
        // braced list a single element type, which the loop needs.
        for (QWidget *box :
             {static_cast<QWidget *>(m_w->txtTarget()), static_cast<QWidget *>(m_w->lstHeads),
              static_cast<QWidget *>(m_w->lstInLineSrch)}) {
            QCOMPARE(boxForeColor(box), QColor(1, 2, 3));
            QCOMPARE(boxBackColor(box), QColor(250, 240, 230));
        }
        // The folder was not changed: the database stays.
        QCOMPARE(app().conn.dbFolder, m_env.path("db"));
    }

    void tidyTextChoice_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << false << "Tidy text when storing: trims blanks and indentation";
        QTest::newRow("Chinese") << true << u"保存时整理文本：去除多余空白和缩进"_qs;
    }
    void tidyTextChoice()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, caption);
        app().chinese = chinese;
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is built
            // and the next one has to read its check box from the stored setting.
            frmHelp dialog(*m_w);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.chkTidyText->text(), caption);
            QVERIFY(dialog.chkTidyText->isVisible());
            QVERIFY(dialog.chkTidyText->isChecked()); // on by default
            // On the Options page, below the preview, clear of it.
            QCOMPARE(dialog.chkTidyText->parentWidget(), dialog.picHolders[0]);
            QVERIFY(!dialog.chkTidyText->geometry().intersects(dialog.picCanvas->geometry()));
            QVERIFY(dialog.picHolders[0]->rect().contains(dialog.chkTidyText->geometry()));
            // The click is aimed near the left edge, at the check mark. The widget may be wider
            // than its caption, and a click in its centre could then miss the part that reacts.
            QTest::mouseClick(dialog.chkTidyText, Qt::LeftButton, {},
                              QPoint(8, dialog.chkTidyText->height() / 2));
            QVERIFY(!dialog.chkTidyText->isChecked());
            QTest::mouseClick(dialog.cmdOptOps[0], Qt::LeftButton);
        }
        // The choice is stored as "0" or "1", and tidyTextWhenStoring() must agree with it right
        // after OK, without a restart.
        QCOMPARE(readSetting(Setting::tidyText, absent()), QStringLiteral("0"));
        QVERIFY(!tidyTextWhenStoring());
        {
            frmHelp dialog(*m_w);
            QVERIFY(!dialog.chkTidyText->isChecked());
            dialog.chkTidyText->setChecked(true);
            QTest::mouseClick(dialog.cmdOptOps[1], Qt::LeftButton); // Cancel keeps it off
        }
        // The box was ticked before Cancel, so an unchanged "0" shows that ticking alone stores
        // nothing.
        QCOMPARE(readSetting(Setting::tidyText, absent()), QStringLiteral("0"));
        {
            frmHelp dialog(*m_w);
            dialog.chkTidyText->setChecked(true);
            QTest::mouseClick(dialog.cmdOptOps[0], Qt::LeftButton);
        }
        QCOMPARE(readSetting(Setting::tidyText, absent()), QStringLiteral("1"));
        QVERIFY(tidyTextWhenStoring());
    }

    void cancelAndEscChangeNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelAndEscChangeNothing()
    {
        QFETCH(bool, escape);
        const QColor back = boxBackColor(m_w->txtTarget());
        const double size = m_w->txtTarget()->font().pointSizeF();
        frmHelp dialog(*m_w);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Size, colour and folder are all changed before leaving, so that each kind of setting is
        // shown to be dropped. Row 20 would be 48 points.
        dialog.lstFontSizes->setCurrentRow(20);
        dialog.setPreviewBackColor(QColor(9, 9, 9));
        dialog.txtCnnStr0->setText(m_env.path("elsewhere"));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.cmdOptOps[1], Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // init() removed the file after start-up, so its mere existence would mean that the dialog
        // had written something.
        QVERIFY(!QFile::exists(app().settingsFile));
        QCOMPARE(boxBackColor(m_w->txtTarget()), back);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), size);
        // Row 3, 8 points, is the size used when no setting is stored.
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        QCOMPARE(app().conn.dbFolder, m_env.path("db"));
    }

    void defaultThenOk()
    {
        // Another font than the default first.
        const int other = m_w->lstFontNames->item(0)->text() == defaultFontName() ? 1 : 0;
        m_settings->mnu_fonts_Click(other);
        // Row 15 of the size list, 24 points. Font, size and colours are all moved away from the
        // defaults, so that the reset below has something to change in each.
        m_settings->mnu_sizes_Click(4 + 15);
        m_settings->applyColors(QColor(10, 20, 30), QColor(200, 100, 50));
        frmHelp dialog(*m_w);
        // The list's palette is read before Default is pressed, because the default colours are
        // expected to be the ones this list is drawn with.
        const QColor listBack = dialog.lstFontSizes->palette().color(QPalette::Base);
        const QColor listFore = dialog.lstFontSizes->palette().color(QPalette::Text);
        const QString fontBefore = dialog.previewFontName();
        dialog.cmdOptOps_Click(2);
        QCOMPARE(dialog.lstFontSizes->currentItem()->text(), QStringLiteral("8"));
        QCOMPARE(dialog.previewFontSize(), 8.0);
        QCOMPARE(dialog.previewBackColor(), listBack);
        QCOMPARE(dialog.previewForeColor(), listFore);
        // Nothing is stored before OK.
        QCOMPARE(readSetting(Setting::fontSize, absent()), QStringLiteral("15"));
        // The size menu stored its row, 15, when it was used above, while applyColors() changed
        // the display without storing anything. So at this point the size is in the file and the
        // colour is not.
        QCOMPARE(readSetting(Setting::backColor, absent()), absent());
        dialog.cmdOptOps_Click(0);

        QCOMPARE(readSetting(Setting::fontSize, absent()), QStringLiteral("3"));
        QCOMPARE(readSetting(Setting::backColor, absent()), QString::number(colorValue(listBack)));
        QCOMPARE(readSetting(Setting::foreColor, absent()), QString::number(colorValue(listFore)));
        // This guards the test itself: if the preview had started with the default font, the next
        // two checks would pass without any reset.
        QVERIFY(fontBefore != defaultFontName());
        QCOMPARE(readSetting(Setting::fontName, absent()), defaultFontName());
        QCOMPARE(m_w->txtTarget()->font().family(), defaultFontName());
        QCOMPARE(m_w->lstFontSizes->currentRow(), 3);
        QCOMPARE(m_w->txtTarget()->font().pointSizeF(), 8.0);
        QCOMPARE(boxBackColor(m_w->lstHeads), listBack);
    }

    void okWithAnotherFolder()
    {
        QStringList switched;
        {
            frmHelp dialog(*m_w);
            // With this hook set, OK passes the new folder to it. The list is declared outside the
            // block because the lambda refers to it and it is read after the dialog is gone.
            dialog.changeDatabaseFolder = [&](const QString &folder) { switched << folder; };
            dialog.txtCnnStr0->setText(m_env.path("other"));
            dialog.cmdOptOps_Click(0);
        }
        // Comparing the whole list also shows that the hook ran exactly once.
        QCOMPARE(switched, QStringList{m_env.path("other")});
        {
            frmHelp dialog(*m_w);
            dialog.txtCnnStr0->setText(m_env.path("third"));
            dialog.cmdOptOps_Click(0);
        }
        // Without a switch installed the folder still becomes the database folder.
        QCOMPARE(app().conn.dbFolder, m_env.path("third"));
    }

    void browseForAFolder()
    {
        const QString empty = m_env.path("empty");
        const QString junk = m_env.path("junk");
        const QString good = m_env.path("good");
        for (const QString &folder : {empty, junk, good})
            QVERIFY(QDir().mkpath(folder));
        QFile notADatabase(junk + "/notes.mdb");
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        notADatabase.write("plain text, not a database");
        // Closing writes the text out to disk before the dialog looks into the folder.
        notADatabase.close();
        const CreateDatabaseResult created =
            createDatabase(QStringLiteral("work.mdb"), good, QStringLiteral("103"), false);
        // An empty table name means that the database could not be made. The message explains the
        // failure here, before it could show up as a puzzling one further down.
        QVERIFY2(!created.table.isEmpty(), qPrintable(created.messageText()));

        frmHelp dialog(*m_w);
        const QString folderBefore = dialog.txtCnnStr0->text();
        const QString connBefore = dialog.txtCnnStr1->toPlainText();
        // The picker is not passed to the dialog; while the object exists, the folder question
        // goes to it. It must therefore be created before the first click.
        ScriptedFolderPicker picker;

        dialog.cmdSetBank_Click(); // cancelled
        QCOMPARE(picker.asked().size(), 1);
        QCOMPARE(picker.asked().first().title, QStringLiteral("Choose database files path:"));
        QCOMPARE(picker.asked().first().initialFolder,
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(dialog.txtCnnStr0->text(), folderBefore);

        picker.enqueue(empty);
        dialog.cmdSetBank_Click();
        // The message appears in the main window's status pane, not in the dialog, and both boxes
        // keep their earlier contents.
        QCOMPARE(m_w->ucStatusLeft->Caption(),
                 QStringLiteral("No MS Access db file found at the specified location."));
        QCOMPARE(dialog.txtCnnStr0->text(), folderBefore);
        QCOMPARE(dialog.txtCnnStr1->toPlainText(), connBefore);

        // This folder does contain an .mdb file, but one that cannot be read as a database. The
        // search must go by content and not by name alone, and it reports this case with a
        // different sentence.
        picker.enqueue(junk);
        dialog.cmdSetBank_Click();
        QCOMPARE(m_w->ucStatusLeft->Caption(),
                 QStringLiteral("No Zettors data file found at the specified location."));
        QCOMPARE(dialog.txtCnnStr0->text(), folderBefore);

        // The message from the junk folder is cleared first, so the empty caption checked at the
        // end means that the good folder produced none.
        m_w->ucStatusLeft->setCaption(QString());
        picker.enqueue(good);
        dialog.cmdSetBank_Click();
        QCOMPARE(dialog.txtCnnStr0->text(), good);
        // The connection string is built from the file found in the folder, so picking "good" must
        // lead to work.mdb inside it.
        QCOMPARE(dialog.txtCnnStr1->toPlainText(), getConnString(good + "/work.mdb", app().conn));
        QVERIFY(m_w->ucStatusLeft->Caption().isEmpty());
    }

    void donate()
    {
        frmHelp dialog(*m_w);
        // As with the folder picker, the scripted prompt only has to exist: it records the
        // question and no message box waits for a click.
        ScriptedPrompt prompt;
        QTest::mouseClick(dialog.lblDonate, Qt::LeftButton);
        QCOMPARE(prompt.asked().size(), 1);
        const PromptQuestion &q = prompt.asked().first();
        QCOMPARE(q.text, QStringLiteral("Please donate to my Alipay account:\t\r\n\r\n") +
                             donationAccount() + QStringLiteral("\r\n") + donationSite());
        QCOMPARE(q.buttons, PromptButtons::Ok);
        QCOMPARE(q.icon, PromptIcon::None);
        QCOMPARE(q.title, QStringLiteral("Zettors"));
    }

    void iconAndBanner()
    {
        frmHelp dialog(*m_w);
        QVERIFY(!dialog.windowIcon().isNull());
        // If the image were not built into the resources, the QImage would be null with size 0 x
        // 0, and the size check would fail.
        const QImage banner(QStringLiteral(":/images/banner.png"));
        QCOMPARE(banner.size(), QSize(600, 48));
    }

private:
    // One environment serves all tests of the class, so files left by one test are still there for
    // the next. That is why init() deletes the settings file by hand.
    test::TestEnvironment m_env;
    // Created in init() and deleted in cleanup(); no test may keep it beyond its own run.
    frmMain *m_w = nullptr;
    DisplaySettings *m_settings = nullptr;
};

QTEST_MAIN(TestFrmHelp)
#include "tst_frmhelp.moc"
