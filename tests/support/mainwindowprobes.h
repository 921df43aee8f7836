#pragma once

// What the window tests read back from the main window: the captions its
// left status pane has shown and the titles its list holds.

#include "ui/frmmain.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QStringList>

namespace zettors::test
{

// Every text the left status pane shows, in order (a later text may replace
// one at once, as a switch's search replaces the text before it).
class StatusRecorder final : public QObject
{
public:
    explicit StatusRecorder(ucStatus *pane) : QObject(pane), m_caption(pane->lblCaption)
    {
        m_caption->installEventFilter(this);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pane repeats its caption as its tool tip on every change. Only
        // the label is touched: the pane may already be half destroyed when
        // its children's last events arrive.
        if (watched == m_caption && event->type() == QEvent::ToolTipChange)
            texts.append(m_caption->text());
        return false;
    }

private:
    QLabel *m_caption;
};

// The titles the window's list shows, top to bottom.
inline QStringList listedTitles(const frmMain &window)
{
    QStringList result;
    const TitleListModel &model = *window.lstHeadsModel;
    for (int row = 0; row < model.count(); ++row)
        result.append(model.title(row));
    return result;
}

} // namespace zettors::test
