#pragma once

#include <QObject>
#include <QString>

namespace zettors
{

class MainControls;
class RecordCommands;
class RecordDisplay;
class TitleList;

// The main window's browsing and editing commands, built for one window and
// connected to each other: the title list and search, the record display and
// the record commands. The window owns it (a child object).
class WindowCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowCommands)

public:
    // The window's commands, created on the first call.
    static WindowCommands &attach(MainControls &window);

    MainControls &window() const { return m_window; }
    TitleList &titleList() const { return *m_titleList; }
    RecordDisplay &display() const { return *m_display; }
    RecordCommands &commands() const { return *m_commands; }

    // Gives every listed record a fresh digest and clears the digest-missing
    // marker; on failure the error goes to the left status pane.
    void fillMissingDigests();

private:
    explicit WindowCommands(MainControls &window);

    MainControls &m_window;
    TitleList *m_titleList = nullptr;
    RecordDisplay *m_display = nullptr;
    RecordCommands *m_commands = nullptr;
};

} // namespace zettors
