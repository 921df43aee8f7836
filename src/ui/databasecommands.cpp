/*
 * Keeps the Switch to and Move to menus in step with the databases and their tables, and runs the
 * commands that open, create, rename or drop a table and move records. getDataBaseList rebuilds
 * the entries, whose caption and data tell a later click what to open. mnu_availdb_Click turns an
 * entry back into a connection string and a table, and switchConnection stores both in app().conn,
 * which the table commands work on. Creating and dropping rebuild the menu first and then switch
 * by clicking an entry. The title list can call back into this code, and m_switchDepth bounds the
 * nesting.
 */
#include "ui/databasecommands.h"

#include "browse/recorddisplay_ui.h"
#include "browse/titlelist_ui.h"
#include "dialogs/frminput.h"
#include "editing/recordio_ui.h"
#include "editing/windowcommands_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/connstring.h"
#include "startup/serverconnlist.h"
#include "startup/serverconnstring.h"
#include "startup/settingskeys.h"
#include "store/dblocation.h"
#include "store/records.h"
#include "store/serverlisting.h"
#include "store/tables.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/titlelistmodel.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QMenu>

namespace zettors
{

namespace
{

const QString kSeparator = QStringLiteral(" - ");

} // namespace

QString databaseEntryCaption(const QString &file, const QString &table)
{
    return file + kSeparator + table;
}

QString entryTable(const QString &caption)
{
    const qsizetype at = caption.lastIndexOf(kSeparator);
    return at < 0 ? QString() : caption.mid(at + kSeparator.size());
}

QString entryFile(const QString &caption)
{
    const qsizetype at = caption.lastIndexOf(kSeparator);
    return at < 0 ? caption : caption.left(at);
}

DatabaseCommands::DatabaseCommands(WindowCommands &commands)
    : QObject(commands.window().mainWindow), m_commands(commands), m_window(commands.window()),
      m_list(commands.titleList())
{
    setObjectName(QStringLiteral("databaseCommands"));
    mnu_switchto = new QMenu(m_window.mainWindow);
    mnu_switchto->setObjectName(QStringLiteral("mnu_switchto"));
    // Entry 0 is made here and getDataBaseList reuses it rather than deleting it, so
    // mnu_availdb.first() can be used from now on.
    addSwitchEntry();
    mnu_forgetserver = new QMenu(mnu_switchto);
    mnu_forgetserver->setObjectName(QStringLiteral("mnu_forgetserver"));
    m_forgetSeparator = new QAction(mnu_switchto);
    m_forgetSeparator->setSeparator(true);
    mnu_moverec = new QMenu(m_window.mainWindow);
    mnu_moverec->setObjectName(QStringLiteral("mnu_moverec"));
    addMoveEntry();

    mnu_dbcreate = new QAction(m_window.mainWindow);
    mnu_dbcreate->setObjectName(QStringLiteral("mnu_dbcreate"));
    connect(mnu_dbcreate, &QAction::triggered, this, &DatabaseCommands::mnu_dbcreate_Click);
    for (int i = 0; i < 3; ++i) {
        mnu_dbops[i] = new QAction(m_window.mainWindow);
        mnu_dbops[i]->setObjectName(QStringLiteral("mnu_dbops_%1").arg(i));
        connect(mnu_dbops[i], &QAction::triggered, this, [this, i] { mnu_dbops_Click(i); });
    }

    // The title list's way back when the current file or table is gone.
    m_list.rebuildDatabaseMenu = [this] {
        getDataBaseList();
        return int(mnu_availdb.size());
    };
    m_list.databaseMenuCount = [this] { return int(mnu_availdb.size()); };
    m_list.switchToFirstDatabase = [this] {
        // When a switch finds its table gone, this is called at depth 1 and starts one further
        // switch, to entry 0. If that one fails too, the depth is 2 and the chain stops here
        // instead of recursing without end.
        if (m_switchDepth < 2)
            mnu_availdb_Click(0);
    };

    m_lister = new ServerLister(this);
    connect(m_lister, &ServerLister::listed, this, &DatabaseCommands::serverListed);
    // A server that could not be reached is asked again whenever the user
    // looks at the menu; its entry says so meanwhile.
    connect(mnu_switchto, &QMenu::aboutToShow, this, &DatabaseCommands::retryFailedServers);
}

QAction *DatabaseCommands::addSwitchEntry()
{
    // The index is captured for the click, so it must stay equal to the entry's position. It does
    // as long as entries are appended at the end and removed only from there, as getDataBaseList
    // does.
    const int index = int(mnu_availdb.size());
    auto *entry = new QAction(m_window.mainWindow);
    entry->setObjectName(QStringLiteral("mnu_availdb_%1").arg(index));
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, this, [this, entry, index](bool nowChecked) {
        // The click has already inverted the mark; the switch sets it.
        entry->setChecked(!nowChecked);
        mnu_availdb_Click(index);
    });
    mnu_switchto->addAction(entry);
    mnu_availdb.append(entry);
    return entry;
}

