// How soon the window answers while LibreOffice converts a document: during
// each conversion a timer posts a key press to a line edit every 10 ms and
// the time from post to arrival is recorded, as is every paint of the window
// asked for with update(). Prints the conversions' length and the median and
// largest delays; asserts nothing.
//
//   bench_conversion [--runs 5]

#include "transfer/officeconverter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace zettors;

namespace
{

// Measures how long events wait in the GUI thread's queue while a conversion runs on that same
// thread. main never enters the application's event loop, so the 10 ms timer can fire only while
// documentText() itself processes events. Each tick stamps a clock, posts a key and asks for a
// paint; the event filter sees them arrive and turns the stamps into delays in milliseconds.
// percentile() then condenses those lists, and the conversion lengths, for the printout.
class Probe final : public QObject
{
public:
    Probe(QWidget *window, QLineEdit *edit) : m_window(window), m_edit(edit)
    {
        edit->installEventFilter(this);
        window->installEventFilter(this);
    }
    void tick()
    {
        // Ticks outside a conversion are dropped, so the delays describe only the time the
        // converter is at work.
        if (!OfficeConverter::isConverting())
            return;
        m_keyPosted = m_clock.nsecsElapsed();
        // postEvent() queues the event and takes ownership, hence the heap allocation. sendEvent()
        // would deliver it at once and there would be no waiting time to measure.
        QCoreApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A,
                                                          Qt::NoModifier, QStringLiteral("a")));
        m_paintAsked = m_clock.nsecsElapsed();
        // update() only schedules a paint, whereas repaint() would paint inside this call and hide
        // the wait.
        m_window->update();
    }
    QList<double> keyDelays, paintDelays; // ms

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A stamp of -1 means nothing is pending, so a key or paint that no tick asked for is not
        // recorded.
        if (watched == m_edit && event->type() == QEvent::KeyPress && m_keyPosted >= 0) {
            keyDelays.append(double(m_clock.nsecsElapsed() - m_keyPosted) / 1e6);
            m_keyPosted = -1;
        } else if (watched == m_window && event->type() == QEvent::Paint && m_paintAsked >= 0) {
            paintDelays.append(double(m_clock.nsecsElapsed() - m_paintAsked) / 1e6);
            m_paintAsked = -1;
        }
        // False passes the event on, so the line edit still handles the letter and the window
        // still paints.
        return false;
    }

private:
    QWidget *m_window;
    QLineEdit *m_edit;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    qint64 m_keyPosted = -1, m_paintAsked = -1;
};

double percentile(QList<double> values, double p)
{
    // An empty list gives 0, as when no key or paint was recorded.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded: with 5 values, p = 0.5 gives 0.5 * 4 + 0.5 = 2.5, so index 2, and p =
    // 1.0 gives index 4, the largest.
    return values.at(qMin(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int runs = 5;
    const QStringList args = application.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0)
        runs = args.value(at + 1).toInt();
    if (!OfficeConverter::isAvailable()) {
        std::printf("LibreOffice (soffice) is not installed\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString doc = folder.filePath(QStringLiteral("letter.rtf"));
    {
        // The inner block destroys the file object, which flushes and closes it before the
        // converter opens the document.
        QFile file(doc);
        file.open(QIODevice::WriteOnly);
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (int i = 0; i < 2000; ++i)
            rtf += "A paragraph of a long letter, line " + QByteArray::number(i) + ".\\par ";
        file.write(rtf + "}");
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    window.resize(400, 120);
    window.show();
    Probe probe(&window, edit);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &probe, [&] { probe.tick(); });
    timer.start(10);

    QList<double> lengths;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer length;
        length.start();
        const DocumentText text = OfficeConverter::documentText(doc);
        lengths.append(double(length.nsecsElapsed()) / 1e6);
        if (text.error.isError()) {
            std::printf("conversion failed: %s\n", qPrintable(text.error.description));
            return 1;
        }
    }
    std::printf("conversions: %d, median length %.0f ms\n", runs, percentile(lengths, 0.5));
    std::printf("key press taken after: median %.2f ms, 99th percentile %.2f ms, largest %.2f ms "
                "(%lld keys)\n",
                percentile(probe.keyDelays, 0.5), percentile(probe.keyDelays, 0.99),
                percentile(probe.keyDelays, 1.0), qlonglong(probe.keyDelays.size()));
    std::printf("repaint after update(): median %.2f ms, 99th percentile %.2f ms, largest %.2f ms "
                "(%lld paints)\n",
                percentile(probe.paintDelays, 0.5), percentile(probe.paintDelays, 0.99),
                percentile(probe.paintDelays, 1.0), qlonglong(probe.paintDelays.size()));
    return 0;
}
