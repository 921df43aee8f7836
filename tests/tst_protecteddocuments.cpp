// Password-protected binary documents and workbooks: told apart from their
// own structures, refused without starting the converter, and reported once
// per interactive import. The files come from LibreOffice, some of them then
// marked the way a password-protected file is marked.

#include "compoundfixtures.h"
#include "importwindow.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"
#include "transfer/importer.h"
#include "transfer/officeconverter.h"
#include "transfer/officeprotection.h"

#include <QBuffer>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

using namespace zettors;
using namespace zettors::test;

namespace
{

Protection protectionOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return compoundFileProtection(buffer);
}

QByteArray compoundWith(const QString &name, const QByteArray &data)
{
    return writeCompound({{"\x01CompObj", QByteArray(100, 'c')}, {name, data}}).bytes;
}

// A workbook stream: the globals' BOF, the given records, EOF.
QByteArray workbookStream(const QByteArray &records)
{
    QByteArray stream = biffBof() + records + biffRecord(0x000A, {});
    return stream + QByteArray(qMax<qsizetype>(0, 4096 - stream.size()), '\0');
}

// A file password record of the RC4 kind with a verifier no password fits.
QByteArray rc4FilePass()
{
    QByteArray body(54, '\x3C');
    putU16(body, 0, 1);
    putU16(body, 2, 1);
    putU16(body, 4, 1);
    return biffRecord(0x002F, body);
}

// File password records of the CryptoAPI kind (RC4 with SHA-1, the
// Enhanced Cryptographic Provider), salt 10..1F and verifier A0..AF: their
// verifier and its hash encrypted, by a separate script written from the
// format's description, under the default password with 40-bit and 128-bit
// keys, and under "secret". The header's part before salt is the same.
QByteArray cryptoApiFilePass(const char *keyBits, const char *encrypted)
{
    const QByteArray header = QByteArray("010004000200040000007e000000040000000000000001680000048000"
                                         "00") +
                              keyBits +
                              "0000000100000000000000000000004d006900630072006f0073006f006600"
                              "7400200045006e00680061006e006300650064002000430072007900700074"
                              "006f0067007200610070006800690063002000500072006f00760069006400"
                              "650072002000760031002e003000000010000000101112131415161718191a"
                              "1b1c1d1e1f";
    return biffRecord(0x002F, QByteArray::fromHex(header + encrypted));
}
const char *kDefault40 = "26205aa1f691fb9f03d1793a250f145b140000000692eb1123a0bdd59f813ecce341839964"
                         "90cf2c";
const char *kDefault128 = "f4158f966195c15d68ec8b0d01df85cc140000007ac931eacdd450555df05be72e45b850"
                          "4abd7a65";
const char *kSecret128 = "0cde4c36151088ce910c18fd4442b9c814000000d3c7cd5f14392d52ec8c60ccddb55b10"
                         "de63a76c";

// Offsets of the 64-byte aligned places where `mark` begins: streams begin
// on sector (and mini sector) boundaries, so a stream's first record is met
// there without reading the compound file's structure.
QList<qsizetype> alignedOffsets(const QByteArray &bytes, const QByteArray &mark)
{
    QList<qsizetype> found;
    for (qsizetype at = 512; at + mark.size() <= bytes.size(); at += 64)
        if (bytes.mid(at, mark.size()) == mark)
            found.append(at);
    return found;
}

const QString kRtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Legacy words\\par "
                                    "Second line\\par}");

QByteArray spreadsheetXml(const QString &sheet, const QString &cell, bool structureProtected)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">"
               "<office:body><office:spreadsheet%1><table:table table:name=\"%2\">"
               "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>%3"
               "</text:p></table:table-cell></table:table-row></table:table>"
               "</office:spreadsheet></office:body></office:document>\n")
        .arg(structureProtected ? QStringLiteral(" table:structure-protected=\"true\"")
                                : QString(),
             sheet, cell)
        .toUtf8();
}

} // namespace

