/*
 * Reads the shown record's ID from its text field and keeps the hand-over link in a check box
 * caption.
 */
#include "widgets/mainstate.h"

#include <QCheckBox>

namespace zettors
{

qint32 MainState::currentRecordId() const
{
    bool ok = false;
    // Text beyond the qint32 range fails here too and gives 0.
    const qint32 id = displayedRecordId.trimmed().toInt(&ok);
    return ok ? id : 0;
}

QString MainState::handOverLink() const
{
    return chkSort ? chkSort->text() : QString();
}

void MainState::setHandOverLink(const QString &link)
{
    if (chkSort)
        chkSort->setText(link);
}

} // namespace zettors
