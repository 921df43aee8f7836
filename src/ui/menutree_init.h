#pragma once

#include "startup/commandline.h"

#include <QStringList>

#include <functional>

namespace zettors
{

class frmMain;

// The pieces of the main window's initialisation that other parts of the
// program carry out. Each may stay empty; then that step is left out.
struct InitialisationSteps {
    std::function<void()> readDisplaySettings;  // fontName, fontSize, foreColor, backColor
    std::function<void()> buildFontMenus;       // font list and menu, size list and menu
    std::function<void()> applyDisplaySettings; // stored size and font, then the colours
    std::function<void()> setTextMargins;       // label character set, text margins 1 and 1
    QStringList arguments;                      // this start's command line, without the program
    // /import and the paths of the command line (the import work installs it).
    std::function<void(const FirstStartPlan &)> importArguments;
    std::function<void()> buildRegExMenu; // the regular-expression submenu
};

// Everything the main window does once, after its creation, in this order:
// the database and Move-to menus, the popups and the command bar's hidden
// entries, the list fonts, Order by Title from the settings, the display
// settings, the check on the current database entry, the font menus, the box
// frames, the stored font and colours, the captions, the first search (with
// the digest fill and the command line), the text margins and the
// regular-expression menu. Builds the command classes and the menu tree first
// when they are not there yet.
void initialiseWindow(frmMain &window, const InitialisationSteps &steps = {});

// Start-up: initialises the window and shows it. False when the window was
// closed (or Exit chosen) while this start's command line ran; then it stays
// closed and the program ends.
bool openMainWindow(frmMain &window, const InitialisationSteps &steps);

} // namespace zettors
