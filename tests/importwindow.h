#pragma once

// The real main window with its import and export commands, initialised the
// way start-up does it, over a snippet table in a fresh temporary folder.
// Questions, folder choices and launches are scripted; rows are read back with
// plain SQL.

#include "snippetfixture.h"
#include "startup/appstate.h"
#include "support/mainwindowprobes.h"
#include "transfer/exportwiring_ui.h"
#include "transfer/importcommands_ui.h"
#include "ui/frmmain.h"
#include "ui/menutree_init.h"
#include "widgets/folderpicker.h"
#include "widgets/launcher.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

namespace zettors::test
{

class ImportWindow final
{
public:
    ImportWindow()
    {
        AppState &state = app();
        state = AppState{};
        state.portable = true;
        state.programFolder = m_db.path("prog");
        QDir().mkpath(state.programFolder);
        state.programName = QStringLiteral("zettors");
        state.programFile = state.programFolder + QStringLiteral("/zettors");
        state.settingsFile = state.programFolder + QStringLiteral("/zettors.ini");
        state.logFile = state.programFolder + QStringLiteral("/zettors.log");
        state.handOverFile = state.programFolder + QStringLiteral("/snippet.tmp");
        state.conn = m_db.conn();
    }
    ~ImportWindow()
    {
        m_window.reset();
        app() = AppState{};
    }
    Q_DISABLE_COPY_MOVE(ImportWindow)

    // Builds the window as start-up does and carries out `arguments` as this
    // start's command line.
    frmMain &open(const QStringList &arguments = {})
    {
        initialiseWindow(*m_window, build(arguments));
        m_window->resize(900, 600);
        m_window->show();
        return *m_window;
    }

    // Start-up as the program does it: the window is initialised with this
    // command line and shown, unless it was closed meanwhile (then false).
    bool start(const QStringList &arguments)
    {
        const InitialisationSteps steps = build(arguments);
        m_window->resize(900, 600);
        return openMainWindow(*m_window, steps);
    }

    SnippetFixture &db() { return m_db; }
    frmMain &window() const { return *m_window; }
    ImportCommands &imports() const { return *m_imports; }
    ExportWiring &exports() const { return *m_exports; }
    QAction *action(const QString &name) const { return m_window->findChild<QAction *>(name); }

    // A file under the test folder with this text (folders made as needed).
    QString writeFile(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_db.path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qWarning() << "cannot write" << path;
        return path;
    }
    QString makeFolder(const QString &relative)
    {
        const QString path = m_db.path(relative);
        QDir().mkpath(path);
        return path;
    }

    QStringList titles() const { return listedTitles(*m_window); }
    // Every stored record as "title|text|link", ordered by title.
    QStringList records()
    {
        Connection db(m_db.conn().connString);
        Statement rows(db, QStringLiteral("SELECT ZTHEAD, ZTTEXT, ZTLINK FROM %1 ORDER BY ZTHEAD")
                               .arg(quoteIdentifier(m_db.conn().table)));
        QStringList result;
        while (rows.next())
            result.append(rows.text(0) + u'|' + rows.text(1) + u'|' + rows.text(2));
        return result;
    }
    QStringList questions() const
    {
        QStringList texts;
        for (const PromptQuestion &question : prompt.asked())
            texts.append(question.text);
        return texts;
    }
    QString status() const { return m_window->ucStatusLeft->Caption(); }
    QStringList statusHistory() const { return m_status->texts; }

    ScriptedPrompt prompt;
    ScriptedFolderPicker picker;
    ScriptedLauncher launcher;

private:
    // A new window with the import and export commands attached, and the
    // start-up steps that carry out `arguments`.
    InitialisationSteps build(const QStringList &arguments)
    {
        m_window = std::make_unique<frmMain>();
        m_status = new StatusRecorder(m_window->ucStatusLeft);
        m_imports = &ImportCommands::attach(*m_window);
        m_exports = &ExportWiring::attach(*m_window);
        InitialisationSteps steps;
        steps.arguments = arguments;
        steps.importArguments = [this](const FirstStartPlan &plan) {
            m_imports->carryOutCommandLine(plan);
        };
        return steps;
    }

    SnippetFixture m_db;
    std::unique_ptr<frmMain> m_window;
    StatusRecorder *m_status = nullptr;
    ImportCommands *m_imports = nullptr;
    ExportWiring *m_exports = nullptr;
};

} // namespace zettors::test
