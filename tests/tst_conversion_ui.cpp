// Documents that go through the office converter, dropped on the real window:
// while a conversion runs the window repaints and takes keys and clicks, Esc
// stops the conversion and the import, and a converter that hangs is ended
// after its time limit. A stand-in converter (a shell script) gives each case
// the timing it needs; one case runs LibreOffice itself.

#include "importwindow.h"

#include "officefixtures.h"
#include "support/testfiles.h"
#include "transfer/documenttext.h"
#include "transfer/officeconverter.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <csignal>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Records when events of one type reach a widget.
class Arrivals final : public QObject
{
public:
    Arrivals(QObject *target, QEvent::Type type) : m_type(type)
    {
        target->installEventFilter(this);
    }
    QList<qint64> times; // ms on the shared clock
    static QElapsedTimer &clock()
    {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            times.append(clock().elapsed());
        return false;
    }

private:
    QEvent::Type m_type;
};

bool processGone(const QByteArray &pid)
{
    return ::kill(pid.toInt(), 0) != 0;
}

} // namespace

class TestConversionUi : public QObject
{
    Q_OBJECT

    // A converter that writes `text` as its output after `seconds` (never,
    // when negative: it then waits on a child, as a hung office would).
    QString standIn(ImportWindow &w, double seconds, const QString &text)
    {
        const QString script = w.db().path(QStringLiteral("soffice"));
        QString body = QStringLiteral("#!/bin/sh\n"
                                      "out=''\n"
                                      "while [ $# -gt 1 ]; do\n"
                                      "  [ \"$1\" = --outdir ] && out=\"$2\"\n"
                                      "  shift\n"
                                      "done\n");
        if (seconds < 0)
            body += QStringLiteral("sleep 600 &\necho $! > '%1'\nwait\n")
                        .arg(w.db().path(QStringLiteral("child.pid")));
        else
            body +=
                QStringLiteral("sleep %1\nprintf '%2' > \"$out/in.txt\"\n").arg(seconds).arg(text);
        writeTestFile(script, body.toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        OfficeConverter::setProgram(script);
        return script;
    }

    void drop(ImportWindow &w, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        w.imports().dropData(data);
    }

private slots:
    void cleanup()
    {
        OfficeConverter::setProgram(QString());
        OfficeConverter::setTimeout(OfficeConverter::kDefaultTimeoutMs);
    }

    // During a conversion, keys typed and clicks are taken and the window
    // repaints; the document is imported when the converter is done.
    void windowRunsDuringAConversion()
    {
        ImportWindow w;
        frmMain &window = w.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        standIn(w, 1.5, QStringLiteral("converted text"));
        const QString doc = w.writeFile(QStringLiteral("slow.rtf"), "{\\rtf1 slow}");

        Arrivals keys(window.txtKey, QEvent::KeyPress);
        Arrivals paints(&window, QEvent::Paint);
        QPushButton button(QStringLiteral("probe"), &window);
        button.show();
        int clicked = 0;
        connect(&button, &QPushButton::clicked, &button, [&] { ++clicked; });
        qint64 postedAt = -1;
        bool convertingWhenPosted = false;
        QTimer::singleShot(500, &window, [&] {
            convertingWhenPosted = OfficeConverter::isConverting();
            postedAt = Arrivals::clock().elapsed();
            paints.times.clear();
            window.update();
            QCoreApplication::postEvent(
                window.txtKey,
                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            QCoreApplication::postEvent(
                &button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                         button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                         Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                &button, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                                         button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                         Qt::NoButton, Qt::NoModifier));
        });
        bool convertingAfterwards = false;
        QTimer::singleShot(700, &window,
                           [&] { convertingAfterwards = OfficeConverter::isConverting(); });
        drop(w, {doc});

        QVERIFY(convertingWhenPosted);
        QVERIFY(convertingAfterwards); // the events below were taken mid-conversion
        QCOMPARE(window.txtKey->text(), QStringLiteral("a"));
        QCOMPARE(clicked, 1);
        QVERIFY(!keys.times.isEmpty());
        QVERIFY(!paints.times.isEmpty());
        qInfo("key taken after %lld ms, first paint after %lld ms", keys.times.first() - postedAt,
              paints.times.first() - postedAt);
        QCOMPARE(w.records(), QStringList{"slow|converted text|" + doc});
        QCOMPARE(w.titles().value(0), QStringLiteral("slow"));
    }

    // Esc during a conversion stops it and the files after it.
    void escStopsAConversion()
    {
        ImportWindow w;
        frmMain &window = w.open();
        standIn(w, 30, QStringLiteral("never"));
        const QString doc = w.writeFile(QStringLiteral("a.doc"), compoundFile());
        const QString next = w.writeFile(QStringLiteral("b.txt"), "after it");
        QElapsedTimer timer;
        QTimer::singleShot(300, &window, [&] {
            QVERIFY(OfficeConverter::isConverting());
            timer.start();
            QCoreApplication::postEvent(
                window.txtKey, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        drop(w, {doc, next});
        QVERIFY(timer.isValid());
        QVERIFY2(timer.elapsed() < 10000, "the converter was waited for");
        QVERIFY(!OfficeConverter::isConverting());
        QVERIFY(w.records().isEmpty());
        QCOMPARE(w.status(), QStringLiteral("Import stopped: 0 of 2 files"));
        const QStringList log = logMessages();
        QCOMPARE(log.size(), 1);
        QVERIFY2(
            log.at(0).startsWith(QStringLiteral("getWordFile:%1\t").arg(kReadConverterStopped)),
            qPrintable(log.at(0)));
        // The window is free for the next import.
        drop(w, {next});
        QCOMPARE(w.records(), QStringList{"b|after it|" + next});
    }

    // Closing the window during a conversion stops it as Esc does.
    void closingTheWindowStopsAConversion()
    {
        ImportWindow w;
        frmMain &window = w.open();
        standIn(w, 30, QStringLiteral("never"));
        const QString doc = w.writeFile(QStringLiteral("c.doc"), compoundFile());
        QElapsedTimer timer;
        QTimer::singleShot(300, &window, [&] {
            QVERIFY(OfficeConverter::isConverting());
            timer.start();
            window.close();
        });
        drop(w, {doc});
        QVERIFY(timer.isValid());
        QVERIFY2(timer.elapsed() < 10000, "the converter was waited for");
        QVERIFY(!OfficeConverter::isConverting());
        QVERIFY(w.records().isEmpty());
        QCOMPARE(w.status(), QStringLiteral("Import stopped: 0 of 1 files"));
    }

    // A converter that hangs is ended, with everything it started, after its
    // time limit; the window takes input meanwhile and afterwards.
    void hungConverterIsEnded()
    {
        ImportWindow w;
        frmMain &window = w.open();
        standIn(w, -1, QString());
        OfficeConverter::setTimeout(1500);
        const QString doc = w.writeFile(QStringLiteral("hung.rtf"), "{\\rtf1 hung}");
        bool typedDuring = false;
        QTimer::singleShot(600, &window, [&] {
            QTest::keyClicks(window.txtKey, QStringLiteral("xy"));
            typedDuring = OfficeConverter::isConverting();
        });
        drop(w, {doc});
        QVERIFY(typedDuring);
        QCOMPARE(window.txtKey->text(), QStringLiteral("xy"));
        QVERIFY(w.records().isEmpty());
        const QStringList log = logMessages();
        QCOMPARE(log.size(), 1);
        QVERIFY2(
            log.at(0).startsWith(QStringLiteral("getWordFile:%1\t").arg(kReadConverterTimeout)),
            qPrintable(log.at(0)));
        const QByteArray pid = fileBytes(w.db().path(QStringLiteral("child.pid"))).trimmed();
        QVERIFY(!pid.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
        QVERIFY(window.isEnabled());
        const QString good = w.writeFile(QStringLiteral("good.txt"), "good");
        drop(w, {good});
        QCOMPARE(w.records(), QStringList{"good|good|" + good});
    }

    // LibreOffice itself: clicks during a real conversion are taken.
    void clickDuringALibreOfficeConversion()
    {
        if (!OfficeConverter::isAvailable())
            QFAIL("LibreOffice (soffice) is needed; make test installs it");
        ImportWindow w;
        frmMain &window = w.open();
        const QString doc =
            w.writeFile(QStringLiteral("real.rtf"),
                        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Real text\\par}");
        QPushButton button(QStringLiteral("probe"), &window);
        button.show();
        int clickedDuring = 0;
        connect(&button, &QPushButton::clicked, &button, [&] {
            if (OfficeConverter::isConverting())
                ++clickedDuring;
        });
        QTimer probe;
        connect(&probe, &QTimer::timeout, &button, [&] {
            if (OfficeConverter::isConverting() && clickedDuring == 0)
                QTest::mouseClick(&button, Qt::LeftButton);
        });
        probe.start(50);
        drop(w, {doc});
        probe.stop();
        QVERIFY(clickedDuring >= 1);
        QCOMPARE(w.records(), QStringList{"real|Real text|" + doc});
    }
};

QTEST_MAIN(TestConversionUi)
#include "tst_conversion_ui.moc"
