#include "browse/recorddisplay_ui.h"

#include "browse/keywordhits.h"
#include "browse/sourcelink.h"
#include "browse/titlelist_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "store/engine.h"
#include "store/records.h"
#include "widgets/maincontrols.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace zettors
{

QString displayText(const QString &title, const QString &text)
{
    // The comparison is exact: title "Soup" with text "Soup of the day" shows the text alone,
    // while "soup of the day" gets the title and a blank line in front.
    if (!title.isEmpty() && !text.isEmpty() && !text.startsWith(title, Qt::CaseSensitive))
        return title + QStringLiteral("\r\n\r\n") + text;
    return text;
}

QString dateLabelText(const QString &generalDate)
{
    const QString stored = toStoredDate(generalDate); // "YYYY-MM-DD HH:MM:SS"
    // Sixteen characters drop the seconds: "2024-03-05 14:07:09" becomes "2024-03-05 14:07". A
    // date that does not convert is shown as it came.
    return stored.isEmpty() ? generalDate : stored.left(16);
}

void markKeywordHits(RecordTextBox *box, const QString &keyword, bool bringIntoView)
{
    // The box's own text is searched, not the record's, so the offsets include a title that
    // displayText put in front.
    const QList<TextSpan> hits =
        keyword.isEmpty() ? QList<TextSpan>() : keywordHits(box->boxText(), keyword);
    QList<QPair<int, int>> places;
    places.reserve(hits.size());
    for (const TextSpan &hit : hits)
        places.append({hit.start, hit.length});
    box->markPlaces(places);
    if (bringIntoView && !hits.isEmpty())
        box->centreOn(hits.first().start);
}

void clearShownRecord(MainControls &window)
{
    MainState &state = window.state();
    state.clearDisplayedRecord();
    window.txtTarget()->setBoxText(QString());
    window.lblDate->setText(QString());
    window.placeDateLabel();
    window.txtType->clear();
    window.ucStatusRight->setCaption(QString());
    QAction *viewSourceButton = window.mnu_top[11];
    viewSourceButton->setData(QString());
    viewSourceButton->setVisible(false);
    if (auto *viewSource = window.mainWindow->findChild<QAction *>(QStringLiteral("mnu_viewsrc")))
        viewSource->setVisible(false);
    // Emptying the box raised its change notification; that is no edit.
    state.modified = false;
    window.mnu_top[3]->setEnabled(false);
}

RecordDisplay::RecordDisplay(MainControls &window, TitleList &list)
    : QObject(window.mainWindow), m_window(window), m_list(list)
{
    mnu_viewsrc = new QAction(L("View So&urce", "查看原文件"), window.mainWindow);
    mnu_viewsrc->setObjectName(QStringLiteral("mnu_viewsrc"));
    mnu_viewsrc->setShortcut(QKeySequence(Qt::Key_F2));
    mnu_viewsrc->setShortcutContext(Qt::WindowShortcut);
    window.mainWindow->addAction(mnu_viewsrc);
    window.mnu_top[11]->setText(QStringLiteral("O"));
    window.mnu_top[11]->setVisible(false);

    connect(&list, &TitleList::itemMadeCurrent, this, &RecordDisplay::lstHeads_Click);
    // A search that keeps the shown record leaves its text and caret alone;
    // only the marks follow the new keyword.
    // A text still coming in piecewise is marked once it is all in.
    connect(&list, &TitleList::searched, this, [this] {
        if (m_window.state().showsStoredRecord() && !txtTarget()->isPartial())
            markKeywordHits(txtTarget(), m_list.fullTextKeyword(), false);
    });

    for (RecordTextBox *box : {window.txtShowWrap, window.txtShowNoWrap}) {
        connect(box, &RecordTextBox::loadStarted, this, &RecordDisplay::loadStarted);
        connect(box, &RecordTextBox::loadProgress, this, &RecordDisplay::loadProgress);
        connect(box, &RecordTextBox::loadEnded, this,
                [this, box](bool complete) { loadEnded(box, complete); });
    }
}

RecordDisplay::~RecordDisplay()
{
    endLoadWatch();
}

void RecordDisplay::loadStarted()
{
    if (m_watchingLoad)
        return;
    m_watchingLoad = true;
    m_statusBeforeLoad = m_window.ucStatusLeft->Caption();
    m_progressCaption.clear();
    // The window stays usable: the busy arrow, not the hourglass alone.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    qApp->installEventFilter(this);
}

void RecordDisplay::loadProgress(int percent)
{
    if (!m_watchingLoad || percent >= 100)
        return;
    ucStatus *status = m_window.ucStatusLeft;
    // Another command spoke meanwhile (a search that kept the record): its
    // text is the one that comes back at the end.
    if (status->Caption() != m_progressCaption)
        m_statusBeforeLoad = status->Caption();
    m_progressCaption = L("Loading record... %1%", "正在载入记录... %1%").arg(percent);
    status->setCaption(m_progressCaption);
}

void RecordDisplay::loadEnded(RecordTextBox *box, bool complete)
{
    endLoadWatch();
    // The load's last word (its progress, or that it stopped) goes with it.
    if (!m_progressCaption.isEmpty() && m_window.ucStatusLeft->Caption() == m_progressCaption)
        m_window.ucStatusLeft->setCaption(m_statusBeforeLoad);
    m_progressCaption.clear();
    // The keyword's places can be marked now that the whole text is there.
    if (complete && box == txtTarget() && m_window.state().showsStoredRecord())
        markKeywordHits(box, m_list.fullTextKeyword(), true);
}

void RecordDisplay::stopLoading()
{
    RecordTextBox *box = txtTarget();
    const int percent = box->loadedPercent();
    m_window.txtShowWrap->stopLoading();
    m_window.txtShowNoWrap->stopLoading();
    endLoadWatch();
    m_progressCaption =
        L("Loading stopped at %1%: the record is shown in part and cannot be edited; click "
          "its title to show all of it.",
          "载入在 %1% 处停止: 记录只显示了一部分, 不能编辑; 单击其标题可显示全文。")
            .arg(percent);
    m_window.ucStatusLeft->setCaption(m_progressCaption);
}

void RecordDisplay::endLoadWatch()
{
    if (!m_watchingLoad)
        return;
    m_watchingLoad = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool RecordDisplay::eventFilter(QObject *watched, QEvent *event)
{
    const bool escape =
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    // Only the main window's Esc: a message box asked meanwhile keeps its own.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (escape && m_watchingLoad && widget && widget->window() == m_window.mainWindow) {
        // Esc goes to the load as a key press, not to a shortcut.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            stopLoading();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

RecordTextBox *RecordDisplay::txtTarget() const
{
    return m_window.txtTarget();
}

void RecordDisplay::lstHeads_Click()
{
    MainState &state = m_window.state();
    const qint32 shownId = m_list.currentRecordId();
    if (m_list.listItemId(-1) != shownId && !txtTarget()->isEmpty() && state.modified) {
        const PromptAnswer answer =
            ask(L("Save changes to the current snippet?", "是否保存当前记录所作修改?"),
                PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes);
        if (answer == PromptAnswer::Yes && !m_window.storePendingEdits()) {
            // The edits stay, and so does the record they belong to.
            m_list.keepCurrent(shownId);
            return;
        }
    }
    // The question may have changed what is current; ask the list again. A
    // record whose load was stopped part-way is shown again, all of it,
    // unless it holds edits (after a wrap switch), which a reload would drop.
    const qint32 currentId = m_list.listItemId(-1);
    const bool stoppedPart =
        txtTarget()->isPartial() && !txtTarget()->isLoading() && !state.modified;
    if ((currentId != m_list.currentRecordId() || stoppedPart) && m_list.currentIndex() >= 0) {
        showRecord(currentId);
        m_window.showInlineResults(false);
    }
}

void RecordDisplay::showRecord(qint32 id)
{
    MainState &state = m_window.state();
    const RecordText record = getRecText(app().conn, id);
    if (record.error.isError())
        m_window.ucStatusLeft->setCaption(record.statusText());
    if (record.digestMissing)
        state.digestMissing = true;

    QAction *viewSourceButton = m_window.mnu_top[11];
    viewSourceButton->setData(record.link);
    m_window.ucStatusRight->setCaption(record.link);
    const bool available = isSourceAvailable(record.link);
    viewSourceButton->setVisible(available);
    mnu_viewsrc->setVisible(available);
    const QPalette &palette = m_window.mainWindow->palette();
    m_window.ucStatusRight->setForeColor(
        available ? palette.color(QPalette::Active, QPalette::WindowText)
                  : palette.color(QPalette::Disabled, QPalette::WindowText));

    m_window.lblDate->setText(dateLabelText(record.date));
    m_window.placeDateLabel();
    m_window.txtType->setText(record.type);

    RecordTextBox *target = txtTarget();
    const QString shown = displayText(record.title, record.text);
    if (shown.size() > kPiecewiseCharacters) {
        // The keyword's places are marked once the last slice is in.
        target->loadBoxText(shown);
        state.setDisplayedRecord(id);
    } else {
        target->setBoxText(shown);
        state.setDisplayedRecord(id);
        markKeywordHits(target, m_list.fullTextKeyword(), true);
    }

    state.modified = false;
    m_window.mnu_top[3]->setEnabled(false);

    if (state.digestMissing && fillDigests)
        fillDigests();
}

} // namespace zettors
