/*
 * Gives a window one set of title list, record display and record commands, built on the first
 * attach and found again later as the window's direct child.
 */
#include "ui/windowcommands.h"

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "ui/frmmain.h"

namespace zettors
{

WindowCommands &WindowCommands::attach(frmMain &window)
{
    if (auto *existing = window.findChild<WindowCommands *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new WindowCommands(window);
}

WindowCommands::WindowCommands(frmMain &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("windowCommands"));
    // Order matters: the display needs the list, and the commands need both.
    m_titleList = new TitleList(window);
    m_display = new RecordDisplay(window, *m_titleList);
    m_commands = new RecordCommands(window, *m_titleList, *m_display);
}

} // namespace zettors
