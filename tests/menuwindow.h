#pragma once

// The real main window with its command classes and menu tree, on databases
// in a fresh temporary folder, with scripted message boxes. Rows are written
// and read with plain SQL so the checks do not depend on the commands under
// test.

#include "dialogs/frminput.h"
#include "startup/appstate.h"
#include "startup/clock.h"
#include "startup/connstring.h"
#include "store/engine.h"
#include "support/mainwindowprobes.h"
#include "support/testenvironment.h"
#include "ui/frmmain.h"
#include "ui/menutree.h"
#include "ui/menutree_init.h"
#include "widgets/prompt.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QLabel>

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace zettors::test
{

// AUTOINCREMENT keeps SQLite from giving a deleted row's ID to a later row, so an ID a test
// remembers cannot come to mean another record.
inline const char *kTableColumns =
    "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, ZTTYPE TEXT, "
    "ZTDATE TEXT NOT NULL, ZTLINK TEXT, ZTMD5 VARCHAR(32)";

// Owns the window and the folder under it, and changes process-wide state: the app state, the name
// dialog's script and the clock source. Two of these alive at once would overwrite each other's
// settings.
class MenuWindow final
{
public:
    explicit MenuWindow(bool chinese = false)
    {
        AppState &state = app();
        // Starts from a default state, so that values left by an earlier test do not leak into
        // this one.
        state = AppState{};
        state.portable = true;
        state.programFolder = m_env.root();
        state.programName = QStringLiteral("Zettors");
        state.settingsFile = m_env.path("Zettors.ini");
        state.logFile = m_env.path("Zettors.log");
        state.handOverFile = m_env.path("snippet.tmp");
        state.chinese = chinese;
        state.conn.dbFolder = m_env.root();
        state.conn.templateId = QStringLiteral("103");
    }
    ~MenuWindow()
    {
        // The window goes first, while the scripts and the folder it was built with still exist.
        m_window.reset();
        frmInput::setScript({});
        Clock::setSource({});
    }
    Q_DISABLE_COPY_MOVE(MenuWindow)

    QString path(const QString &relative) const { return m_env.path(relative); }
    QString connString(const QString &file) const
    {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path(file);
    }

    // The columns are pasted into the SQL as they are, so a test can pass a different or
    // incomplete schema. QVERIFY2 returns from this helper only; the calling test runs on with the
    // failure recorded.
    void createTable(const QString &file, const QString &table,
                     const QString &columns = QString::fromUtf8(kTableColumns))
    {
        Connection db(connString(file), Connection::Mode::Create);
        QVERIFY2(
            db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), columns)),
            qPrintable(db.error().description));
    }

    // An empty text is replaced by the title: a row added as just "Milk" holds "Milk" in both
    // ZTHEAD and ZTTEXT. The digest is a fixed string, not computed from the text. A failed insert
    // gives a warning and does not fail the test by itself.
    qint32 addRow(const QString &file, const QString &table, const QString &title,
                  const QString &date = QStringLiteral("2024-01-01 00:00:00"),
                  const QString &link = QString(), const QString &text = QString())
    {
        Connection db(connString(file));
        db.exec(QStringLiteral("INSERT INTO %1 (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE, ZTLINK, ZTMD5) "
                               "VALUES (?, ?, '', ?, ?, ?)")
                    .arg(quoteIdentifier(table)),
                {title, text.isEmpty() ? title : text, date, link,
                 QStringLiteral("0123456789abcdef0123456789abcdef")});
        if (db.error().isError())
            qWarning() << "addRow:" << db.error().description;
        return qint32(db.lastInsertId());
    }

    // The column goes in unquoted, so an SQL expression such as length(ZTTEXT) works too. A
    // missing row gives an invalid QVariant.
    QVariant value(const QString &file, const QString &table, qint32 id, const QString &column)
    {
        Connection db(connString(file));
        Statement row(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(column, quoteIdentifier(table)),
            {id});
        return row.next() ? row.value(0) : QVariant();
    }

    // Gives -1 when the query yields no row, which keeps a failed query apart from an empty
    // table's 0.
    qint64 count(const QString &file, const QString &table)
    {
        Connection db(connString(file));
        Statement row(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table)));
        return row.next() ? row.integer(0) : -1;
    }

    // The database and table the window starts with.
    void use(const QString &file, const QString &table)
    {
        // Changes the app state only and neither creates nor opens the file.
        app().conn.connString = connString(file);
        app().conn.table = table;
    }

    // Creates the window and runs its initialisation.
    // before: what the start builds on the window ahead of the initialisation.
    frmMain &open(const std::function<void(frmMain &)> &before = {})
    {
        // A second call replaces the window, so references and actions taken from the earlier one
        // are no longer valid.
        m_window = std::make_unique<frmMain>();
        if (before)
            before(*m_window);
        // Attached ahead of the initialisation so that it is in place for the texts set during it.
        m_statusTexts = new StatusRecorder(m_window->ucStatusLeft);
        initialiseWindow(*m_window);
        m_window->show();
        return *m_window;
    }
    frmMain &window() const { return *m_window; }
    MenuTree &tree() const { return MenuTree::attach(*m_window); }

    QAction *action(const QString &name) const { return tree().action(name); }
    // Fails the test when the entry is missing or disabled.
    bool trigger(const QString &name)
    {
        QAction *entry = action(name);
        if (!entry) {
            qWarning() << "no entry" << name;
            return false;
        }
        // QAction::trigger silently does nothing on a disabled action, so without this check a
        // command that never ran would look as if it had.
        if (!entry->isEnabled()) {
            qWarning() << "entry disabled" << name;
            return false;
        }
        entry->trigger();
        return true;
    }

    QStringList titles() const { return listedTitles(*m_window); }
    qint32 idAt(int row) const { return m_window->lstHeadsModel->id(row); }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : m_window->lstHeads->selectionModel()->selectedRows())
            rows.append(index.row());
        // The selection model promises no row order; sorting lets tests compare against an
        // ascending list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int currentRow() const
    {
        const QModelIndex current = m_window->lstHeads->selectionModel()->currentIndex();
        return current.isValid() ? current.row() : -1;
    }
    // Selects exactly these rows, the first of them current.
    void select(const QList<int> &rows)
    {
        QItemSelectionModel *selection = m_window->lstHeads->selectionModel();
        // Clears the selection but not the current index, so an empty list leaves the current row
        // where it was.
        selection->clearSelection();
        for (int row : rows)
            selection->select(m_window->lstHeadsModel->index(row), QItemSelectionModel::Select);
        // NoUpdate moves the current index without touching the selection. With rows 2 and 0 given
        // in that order, both are selected, row 2 is current and selectedRows returns 0, 2.
        if (!rows.isEmpty())
            selection->setCurrentIndex(m_window->lstHeadsModel->index(rows.first()),
                                       QItemSelectionModel::NoUpdate);
    }
    QString status() const { return m_window->ucStatusLeft->Caption(); }
    // The status texts shown since the window was created.
    QStringList statusHistory() const { return m_statusTexts->texts; }

    // Answers the next name dialog with text (OK) or, for a null text, Cancel.
    void answerName(const QString &text)
    {
        // The text is captured by value because the dialog runs after this function has returned.
        // Only a null text cancels; an empty one that is not null presses OK with a blank name.
        frmInput::setScript([text](frmInput &dialog) {
            if (text.isNull()) {
                dialog.cmdBttns_Click(1);
                return;
            }
            dialog.txtTableName->setText(text);
            dialog.cmdBttns_Click(0);
        });
    }

    // Declared before the window, so it still exists while the window is torn down.
    ScriptedPrompt prompt;

private:
    TestEnvironment m_env;
    std::unique_ptr<frmMain> m_window;
    StatusRecorder *m_statusTexts = nullptr;
};

} // namespace zettors::test
