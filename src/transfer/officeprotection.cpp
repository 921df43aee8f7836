#include "transfer/officeprotection.h"

#include "startup/filehelpers.h"
#include "transfer/compoundfile.h"
#include "transfer/rc4verifier.h"

#include <QFile>
#include <QtEndian>

namespace zettors
{

namespace
{

constexpr quint16 kWordIdent = 0xA5EC;
constexpr quint16 kWordEncrypted = 0x0100;
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kMaxRecordLength = 8224;
// The globals of a workbook begin with its file password record when there
// is one; this much of the stream is walked to find it or the globals' end.
constexpr qint64 kWorkbookHead = 64 * 1024;
// The password a workbook is encrypted with when it only protects its
// structure; every spreadsheet application opens it without asking.
const QString kDefaultWorkbookPassword = QStringLiteral("VelvetSweatshop");

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The file information block at the start of the WordDocument stream says
// whether the document is encrypted (with RC4, or XOR-obfuscated: both
// need the password).
Protection wordProtection(const QByteArray &head)
{
    if (head.size() < 12 || u16(head, 0) != kWordIdent)
        return Protection::Unknown;
    return (u16(head, 0x0A) & kWordEncrypted) ? Protection::Password : Protection::None;
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The CryptoAPI form: version, flags, the encryption header (RC4 and SHA-1
// with their key size), then salt, verifier and verifier hash.
bool cryptoApiDefaultPassword(const QByteArray &body)
{
    if (body.size() < 14)
        return false;
    const quint32 headerSize = u32(body, 10);
    if (headerSize < 32 || headerSize > quint32(body.size()))
        return false;
    const qsizetype verifier = 14 + qsizetype(headerSize);
    if (verifier + 60 > body.size() || u32(body, 14 + 8) != 0x6801 ||
        u32(body, 14 + 12) != 0x8004 || u32(body, verifier) != 16 ||
        u32(body, verifier + 36) != 20)
        return false;
    const quint32 keyBits = u32(body, 14 + 16);
    return rc4CryptoApiPasswordMatches(body.mid(verifier + 4, 16), body.mid(verifier + 20, 16),
                                       body.mid(verifier + 40, 20),
                                       keyBits == 0 ? 40 : int(qMin<quint32>(keyBits, 1024)),
                                       kDefaultWorkbookPassword);
}

// A file password record: XOR obfuscation or RC4 encryption. The RC4 forms
// are checked against the default password; anything else counts as
// protected.
Protection filePassProtection(const QByteArray &body)
{
    if (body.size() < 6 || u16(body, 0) != 1)
        return Protection::Password;
    const quint16 major = u16(body, 2), minor = u16(body, 4);
    const bool opens =
        major == 1 && minor == 1
            ? body.size() >= 54 && rc4PasswordMatches(body.mid(6, 16), body.mid(22, 16),
                                                      body.mid(38, 16), kDefaultWorkbookPassword)
            : major >= 2 && major <= 4 && minor == 2 && cryptoApiDefaultPassword(body);
    return opens ? Protection::None : Protection::Password;
}

// Walks the records of the workbook globals, from their BOF to their EOF.
Protection workbookProtection(const QByteArray &head)
{
    qsizetype at = 0;
    while (at + 4 <= head.size()) {
        const quint16 type = u16(head, at);
        const quint16 length = u16(head, at + 2);
        if (length > kMaxRecordLength || (at == 0) != (type == kBof))
            return Protection::Unknown;
        if (at + 4 + length > head.size())
            break;
        if (type == kFilePass)
            return filePassProtection(head.mid(at + 4, length));
        if (type == kEof)
            return Protection::None;
        at += 4 + length;
    }
    return Protection::Unknown;
}

} // namespace

Protection compoundFileProtection(QIODevice &device)
{
    CompoundFile file(device);
    if (file.status() != CompoundFile::Status::Ok)
        return Protection::Unknown;
    if (file.hasStream(QStringLiteral("EncryptedPackage")))
        return Protection::Password;
    if (const std::optional<QByteArray> head = file.readStream(QStringLiteral("WordDocument"), 64))
        return wordProtection(*head);
    for (const QString &name : {QStringLiteral("Workbook"), QStringLiteral("Book")})
        if (const std::optional<QByteArray> head = file.readStream(name, kWorkbookHead))
            return workbookProtection(*head);
    return Protection::Unknown;
}

Protection compoundFileProtection(const QString &path)
{
    if (!isRegularFile(path))
        return Protection::Unknown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Protection::Unknown;
    return compoundFileProtection(file);
}

} // namespace zettors
