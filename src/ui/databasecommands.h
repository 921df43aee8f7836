#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace zettors
{

class ServerLister;
struct ServerListing;
class MainControls;
class TitleList;
class WindowCommands;

// The database menu (Switch to) and the Move-to menu, the switch between
// databases and tables, New Database, the table commands and moving records
// to another table. The window owns it (a child object).
//
// Switch-to entries: caption "<file> - <table>", data = the file's full path;
// after the files, the server notebooks (knownServerConns), each with its
// snippet tables: caption "<server/database> - <table>", data = the
// connection string. Every server, the current one too, is asked on a
// worker thread: until it answers, and when it cannot be reached, it shows
// as one disabled entry that says so; the current one shows the tables
// heard before and the one in use meanwhile. Entry 0 always exists.
class DatabaseCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatabaseCommands)

public:
    explicit DatabaseCommands(WindowCommands &commands);

    // Rebuilds the database menu: one entry per snippet table of every
    // database file in the database folder. With no database file at all the
    // Data menu is disabled and the entries stay as they were.
    void getDataBaseList();
    // Rebuilds the Move-to menu: every table of the current database, the
    // current one disabled.
    void setMoveToTables();
    // Switches to the database and table of entry index.
    void mnu_availdb_Click(int index);
    void mnu_dbcreate_Click();
    // 0 Create Table, 1 Rename Table, 2 Drop Table.
    void mnu_dbops_Click(int index);
    // Moves the selected records into the table of Move-to entry index.
    void mnu_avtables_Click(int index);

    // Checks the first entry of the current connection and table (start-up).
    void checkCurrentEntry();
    // Opens a server notebook the options dialog was given: its first
    // snippet table ("snippets" when it has none), remembered in the menu
    // from now on. False with the reason when the pane's edits cannot be
    // kept or the server cannot be opened; nothing changes then.
    bool openServerNotebook(const QString &connString, QString &problem);
    int checkedEntry() const; // -1 when none

    QMenu *mnu_switchto = nullptr;
    QList<QAction *> mnu_availdb;
    // After the entries, when a server other than the one in use is listed:
    // one entry per such server, which takes it out of the menu.
    QMenu *mnu_forgetserver = nullptr;
    QMenu *mnu_moverec = nullptr;
    QList<QAction *> mnu_avtables;
    QAction *mnu_dbcreate = nullptr;
    QAction *mnu_dbops[3] = {};

private:
    QAction *addSwitchEntry();
    QAction *addMoveEntry();
    void createTable();
    void renameTable();
    void dropTable();
    void setStatus(const QString &text);
    void selectOnly(int index);

    void fillMissingDigests();

    // The server part of the menu.
    struct ServerEntry {
        enum class Kind { Asking, Listed, Failed };
        QString connString;
        Kind kind = Kind::Asking;
        QStringList tables;
        QString message;   // why it failed
        quint64 token = 0; // of the newest question; older answers are dropped
    };
    void refreshServers();
    // The current server's entry until its answer comes.
    void showCurrentServer(ServerEntry &server, const QString &table);
    void currentServerTableRenamed(const QString &oldName, const QString &newName);
    void askServer(ServerEntry &server);
    void serverListed(const QString &connString, quint64 token, const ServerListing &listing);
    void retryFailedServers();
    // Recreates the entries after the files' from m_servers; with keepCheck
    // the entry of the current connection and table stays checked.
    void fillServerEntries(bool keepCheck);
    bool switchConnection(const QString &connString, const QString &table);
    void fillForgetMenu();
    // Asks first; the entries are rebuilt without it.
    void forgetServer(const QString &connString);

    WindowCommands &m_commands;
    MainControls &m_window;
    TitleList &m_list;
    // A switch that ends in a further switch to the first entry (the file or
    // table of the entry is gone) does not start yet another one.
    int m_switchDepth = 0;
    QList<ServerEntry> m_servers;
    int m_fileEntries = 0; // entries before the servers'
    ServerLister *m_lister = nullptr;
    QAction *m_forgetSeparator = nullptr;
    quint64 m_lastToken = 0;
    // An answer that came while a command was using the entries.
    bool m_serverEntriesStale = false;
    // A table this window just created or dropped on the current server,
    // while the menu is rebuilt after it.
    QString m_tableMade;
    QString m_tableDropped;
};

// "<file> - <table>": the caption of a database menu entry.
QString databaseEntryCaption(const QString &file, const QString &table);
// The caption's table part: the text after its last " - "; empty without one.
QString entryTable(const QString &caption);
// The caption's file part: the text before its last " - "; the whole caption without one.
QString entryFile(const QString &caption);
// The name a server notebook has in the database menu: "server/database".
QString serverEntryName(const QString &connString);

} // namespace zettors
