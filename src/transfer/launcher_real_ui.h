#pragma once

#include "widgets/launcher.h"

namespace zettors
{

// The launcher the program runs with: the desktop's opener for files and
// addresses, the file manager over D-Bus, and the editor of the `editor`
// setting (else the desktop's application for the file).
class DesktopLauncher final : public Launcher
{
public:
    int open(const QString &fileOrAddress, const QString &workingFolder) override;
    // org.freedesktop.FileManager1.ShowItems; without a file manager that
    // answers, the containing folder is opened instead.
    bool showInFileManager(const QString &path) override;
    bool startEditor(const QString &file) override;
};

// The current launcher, or a DesktopLauncher when none is installed.
Launcher &launcherInUse();

} // namespace zettors
