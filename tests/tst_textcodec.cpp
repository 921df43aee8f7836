/*
 * Pins down how text files are encoded, decoded, detected and appended to. Encodings travel as
 * numbers: 0 is the ANSI code page, 1 UTF-8, 2 and 3 UTF-16 LE and BE, 4 and 5 UTF-32 LE and BE,
 * and -1 asks for detection. The encoding argument goes both ways, so tests hand in a variable and
 * then check what it holds. The code page and the interface language are process-wide settings
 * that init resets before each test and each data row, which also gets a file path of its own.
 */
#include "startup/appstate.h"
#include "startup/textcodec.h"
#include "support/codepagebytes.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace zettors;

namespace
{

// Hex digits can spell zero bytes and ill-formed sequences, which a plain C string literal would
// cut off or obscure.
QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(digits);
}

// Builds text from single UTF-16 code units, so it can hold U+0000 and lone surrogates; a
// character outside the basic plane has to be given as its two halves.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (char16_t c : codes)
        text.append(QChar(c));
    return text;
}

} // namespace

class TestTextCodec : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    // Counts up and never restarts, so each data row works on a path no earlier row wrote; the
    // append row for a missing file relies on this.
    int m_fileNumber = 0;
    QString m_path;

    bool putBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // A file that is missing or cannot be opened gives the same empty array as an empty file, so
    // where the difference matters a test has to ask QFile::exists.
    QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Qt Test calls this before each test function and before each data row. An empty name selects
    // the locale's code page; the language is set too because it decides the code page for
    // unmarked text.
    void init()
    {
        // Tests run under C.UTF-8, so the locale's code page is UTF-8.
        setAnsiCodePage(QString());
        app().chinese = false;
        m_path = m_env.path(QStringLiteral("file%1.txt").arg(++m_fileNumber));
    }

    // The value holds the first four bytes of a file with the first byte lowest: EF BB BF 41
    // becomes 0x41BFBBEF. The length is the size of the mark found, with 0 for none.
    void detectBom_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("encoding");
        QTest::newRow("nothing") << 0u << 0 << 0;
        QTest::newRow("plain text") << 0x44434241u << 0 << 0;
        // Also what a UTF-16 LE mark followed by U+0000 looks like.
        QTest::newRow("UTF-32 LE") << 0x0000FEFFu << 4 << 4;
        QTest::newRow("UTF-32 BE") << 0xFFFE0000u << 4 << 5;
        QTest::newRow("UTF-16 LE") << 0x0041FEFFu << 2 << 2;
        QTest::newRow("UTF-16 BE") << 0x4100FFFEu << 2 << 3;
        QTest::newRow("UTF-8") << 0x41BFBBEFu << 3 << 1;
        QTest::newRow("UTF-8 mark alone") << 0x00BFBBEFu << 3 << 1;
        QTest::newRow("two thirds of UTF-8") << 0x0000BBEFu << 0 << 0;
        QTest::newRow("UTF-32 BE mark shifted") << 0xFEFF0000u << 0 << 0;
    }
    void detectBom()
    {
        QFETCH(quint32, value);
        QFETCH(int, length);
        QFETCH(int, encoding);
        // A value no encoding uses, so the check also shows that detectBom writes 0 when it finds
        // no mark.
        int detected = -7;
        QCOMPARE(zettors::detectBom(value, detected), length);
        QCOMPARE(detected, encoding);
    }

    // The test unpacks each mark into the bytes it stands for, then hands it to detectBom. -1 and
    // 6 have no mark and give length 0, like ANSI.
    void getBom_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("recognisedAs");
        QTest::newRow("ANSI") << 0 << 0 << QByteArray() << 0;
        QTest::newRow("UTF-8") << 1 << 3 << hex("efbbbf") << 1;
        // Alone, with zeros after it, the UTF-16 LE mark is the UTF-32 LE one.
        QTest::newRow("UTF-16 LE") << 2 << 2 << hex("fffe") << 4;
        QTest::newRow("UTF-16 BE") << 3 << 2 << hex("feff") << 3;
        QTest::newRow("UTF-32 LE") << 4 << 4 << hex("fffe0000") << 4;
        QTest::newRow("UTF-32 BE") << 5 << 4 << hex("0000feff") << 5;
        QTest::newRow("detect") << -1 << 0 << QByteArray() << 0;
        QTest::newRow("six") << 6 << 0 << QByteArray() << 0;
    }
    void getBom()
    {
        QFETCH(int, encoding);
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        QFETCH(int, recognisedAs);
        // The filler shows up in the shifted check below if getBom leaves the bytes above the mark
        // unset.
        quint32 mark = 0xDEADBEEF;
        QCOMPARE(zettors::getBom(encoding, mark), length);
        QByteArray packed;
        for (int i = 0; i < length; ++i)
            packed.append(char((mark >> (8 * i)) & 0xFF));
        QCOMPARE(packed, bytes);
        // Shifting a 32-bit value by 32 bits is undefined in C++, so a four-byte mark is left out;
        // it has no spare bits to check. For length 0 the whole value must be zero.
        if (length < 4)
            QCOMPARE(mark >> (8 * length), 0u);
        int detected = -1;
        zettors::detectBom(mark, detected);
        QCOMPARE(detected, recognisedAs);
    }

    // Gives the exact bytes on disk for each encoding. The mixed text holds a letter, a line
    // break, a character of three UTF-8 bytes and a surrogate pair, so 2D 4E 3D D8 00 DE in
    // little-endian order becomes 4E 2D D8 3D DE 00 in big-endian.
    void writeAndReadBack_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("detected");
        const QString mixed = QStringLiteral("A\r\n中😀");
        // ANSI has no mark, so asking for one adds nothing.
        QTest::newRow("ANSI") << 0 << true << QStringLiteral("Hi\r\n中文")
                              << hex("48690d0ae4b8ade69687") << 0;
        QTest::newRow("UTF-8 with mark")
            << 1 << true << mixed << hex("efbbbf410d0ae4b8adf09f9880") << 1;
        QTest::newRow("UTF-8 without mark")
            << 1 << false << mixed << hex("410d0ae4b8adf09f9880") << 0;
        QTest::newRow("UTF-16 LE with mark")
            << 2 << true << mixed << hex("fffe41000d000a002d4e3dd800de") << 2;
        QTest::newRow("UTF-16 LE without mark")
            << 2 << false << mixed << hex("41000d000a002d4e3dd800de") << 0;
        QTest::newRow("UTF-16 BE with mark")
            << 3 << true << mixed << hex("feff0041000d000a4e2dd83dde00") << 3;
        QTest::newRow("UTF-16 BE without mark")
            << 3 << false << mixed << hex("0041000d000a4e2dd83dde00") << 0;
        QTest::newRow("UTF-8 empty text with mark") << 1 << true << QString() << hex("efbbbf") << 1;
        QTest::newRow("UTF-16 BE empty text with mark")
            << 3 << true << QString() << hex("feff") << 3;
        QTest::newRow("ANSI empty text") << 0 << true << QString() << QByteArray() << 0;
        QTest::newRow("UTF-8 empty text without mark")
            << 1 << false << QString() << QByteArray() << 0;
    }
    // Writes, checks the bytes, then reads twice: once with the encoding named, which has to
    // return the text, and once with detection. Detection does not recognise UTF-16 without a mark
    // and reports 0, so there the text is not compared.
    void writeAndReadBack()
    {
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(int, detected);

        int written = encoding;
        QVERIFY(writeTextFile(m_path, text, false, written, 0, mark));
        QCOMPARE(written, encoding);
        QCOMPARE(bytesOf(m_path), bytes);

        int forced = encoding;
        QCOMPARE(readTextFile(m_path, forced), text);
        QCOMPARE(forced, encoding);

        int detect = -1;
        const QString read = readTextFile(m_path, detect);
        QCOMPARE(detect, detected);
        if (detected == encoding)
            QCOMPARE(read, text);
    }

    void overwriteTruncates()
    {
        QVERIFY(putBytes(m_path, QByteArray(1000, 'x')));
        int encoding = 1;
        QVERIFY(writeTextFile(m_path, QStringLiteral("short"), false, encoding, 1, true));
        QCOMPARE(bytesOf(m_path), hex("efbbbf") + "short");
    }

    void shortWriteIsAFailure()
    {
        // A file size limit stands in for a full disk: the write stops part
        // way, and the caller must hear of it.
        struct rlimit saved;
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        struct rlimit limit = saved;
        // Only the soft limit is lowered; a process may raise that again up to the hard limit,
        // which makes the restore below possible.
        limit.rlim_cur = 10;
        // By default SIGXFSZ ends the process when the limit is passed; ignored, it turns into a
        // failed write that the code can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
        int encoding = 1;
        const bool written = writeTextFile(m_path, QString(100, u'x'), false, encoding, 1, true);
        // Both settings hold for the whole process and QVERIFY returns on failure, so they are put
        // back before the result is checked.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        // Three bytes of mark and seven of the hundred letters reach the file.
        QCOMPARE(bytesOf(m_path).size(), 10);
    }

    void readMarkedFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reported");
        // An asked-for encoding that matches the mark skips it; any other
        // reads the mark's bytes as text.
        QTest::newRow("UTF-8, detected") << hex("efbbbf41") << -1 << ""
                                         << "A" << 1;
        QTest::newRow("UTF-8, asked") << hex("efbbbf41") << 1 << ""
                                      << "A" << 1;
        // Only one mark is skipped; a second is U+FEFF and belongs to the text.
        QTest::newRow("UTF-8 asked, second mark kept")
            << hex("efbbbfefbbbf41") << 1 << "" << u"\uFEFFA"_qs << 1;
        QTest::newRow("UTF-8 read as ANSI in UTF-8")
            << hex("efbbbf41") << 0 << "" << u"\uFEFFA"_qs << 0;
        QTest::newRow("UTF-8 read as ANSI in CP1252")
            << hex("efbbbf41") << 0 << "CP1252" << u"ï»¿A"_qs << 0;
        QTest::newRow("UTF-8 read as UTF-16 LE")
            << hex("efbbbf41") << 2 << "" << units({0xBBEF, 0x41BF}) << 2;
        QTest::newRow("UTF-16 BE, detected") << hex("feff00414e2d") << -1 << "" << u"A中"_qs << 3;
        QTest::newRow("UTF-16 BE read as LE")
            << hex("feff00414e2d") << 2 << "" << units({0xFFFE, 0x4100, 0x2D4E}) << 2;
        QTest::newRow("UTF-16 LE read as BE")
            << hex("fffe4100") << 3 << "" << units({0xFFFE, 0x4100}) << 3;
        QTest::newRow("UTF-16 LE read as UTF-8")
            << hex("fffe4100") << 1 << "" << units({0xFFFD, 0xFFFD, 'A', 0}) << 1;
        // The first four bytes are the mark of encoding 4, not of the 2 asked for, so nothing is
        // skipped: FF FE reads as U+FEFF and 00 00 as U+0000.
        QTest::newRow("UTF-32 LE read as UTF-16 LE")
            << hex("fffe000041000000") << 2 << "" << units({0xFEFF, 0, 'A', 0}) << 2;
        QTest::newRow("UTF-8 without mark detected is UTF-8 (CP1252 set)")
            << hex("636166c3a9") << -1 << "CP1252" << u"café"_qs << 0;
        // The same bytes as in the row above, but asking for ANSI turns the UTF-8 check off, so C3
        // A9 becomes two characters of CP1252.
        QTest::newRow("UTF-8 without mark asked as ANSI (CP1252)")
            << hex("636166c3a9") << 0 << "CP1252" << u"cafÃ©"_qs << 0;
        // D6 opens a two-byte UTF-8 form but D0 cannot continue it, so the bytes are not UTF-8 and
        // go to the code page.
        QTest::newRow("GBK without mark detected is ANSI (GBK)")
            << hex("d6d0cec461") << -1 << "GBK" << u"中文a"_qs << 0;
    }
    void readMarkedFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, asked);
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(int, reported);
        setAnsiCodePage(codePage);
        QVERIFY(putBytes(m_path, bytes));
        int encoding = asked;
        QCOMPARE(readTextFile(m_path, encoding), text);
        QCOMPARE(encoding, reported);
    }

    // Files without a mark, read with detection: well-formed UTF-8 is UTF-8
    // whatever the code page; other bytes go to the code page, which for the
    // locale's UTF-8 is the Windows code page of the interface language.
    void unmarkedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("text");
        // The character outside the basic plane takes four bytes in GB18030, so that row covers
        // longer forms as well as the two-byte ones.
        const QString chinese = u"中文笔记：编码测试，€ 和 𠀀。"_qs;
        // The dash and the euro sign are encoded in the range 80 to 9F, where windows-1252 differs
        // from Latin-1; reading these bytes as Latin-1 would give control characters.
        const QString western = u"Café Süß – naïve « déjà » €5"_qs;
        const QString ascii = u"plain ASCII, nothing more\r\n"_qs;
        QTest::newRow("Chinese UTF-8, Chinese interface")
            << test::codePageBytes(chinese, "UTF-8") << "" << true << chinese;
        QTest::newRow("Chinese UTF-8, English interface")
            << test::codePageBytes(chinese, "UTF-8") << "" << false << chinese;
        const QString gbkText = u"中文笔记：编码测试。"_qs; // GBK has no 𠀀 or €
        QTest::newRow("Chinese GBK, Chinese interface")
            << test::codePageBytes(gbkText, "GBK") << "" << true << gbkText;
        QTest::newRow("Chinese GB18030, Chinese interface")
            << test::codePageBytes(chinese, "GB18030") << "" << true << chinese;
        QTest::newRow("Chinese GBK, code page GBK")
            << test::codePageBytes(gbkText, "GBK") << "GBK" << false << gbkText;
        QTest::newRow("Chinese UTF-8, code page GBK")
            << test::codePageBytes(chinese, "UTF-8") << "GBK" << true << chinese;
        QTest::newRow("Western windows-1252, English interface")
            << test::codePageBytes(western, "WINDOWS-1252") << "" << false << western;
        QTest::newRow("Western UTF-8, English interface")
            << test::codePageBytes(western, "UTF-8") << "" << false << western;
        QTest::newRow("Western UTF-8, code page CP1252")
            << test::codePageBytes(western, "UTF-8") << "CP1252" << false << western;
        QTest::newRow("ASCII, Chinese interface") << ascii.toLatin1() << "" << true << ascii;
        QTest::newRow("ASCII, code page GBK") << ascii.toLatin1() << "GBK" << false << ascii;
        // A code page named UTF-8 is taken at its word.
        QTest::newRow("windows-1252 bytes, code page UTF-8")
            << hex("436166e9") << "UTF-8" << false << units({'C', 'a', 'f', 0xFFFD});
    }
    void unmarkedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codePage);
        QFETCH(bool, chinese);
        QFETCH(QString, text);
        app().chinese = chinese;
        setAnsiCodePage(codePage);
        QVERIFY(putBytes(m_path, bytes));
        int encoding = EncodingDetect;
        const QString read = readTextFile(m_path, encoding);
        app().chinese = false;
        QCOMPARE(read, text);
        // All rows report ANSI, even those read as UTF-8: with detection, UTF-8 is reported only
        // for a file that has the mark.
        QCOMPARE(encoding, EncodingAnsi);
    }
    // With the locale's page in effect the language decides; once GBK is named, it wins over the
    // language.
    void unmarkedTextCodePageName()
    {
        app().chinese = true;
        QCOMPARE(unmarkedTextCodePage(), QStringLiteral("GB18030"));
        app().chinese = false;
        QCOMPARE(unmarkedTextCodePage(), QStringLiteral("WINDOWS-1252"));
        setAnsiCodePage(QStringLiteral("GBK"));
        QCOMPARE(unmarkedTextCodePage(), QStringLiteral("GBK"));
    }
    // Hand-over files are read with the code page asked for, not guessed.
    void askedAnsiIsNotGuessed()
    {
        setAnsiCodePage(QString());
        QVERIFY(putBytes(m_path, hex("436166e9")));
        // E9 is é in windows-1252, which detection would fall back on here; asked for as ANSI, it
        // is read in the locale's UTF-8 and becomes U+FFFD.
        int encoding = EncodingAnsi;
        QCOMPARE(readTextFile(m_path, encoding), units({'C', 'a', 'f', 0xFFFD}));
    }

    // Covers files about as short as a mark. Detection has to consider how many bytes the file
    // has: FF FE padded with zeros to four bytes would otherwise equal the UTF-32 LE mark.
    void shortFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reported");
        QTest::newRow("empty, detected") << QByteArray() << -1 << QString() << 0;
        QTest::newRow("empty, UTF-16 asked") << QByteArray() << 2 << QString() << 2;
        QTest::newRow("UTF-8 mark only") << hex("efbbbf") << -1 << QString() << 1;
        QTest::newRow("UTF-16 BE mark only") << hex("feff") << -1 << QString() << 3;
        QTest::newRow("UTF-32 LE mark only") << hex("fffe0000") << -1 << QString() << 4;
        QTest::newRow("UTF-32 BE mark only") << hex("0000feff") << -1 << QString() << 5;
        // A two-byte file cannot hold the four-byte UTF-32 mark.
        QTest::newRow("UTF-16 LE mark only") << hex("fffe") << -1 << QString() << 2;
        // A last byte without a partner is the low half of a little-endian unit with a zero high
        // half: 00 gives U+0000, and 42 in the next row gives B.
        QTest::newRow("UTF-16 LE mark and a zero byte") << hex("fffe00") << -1 << units({0}) << 2;
        QTest::newRow("UTF-16 LE odd length") << hex("fffe410042") << -1 << u"AB"_qs << 2;
        QTest::newRow("UTF-16 LE odd, no mark") << hex("410042") << 2 << u"AB"_qs << 2;
        QTest::newRow("UTF-16 LE one byte") << hex("e9") << 2 << u"é"_qs << 2;
        // In big-endian order the odd byte would be the high half, and it is dropped: 42 adds
        // nothing after A.
        QTest::newRow("UTF-16 BE odd length") << hex("feff004142") << -1 << u"A"_qs << 3;
        QTest::newRow("UTF-16 BE odd, no mark") << hex("004142") << 3 << u"A"_qs << 3;
        QTest::newRow("UTF-16 BE one byte") << hex("41") << 3 << QString() << 3;
        // Marks cut short are no marks: the bytes are text, and not being
        // UTF-8 they are read in windows-1252 (the English interface's page).
        QTest::newRow("two thirds of the UTF-8 mark") << hex("efbb") << -1 << u"ï»"_qs << 0;
        QTest::newRow("half a UTF-16 mark") << hex("fe") << -1 << u"þ"_qs << 0;
        QTest::newRow("three quarters of the UTF-32 BE mark")
            << hex("0000fe") << -1 << units({0, 0, 0xFE}) << 0;
        // UTF-32 is recognised but not decoded: the encoding is reported and the text is empty.
        QTest::newRow("UTF-32 LE with text") << hex("fffe000041000000") << -1 << QString() << 4;
        QTest::newRow("UTF-32 BE with text") << hex("0000feff00000041") << -1 << QString() << 5;
        QTest::newRow("UTF-32 LE asked") << hex("41000000") << 4 << QString() << 4;
    }
    void shortFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, asked);
        QFETCH(QString, text);
        QFETCH(int, reported);
        QVERIFY(putBytes(m_path, bytes));
        int encoding = asked;
        const QString read = readTextFile(m_path, encoding);
        QCOMPARE(read, text);
        QCOMPARE(encoding, reported);
    }

    // The target is emptied even when the write fails: the old contents are replaced by the mark
    // alone, or by nothing if no mark was wanted. Empty text needs no encoding, so that row
    // succeeds.
    void utf32IsNotWritten_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("LE with text") << 4 << true << "A" << false << hex("fffe0000");
        QTest::newRow("BE with text") << 5 << true << "A" << false << hex("0000feff");
        QTest::newRow("LE without mark") << 4 << false << "A" << false << QByteArray();
        QTest::newRow("BE empty text") << 5 << true << "" << true << hex("0000feff");
    }
    void utf32IsNotWritten()
    {
        QFETCH(int, encoding);
        QFETCH(bool, mark);
        QFETCH(QString, text);
        QFETCH(bool, result);
        QFETCH(QByteArray, bytes);
        QVERIFY(putBytes(m_path, "old contents"));
        int used = encoding;
        QCOMPARE(writeTextFile(m_path, text, false, used, 0, mark), result);
        QCOMPARE(bytesOf(m_path), bytes);
    }

    // Before and after are the exact file contents, and used is what the encoding variable has to
    // hold afterwards. The default matters only when -1 meets a missing or empty file: a default
    // of 2 is ignored once the file holds an x, and ANSI is used.
    void append_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("defaultEncoding");
        QTest::addColumn<bool>("mark");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("used");
        QTest::addColumn<QByteArray>("after");
        const QByteArray none;
        // Missing or empty files are written as new ones, marks included.
        QTest::newRow("-1, missing file, UTF-8 default")
            << false << none << -1 << 1 << true << true << 1 << hex("efbbbfe4b8ad41");
        QTest::newRow("-1, empty file, UTF-16 LE default")
            << true << none << -1 << 2 << true << true << 2 << hex("fffe2d4e4100");
        QTest::newRow("-1, empty file, mark not wanted")
            << true << none << -1 << 3 << false << true << 3 << hex("4e2d0041");
        QTest::newRow("UTF-8 given, empty file")
            << true << none << 1 << 0 << true << true << 1 << hex("efbbbfe4b8ad41");
        // Non-empty files: -1 takes the encoding of the file's mark and never
        // writes a second mark.
        QTest::newRow("-1, no mark: ANSI")
            << true << QByteArray("x") << -1 << 2 << true << true << 0 << hex("78e4b8ad41");
        QTest::newRow("-1, UTF-8 mark")
            << true << hex("efbbbf78") << -1 << 0 << true << true << 1 << hex("efbbbf78e4b8ad41");
        QTest::newRow("-1, UTF-16 LE mark")
            << true << hex("fffe7800") << -1 << 0 << true << true << 2 << hex("fffe78002d4e4100");
        QTest::newRow("-1, UTF-16 BE mark")
            << true << hex("feff0078") << -1 << 0 << true << true << 3 << hex("feff00784e2d0041");
        QTest::newRow("-1, UTF-16 LE mark only")
            << true << hex("fffe") << -1 << 0 << true << true << 2 << hex("fffe2d4e4100");
        // Text is not appended in UTF-32, so the file stays as it was; yet the encoding found, 4,
        // is still reported.
        QTest::newRow("-1, UTF-32 mark: refused") << true << hex("fffe000078000000") << -1 << 0
                                                  << true << false << 4 << hex("fffe000078000000");
        // A given encoding is appended as asked, whatever the file holds.
        QTest::newRow("UTF-8 onto UTF-16 LE")
            << true << hex("fffe7800") << 1 << 0 << true << true << 1 << hex("fffe7800e4b8ad41");
        QTest::newRow("UTF-16 BE onto plain")
            << true << QByteArray("x") << 3 << 0 << true << true << 3 << hex("784e2d0041");
    }
    void append()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(int, encoding);
        QFETCH(int, defaultEncoding);
        QFETCH(bool, mark);
        QFETCH(bool, result);
        QFETCH(int, used);
        QFETCH(QByteArray, after);
        // init chose an unused path, so without this step the file is missing.
        if (exists)
            QVERIFY(putBytes(m_path, before));
        int enc = encoding;
        QCOMPARE(writeTextFile(m_path, u"中A"_qs, true, enc, defaultEncoding, mark), result);
        QCOMPARE(enc, used);
        QCOMPARE(bytesOf(m_path), after);
    }

    void logLinesAccumulate()
    {
        // The log's way of writing: ANSI, appended, no mark.
        for (const QString &line : {u"first\r\n"_qs, u"第二\r\n"_qs}) {
            int encoding = 0;
            QVERIFY(writeTextFile(m_path, line, true, encoding, 0, false));
            QCOMPARE(encoding, 0);
        }
        QCOMPARE(bytesOf(m_path), QByteArray("first\r\n") + u"第二\r\n"_qs.toUtf8());
    }

    // The test encodes each text directly and by way of a file, with the same bytes expected. A
    // character the page cannot hold becomes one question mark, also when it is a surrogate pair:
    // in the GBK row the Thai letter and the emoji give two marks, not three.
    void ansiCodePages_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");
        const QString emoji = u"😀"_qs;
        QTest::newRow("UTF-8") << "UTF-8" << u"中é"_qs + emoji << hex("e4b8adc3a9f09f9880")
                               << u"中é"_qs + emoji;
        QTest::newRow("GBK") << "GBK" << u"中文abc"_qs << hex("d6d0cec4616263") << u"中文abc"_qs;
        QTest::newRow("GBK, unencodable")
            << "GBK" << u"aก"_qs + emoji + u"b"_qs << QByteArray("a??b") << u"a??b"_qs;
        QTest::newRow("CP1252") << "CP1252" << u"café €"_qs << hex("636166e92080") << u"café €"_qs;
        QTest::newRow("CP1252, unencodable")
            << "CP1252" << u"中"_qs + emoji + u"x"_qs << QByteArray("??x") << u"??x"_qs;
        QTest::newRow("lower-case name") << "cp1252" << u"é"_qs << hex("e9") << u"é"_qs;
        QTest::newRow("UTF-8, lone surrogates")
            << "UTF-8" << units({'a', 0xD800, 'b', 0xDC00}) << QByteArray("a?b?") << u"a?b?"_qs;
        QTest::newRow("GBK, lone surrogates")
            << "GBK" << units({0xDC00, 'a', 0xD83D}) << QByteArray("?a?") << u"?a?"_qs;
    }
    void ansiCodePages()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);
        setAnsiCodePage(codePage);
        QVERIFY(ansiCodePageProblem().isEmpty());
        QCOMPARE(encodeAnsi(text), bytes);
        QCOMPARE(decodeAnsi(bytes), readBack);

        int encoding = 0;
        QVERIFY(writeTextFile(m_path, text, false, encoding, 0, true));
        QCOMPARE(bytesOf(m_path), bytes);
        encoding = 0;
        QCOMPARE(readTextFile(m_path, encoding), readBack);
    }

    // An ill-formed sequence is replaced and reading goes on at the first byte that cannot belong
    // to it, so valid bytes after it survive: F0 9F 98 41 gives one U+FFFD and then A.
    void undecodableBytes_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8, stray continuation")
            << "UTF-8" << hex("4180") << units({'A', 0xFFFD});
        // After ED only 80 to 9F may follow, so A0 does not join it; each of the three bytes is an
        // error of its own.
        QTest::newRow("UTF-8, surrogate encoded")
            << "UTF-8" << hex("eda08041") << units({0xFFFD, 0xFFFD, 0xFFFD, 'A'});
        // Each maximal ill-formed subsequence is one U+FFFD.
        QTest::newRow("UTF-8, cut off") << "UTF-8" << hex("41e4b8") << units({'A', 0xFFFD});
        QTest::newRow("UTF-8, four-byte form cut off")
            << "UTF-8" << hex("f09f9841") << units({0xFFFD, 'A'});
        // C0 can never start a form, and E0 must be followed by A0 to BF, so no two of the five
        // bytes belong together.
        QTest::newRow("UTF-8, overlong")
            << "UTF-8" << hex("c080e08080") << units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD});
        QTest::newRow("UTF-8, past U+10FFFF")
            << "UTF-8" << hex("f4908080") << units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD});
        QTest::newRow("UTF-8, never a lead")
            << "UTF-8" << hex("f5fe41ff") << units({0xFFFD, 0xFFFD, 'A', 0xFFFD});
        QTest::newRow("UTF-8, lead without trail")
            << "UTF-8" << hex("c341e4b841") << units({0xFFFD, 'A', 0xFFFD, 'A'});
        // The limits that are still valid: U+10FFFF, then U+0800 and U+0080, the smallest
        // characters that take three and two bytes.
        QTest::newRow("UTF-8, highest and lowest")
            << "UTF-8" << hex("f48fbfbfe0a080c280") << units({0xDBFF, 0xDFFF, 0x800, 0x80});
        // The space is no trail byte, so 81 alone is replaced and the space is kept.
        QTest::newRow("GBK, bad trail byte") << "GBK" << hex("812041") << units({0xFFFD, ' ', 'A'});
        QTest::newRow("GBK, cut off") << "GBK" << hex("41d6") << units({'A', 0xFFFD});
        QTest::newRow("CP1252, unassigned")
            << "CP1252" << hex("418142") << units({'A', 0xFFFD, 'B'});
    }
    void undecodableBytes()
    {
        QFETCH(QString, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        setAnsiCodePage(codePage);
        QCOMPARE(decodeAnsi(bytes), text);
        QVERIFY(putBytes(m_path, bytes));
        int encoding = 0;
        QCOMPARE(readTextFile(m_path, encoding), text);
    }

    void utf8MatchesQtOnValidText()
    {
        // Every alignment of multi-byte forms against the sixteen-byte ASCII
        // steps, compared with Qt's decoder, which agrees on valid input.
        const QString forms[] = {u"é"_qs, u"中"_qs, u"😀"_qs, u"\uFEFF"_qs};
        // Forty lengths put the first form at each of the sixteen positions, after no full step,
        // after one and, for 32 to 39, after two. The second form shifts with run % 17.
        for (int run = 0; run < 40; ++run) {
            for (const QString &form : forms) {
                const QString text = QString(run, u'x') + form + QString(run % 17, u'y') + form;
                const QByteArray bytes = text.toUtf8();
                // Qt drops a leading U+FEFF by default; ConvertInitialBom keeps it as decodeAnsi
                // does, which matters for run 0 with the last form.
                QStringDecoder qt(QStringConverter::Utf8,
                                  QStringConverter::Flag::Stateless |
                                      QStringConverter::Flag::ConvertInitialBom);
                QCOMPARE(decodeAnsi(bytes), QString(qt.decode(bytes)));
                QCOMPARE(decodeAnsi(bytes), text);
            }
        }
    }

    void readingInPlaceMatchesDecoding_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8") << 1;
        QTest::newRow("ANSI in UTF-8") << 0;
    }
    void readingInPlaceMatchesDecoding()
    {
        // The reader decodes inside the buffer it read into; a file with every
        // kind of sequence, errors included, must give what decoding from a
        // separate buffer gives.
        QFETCH(int, encoding);
        const QByteArray pieces[] = {"plain ascii text ", hex("c3a9"),   hex("e4b8ad"),
                                     hex("f09f9880"),     hex("80"),     hex("e4b8"),
                                     hex("eda080"),       hex("0d0a"),   QByteArray(37, 'z'),
                                     hex("f4908080"),     hex("efbbbf"), hex("c2")};
        // The first byte keeps the file from starting with a mark: the reader would skip it when
        // UTF-8 is asked for, while decodeAnsi would keep it.
        QByteArray bytes = "x";
        quint32 state = 7;
        while (bytes.size() < 300000) {
            state = state * 1664525u + 1013904223u;
            // The high bits choose the piece, as the low bits of such a generator repeat quickly.
            // The first state is 1025555898; shifted by 16 it is 15648, and 15648 % 12 is 0, so
            // "plain ascii text " comes first.
            bytes += pieces[(state >> 16) % std::size(pieces)];
        }
        QVERIFY(putBytes(m_path, bytes));
        int asked = encoding;
        const QString read = readTextFile(m_path, asked);
        QCOMPARE(read.size(), decodeAnsi(bytes).size());
        QVERIFY(read == decodeAnsi(bytes));
    }

    // A character of one byte gives that byte, 0 to 255. A longer one gives its first two bytes as
    // a signed 16-bit number, high byte first: E4 B8 AD becomes 0xE4B8, or 58552 - 65536 = -6984.
    // A position outside the text, or a character the page lacks, gives 63, the question mark.
    void charCodes_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("code");
        QTest::newRow("UTF-8 A") << "UTF-8"
                                 << "A" << 0 << 65;
        QTest::newRow("UTF-8 NUL") << "UTF-8" << units({0}) << 0 << 0;
        QTest::newRow("UTF-8 question mark") << "UTF-8"
                                             << "?" << 0 << 63;
        QTest::newRow("UTF-8 e-acute") << "UTF-8" << u"é"_qs << 0 << int(qint16(0xC3A9));
        QTest::newRow("UTF-8 U+0080") << "UTF-8" << units({0x80}) << 0 << int(qint16(0xC280));
        QTest::newRow("UTF-8 Chinese") << "UTF-8" << u"中"_qs << 0 << int(qint16(0xE4B8));
        QTest::newRow("UTF-8 pair, high half") << "UTF-8" << u"😀"_qs << 0 << int(qint16(0xF09F));
        // Either half of a pair stands for the whole character when the text is at hand.
        QTest::newRow("UTF-8 pair, low half") << "UTF-8" << u"😀"_qs << 1 << int(qint16(0xF09F));
        QTest::newRow("UTF-8 lone surrogate") << "UTF-8" << units({0xD800, 'a'}) << 0 << 63;
        QTest::newRow("GBK Chinese") << "GBK" << u"中"_qs << 0 << int(qint16(0xD6D0));
        QTest::newRow("GBK A") << "GBK"
                               << "A" << 0 << 65;
        QTest::newRow("GBK tab") << "GBK"
                                 << "\t" << 0 << 9;
        QTest::newRow("GBK Thai") << "GBK" << u"ก"_qs << 0 << 63;
        QTest::newRow("GBK emoji") << "GBK" << u"😀"_qs << 1 << 63;
        QTest::newRow("GB18030 emoji") << "GB18030" << u"😀"_qs << 0 << int(qint16(0x9439));
        QTest::newRow("CP1252 e-acute") << "CP1252" << u"é"_qs << 0 << 233;
        QTest::newRow("CP1252 euro") << "CP1252" << u"€"_qs << 0 << 128;
        QTest::newRow("CP1252 Chinese") << "CP1252" << u"中"_qs << 0 << 63;
        QTest::newRow("CP1252 control") << "CP1252" << units({0x1F}) << 0 << 31;
        QTest::newRow("outside the text") << "UTF-8"
                                          << "A" << 1 << 63;
        QTest::newRow("before the text") << "UTF-8"
                                         << "A" << -1 << 63;
    }
    void charCodes()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(int, code);
        setAnsiCodePage(codePage);
        QCOMPARE(ansiCharCodeAt(text, pos), code);
        if (pos >= 0 && pos < text.size() && !text.at(pos).isSurrogate()) {
            // The same characters occur under several code pages, é as -15447 in UTF-8 and 233 in
            // CP1252, so a code remembered from an earlier page would fail here.
            QCOMPARE(ansiCharCode(text.at(pos)), code);
            QCOMPARE(ansiCharCode(text.at(pos)), code); // the remembered code
        }
        // A single half carries no character, so without its neighbour it can only be 63.
        if (pos >= 0 && pos < text.size() && text.at(pos).isSurrogate())
            QCOMPARE(ansiCharCode(text.at(pos)), 63);
    }

    void codePageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inEffect");
        QTest::addColumn<bool>("problem");
        QTest::newRow("GBK") << "GBK"
                             << "GBK" << false;
        QTest::newRow("blanks around") << "  CP1252 "
                                       << "CP1252" << false;
        QTest::newRow("utf8 spelling") << "utf8"
                                       << "UTF-8" << false;
        QTest::newRow("unknown") << "NO-SUCH-PAGE"
                                 << "UTF-8" << true;
        QTest::newRow("iconv suffix") << "CP1252//TRANSLIT"
                                      << "UTF-8" << true;
        // A page must keep ASCII bytes as they are; UTF-16 uses two bytes for each letter and
        // IBM037 gives letters other values, so both are refused like an unknown name.
        QTest::newRow("not ASCII-compatible") << "UTF-16"
                                              << "UTF-8" << true;
        QTest::newRow("EBCDIC") << "IBM037"
                                << "UTF-8" << true;
        QTest::newRow("non-ASCII name") << u"中文"_qs << "UTF-8" << true;
        QTest::newRow("locale") << ""
                                << "UTF-8" << false;
    }
    void codePageNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, inEffect);
        QFETCH(bool, problem);
        setAnsiCodePage(QStringLiteral("NO-SUCH-PAGE")); // a problem to be cleared
        setAnsiCodePage(name);
        QCOMPARE(ansiCodePage(), inEffect);
        QCOMPARE(!ansiCodePageProblem().isEmpty(), problem);
        if (problem) {
            QVERIFY(ansiCodePageProblem().contains(name));
            // After the fallback ANSI really is UTF-8.
            QCOMPARE(encodeAnsi(u"中"_qs), hex("e4b8ad"));
        }
    }

    void problemText()
    {
        setAnsiCodePage(QStringLiteral("KLINGON-1"));
        app().chinese = false;
        QCOMPARE(ansiCodePageProblem(),
                 u"The code page \"KLINGON-1\" is not available; UTF-8 is used instead."_qs);
        // The message is built in the language current at the time of the call: no code page is
        // set between the two checks.
        app().chinese = true;
        QCOMPARE(ansiCodePageProblem(), u"代码页“KLINGON-1”不可用，已改用 UTF-8。"_qs);
        app().chinese = false;
    }

    void asciiLocaleCountsAsUtf8()
    {
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C");
        setAnsiCodePage(QString());
        // Restored before the checks, so a failing one cannot leave later tests in the C locale.
        qputenv("LC_ALL", saved);
        QCOMPARE(ansiCodePage(), u"UTF-8"_qs);
        QVERIFY(ansiCodePageProblem().isEmpty());
        setAnsiCodePage(QString());
    }

    // A failed read returns empty text and leaves the encoding argument untouched, also when
    // detection was asked for.
    void badReads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("asked");
        QTest::newRow("missing file") << "missing.txt" << -1;
        QTest::newRow("folder") << "." << -1;
        QTest::newRow("empty path") << "" << -1;
        QTest::newRow("encoding 6") << "plain.txt" << 6;
        QTest::newRow("encoding -2") << "plain.txt" << -2;
        QTest::newRow("NUL in path") << QStringLiteral("plain.txt") + QChar(0) + "x" << 1;
    }
    void badReads()
    {
        QFETCH(QString, path);
        QFETCH(int, asked);
        QVERIFY(putBytes(m_env.path("plain.txt"), "plain"));
        // An empty path has to stay empty, because path() would turn it into the test folder,
        // which is a row of its own.
        const QString full = path.isEmpty() ? path : m_env.path(path);
        int encoding = asked;
        QCOMPARE(readTextFile(full, encoding), QString());
        QCOMPARE(encoding, asked); // nothing was detected
        QCOMPARE(bytesOf(m_env.path("plain.txt")), QByteArray("plain"));
    }

    void hugeFileIsRefused()
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(hex("efbbbf41")) == 4);
        // 2147483648 bytes is one more than a signed 32-bit size can hold. The 64-bit cast comes
        // before the shift, whose result would not fit an int.
        QVERIFY(file.resize(qint64(1) << 31)); // sparse: no disk space used
        file.close();
        int encoding = -1;
        QCOMPARE(readTextFile(m_path, encoding), QString());
        // The file starts with a UTF-8 mark, yet -1 remains: a refused file reports no encoding.
        QCOMPARE(encoding, -1);
        TextReadProblem problem = TextReadProblem::None;
        QCOMPARE(readTextFile(m_path, encoding, problem), QString());
        QCOMPARE(problem, TextReadProblem::TooLarge);
        QVERIFY(file.remove());
    }

    void readProblems()
    {
        TextReadProblem problem = TextReadProblem::TooLarge;
        int encoding = -1;
        QCOMPARE(readTextFile(m_env.path("missing.txt"), encoding, problem), QString());
        QCOMPARE(problem, TextReadProblem::CannotOpen);
        QCOMPARE(readTextFile(m_env.path(QString()), encoding, problem), QString());
        QCOMPARE(problem, TextReadProblem::CannotOpen); // a folder
        QVERIFY(putBytes(m_path, QByteArray()));
        QCOMPARE(readTextFile(m_path, encoding, problem), QString());
        QCOMPARE(problem, TextReadProblem::None); // empty is no problem
        QVERIFY(putBytes(m_path, "text"));
        // By now encoding is 0, not -1: detection reported ANSI for the empty file, as shortFiles
        // expects.
        QCOMPARE(readTextFile(m_path, encoding, problem), QStringLiteral("text"));
        QCOMPARE(problem, TextReadProblem::None);
    }

    void binaryData_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("codePage");
        QTest::newRow("ANSI, UTF-8") << 0 << "UTF-8";
        QTest::newRow("ANSI, GBK") << 0 << "GBK";
        QTest::newRow("ANSI, CP1252") << 0 << "CP1252";
        QTest::newRow("UTF-8") << 1 << "";
        QTest::newRow("UTF-16 LE") << 2 << "";
        QTest::newRow("UTF-16 BE") << 3 << "";
    }
    void binaryData()
    {
        QFETCH(int, asked);
        QFETCH(QString, codePage);
        setAnsiCodePage(codePage);
        QByteArray bytes;
        quint32 state = 12345;
        for (int i = 0; i < 65536; ++i) {
            state = state * 1103515245u + 12345u;
            bytes.append(char(state >> 24));
        }
        // A generated first byte could begin a mark, and the check of the first character below
        // needs a known one.
        bytes[0] = 'x'; // no mark
        QVERIFY(putBytes(m_path, bytes));
        int encoding = asked;
        const QString text = readTextFile(m_path, encoding);
        QVERIFY(!text.isEmpty());
        // In these encodings decoding makes at most one UTF-16 unit per byte; a UTF-16 read makes
        // exactly half as many, 32768 for 65536 bytes.
        QVERIFY(text.size() <= bytes.size());
        if (asked < 2)
            QCOMPARE(text.at(0), u'x');
        else
            QCOMPARE(text.size(), bytes.size() / 2);
        // What was read is written back without a failure.
        int out = asked;
        QVERIFY(writeTextFile(m_env.path("copy.txt"), text, false, out, 0, false));
    }

    void badWrites_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("defaultEncoding");
        QTest::newRow("encoding 6") << "new.txt" << false << 6 << 0;
        QTest::newRow("encoding -2, appending") << "new.txt" << true << -2 << 0;
        QTest::newRow("detect without appending") << "new.txt" << false << -1 << 0;
        QTest::newRow("invalid default for a new file") << "new.txt" << true << -1 << 9;
        QTest::newRow("missing folder") << "no/such/folder.txt" << false << 1 << 1;
        QTest::newRow("folder") << "." << false << 1 << 1;
        QTest::newRow("empty path") << "" << false << 1 << 1;
        // The link points to a file that does not exist; opening it for writing would create that
        // file, and the test requires that it stay absent.
        QTest::newRow("symbolic link to a new file") << "link-to-new.txt" << false << 1 << 1;
    }
    void badWrites()
    {
        QFETCH(QString, path);
        QFETCH(bool, append);
        QFETCH(int, encoding);
        QFETCH(int, defaultEncoding);
        const QString full = path.isEmpty() ? path : m_env.path(path);
        if (path.startsWith(QLatin1String("link-to-new")))
            QVERIFY(QFile::link(m_env.path("new.txt"), full));
        int enc = encoding;
        QVERIFY(!writeTextFile(full, u"text"_qs, append, enc, defaultEncoding, true));
        // The invalid default is the one row that uses -1 with append, and the test does not look
        // for new.txt there; the removal below serves that case too.
        if (encoding != -1 || !append)
            QVERIFY(!QFile::exists(m_env.path("new.txt")));
        // Rows share these two names. QFile::remove on a link takes away the link itself and not
        // its target, so both calls are needed.
        QFile::remove(m_env.path("new.txt"));
        QFile::remove(m_env.path("link-to-new.txt"));
    }

    // A file written whole replaces nothing a link points at; appending to
    // the log through a link the user made stays as it was.
    void linkedTargets()
    {
        const QString target = m_env.path("target.txt");
        const QString link = m_env.path("link.txt");
        QVERIFY(putBytes(target, "kept"));
        QVERIFY(QFile::link(target, link));
        int encoding = 1;
        QVERIFY(!writeTextFile(link, u"replaced"_qs, false, encoding, 1, false));
        QCOMPARE(bytesOf(target), QByteArray("kept"));
        encoding = 1;
        QVERIFY(writeTextFile(link, u" and more"_qs, true, encoding, 1, false));
        QCOMPARE(bytesOf(target), QByteArray("kept and more"));
        QFile::remove(link);
        QFile::remove(target);
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
