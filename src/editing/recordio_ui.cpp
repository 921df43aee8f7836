#include "editing/recordio_ui.h"

#include "startup/appstate.h"
#include "store/records.h"
#include "ui/frmmain.h"
#include "ui/prompt.h"
#include "ui/recordtextbox.h"
#include "ui/titlelistmodel.h"
#include "ui/ucstatus.h"

#include <QAction>
#include <QLineEdit>

namespace zettors
{

qint32 insertRecordFromWindow(frmMain &window, const QString &text, const QString &link)
{
    MainState &state = window.state();
    QString handOver = state.handOverLink();
    const InsertResult result = insertRecord(app().conn, text, QString(), link, handOver);
    state.setHandOverLink(handOver);
    if (result.id < 1) {
        ask(result.messageText(), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
        return result.id;
    }
    window.lstHeadsModel->insertItem(0, result.title, result.id);
    return result.id;
}

QString storeRecordFromWindow(frmMain &window, qint32 id, const QString &text, bool *ok)
{
    const QString body = text.isEmpty() ? window.txtTarget()->text() : text;
    const ModifyResult result = modRecord(app().conn, id, body, window.txtType->text());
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
    window.state().modified = false;
    window.mnu_top[3]->setEnabled(false);
    return result.title;
}

} // namespace zettors
