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

QByteArray utf16Le(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray sha1(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

bool rc4PasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                        const QByteArray &verifierHash, const QString &password)
{
    if (salt.size() != 16 || verifier.size() != 16 || verifierHash.size() != 16)
        return false;
    // The password's hash cut to 40 bits, mixed with the salt sixteen times,
    // hashed again and cut again; with block number 0 that gives the key of
    // the verifier.
    const QByteArray cut = md5(utf16Le(password)).left(5);
    QByteArray mixed;
    for (int i = 0; i < 16; ++i)
        mixed += cut + salt;
    const QByteArray key = md5(md5(mixed).left(5) + QByteArray(4, '\0'));
    Rc4 cipher(key);
    const QByteArray plain = cipher.apply(verifier);
    return cipher.apply(verifierHash) == md5(plain);
}

bool rc4CryptoApiPasswordMatches(const QByteArray &salt, const QByteArray &verifier,
                                 const QByteArray &verifierHash, int keyBits,
                                 const QString &password)
{
    if (salt.size() != 16 || verifier.size() != 16 || verifierHash.size() != 20 ||
        keyBits < 40 || keyBits > 128 || keyBits % 8 != 0)
        return false;
    // The salted password's hash with block number 0, cut to the key size; a
    // 40-bit key is used as 128 bits, zeros after it.
    QByteArray key = sha1(sha1(salt + utf16Le(password)) + QByteArray(4, '\0')).left(keyBits / 8);
    if (keyBits == 40)
        key += QByteArray(11, '\0');
    Rc4 cipher(key);
    const QByteArray plain = cipher.apply(verifier);
    return cipher.apply(verifierHash) == sha1(plain);
}

} // namespace zettors
