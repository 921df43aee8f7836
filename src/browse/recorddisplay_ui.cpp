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
#include <QLabel>
#include <QLineEdit>

namespace zettors
{

QString displayText(const QString &title, const QString &text)
{
    if (!title.isEmpty() && !text.isEmpty() && !text.startsWith(title, Qt::CaseSensitive))
        return title + QStringLiteral("\r\n\r\n") + text;
    return text;
}

QString dateLabelText(const QString &generalDate)
{
    const QString stored = toStoredDate(generalDate); // "YYYY-MM-DD HH:MM:SS"
    return stored.isEmpty() ? generalDate : stored.left(16);
}

void markKeywordHits(RecordTextBox *box, const QString &keyword, bool bringIntoView)
{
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
    connect(&list, &TitleList::searched, this, [this] {
        if (m_window.state().showsStoredRecord())
            markKeywordHits(txtTarget(), m_list.fullTextKeyword(), false);
    });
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
    // The question may have changed what is current; ask the list again.
    const qint32 currentId = m_list.listItemId(-1);
    if (currentId != m_list.currentRecordId() && m_list.currentIndex() >= 0) {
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
    target->setBoxText(displayText(record.title, record.text));
    state.setDisplayedRecord(id);
    markKeywordHits(target, m_list.fullTextKeyword(), true);

    state.modified = false;
    m_window.mnu_top[3]->setEnabled(false);

    if (state.digestMissing && fillDigests)
        fillDigests();
}

} // namespace zettors
