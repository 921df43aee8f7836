// splitCommandLine against a plain tokeniser, and splitConnString's three
// parts checked against each other, over texts built from tokens.

#include "common/fuzzsupport.h"
#include "startup/connstring.h"
#include "startup/filehelpers.h"

#include <QStringList>

using namespace zettors;
using namespace zettors::fuzz;

namespace
{

constexpr qsizetype kMaxInput = 4096;
const QString kCrLf = QStringLiteral("\r\n");

// The line without its outer blanks, split into arguments at blanks outside
// double quotes, the quotes dropped, empty arguments left out.
QString referenceSplit(QString text)
{
    // Only U+0020 counts as a blank here; a tab stays a character of its argument.
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);
    QStringList arguments;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            // A quote only switches the state and is not copied, so it can open in the middle of
            // an argument: c"d e"f gives the single argument "cd ef". After an unclosed quote,
            // blanks belong to the last argument up to the end of the text.
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            // Two blanks in a row, or a pair of quotes with nothing inside, add an empty string
            // here; all of them are removed in one go after the loop.
            arguments << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // No blank follows the last argument, so it is added after the loop.
    arguments << current;
    arguments.removeAll(QString());
    return arguments.join(kCrLf);
}

// The first two checks hold for any text. The comparison with the reference is made only where a
// line break in the result can be nothing but a separator.
void checkCommandLine(const QString &text)
{
    const QString lines = splitCommandLine(text);
    require(!lines.contains(u'"'), "a quote left in " + visible(lines));
    require(!lines.startsWith(kCrLf) && !lines.endsWith(kCrLf) && !lines.contains(kCrLf + kCrLf),
            "an empty line in " + visible(lines));
    // Line breaks inside an argument would read as separators; the plain
    // tokeniser only speaks for texts without them.
    if (!text.contains(u'\r') && !text.contains(u'\n')) {
        const QString expected = referenceSplit(text);
        if (lines != expected)
            fail(QString("splitCommandLine %1\n  expected %2\n  actual   %3")
                     .arg(visible(text), visible(expected), visible(lines)));
    }
}

// Checks the parts against each other instead of against expected texts. The table starts as "t",
// so its value afterwards tells whether the call took the connection for a server, which decides
// the rules that apply.
void checkConnString(const QString &conn, const QString &folder, int part)
{
    ConnectionState state;
    state.dbFolder = folder;
    state.table = QStringLiteral("t");
    // The fuzzed part is asked for first, on the fresh state, and the three valid parts after it
    // on the same state. Comparing them below shows that an earlier call does not alter a later
    // answer.
    const QString asked = splitConnString(conn, part, state);
    if (part < 1 || part > 3)
        require(asked.isEmpty(), "a part outside 1 to 3 is not empty");
    const QString whole = splitConnString(conn, 1, state);
    const QString name = splitConnString(conn, 2, state);
    const QString path = splitConnString(conn, 3, state);
    // With no connection string the remaining checks have nothing to compare, so the function ends
    // here once the table is known to be unchanged.
    if (conn.isEmpty()) {
        require(whole.isEmpty() && name.isEmpty() && path.isEmpty() && state.table == u"t",
                "an empty connection string has parts");
        return;
    }
    if (part >= 1 && part <= 3)
        require(asked == (part == 1 ? whole : part == 2 ? name : path), "parts differ per call");
    const QString where = visible(conn) + " in " + visible(folder);
    require(path.endsWith(name), "the path does not end in the name: " + where);
    require(whole.contains(path), "the connection string lacks its path: " + where);
    // A server has no file to resolve against the folder: its name and path are the same, and the
    // string comes back as it was given.
    if (state.table == QLatin1String(kServerTable)) {
        require(name == path && whole == conn, "a server's parts differ: " + where);
    } else {
        require(state.table == u"t", "the table was changed for a file: " + where);
        require(!name.contains(u'/'), "a file name with a folder: " + where);
        require(!path.endsWith(u' '), "a path with trailing blanks: " + where);
    }
    // Resolving again changes nothing: the path is already whole. (A folder
    // with ";" or "=" in its name cannot stand in a connection string as it is.)
    ConnectionState again = state;
    if (path.contains(u'/') && !folder.contains(u';') && !folder.contains(u'='))
        require(splitConnString(whole, 3, again) == path,
                "resolving twice moves the path: " + where);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    writeSeedsIfAsked([](const SeedAdder &add) {
        // mode, part, folder, NUL, text
        auto seed = [&](char mode, char part, const QByteArray &folder, const QByteArray &text) {
            // The part byte is stored one higher than the part it asks for, as the entry point
            // subtracts 1: 2 asks for part 1, and 7 wraps round to part 0.
            add(QByteArray(1, mode) + part + folder + '\0' + text);
        };
        seed(0, 0, "", "  /add  \"a b\"  c\"d e\"f  \"\"  x ");
        seed(0, 0, "", "\"/import\" \"/home/me/My Notes\" /tmp/a.txt");
        seed(0, 0, "", "a\r\n b \"\r\n\" \"unclosed quote");
        seed(1, 1, "/db", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Zettors.mdb");
        seed(1, 2, "/db/",
             "Provider=Microsoft.ACE.OLEDB.12.0; Data Source=/home/a b/x.accdb  ;X=1");
        seed(1, 3, "/", "data source=notes.xlsx;Extended Properties=\"Excel 12.0\"");
        seed(1, 3, "/db", "Server=host;Data Source=db.example;Initial Catalog=z");
        seed(1, 2, "", "plain.mdb");
        seed(1, 1, "/db", "Data Source=a.mdb;Data Source=b.mdb");
        seed(1, 7, "/db", "x=y;Data Source=.csv");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    const uint8_t mode = input.byte();
    // Gives -1 to 4, so the valid parts 1 to 3 are met along with values on both sides of them: a
    // byte of 4 gives 3, a byte of 6 gives -1.
    const int part = int(input.byte() % 6) - 1;
    // Part and folder are read in both modes, though only the connection check uses them, so the
    // input has one layout and the text starts after the same NUL.
    const QString folder = tokenText(input.upTo('\0'));
    const QByteArray rest = input.rest();
    if (rest.size() > kMaxInput)
        return 0;
    const QString text = tokenText(rest);
    if (mode % 2 == 0)
        checkCommandLine(text);
    else
        checkConnString(text, folder, part);
    return 0;
}