QAction *DatabaseCommands::addMoveEntry()
{
    const int index = int(mnu_avtables.size());
    auto *entry = new QAction(m_window.mainWindow);
    entry->setObjectName(QStringLiteral("mnu_avtables_%1").arg(index));
    connect(entry, &QAction::triggered, this, [this, index] { mnu_avtables_Click(index); });
    mnu_moverec->addAction(entry);
    mnu_avtables.append(entry);
    return entry;
}

void DatabaseCommands::setStatus(const QString &text)
{
    m_window.ucStatusLeft->setCaption(text);
}

// --- the two menus ------------------------------------------------------------

void DatabaseCommands::getDataBaseList()
{
    ConnectionState &conn = app().conn;
    // The database folder's files, then those beside an installed program.
    QList<std::pair<QString, QString>> files; // folder, file name
    QStringList folders{conn.dbFolder};
    const QString beside = notebookFolderBesideProgram();
    if (!beside.isEmpty())
        folders.append(beside);
    for (const QString &folder : std::as_const(folders))
        for (const QString &file :
             listDbFiles(folder).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            files.append({folder, file});
    // The servers have to be refreshed before the test below, which gives up the rebuild only when
    // there is neither a file nor a server.
    refreshServers();
    QMenu *data = m_window.mnu_dbfPopUp;
    if (files.isEmpty() && m_servers.isEmpty()) {
        fillForgetMenu();
        data->setEnabled(false);
        data->menuAction()->setEnabled(false);
        return;
    }
    // A file may have appeared since the menu was disabled.
    data->setEnabled(true);
    data->menuAction()->setEnabled(true);

    // Only entry 0 survives the rebuild. It is disabled until a table is found for it, so it
    // cannot be chosen from the menu while it still carries its former data.
    while (mnu_availdb.size() > 1)
        delete mnu_availdb.takeLast();
    mnu_availdb.first()->setEnabled(false);

    int n = 0;
    for (const auto &[folder, file] : std::as_const(files)) {
        const QString path = joinPath(folder, file);
        const QString connString = connStringForFile(path, conn);
        for (const QString &table : getTables(path, conn).split(QLatin1Char('|'))) {
            if (table.isEmpty() || !isSnippetTable(connString, table))
                continue;
            // n counts tables, not files: two files with 2 and 1 snippet tables give n = 3, the
            // first table in the reused entry 0 and the others in two new actions.
            QAction *entry = n == 0 ? mnu_availdb.first() : addSwitchEntry();
            entry->setText(databaseEntryCaption(file, table));
            entry->setData(path);
            entry->setChecked(false);
            entry->setEnabled(true);
            ++n;
        }
    }
    m_fileEntries = n;
    fillServerEntries(false);
}

void DatabaseCommands::setMoveToTables()
{
    const QStringList names = getTables(QString(), app().conn).split(QLatin1Char('|'));
    while (mnu_avtables.size() > 1)
        delete mnu_avtables.takeLast();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAction *entry = i == 0 ? mnu_avtables.first() : addMoveEntry();
        if (!names.at(i).isEmpty()) {
            entry->setText(names.at(i));
            entry->setEnabled(true);
        }
        entry->setEnabled(entry->text() != app().conn.table);
    }
}

