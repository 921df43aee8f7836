/*
 * Sets up a shown main window on a test database and gives tests short ways to drive it and read
 * it back. The constructor fills the shared application state, builds the window and attaches the
 * commands; open() must then be called before there are search results to look at. The accessors
 * hand out references into the window and its commands, so they must not be kept beyond this
 * object's life.
 */
#pragma once

// The real main window over a fresh snippet table, with its browsing and
// editing commands attached and every question answered by a script.

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "editing/recordcommands_ui.h"
#include "editing/windowcommands_ui.h"
#include "snippetfixture.h"
#include "startup/appstate.h"
#include "support/mainwindowprobes.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QListView>
#include <QTest>

#include <memory>

namespace zettors::test
{

class BrowseWindow final
{
public:
    explicit BrowseWindow(bool chinese = false)
    {
        // The shared state is filled before the window is built, so that its construction already
        // finds the language, connection and paths.
        app().chinese = chinese;
        app().conn = m_db.conn();
        app().settingsFile = m_db.path("Zettors.ini");
        app().handOverFile = m_db.path("snippet.tmp");
        app().programFolder = m_db.path(QString());
        m_window = std::make_unique<frmMain>();
        m_commands = &WindowCommands::attach(*m_window);
        m_window->resize(900, 600);
        m_window->show();
        // QVERIFY returns from the constructor only: the failure is recorded, but the calling test
        // function goes on.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    ~BrowseWindow()
    {
        // The window goes first, while the database and the prompt still exist and the language is
        // still the one it was built with.
        m_window.reset();
        app().chinese = false;
    }
    Q_DISABLE_COPY_MOVE(BrowseWindow)

    SnippetFixture &db() { return m_db; }
    ScriptedPrompt &prompt() { return m_prompt; }
    frmMain &window() { return *m_window; }
    MainState &state() { return m_window->state(); }
    TitleList &list() { return m_commands->titleList(); }
    RecordDisplay &display() { return m_commands->display(); }
    RecordCommands &commands() { return m_commands->commands(); }
    RecordTextBox *target() { return m_window->txtTarget(); }

    // Discovers the table's columns and runs the first search, as the
    // window's start does.
    bool open()
    {
        // The search runs only after the columns were found.
        if (!list().getFieldList())
            return false;
        list().getRecSet();
        return true;
    }

    QStringList titles() const { return listedTitles(*m_window); }
    QString currentTitle()
    {
        const int row = list().currentIndex();
        // No current row gives an empty string, not a failure.
        return row < 0 ? QString() : m_window->lstHeadsModel->title(row);
    }
    QString status() const { return m_window->ucStatusLeft->Caption(); }
    QStringList questions() const
    {
        QStringList texts;
        for (const PromptQuestion &question : m_prompt.asked())
            texts.append(question.text);
        return texts;
    }

    // Types into the visible record box as the user would.
    void typeIntoRecord(const QString &text)
    {
        RecordTextBox *box = target();
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        const QStringList lines = text.split(u'\n');
        // Line breaks are sent as Return keys between the pieces: "a\n\nb" types a, Return,
        // Return, b. Text already in the box stays, as the cursor was moved to its end.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, lines.at(i));
        }
    }

private:
    SnippetFixture m_db;
    ScriptedPrompt m_prompt;
    // Declared after the database and the prompt, so it would be destroyed before them in any
    // case.
    std::unique_ptr<frmMain> m_window;
    WindowCommands *m_commands = nullptr;
};

inline const QString kSaveChanges = QStringLiteral("Save changes to the current snippet?");

} // namespace zettors::test
