#pragma once

// Statements that run for minutes (a large table's indexes), on a server
// connection of their own, so that a worker can be stopped in the middle.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <utility>

namespace zettors
{

// Runs the statements in order on a new connection with libpq's
// keyword/value pairs; stops at the first failure. Setting stop cancels the
// running statement. False with the server's message (or why it was not
// reached) in error.
bool runOnOwnServerConnection(const QList<std::pair<QByteArray, QByteArray>> &parameters,
                              const QStringList &statements, const std::atomic_bool &stop,
                              QString &error);

} // namespace zettors
