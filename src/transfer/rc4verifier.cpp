#include "transfer/rc4verifier.h"

#include <QCryptographicHash>

#include <array>

namespace zettors
{

namespace
{

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

class Rc4 final
{
public:
    explicit Rc4(const QByteArray &key)
    {
        for (int i = 0; i < 256; ++i)
            m_state[i] = quint8(i);
        quint8 j = 0;
        for (int i = 0; i < 256; ++i) {
            j = quint8(j + m_state[i] + quint8(key.at(i % key.size())));
            std::swap(m_state[i], m_state[j]);
        }
    }
    QByteArray apply(const QByteArray &bytes)
    {
        QByteArray out = bytes;
        for (char &c : out) {
            m_i = quint8(m_i + 1);
            m_j = quint8(m_j + m_state[m_i]);
            std::swap(m_state[m_i], m_state[m_j]);
            c = char(quint8(c) ^ m_state[quint8(m_state[m_i] + m_state[m_j])]);
        }
        return out;
    }

private:
    std::array<quint8, 256> m_state{};
    quint8 m_i = 0, m_j = 0;
};

} // namespace

bool rc4PasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                        const QByteArray &verifierHash, const QString &password)
{
    if (salt.size() != 16 || verifier.size() != 16 || verifierHash.size() != 16)
        return false;
    QByteArray utf16;
    for (const QChar c : password)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // The password's hash cut to 40 bits, mixed with the salt sixteen times,
    // hashed again and cut again; with block number 0 that gives the key of
    // the verifier.
    const QByteArray cut = md5(utf16).left(5);
    QByteArray mixed;
    for (int i = 0; i < 16; ++i)
        mixed += cut + salt;
    const QByteArray key = md5(md5(mixed).left(5) + QByteArray(4, '\0'));
    Rc4 cipher(key);
    const QByteArray plain = cipher.apply(verifier);
    return cipher.apply(verifierHash) == md5(plain);
}

} // namespace zettors
