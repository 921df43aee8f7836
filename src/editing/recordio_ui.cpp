#include "editing/recordio_ui.h"

#include "browse/recorddisplay_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/errortext.h"
#include "store/records.h"
#include "widgets/maincontrols.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace zettors
{

namespace
{

// Storing a text this long takes a noticeable moment (tidying, digest, the
// write), during which the window cannot paint: the wait cursor and a status
// text, painted before the work starts, say what it is doing.
constexpr qsizetype kBusyCharacters = 4 << 20;

class BusyNote final
{
public:
    BusyNote(MainControls &window, qsizetype characters, const QString &note)
        : m_status(window.ucStatusLeft), m_note(note)
    {
        if (characters < kBusyCharacters)
            return;
        m_on = true;
        m_before = m_status->Caption();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_status->setCaption(note);
        m_status->repaint();
    }
    ~BusyNote()
    {
        if (!m_on)
            return;
        QApplication::restoreOverrideCursor();
        // A reason put there meanwhile stays in sight.
        if (m_status->Caption() == m_note)
            m_status->setCaption(m_before);
    }
    Q_DISABLE_COPY_MOVE(BusyNote)

private:
    ucStatus *m_status;
    QString m_note;
    QString m_before;
    bool m_on = false;
};

} // namespace

qint32 insertRecordFromWindow(MainControls &window, const QString &text, const QString &link)
{
    MainState &state = window.state();
    QString handOver = state.handOverLink();
    InsertResult result;
    {
        const BusyNote busy(window, text.size(),
                            L("Storing the new record...", "正在保存新记录..."));
        result = insertRecord(app().conn, text, QString(), link, handOver);
    }
    state.setHandOverLink(handOver);
    if (result.id < 1) {
        // The box goes away; the pane keeps the reason in sight.
        window.ucStatusLeft->setCaption(errorText(QStringLiteral("insertRecord"),
                                                  result.error.description, result.error.number));
        ask(result.messageText(), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
        return result.id;
    }
    window.lstHeadsModel->insertItem(0, result.title, result.id);
    return result.id;
}

QString storeRecordFromWindow(MainControls &window, qint32 id, const QString &text, bool *ok)
{
    ModifyResult result;
    {
        const qsizetype length = text.isEmpty() ? window.txtTarget()->textLength() : text.size();
        const BusyNote busy(window, length, L("Saving the record...", "正在保存记录..."));
        const QString body = text.isEmpty() ? window.txtTarget()->text() : text;
        result = modRecord(app().conn, id, body, window.txtType->text());
    }
    if (ok)
        *ok = !result.error.isError();
    if (result.error.isError()) {
        window.ucStatusLeft->setCaption(result.statusText());
        // The record is gone: the text stays, flagged, and the next save
        // stores it as a new record.
        if (result.error.number == kErrNoCurrentRecord)
            window.state().clearDisplayedRecord();
        return {};
    }
    MainState &state = window.state();
    state.modified = false;
    window.mnu_top[3]->setEnabled(false);
    if (id == state.currentRecordId() && !result.date.isEmpty()) {
        // Every store moves the record's date; the label shows the stored one.
        window.lblDate->setText(dateLabelText(result.date));
        window.placeDateLabel();
    }
    return result.title;
}

bool storePendingEdits(MainControls &window)
{
    MainState &state = window.state();
    if (!state.modified)
        return true;
    if (state.showsStoredRecord()) {
        const qint32 id = state.currentRecordId();
        bool stored = false;
        const QString title = storeRecordFromWindow(window, id, QString(), &stored);
        if (!stored)
            return false;
        if (const int row = window.lstHeadsModel->rowOfId(id); row != -1)
            window.lstHeadsModel->setTitle(row, title);
        return true;
    }
    const QString text = window.txtTarget()->text();
    if (!text.isEmpty()) {
        const qint32 id = insertRecordFromWindow(window, text);
        if (id < 1)
            return false;
        // The pane now shows that record.
        state.setDisplayedRecord(id);
    }
    state.modified = false;
    window.mnu_top[3]->setEnabled(false);
    return true;
}

} // namespace zettors