void DatabaseCommands::checkCurrentEntry()
{
    const QString &current = app().conn.connString;
    const bool server = isServerConnString(current);
    const QString wanted = databaseEntryCaption(dataSourceName(), app().conn.table);
    // A server entry is matched by its connection string and table, a file entry by its caption
    // alone. The file test leaves out server entries, so an equal caption on one of them does not
    // count. Marks on other entries are not cleared here.
    for (QAction *entry : std::as_const(mnu_availdb)) {
        const bool match =
            server ? sameServerNotebook(entry->data().toString(), current) &&
                         entryTable(entry->text()) == app().conn.table
                   : !isServerConnString(entry->data().toString()) && entry->text() == wanted;
        if (match) {
            entry->setChecked(true);
            return;
        }
    }
}

int DatabaseCommands::checkedEntry() const
{
    for (qsizetype i = 0; i < mnu_availdb.size(); ++i) {
        if (mnu_availdb.at(i)->isChecked())
            return int(i);
    }
    return -1;
}

// --- switching ----------------------------------------------------------------

void DatabaseCommands::fillMissingDigests()
{
    m_commands.fillMissingDigests();
}

void DatabaseCommands::mnu_availdb_Click(int index)
{
    if (index < 0 || index >= mnu_availdb.size())
        return;
    // The checked entry is the open database, so choosing it does nothing. This relies on the
    // click handler having put the mark back: without that, a click on the open entry would find
    // it unchecked and open it again.
    QAction *entry = mnu_availdb.at(index);
    // Entry 0 names no database until a listing filled it; a server that
    // is being asked or cannot be reached names none either.
    if (entry->isChecked() || entry->data().toString().isEmpty())
        return;

    MainState &state = m_window.state();
    // Edits that cannot be kept keep the window on their database.
    if (!m_window.txtTarget()->isEmpty() && state.modified && !storePendingEdits(m_window))
        return;

    const QString data = entry->data().toString();
    const QString connString =
        isServerConnString(data) ? data : connStringForFile(data, app().conn);
    const QString caption = entry->text();
    if (!caption.contains(kSeparator))
        return;
    // The entries stay as they are until the switch is done.
    ++m_switchDepth;
    const bool discovered = switchConnection(connString, entryTable(caption));
    --m_switchDepth;
    // After a failed switch the marks stay as they are, since a nested switch to entry 0 may have
    // set them already. A rebuild during the switch can delete the entry, so its pointer is looked
    // up in the list before it is used.
    if (discovered) {
        for (QAction *other : std::as_const(mnu_availdb))
            other->setChecked(false);
        if (mnu_availdb.contains(entry))
            entry->setChecked(true);
    }
    // Only the outermost switch catches up on a server answer that was held back, because a nested
    // one would replace entries the outer call still works with.
    if (m_switchDepth == 0 && m_serverEntriesStale)
        fillServerEntries(true);
    m_window.placeBoxFrames();
}

bool DatabaseCommands::switchConnection(const QString &connString, const QString &table)
{
    ConnectionState &conn = app().conn;
    // A server notebook left for another one stays in the menu, although
    // dbConn names it no longer.
    if (isServerConnString(conn.connString))
        rememberServerConn(conn.connString);
    conn.connString = splitConnString(connString, 1, conn);
    conn.table = table;
    writeSetting(Setting::dbConn, connString);
    writeSetting(Setting::dbTable, conn.table);

    MainState &state = m_window.state();
    m_list.clearSelection();
    m_window.showInlineResults(false);
    state.clearDisplayedRecord();
    // On false, app().conn and the settings already name the new target, or the one a nested
    // switch chose; nothing is put back here.
    if (!m_list.getFieldList())
        return false;
    m_list.getRecSet();
    if (state.digestMissing)
        fillMissingDigests();
    setMoveToTables();
    return true;
}

// --- new database and the table commands ------------------------------------------

