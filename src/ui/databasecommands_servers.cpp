// The server notebooks of the database menu: listed after the files, asked
// for their tables without holding up the window, and opened from the
// options dialog.

#include "ui/databasecommands.h"

#include "browse/titlelist_ui.h"
#include "editing/recordio_ui.h"
#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/connstring.h"
#include "startup/serverconnlist.h"
#include "startup/serverconnstring.h"
#include "store/serverengine.h"
#include "store/serverlisting.h"
#include "ui/frmmain.h"
#include "widgets/prompt.h"
#include "widgets/recordtextbox.h"
#include "widgets/ucstatus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace zettors
{

namespace
{

QString askingCaption(const QString &name)
{
    return L("%1 (asking the server for its tables...)", "%1 (正在向服务器读取数据表...)")
        .arg(name);
}

QString failedCaption(const QString &name, const QString &message)
{
    // The caption names no table, so nothing takes it for one.
    QString reason = message;
    reason.replace(QStringLiteral(" - "), QStringLiteral(" – "));
    return L("%1 (cannot be reached: %2)", "%1 (无法连接: %2)").arg(name, reason);
}

} // namespace

QString serverEntryName(const QString &connString)
{
    return parseServerConnString(connString).displayName();
}

void DatabaseCommands::refreshServers()
{
    QList<ServerEntry> servers;
    const ConnectionState &current = app().conn;
    for (const QString &conn : knownServerConns()) {
        ServerEntry server;
        server.connString = conn;
        // What was heard before stands until the new answer comes.
        for (const ServerEntry &known : std::as_const(m_servers)) {
            if (sameServerNotebook(known.connString, conn)) {
                server = known;
                server.connString = conn;
                break;
            }
        }
        if (sameServerNotebook(conn, current.connString))
            showCurrentServer(server, current.table);
        askServer(server);
        servers.append(server);
    }
    m_servers = servers;
}

void DatabaseCommands::showCurrentServer(ServerEntry &server, const QString &table)
{
    // Even the server the window works on may have stopped answering, so it
    // is asked in the background as the others are. Meanwhile, while the
    // window's session with it stands, its tables are what was heard before
    // with the table in use and what this window just made or dropped.
    if (!hasServerSession(parseServerConnString(server.connString))) {
        server.kind = ServerEntry::Kind::Asking;
        return;
    }
    if (server.kind != ServerEntry::Kind::Listed)
        server.tables.clear();
    server.kind = ServerEntry::Kind::Listed;
    for (const QString &made : {table, m_tableMade}) {
        if (!made.isEmpty() && made != m_tableDropped && !server.tables.contains(made))
            server.tables.append(made);
    }
    if (!m_tableDropped.isEmpty())
        server.tables.removeAll(m_tableDropped);
}

void DatabaseCommands::currentServerTableRenamed(const QString &oldName, const QString &newName)
{
    for (ServerEntry &server : m_servers) {
        if (!sameServerNotebook(server.connString, app().conn.connString))
            continue;
        const qsizetype at = server.tables.indexOf(oldName);
        if (at >= 0)
            server.tables[at] = newName;
        // An answer already under way may name the old table.
        askServer(server);
    }
}

void DatabaseCommands::askServer(ServerEntry &server)
{
    if (server.kind == ServerEntry::Kind::Failed)
        server.kind = ServerEntry::Kind::Asking;
    server.token = ++m_lastToken;
    m_lister->list(server.connString, server.token);
}

void DatabaseCommands::retryFailedServers()
{
    bool asked = false;
    for (ServerEntry &server : m_servers) {
        if (server.kind == ServerEntry::Kind::Failed) {
            askServer(server);
            asked = true;
        }
    }
    if (asked)
        fillServerEntries(true);
}

void DatabaseCommands::serverListed(const QString &connString, quint64 token,
                                    const ServerListing &listing)
{
    bool changed = false;
    for (ServerEntry &server : m_servers) {
        if (server.token != token || !sameServerNotebook(server.connString, connString))
            continue;
        server.kind =
            listing.error.isError() ? ServerEntry::Kind::Failed : ServerEntry::Kind::Listed;
        server.tables = listing.tables;
        server.message = listing.error.description;
        changed = true;
    }
    if (!changed)
        return;
    // A switch under way still uses the entries; it fills them when it ends.
    if (m_switchDepth > 0) {
        m_serverEntriesStale = true;
        return;
    }
    fillServerEntries(true);
}

void DatabaseCommands::fillServerEntries(bool keepCheck)
{
    m_serverEntriesStale = false;
    const bool wasChecked = keepCheck && checkedEntry() >= 0;
    while (mnu_availdb.size() > qMax(1, m_fileEntries))
        delete mnu_availdb.takeLast();
    fillForgetMenu();
    if (m_fileEntries == 0 && m_servers.isEmpty())
        return;
    QMenu *data = m_window.mnu_dbfPopUp;
    data->setEnabled(true);
    data->menuAction()->setEnabled(true);

    int n = m_fileEntries;
    auto add = [this, &n](const QString &caption, const QString &connString) {
        QAction *entry = n == 0 ? mnu_availdb.first() : addSwitchEntry();
        entry->setText(caption);
        entry->setData(connString);
        entry->setChecked(false);
        entry->setEnabled(!connString.isEmpty());
        ++n;
    };
    for (const ServerEntry &server : std::as_const(m_servers)) {
        const QString name = serverEntryName(server.connString);
        switch (server.kind) {
        case ServerEntry::Kind::Asking:
            add(askingCaption(name), QString());
            break;
        case ServerEntry::Kind::Failed:
            add(failedCaption(name, server.message), QString());
            break;
        case ServerEntry::Kind::Listed: {
            // A server without a snippet table gets one on first use.
            const QStringList tables = server.tables.isEmpty()
                                           ? QStringList{QString::fromLatin1(kServerTable)}
                                           : server.tables;
            for (const QString &table : tables)
                add(databaseEntryCaption(name, table), server.connString);
            break;
        }
        }
    }
    if (wasChecked)
        checkCurrentEntry();
    fillForgetMenu();
}

void DatabaseCommands::fillForgetMenu()
{
    // Below the entries, so it moves down as they are added.
    mnu_switchto->removeAction(m_forgetSeparator);
    mnu_switchto->removeAction(mnu_forgetserver->menuAction());
    // The entry that was clicked may be the one running this: it goes later.
    for (QAction *old : mnu_forgetserver->actions()) {
        mnu_forgetserver->removeAction(old);
        old->setParent(nullptr);
        old->deleteLater();
    }
    for (const ServerEntry &server : std::as_const(m_servers)) {
        if (sameServerNotebook(server.connString, app().conn.connString))
            continue;
        QAction *entry = mnu_forgetserver->addAction(serverEntryName(server.connString));
        entry->setObjectName(
            QStringLiteral("mnu_forgetserver_%1").arg(mnu_forgetserver->actions().size() - 1));
        const QString connString = server.connString;
        connect(entry, &QAction::triggered, this,
                [this, connString] { forgetServer(connString); });
    }
    if (mnu_forgetserver->isEmpty())
        return;
    mnu_forgetserver->setTitle(L("&Forget Server", "移除服务器(&F)"));
    mnu_switchto->addAction(m_forgetSeparator);
    mnu_switchto->addMenu(mnu_forgetserver);
}

void DatabaseCommands::forgetServer(const QString &connString)
{
    const QString name = serverEntryName(connString);
    const QString question =
        L("Remove the server notebook %1 from the menu? Its tables stay on the server as they "
          "are; the options dialog can open it again.",
          "从菜单中移除服务器笔记本 %1 吗? 服务器上的数据表保持不变; 可在选项设置中重新打开。")
            .arg(name);
    if (ask(question, PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No) !=
        PromptAnswer::Yes)
        return;
    if (!forgetServerConn(connString, app().conn.connString)) {
        m_window.ucStatusLeft->setCaption(
            L("The settings file could not be written: %1 stays in the menu.",
              "无法写入设置文件: %1 仍保留在菜单中。")
                .arg(name));
        return;
    }
    getDataBaseList();
    checkCurrentEntry();
    m_window.ucStatusLeft->setCaption(
        L("%1 is no longer in the menu.", "%1 已从菜单中移除。").arg(name));
}

bool DatabaseCommands::openServerNotebook(const QString &connString, QString &problem)
{
    problem.clear();
    MainState &state = m_window.state();
    if (!m_window.txtTarget()->isEmpty() && state.modified && !storePendingEdits(m_window)) {
        problem = L("The edits in the pane could not be stored; the notebook stays as it is.",
                    "窗格中的修改无法保存, 笔记本保持不变。");
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerListing listing = listServerSnippetTables(connString);
    QApplication::restoreOverrideCursor();
    if (listing.error.isError()) {
        problem = L("The server notebook could not be opened: %1 (%2)",
                    "无法打开服务器上的笔记本: %1 (%2)")
                      .arg(listing.error.description)
                      .arg(listing.error.number);
        return false;
    }
    rememberServerConn(connString);
    const QString table =
        listing.tables.isEmpty() ? QString::fromLatin1(kServerTable) : listing.tables.first();
    ++m_switchDepth;
    const bool discovered = switchConnection(connString, table);
    --m_switchDepth;
    // What the server just said stands in the menu until its next answer.
    m_servers.removeIf([&connString](const ServerEntry &known) {
        return sameServerNotebook(known.connString, connString);
    });
    ServerEntry heard;
    heard.connString = connString;
    heard.kind = ServerEntry::Kind::Listed;
    heard.tables = listing.tables;
    m_servers.append(heard);
    getDataBaseList();
    if (discovered)
        checkCurrentEntry();
    m_window.placeBoxFrames();
    return true;
}

} // namespace zettors
