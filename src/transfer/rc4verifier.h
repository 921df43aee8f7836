#pragma once

// The password check of the older office encryption ("RC4", version 1.1 of
// the binary formats' encryption header): whether a password fits a file's
// salt and encrypted verifier, without decrypting anything else.

#include <QByteArray>
#include <QString>

namespace zettors
{

// `salt`, `verifier` and `verifierHash` are the header's three 16-byte fields.
bool rc4PasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                        const QByteArray &verifierHash, const QString &password);

} // namespace zettors