void DatabaseCommands::mnu_dbcreate_Click()
{
    QString &slot = m_window.state().exchangeSlot;
    // The slot carries a marker into the dialog and the answer back. If it still holds the marker
    // afterwards, no name was given and the command ends.
    slot = frmInput::databaseMarker();
    frmInput::ask(slot, m_window.mainWindow);
    if (slot == frmInput::databaseMarker())
        return;
    QString name = slot;
    slot.clear();
    if (name.isEmpty())
        return;
    // "notes" becomes "notes.mdb", while "notes.MDB" stays as typed because the test ignores case.
    // The test looks at the whole name, not just its end.
    if (!name.contains(QStringLiteral(".mdb"), Qt::CaseInsensitive))
        name += QStringLiteral(".mdb");

    const ConnectionState &conn = app().conn;
    const CreateDatabaseResult created =
        createDatabase(name, conn.dbFolder, conn.templateId, app().chinese);
    if (created.table.isEmpty()) {
        ask(created.messageText(), PromptButtons::Ok, PromptIcon::Information, PromptAnswer::Ok);
        return;
    }
    const QString createdText = L("New database file created: ", "数据库文件新建成功: ") + name;
    setStatus(createdText);

    getDataBaseList();
    const QString wanted = databaseEntryCaption(name, created.table);
    for (int i = 0; i < mnu_availdb.size(); ++i) {
        if (mnu_availdb.at(i)->text() == wanted)
            mnu_availdb_Click(i);
    }
    // The switch's search reports its count; the new file is the news. When
    // the switch could not keep the pane's edits, their reason stays instead.
    const int checked = checkedEntry();
    if (checked >= 0 && mnu_availdb.at(checked)->text() == wanted)
        setStatus(createdText);
}

void DatabaseCommands::mnu_dbops_Click(int index)
{
    switch (index) {
    case 0:
        createTable();
        break;
    case 1:
        renameTable();
        break;
    case 2:
        dropTable();
        break;
    default:
        break;
    }
}

void DatabaseCommands::createTable()
{
    QString &slot = m_window.state().exchangeSlot;
    // The slot is cleared before the dialog so that a leftover from an earlier command is not
    // taken for an answer, and again once the name is copied.
    slot.clear();
    frmInput::ask(slot, m_window.mainWindow);
    const QString name = slot;
    slot.clear();
    if (name.isEmpty())
        return;

    const qint64 e = copyTableStructure(app().conn, name);
    if (e == 0) {
        m_tableMade = name;
        getDataBaseList();
        m_tableMade.clear();
        setMoveToTables();
        for (int i = 0; i < mnu_availdb.size(); ++i) {
            if (entryTable(mnu_availdb.at(i)->text()) == name)
                mnu_availdb_Click(i);
        }
        return;
    }
    QString message = L("Failed to create new table: ", "新增数据表失败, ");
    if (e == kErrTableExists)
        message += L("named table already existed. ", "同名表已存在 ");
    ask(message + QString::number(e), PromptButtons::Ok, PromptIcon::Exclamation, PromptAnswer::Ok);
    setStatus(message);
}

void DatabaseCommands::renameTable()
{
    ConnectionState &conn = app().conn;
    const QString oldName = conn.table;
    QString &slot = m_window.state().exchangeSlot;
    slot.clear();
    if (oldName.isEmpty())
        return;
    frmInput::ask(slot, m_window.mainWindow);
    const QString newName = slot;
    slot.clear();
    if (newName.isEmpty() || newName == oldName)
        return;

    // The qualifier selects the free function; a plain renameTable would find this member, which
    // takes no arguments.
    const qint64 e = zettors::renameTable(conn, oldName, newName);
    if (e != 0) {
        ask(QString::number(e), PromptButtons::Ok, PromptIcon::Exclamation, PromptAnswer::Ok,
            QStringLiteral("Error"));
        return;
    }
    const int checked = checkedEntry();
    if (checked >= 0) {
        QAction *entry = mnu_availdb.at(checked);
        QString caption = entry->text();
        caption.replace(kSeparator + oldName, kSeparator + newName);
        entry->setText(caption);
    }
    if (isServerConnString(conn.connString))
        currentServerTableRenamed(oldName, newName);
    conn.table = newName;
    // The next start opens the table under its new name.
    writeSetting(Setting::dbTable, newName);
    m_window.mainWindow->setWindowTitle(QStringLiteral("Zettors - <") + dataSourceName() +
                                        kSeparator + conn.table + QStringLiteral(">"));
}

