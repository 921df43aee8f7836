#include "store/dblocation.h"

#include "startup/appstate.h"
#include "startup/bilingual.h"
#include "startup/filehelpers.h"
#include "startup/serverconnstring.h"
#include "store/engine.h"
#include "store/tables.h"

#include <QFileInfo>

namespace zettors
{

QString notebookFolderBesideProgram()
{
    if (app().portable || app().programFile.isEmpty())
        return {};
    const QString folder = QFileInfo(app().programFile).absolutePath();
    if (QFileInfo(folder) == QFileInfo(app().conn.dbFolder) || listDbFiles(folder).isEmpty())
        return {};
    return folder;
}

QString installedCopyNote()
{
    const QString beside = notebookFolderBesideProgram();
    if (beside.isEmpty())
        return {};
    return L("This copy runs installed: its notebook is %1. The notebooks beside the program in %2 "
             "are listed in the database menu.",
             "本程序以安装方式运行: 笔记数据库为 %1。程序所在文件夹 %2 "
             "中的数据库列在数据库菜单中。")
        .arg(dataSourceOf(app().conn.connString), beside);
}

DbLocation chooseDatabase(const DbLocationInput &input)
{
    DbLocation result;
    ConnectionState &state = result.state;
    state.templateId = input.templateId;

    // The database folder is not known yet, so a bare file name in the
    // setting resolves against the root and is normally not found.
    const QString conn = input.dbConn;
    bool serverRefused = false;
    if (isServerConnString(conn)) {
        const Connection server(conn);
        if (server.isOpen()) {
            QString folder =
                input.dbParent ? input.dbParent(input.programFolder) : input.programFolder;
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            state.dbFolder = folder;
            state.connString = conn;
            state.table =
                input.dbTable.isEmpty() ? QString::fromLatin1(kServerTable) : input.dbTable;
            return result;
        }
        serverRefused = true;
        result.serverMessage = L("The server notebook could not be opened; the local notebook "
                                 "is open instead: %1 (%2)",
                                 "无法打开服务器上的笔记本, 已改用本地笔记本: %1 (%2)")
                                   .arg(server.error().description)
                                   .arg(server.error().number);
    }
    ConnectionState probe = state;
    const QString path = splitConnString(conn, 3, probe);

    if (!path.isEmpty() && fileExists(path)) {
        QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (input.dbParent)
            folder = input.dbParent(folder);
        // "/" stays the root; any other folder loses its trailing "/".
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        state.dbFolder = folder;
        state.connString = conn;
    } else {
        // A setting that names a folder is not used; the window says so.
        if (!path.isEmpty() && folderExists(path))
            result.settingProblem =
                L("The notebook setting names the folder %1, not a database file; the notebook of "
                  "the program folder was opened instead.",
                  "数据库设置指向文件夹 %1, 而不是数据库文件; 已改为打开程序文件夹中的数据库。")
                    .arg(path);
        state.dbFolder = input.programFolder;
        const QString first =
            listDbFiles(input.programFolder).section(QStringLiteral("\r\n"), 0, 0);
        QString file;
        if (first.isEmpty()) {
            result.createdDefault = true;
            const CreateDatabaseResult created =
                createDatabase(QString(), state.dbFolder, state.templateId, input.chinese);
            if (created.table.isEmpty())
                result.creationMessage = created.messageText();
            file = joinPath(state.dbFolder, QString::fromLatin1(kDefaultDbFile));
        } else {
            // The listed file with its folder: a bare name would be opened
            // relative to whatever the working directory happens to be.
            file = joinPath(state.dbFolder, first);
        }
        state.connString = connStringForFile(file, state);
    }

    // The table setting names a server table when the server was refused.
    state.table = serverRefused ? QString() : input.dbTable;
    if (state.table.isEmpty())
        state.table = getFirstTable(state.connString);
    return result;
}

} // namespace zettors
