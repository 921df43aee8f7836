/*
 * Checks clsMD5 against known digests and against Qt's own MD5. The rule behind the comparisons is
 * that a text is hashed as one byte per UTF-16 code unit, the low one, so a text can be compared
 * with another whose low bytes match or with a byte array built from them. The known digests fix
 * the algorithm, the long pseudo-random texts cover the block and buffer boundaries, and the last
 * test fixes the written form.
 */
#include "store/clsmd5.h"

#include <QCryptographicHash>
#include <QTest>

using namespace zettors;

class TestMd5 : public QObject
{
    Q_OBJECT
private slots:
    // The last two texts have 62 and 80 bytes, so with the padding they need a second 64-byte
    // block; the shorter ones fit into one.
    void rfc1321Suite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << "a"
                           << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest"
                                        << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                                  << "c3fcd3d76192e4007dfb496cca67e13b";
        QTest::newRow("alphanumeric")
            << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
            << "d174ab98d277d9f5a5611c2c9f419d9f";
        QTest::newRow("eight times 1234567890")
            << QString("1234567890").repeated(8) << "57edf4a22be3c955ac49da2e2107b67a";
    }
    void rfc1321Suite()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(clsMD5().MD5(text), digest);
    }

    void nullTextIsTheEmptyMessage()
    {
        QCOMPARE(clsMD5().MD5(QString()), QString("d41d8cd98f00b204e9800998ecf8427e"));
    }

    // Only the low byte of each code unit enters the message.
    void highBytesAreIgnored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("U+4E2D is U+002D") << QString(QChar(0x4E2D)) << "-";
        QTest::newRow("Latin-1 letter keeps its byte")
            << QString(QChar(0x00E9)) << QString(QChar(0xFFE9));
        // The low bytes are 3D and 00, so the zero byte must count as data and not end the
        // message.
        QTest::newRow("surrogate halves are two bytes")
            << QString::fromUtf8("\xF0\x9F\x98\x80") // U+1F600 = D83D DE00
            << QString(QChar(0x3D)) + QChar(0x00);
        // U+4E2D gives 2D and U+6587 gives 87; the ASCII part is unchanged.
        QTest::newRow("mixed") << QString::fromUtf8("中文 text")
                               << QString("-") + QChar(0x87) + QString(" text");
    }
    void highBytesAreIgnored()
    {
        QFETCH(QString, text);
        QFETCH(QString, sameAs);
        QCOMPARE(clsMD5().MD5(text), clsMD5().MD5(sameAs));
    }

    // Guards the other side of the rule: 2D and 2E differ, so the digests must.
    void differentLowBytesDiffer()
    {
        QVERIFY(clsMD5().MD5(QString(QChar(0x4E2D))) != clsMD5().MD5(QString(QChar(0x4E2E))));
    }

    void millionCodeUnits()
    {
        // The well-known digest of a million 'a's; U+4E61 has the same low byte.
        const QString expected("7707d6ae4e027c70eea2a935c2296f21");
        QCOMPARE(clsMD5().MD5(QString(1000000, QChar('a'))), expected);
        QCOMPARE(clsMD5().MD5(QString(1000000, QChar(0x4E61))), expected);
    }

    // Texts of every length around the buffer sizes a digest works in,
    // against the same bytes hashed in one piece.
    void longTextsAgainstOnePieceHash_data()
    {
        QTest::addColumn<int>("length");
        // The lengths sit around 64, 16384 and 65536; 1048583 is 1 MiB plus 7, which ends in a
        // partial block.
        for (int length : {63, 64, 65, 16383, 16384, 16385, 65536, 65537, 1048583})
            QTest::newRow(qPrintable(QString::number(length))) << length;
    }
    void longTextsAgainstOnePieceHash()
    {
        QFETCH(int, length);
        QString text(length, Qt::Uninitialized);
        QByteArray bytes(length, Qt::Uninitialized);
        // A fixed seed makes a failing length repeatable.
        quint32 state = 12345;
        for (int i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            // Takes bits 8 to 23 of the state, so the high byte varies too and has to be dropped
            // by the hash.
            const QChar c(static_cast<char16_t>(state >> 8));
            text[i] = c;
            bytes[i] = static_cast<char>(c.cell());
        }
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QCOMPARE(clsMD5().MD5(text), expected);
    }

    void digestForm()
    {
        const QString digest = clsMD5().MD5(QString::fromUtf8("任意の文字列 with text"));
        QCOMPARE(digest.size(), 32);
        for (QChar c : digest)
            QVERIFY2((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'), qPrintable(digest));
    }
};

QTEST_GUILESS_MAIN(TestMd5)
#include "tst_md5.moc"
