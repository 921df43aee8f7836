#pragma once

#include <QList>
#include <QString>

namespace zettors
{

// The menu tree as data: every menu, its entries in order, their captions in
// both languages, keys and first states. The menu tree builder turns this
// into menus; nothing else holds a caption or a key of a menu entry.
struct MenuEntrySpec {
    enum class Kind {
        Action,    // a command entry (a QAction named `name`)
        Separator, // a named separator entry
        Submenu,   // a QMenu named `name`; its entries follow up to SubmenuEnd
        SubmenuEnd
    };
    enum Flag : unsigned {
        None = 0,
        Checkable = 1,
        Checked = 2, // implies Checkable
        Hidden = 4,  // not visible at start
    };
    Kind kind = Kind::Action;
    const char *name = "";
    const char *english = "";
    const char *chinese = nullptr; // nullptr: the English caption in both languages
    const char *key = "";          // portable key text ("Ctrl+G"); empty: none
    unsigned flags = None;
};

// A top-level menu: a drop-down of the bar, a menu at its right end, or a
// popup that only ever opens at the pointer or under a label.
struct MenuSpec {
    enum class Place { Bar, RightEnd, Popup };
    Place place = Place::Bar;
    const char *name = "";
    const char *english = "";
    const char *chinese = nullptr;
    QList<MenuEntrySpec> entries;
};

// In menu bar order: Home, Edit, Data; then the right end ("f", "s"); then the
// popups. The command bar and the help entry are separate (below).
const QList<MenuSpec> &menuTable();

// The command bar: mnu_top_0 .. mnu_top_11, one symbol each, in bar order.
struct CommandBarSpec {
    const char *caption;
    bool hidden; // at start
};
const QList<CommandBarSpec> &commandBarTable();

// The help entry "?" at the very right of the bar.
inline constexpr char kHelpEntryName[] = "mnu_help";

} // namespace zettors