void DatabaseCommands::dropTable()
{
    // The table comes from the checked entry but is dropped through app().conn, so the mark must
    // agree with the open connection. Without a mark the command does nothing.
    const int checked = checkedEntry();
    if (checked < 0)
        return;
    const QString caption = mnu_availdb.at(checked)->text();
    const QString file = entryFile(caption);
    const QString table = entryTable(caption);
    if (table.isEmpty())
        return;

    const QString question = app().chinese
                                 ? QStringLiteral("确实要从数据库 ") + file +
                                       QStringLiteral(" 中删除表 ") + table + QStringLiteral(" 吗?")
                                 : QStringLiteral("Are you sure to drop table ") + table +
                                       QStringLiteral(" from ") + file + QStringLiteral("?");
    if (ask(question, PromptButtons::YesNo, PromptIcon::Information, PromptAnswer::Yes) !=
        PromptAnswer::Yes)
        return;

    const qint64 e = zettors::dropTable(app().conn, table);
    if (e != 0)
        ask(QString::number(e), PromptButtons::Ok, PromptIcon::Exclamation, PromptAnswer::Ok,
            QStringLiteral("Error"));
    else
        m_tableDropped = table;
    // The rebuild and the switch to entry 0 run after a failed drop too. The rebuild clears the
    // marks on file entries, so such an entry 0 is not refused as already open.
    getDataBaseList();
    m_tableDropped.clear();
    setMoveToTables();
    mnu_availdb_Click(0);
}

// --- Move to ------------------------------------------------------------------------

void DatabaseCommands::selectOnly(int index)
{
    m_list.clearSelection();
    m_list.selectItem(index);
    m_list.setCurrentItem(index);
}

void DatabaseCommands::mnu_avtables_Click(int index)
{
    if (index < 0 || index >= mnu_avtables.size())
        return;
    // Edits are stored first so that the copy includes them, and the move is given up when they
    // cannot be kept.
    if (!storePendingEdits(m_window))
        return;

    const QList<int> selected = m_list.getSelItems();
    // Rows are turned into record ids before anything is removed, because removing a row shifts
    // the ones after it.
    QList<qint32> ids;
    ids.reserve(selected.size());
    for (int row : selected)
        ids.append(m_list.listItemId(row));
    const QString target = mnu_avtables.at(index)->text();

    bool moved = false;
    // Copying comes before deleting, so a failure between the two leaves the records in both
    // tables rather than in neither. The list loses its rows only after both steps succeed.
    const EngineError copied = copyRecords(app().conn, target, ids);
    if (copied.isError()) {
        setStatus(L("Failed to copy records.", "记录复制失败。"));
    } else if (delRecord(app().conn, ids).error.isError()) {
        setStatus(L("Failed to delete source records.", "源记录删除失败。"));
    } else {
        moved = true;
        m_list.removeItems(selected);
        const QString count = QString::number(selected.size());
        setStatus(app().chinese ? count + QStringLiteral(" 条记录已移动至 ") + target
                                : count + QStringLiteral(" record(s) moved to ") + target);
    }

    // The row that moved into the gap gets selected. With ten rows and rows 2 and 3 moved, eight
    // remain and row 2 is the former row 4. With rows 8 and 9 moved, first is 8, no such row
    // remains, and the last one, row 7, is taken. After a failure first is 0.
    const int first = moved && !selected.isEmpty() ? selected.first() : 0;
    if (m_list.count() > first) {
        selectOnly(first);
    } else if (m_list.count() == 0) {
        clearShownRecord(m_window);
    } else {
        selectOnly(m_list.count() - 1);
    }
}

} // namespace zettors
