#pragma once

// The user's private runtime folder, where the single-instance socket lives:
// $XDG_RUNTIME_DIR when it is private, else <temp>/zettors-<uid>, made with
// mode 0700 (sessions started without a login manager, su and cron leave
// $XDG_RUNTIME_DIR unset).

#include <QString>

namespace zettors
{

// A folder that exists, is no symbolic link, belongs to this user and lets
// nobody else in.
bool isPrivateFolder(const QString &folder);

// The private runtime folder, made when needed; empty when none can be had.
QString privateRuntimeFolder();

// When $XDG_RUNTIME_DIR is unset or empty, points it at privateRuntimeFolder()
// for this process, so Qt's own look-ups find a proper folder instead of
// warning and making one of theirs. Call before the application object.
void settleRuntimeFolder();

} // namespace zettors
