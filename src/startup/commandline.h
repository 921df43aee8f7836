#pragma once

// The command line of a start, and the messages a second start sends to the
// running instance.
//
// The shell has already split the command line into arguments, so a switch is
// a whole first argument: "/add" or "--add", "/import" or "--import". An
// absolute path that merely begins with those letters ("/addresses.txt",
// "/imports/a.txt") is a path.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zettors
{

enum class StartSwitch { None, Add, Import };

// The switch the first argument names. The first start compares exactly
// (case-sensitive); a second start ignores letter case.
StartSwitch startSwitch(const QStringList &arguments, bool ignoreCase);

// What the running window does with the command line of its own start, in
// this order: insert the clipboard as a record with addLink (when add is set
// and the clipboard holds text), import importFolder as a folder (when it
// names one), then for every entry of paths import it as a file or a folder
// when it names one (the rest, such as the switches themselves, are skipped).
// When the text after /import names a folder, paths is empty: the folder is
// imported once.
struct FirstStartPlan {
    bool add = false;
    QString addLink;
    QString importFolder;
    QStringList paths;
};
FirstStartPlan planFirstStart(const QStringList &arguments);

// What a second start hands over. With add set, only the link travels (the
// running window inserts the clipboard text with it); otherwise paths go into
// the hand-over file, made absolute against the second start's own working
// folder, since the running instance has another one.
struct SecondStartPlan {
    bool add = false;
    QString addLink;
    QStringList paths;
};
SecondStartPlan planSecondStart(const QStringList &arguments, const QString &workingFolder);

// The hand-over file's text: the paths, one per line, joined by CR LF.
QString handOverText(const QStringList &paths);
// The lines of the hand-over file, read in the ANSI code page (the way a
// second start writes it); empty when there is no such file.
QStringList readHandOverPaths(const QString &handOverFile);

// One message line from a second start. Lines are UTF-8 and end with LF;
// a verb, and for some verbs a TAB and an escaped argument.
struct HandOverMessage {
    enum class Kind { Activate, AddLink, PasteNew };
    Kind kind = Kind::Activate;
    QString argument; // Activate: the start-up token (may be empty); AddLink: the link
    bool operator==(const HandOverMessage &) const = default;
};

// The longest line either side accepts, the line end included.
inline constexpr qsizetype kMaxHandOverLine = 64 * 1024;

QByteArray encodeHandOverMessage(const HandOverMessage &message);
// Strict: the exact verb, the exact argument form, valid UTF-8, no stray
// control characters, no over-long line. Anything else gives nothing.
std::optional<HandOverMessage> parseHandOverMessage(const QByteArray &line);

// The messages of a second start, in order: activate; then either the link, or
// (only when pathsWritten, that is the hand-over file is complete) Paste New.
QList<HandOverMessage> secondStartMessages(const SecondStartPlan &plan, const QString &token,
                                           bool pathsWritten);

} // namespace zettors
