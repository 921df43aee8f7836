#include "store/dblocation.h"

#include "startup/filehelpers.h"
#include "store/tables.h"

namespace zettors
{

DbLocation chooseDatabase(const DbLocationInput &input)
{
    DbLocation result;
    ConnectionState &state = result.state;
    state.templateId = input.templateId;

    // The database folder is not known yet, so a bare file name in the
    // setting resolves against the root and is normally not found.
    const QString conn = input.dbConn;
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

    state.table = input.dbTable;
    if (state.table.isEmpty())
        state.table = getFirstTable(state.connString);
    return result;
}

} // namespace zettors
