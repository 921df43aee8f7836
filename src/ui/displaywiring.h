#pragma once

namespace zettors
{

class frmMain;
struct InitialisationSteps;

// Joins the display to the main window: the Ctrl+wheel zoom and the window
// icon at once (window creation), with the program icon copied into the
// user's icon theme for the desktop entries; reading, building and restoring the
// display settings, the label character set and the text margins as steps of
// the initialisation; and, once the menu tree exists, Help and Options open
// the options dialog. Call it after creating the window and before
// initialiseWindow.
void attachDisplay(frmMain &window, InitialisationSteps &steps);

// The options dialog, modal, on a tab (0 Options, 3 About). OK with another
// folder makes it the database folder, rebuilds the database and Move-to
// menus and switches to the first database listed there.
void showOptionsDialog(frmMain &window, int tab);

} // namespace zettors
