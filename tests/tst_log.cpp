/*
 * Checks the bytes that writeLog() puts into the file named by app().logFile. Clock, log path and
 * code page are global, so init() sets the first two for each test and cleanup() undoes all three.
 * The time stamp follows the system locale, which is why main() is written out here.
 */
#include "startup/log.h"

#include "startup/appstate.h"
#include "startup/clock.h"
#include "startup/textcodec.h"
#include "support/testenvironment.h"
#include "support/testfiles.h"

#include <QFile>
#include <QLocale>
#include <QTest>

using namespace zettors;
using namespace zettors::test;

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        app().logFile = m_env->path("zettors.log");
        // A fixed time makes the whole line predictable. The short format drops the seconds, so
        // 5:06:07 is expected as 05:06.
        Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }
    void cleanup()
    {
        Clock::setSource({});
        app().logFile.clear();
        setAnsiCodePage(QString());
        m_env.reset();
    }

    // The stamp is the user's short date and time: this test runs in a
    // German locale (see main below), where 4 March 2026, 5:06:07 reads so.
    void appendsLines()
    {
        QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
        writeLog("Over Sized: /a.txt");
        writeLog("second");
        QCOMPARE(fileBytes(app().logFile),
                 QByteArray("04.03.26 05:06\tOver Sized: /a.txt\r\n04.03.26 05:06\tsecond\r\n"));
    }

    void writtenInTheCodePageWithoutMark()
    {
        setAnsiCodePage("GBK");
        if (!ansiCodePageProblem().isEmpty())
            QSKIP("this system's iconv has no GBK");
        writeLog(QString::fromUtf8("中"));
        const QByteArray bytes = fileBytes(app().logFile);
        // D6 D0 is the character in GBK, and the tab in front of it ends the time stamp.
        QVERIFY(bytes.endsWith("\t\xD6\xD0\r\n"));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    void neverTruncates()
    {
        QFile file(app().logFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier line\r\n");
        file.close();
        writeLog("later");
        QVERIFY(fileBytes(app().logFile).startsWith("earlier line\r\n"));
        QVERIFY(fileBytes(app().logFile).endsWith("\tlater\r\n"));
    }

    void failureIsIgnored()
    {
        // The folder is missing, so the file cannot be opened.
        app().logFile = m_env->path("no folder/zettors.log");
        writeLog("lost"); // must neither crash nor create the folder
        QVERIFY(!QFileInfo::exists(m_env->path("no folder")));
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

// The locale is read from the environment when the program starts.
int main(int argc, char **argv)
{
    // Set before the application object exists. LC_ALL outranks LANG and the other LC_ variables,
    // so the user's own settings do not matter.
    qputenv("LC_ALL", "de_DE.UTF-8");
    QCoreApplication application(argc, argv);
    TestLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_log.moc"
