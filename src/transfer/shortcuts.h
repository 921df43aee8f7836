#pragma once

// Launchers for the program: desktop entries (the desktop shortcut that starts
// it with /add, the application menu entry) and the file managers' menus that
// send selected files and folders to it.

#include <QString>
#include <QStringList>

#include <functional>

namespace zettors
{

// Special folders by their numbers: 0 the desktop, 9 the user's application
// entries ($XDG_DATA_HOME/applications), 37 the system program folder
// (/usr/bin). Empty for any other number.
QString getSpecialFolder(int number);

// Error numbers createShortcut and the send-to writers give.
inline constexpr qint64 kErrPathNotFound = 76; // the folder does not exist
inline constexpr qint64 kErrFileAccess = 75;   // the file could not be written

// One argument of a desktop entry's Exec key: quoted (as the Desktop Entry
// rules ask for any reserved character) with ", `, $ and \ escaped inside the
// quotes, "%" doubled, and the whole escaped again as a string value.
QString desktopExecArgument(const QString &argument, bool alwaysQuote = false);
// A string value of a desktop entry: \, newline, tab and return escaped.
QString desktopStringValue(const QString &text);
// A word for sh: in single quotes, a single quote written as '\''.
QString shellQuoted(const QString &text);

// Writes a desktop entry (Type=Application) that starts `targetPath` with the
// `arguments` (split like a command line) in `workingFolder`. A shortcut path
// ending in ".lnk" ends in ".desktop" instead; one without either gets
// ".desktop" added. An existing entry is replaced. The file is made
// executable (mode 755), then marked trusted with gio when gio is there (not
// every desktop has it; its failure does not count). Hot key and window style
// have no counterpart in a desktop entry. The icon is `iconLocation`, or the
// program's own icon name when that is empty; `description` becomes the
// comment. Returns 0, or kErrPathNotFound / kErrFileAccess.
qint64 createShortcut(const QString &shortcutPath, const QString &targetPath,
                      const QString &workingFolder, const QString &hotKey, qint16 windowStyle,
                      const QString &iconLocation, const QString &description,
                      const QString &arguments);

// The path createShortcut writes for a shortcut path.
QString desktopEntryPath(const QString &shortcutPath);

// The icon name desktop entries get when no icon is given.
QString programIconName();

// The send-to menus for the program at `programFile`: a Dolphin service menu
// ($XDG_DATA_HOME/kio/servicemenus/zettors.desktop) and a Nautilus script
// ($XDG_DATA_HOME/nautilus/scripts/Zettors), both executable. Returns 0 or the
// error number of the first one that failed.
// An entry that starts another copy whose program file exists is left as it
// is (that copy keeps it); a missing entry, or one whose program is gone, is
// written for this one.
qint64 createSendToEntries(const QString &programFile);
QString dolphinServiceMenuPath();
QString nautilusScriptPath();

// The program an entry written by createShortcut, createSendToEntries or the
// package starts: the first word of its Exec line (desktop entries) or of its
// exec line (the Nautilus script). Empty when the file cannot be read or
// names none.
QString launcherProgram(const QString &path);

// Whether the entry at `path` belongs to another copy: it starts a program
// other than `programFile` that still exists.
bool belongsToAnotherCopy(const QString &path, const QString &programFile);

// Re-points the send-to entries (and, with `menuEntry`, the application entry)
// whose program file no longer exists at `programFile`. Returns how many were
// rewritten.
int repointOrphanedEntries(const QString &programFile, const QString &menuEntry = QString());

// The first start's shortcut step: when the program folder lies on a fixed
// disk and the Shortcut setting's number is not 1, create the application
// entry (getSpecialFolder 9, the program name, ".lnk"; portable copies only,
// an installed copy has the one its package put in place) and the send-to
// menus, and store Shortcut = "1" when all of them were written. Entries of
// another existing copy are left alone. Once Shortcut is 1, every start on a
// fixed disk re-points the entries whose program is gone. A copy started from
// a removable or network drive never creates or takes them. Returns true when
// it created them now.
struct ShortcutStep {
    QString programFolder;
    QString programName;
    QString programFile;
    std::function<bool(const QString &)> isFixed; // empty: isFixedDisk
    bool menuEntry = true;                        // also write the application entry
};
bool runShortcutStep(const ShortcutStep &step);

// The folder `xdg-user-dir DESKTOP` names (the user's user-dirs.dirs, else
// ~/Desktop); Qt's reading of the same file when the tool is missing.
QString namedDesktopFolder();

// The desktop folder a shortcut can go to: the named one when it is a folder
// other than the home folder itself (xdg-user-dirs points the desktop at the
// home folder when the user has none). Empty otherwise.
QString usableDesktopFolder(const QString &named);

// The desktop shortcut that starts the program with /add:
// <desktop folder>/<program name>.desktop. Returns createShortcut's result;
// the status text for success is desktopLinkCreatedText().
qint64 createDesktopLink(const QString &desktopFolder, const QString &programFolder,
                         const QString &programName, const QString &programFile);
QString desktopLinkCreatedText();

// The XDG data folder ($XDG_DATA_HOME, else ~/.local/share).
QString xdgDataHome();

} // namespace zettors
