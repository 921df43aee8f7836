#pragma once

// The password checks of the RC4 encryption of the binary office formats:
// whether a password fits a file's salt and encrypted verifier, without
// decrypting anything else. The older form (encryption header version 1.1)
// derives its key with MD5, the CryptoAPI form (versions 2.2 to 4.2) with
// SHA-1.

#include <QByteArray>
#include <QString>

namespace zettors
{

// `salt`, `verifier` and `verifierHash` are the header's three 16-byte fields.
bool rc4PasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                        const QByteArray &verifierHash, const QString &password);
// `verifierHash` is 20 bytes here; `keyBits` 40 to 128.
bool rc4CryptoApiPasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                                 const QByteArray &verifierHash, int keyBits,
                                 const QString &password);

} // namespace zettors