class TestProtectedDocuments : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_made; // the files LibreOffice made, for every test
    std::unique_ptr<TestEnvironment> m_env;
    QString made(const QString &name) const { return m_made.filePath(name); }
    QString path(const QString &name) const { return m_env->path(name); }

    bool convert(const QString &format, const QStringList &inputs)
    {
        QTemporaryDir profile;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(OfficeConverter::program(),
                      QStringList{"-env:UserInstallation=" +
                                      QUrl::fromLocalFile(profile.path()).toString(),
                                  "--headless", "--norestore", "--convert-to", format, "--outdir",
                                  m_made.path()} +
                          inputs);
        return process.waitForFinished(120000) && process.exitCode() == 0;
    }

    // The converter stand-in that only leaves a mark that it was started.
    QString markingConverter()
    {
        const QString script = path("marking-soffice.sh");
        writeTestFile(script, QString("#!/bin/sh\ntouch '%1'\nexit 1\n")
                                  .arg(path("converter-started"))
                                  .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
        return script;
    }
    bool converterStarted() const { return QFile::exists(path("converter-started")); }

private slots:
    void initTestCase()
    {
        if (!OfficeConverter::isAvailable())
            QFAIL("LibreOffice (soffice) is needed; make test installs it");
        writeTestFile(made("plain.rtf"), kRtf.toUtf8());
        writeTestFile(made("plain.fods"), spreadsheetXml("Prices", "Tea", false));
        // A workbook whose structure is protected is encrypted with the
        // default password, which every reader opens without asking.
        writeTestFile(made("structure.fods"), spreadsheetXml("Kept", "kept text", true));
        QVERIFY(convert("doc", {made("plain.rtf")}));
        QVERIFY(convert("xls", {made("plain.fods"), made("structure.fods")}));
        for (const char *name : {"plain.doc", "plain.xls", "structure.xls"})
            QVERIFY2(QFile::exists(made(name)), name);

        // The document marked as Word marks one saved with a password (RC4
        // encryption, or XOR obfuscation as well): the flags word of the
        // file information block at the start of its WordDocument stream.
        const QByteArray doc = fileBytes(made("plain.doc"));
        const QList<qsizetype> fib = alignedOffsets(doc, QByteArray("\xEC\xA5", 2));
        QVERIFY(!fib.isEmpty());
        for (const auto &[name, flags] :
             {std::pair{"encrypted.doc", 0x0100}, std::pair{"obfuscated.doc", 0x8100}}) {
            QByteArray marked = doc;
            putU16(marked, fib[0] + 0x0A,
                   quint16(qFromLittleEndian<quint16>(doc.constData() + fib[0] + 0x0A) | flags));
            writeTestFile(made(name), marked);
        }
        // The structure-protected workbook with its verifier changed: its
        // password is no longer the default one, as when a user set one.
        QByteArray xls = fileBytes(made("structure.xls"));
        const QList<qsizetype> bof =
            alignedOffsets(xls, QByteArray("\x09\x08\x10\x00", 4));
        QVERIFY(!bof.isEmpty());
        QCOMPARE(xls.mid(bof[0] + 20, 4), QByteArray("\x2F\x00\x36\x00", 4));
        xls[bof[0] + 24 + 38] = char(xls[bof[0] + 24 + 38] ^ 0x55);
        writeTestFile(made("password.xls"), xls);
        writeTestFile(made("truncated.xls"), fileBytes(made("plain.xls")).left(1536));
        writeTestFile(made("garbage.doc"),
                      fileBytes(made("plain.doc")).left(512) + QByteArray(8192, '\xA7'));
    }

    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        app() = AppState{};
        app().logFile = path("zettors.log");
        OfficeConverter::setProgram(QString());
    }
    void cleanup()
    {
        OfficeConverter::setProgram(QString());
        app() = AppState{};
        m_env.reset();
    }

    // The structures as the format describes them, written by the test.
    void builtFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("protection");
        const int none = int(Protection::None), password = int(Protection::Password),
                  unknown = int(Protection::Unknown);
        QTest::newRow("document") << compoundWith("WordDocument", wordStream(0x0004)) << none;
        QTest::newRow("encrypted document")
            << compoundWith("WordDocument", wordStream(0x0104)) << password;
        QTest::newRow("obfuscated document")
            << compoundWith("WordDocument", wordStream(0x8100)) << password;
        // Without the encryption flag the obfuscation flag means nothing.
        QTest::newRow("obfuscation flag alone")
            << compoundWith("WordDocument", wordStream(0x8000)) << none;
        QTest::newRow("document of no known version")
            << compoundWith("WordDocument", wordStream(0x0100, 0x1234)) << unknown;
        QTest::newRow("workbook")
            << compoundWith("Workbook", workbookStream(biffRecord(0x00E1, QByteArray(2, '\0')))) << none;
        QTest::newRow("workbook with an RC4 password")
            << compoundWith("Workbook", workbookStream(rc4FilePass())) << password;
        QTest::newRow("workbook with an XOR password")
            << compoundWith("Workbook",
                            workbookStream(biffRecord(0x002F, QByteArray("\0\0\x34\x12\x78\x56", 6))))
            << password;
        QTest::newRow("CryptoAPI, default password, 40-bit key")
            << compoundWith("Workbook", workbookStream(cryptoApiFilePass("28", kDefault40)))
            << none;
        QTest::newRow("CryptoAPI, default password, 128-bit key")
            << compoundWith("Workbook", workbookStream(cryptoApiFilePass("80", kDefault128)))
            << none;
        QTest::newRow("CryptoAPI, a password of its own")
            << compoundWith("Workbook", workbookStream(cryptoApiFilePass("80", kSecret128)))
            << password;
        QTest::newRow("CryptoAPI, key size that does not fit")
            << compoundWith("Workbook", workbookStream(cryptoApiFilePass("28", kDefault128)))
            << password;
        QTest::newRow("password record after write protection")
            << compoundWith("Workbook",
                            workbookStream(biffRecord(0x0086, {}) + rc4FilePass()))
            << password;
        QTest::newRow("small workbook in the mini stream")
            << compoundWith("Workbook", (biffBof() + rc4FilePass()).left(200)) << password;
        QTest::newRow("older workbook stream")
            << compoundWith("Book", workbookStream(biffRecord(0x002F, QByteArray(4, '\x22'))))
            << password;
        QTest::newRow("workbook not starting with BOF")
            << compoundWith("Workbook", workbookStream({}).mid(20)) << unknown;
        QTest::newRow("record running past the stream")
            << compoundWith("Workbook", (biffBof() + biffRecord(0x00E1, QByteArray(3000, '\0')))
                                            .left(1000))
            << unknown;
        QTest::newRow("record longer than the format allows")
            << compoundWith("Workbook",
                            workbookStream(biffRecord(0x00E1, QByteArray(9000, '\0'))))
            << unknown;
        QTest::newRow("encrypted zip-based document")
            << compoundWith("EncryptedPackage", QByteArray(5000, 'e')) << password;
        QTest::newRow("no office stream") << compoundWith("Other", QByteArray(50, 'o'))
                                          << unknown;
        QTest::newRow("not a compound file") << QByteArray("PK\x03\x04 and so on") << unknown;
        const CompoundLayout sound = writeCompound({{"WordDocument", wordStream(0x0100)}});
        QByteArray loop = sound.bytes;
        putU32(loop, sound.entryOffset(0) + 0x4C, 0); // the root holds itself
        QTest::newRow("damaged directory") << loop << unknown;
    }
    void builtFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, protection);
        QCOMPARE(int(protectionOf(bytes)), protection);
    }

    // Files from LibreOffice: what is found, and what the import makes of
    // them. A protected one is refused before any converter starts.
    void libreOfficeFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("protection");
        QTest::addColumn<QString>("text"); // the document's or the first sheet's
        QTest::newRow("document") << "plain.doc" << int(Protection::None)
                                  << "Legacy words\r\nSecond line";
        QTest::newRow("workbook") << "plain.xls" << int(Protection::None) << "Tea";
        QTest::newRow("workbook under the default password")
            << "structure.xls" << int(Protection::None) << "kept text";
        QTest::newRow("encrypted document") << "encrypted.doc" << int(Protection::Password)
                                            << QString();
        QTest::newRow("obfuscated document") << "obfuscated.doc" << int(Protection::Password)
                                             << QString();
        QTest::newRow("workbook with a password")
            << "password.xls" << int(Protection::Password) << QString();
        QTest::newRow("truncated workbook") << "truncated.xls" << int(Protection::Unknown)
                                            << QString();
        QTest::newRow("garbage after the header") << "garbage.doc" << int(Protection::Unknown)
                                                  << QString();
    }
    void libreOfficeFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, protection);
        QFETCH(QString, text);
        QCOMPARE(int(compoundFileProtection(made(name))), protection);
        const bool workbook = name.endsWith(".xls");
        const char *operation = workbook ? "getExcelFile:" : "getWordFile:";
        if (protection == int(Protection::Password))
            OfficeConverter::setProgram(markingConverter());
        Importer importer({}, path("z.ini"), {});
        const QString read = workbook ? importer.getExcelFile(made(name), true, true).texts.value(0)
                                      : importer.getWordFile(made(name), true);
        if (protection == int(Protection::Password)) {
            QCOMPARE(read, QString());
            QCOMPARE(logMessages(),
                     QStringList{QString("%1%2\tThe document is password-protected "
                                         "(encrypted).\t%3")
                                     .arg(operation)
                                     .arg(kReadEncrypted)
                                     .arg(made(name))});
            QVERIFY(!converterStarted());
        } else if (protection == int(Protection::None)) {
            QCOMPARE(read, text);
            QCOMPARE(logMessages(), QStringList());
        } else {
            // Not told apart: the converter has its say, and no password is
            // blamed.
            for (const QString &line : logMessages())
                QVERIFY2(!line.contains(QString::number(kReadEncrypted)), qPrintable(line));
        }
    }

    // Dropped on the window, two protected files give one message between
    // them, and each its log line; imported as a folder, only the log lines.
    void protectedFilesDroppedAreToldOnce()
    {
        ImportWindow w;
        w.open();
        const QString doc = w.writeFile("in/secret.doc", fileBytes(made("encrypted.doc")));
        const QString xls = w.writeFile("in/secret.xls", fileBytes(made("password.xls")));
        OfficeConverter::setProgram(markingConverter());
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(doc), QUrl::fromLocalFile(xls)});
        w.imports().dropData(*data);
        QCOMPARE(w.questions(), QStringList{"The file could not be read: it is protected by a "
                                            "password.\r\n\r\n" +
                                            doc});
        QCOMPARE(w.prompt.asked().first().buttons, PromptButtons::Ok);
        QCOMPARE(w.prompt.asked().first().icon, PromptIcon::Information);
        const QStringList log = logMessages();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith(QString("getWordFile:%1\t").arg(kReadEncrypted)));
        QVERIFY(log[1].startsWith(QString("getExcelFile:%1\t").arg(kReadEncrypted)));
        QVERIFY(w.records().isEmpty());
        QVERIFY(!converterStarted());

        w.prompt.clear();
        w.prompt.enqueue(PromptAnswer::Yes);
        auto folder = std::make_unique<QMimeData>();
        folder->setUrls({QUrl::fromLocalFile(w.makeFolder("in"))});
        w.imports().dropData(*folder);
        QCOMPARE(w.questions().size(), 1); // only whether to import the folder
        QCOMPARE(logMessages().size(), 4);
        QVERIFY(!converterStarted());
    }
};

QTEST_MAIN(TestProtectedDocuments)
#include "tst_protecteddocuments.moc"
