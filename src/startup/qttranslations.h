#pragma once

// Qt's own texts (the buttons of a message box, the folder dialog, the
// standard context menus of the text boxes) come from Qt's translations, not
// from the program's pairs. For the Chinese interface they are loaded from
// Qt's translations folder (Debian's qt6-translations-l10n) so no English
// word is left on the screen.

#include <QString>

class QCoreApplication;

namespace zettors
{

// The folder Qt's translation files lie in.
QString qtTranslationsFolder();

// Installs Qt's translations for the interface language into the
// application: Chinese (China) when `chinese`, none otherwise (Qt's texts are
// English). True when they were found and installed, or when none are
// needed. Installing again replaces the earlier ones.
bool installQtTranslations(QCoreApplication &application, bool chinese,
                           const QString &folder = qtTranslationsFolder());

} // namespace zettors
