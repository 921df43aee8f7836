// The small window services of the display: colour values, fonts, frames,
// text margins, the Chinese label font, icons and the always-on-top band.

#include "startup/appstate.h"
#include "support/testenvironment.h"
#include "widgets/fontchoice.h"
#include "widgets/windowservices.h"

#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>

using namespace zettors;

namespace
{

// Counts direct children only, because children() does not descend. A frame that sits deeper
// inside the widget would not be found.
int frameCount(const QWidget *widget)
{
    int count = 0;
    for (const QObject *child : widget->children())
        count += child->objectName() == QLatin1String("borderFrame");
    return count;
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot ending in _data supplies the
// rows for the slot of the same name. The tests share one process, so the app() flags and the
// border colour set in one of them stay set for the next unless restored.
class TestWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void colorValues_data()
    {
        // A value holds red in the lowest byte, then green, then blue: red + 256 * green + 65536 *
        // blue. The default background is 198 + 256 * 206 + 65536 * 183 = 12046022.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << qint64(0) << QColor(0, 0, 0);
        QTest::newRow("red") << qint64(255) << QColor(255, 0, 0);
        QTest::newRow("green") << qint64(256 * 255) << QColor(0, 255, 0);
        QTest::newRow("blue") << qint64(65536 * 255) << QColor(0, 0, 255);
        QTest::newRow("default background") << qint64(12046022) << QColor(198, 206, 183);
        // Three different bytes show the order: 0x66965E reads as blue, green, red, while QColor
        // takes red first.
        QTest::newRow("selected tab") << qint64(0x66965E) << QColor(0x5E, 0x96, 0x66);
    }
    void colorValues()
    {
        QFETCH(qint64, value);
        QFETCH(QColor, color);
        // Each row is checked in both directions, so the two conversions must be exact inverses
        // for these values.
        QCOMPARE(colorFromValue(value), color);
        QCOMPARE(colorValue(color), value);
    }

    void fonts()
    {
        const QStringList families = QFontDatabase::families();
        QVERIFY(!families.isEmpty());
        const QString installed = families.first();
        QVERIFY(fontExists(installed));
        // A family whose name is already lower case would equal its own lowered form, so the case
        // check has to be left out for it.
        if (installed.toLower() != installed)
            QVERIFY(!fontExists(installed.toLower()));
        QVERIFY(!fontExists(QString()));
        QVERIFY(!fontExists(QStringLiteral("No Such Font Family 7")));

        // Whatever this system has, the default is a real installed family.
        QVERIFY2(fontExists(defaultFontName()), qPrintable(defaultFontName()));
        QVERIFY(defaultFontName() != QStringLiteral("Sans Serif"));

        // Never an empty font list on a system with any usual Linux family.
        const QStringList listed = fontListFrom(families);
        for (const char *name : {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Cantarell"}) {
            // Families this machine lacks are passed over, so the result does not depend on which
            // of them are installed.
            if (families.contains(QLatin1String(name)))
                QVERIFY(listed.contains(QLatin1String(name)));
        }
    }

    void defaultFontChoice_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("expected");
        // Tahoma stands last in the list, so it can win only by preference and not by position.
        QTest::newRow("Tahoma first")
            << QStringList{"Arial", "MS Sans Serif", "Tahoma"} << "Tahoma";
        QTest::newRow("then MS Sans Serif")
            << QStringList{"Arial", "MS Sans Serif"} << "MS Sans Serif";
        // Both preferred names are present but in lower case, so neither matches and the second
        // argument is returned.
        QTest::newRow("names compare exactly")
            << QStringList{"tahoma", "ms sans serif"} << "DejaVu Sans";
        QTest::newRow("else the general font") << QStringList{"Arial"} << "DejaVu Sans";
    }
    void defaultFontChoice()
    {
        QFETCH(QStringList, families);
        QFETCH(QString, expected);
        QCOMPARE(defaultFontNameFrom(families, QStringLiteral("DejaVu Sans")), expected);
    }

    void oneFrameColourForAll()
    {
        QWidget window;
        window.resize(200, 100);
        auto *a = new QListWidget(&window);
        auto *b = new QLabel(QStringLiteral("text"), &window);
        auto *plain = new QLabel(&window);
        a->setGeometry(10, 10, 60, 40);
        b->setGeometry(100, 10, 60, 40);
        plain->setGeometry(10, 60, 60, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        setBorderColor(a, QColor(255, 0, 0));
        setBorderColor(b, QColor(0, 255, 0));
        // The last call names only the list, yet the label must turn blue too, since one colour is
        // shared by all frames. Calling twice on the list must also reuse its frame, hence the
        // count of 1 below.
        setBorderColor(a, QColor(0, 0, 255));
        QCOMPARE(frameCount(a), 1);
        QCOMPARE(frameCount(b), 1);
        QCOMPARE(frameCount(plain), 0);
        QCOMPARE(borderColor(), QColor(0, 0, 255));
        // Resizing after the frame exists makes the corner checks below prove that the frame
        // follows its widget.
        a->resize(80, 44);
        for (QWidget *framed : {static_cast<QWidget *>(a), static_cast<QWidget *>(b)}) {
            const QImage image = framed->grab().toImage();
            // The points come from the image's own size, because a grab on a scaled display has
            // more pixels than the widget has units.
            for (const QPoint &p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1),
                                    QPoint(image.width() / 2, 0)})
                QCOMPARE(image.pixelColor(p), QColor(0, 0, 255));
        }
        // The pointer finds the framed widget's own parts, never the frame.
        const QWidget *under = a->childAt(5, 5);
        QVERIFY(under && under->objectName() != QLatin1String("borderFrame"));
    }

    void textMargins()
    {
        QWidget form;
        auto *line = new QLineEdit(&form);
        auto *plain = new QPlainTextEdit(&form);
        setTextMargins(&form, 1, 1);
        QCOMPARE(line->textMargins().left(), 1);
        QCOMPARE(line->textMargins().right(), 1);
        // A text document has a single margin for all sides, 4 by default in Qt, so reading 1.0
        // shows that the call reached it.
        QCOMPARE(plain->document()->documentMargin(), 1.0);
        // Unequal values show that left and right are not swapped, and that a second call replaces
        // the first margins instead of adding to them.
        setTextMargins(&form, 5, 2);
        QCOMPARE(line->textMargins().left(), 5);
        QCOMPARE(line->textMargins().right(), 2);
    }

    void labelCharset()
    {
        const QString chinese = simplifiedChineseFont();
        if (chinese.isEmpty())
            QSKIP("no simplified-Chinese font installed");
        QWidget form;
        auto *label = new QLabel(QStringLiteral("Find:"), &form);
        const QStringList before = label->font().families();

        app().chinese = false;
        // With both flags off the call must leave the label's families as they were.
        app().systemChinese = false;
        setLabelCharset(&form);
        QCOMPARE(label->font().families(), before);

        // English interface on a Chinese system: the labels still get it.
        app().systemChinese = true;
        setLabelCharset(&form);
        // The flag is cleared before the checks, because a failing QVERIFY returns at once and
        // would leave it set for later tests.
        app().systemChinese = false;
        QVERIFY(label->font().families().contains(chinese));
        const int count = int(label->font().families().size());
        app().chinese = true;
        setLabelCharset(&form);
        app().chinese = false;
        // The Chinese family is already in the list, so a further call must not append it again.
        QCOMPARE(label->font().families().size(), count);
    }

    void icons()
    {
        QWidget owner;
        QDialog child(&owner);
        QVERIFY(setIcon(&child, QStringLiteral("TABLE"), false));
        QVERIFY(!child.windowIcon().isNull());
        // Equal cache keys mean the same icon. With false as the last argument the owner keeps its
        // own; with true, below, it receives the child's.
        QVERIFY(owner.windowIcon().cacheKey() != child.windowIcon().cacheKey());
        QVERIFY(setIcon(&child, QStringLiteral("VORN"), true));
        QCOMPARE(owner.windowIcon().cacheKey(), child.windowIcon().cacheKey());
        QVERIFY(owner.windowIcon().availableSizes().contains(QSize(16, 16)));
        QVERIFY(owner.windowIcon().availableSizes().contains(QSize(48, 48)));

        const qint64 before = child.windowIcon().cacheKey();
        QVERIFY(!setIcon(&child, QStringLiteral("NOPE"), true));
        // An unknown name makes the call return false and leaves the earlier icon in place.
        QCOMPARE(child.windowIcon().cacheKey(), before);
    }

    void topMost()
    {
        QWidget window;
        window.setGeometry(50, 60, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The geometry is read only once the window is exposed, as the window system may have
        // adjusted the requested place.
        const QRect place = window.geometry();
        setTopMost(&window, true);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when setWindowFlags changes its flags, so visibility and place are
        // checked after each switch.
        QVERIFY(window.isVisible());
        QCOMPARE(window.geometry(), place);
        setTopMost(&window, false);
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        QCOMPARE(window.geometry(), place);
    }

    void programIconForDesktopEntries()
    {
        test::TestEnvironment env;
        QVERIFY(installProgramIcon());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // The data folder must lie under the test root, so the files read below are not the user's
        // own.
        QVERIFY(data.startsWith(env.root()));
        const QString png = data + "/icons/hicolor/48x48/apps/zettors.png";
        QFile installed(png);
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QFile resource(QStringLiteral(":/icons/vorn-48.png"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // The installed picture must match the built-in resource byte for byte, although its file
        // name differs.
        QCOMPARE(installed.readAll(), resource.readAll());
        QVERIFY(QFile::exists(data + "/icons/hicolor/scalable/apps/zettors.svg"));
        // A second call finds the files in place.
        QVERIFY(installProgramIcon());
        // Icon themes look a picture up by file name without folder or extension, so this name
        // must match the files written above.
        QCOMPARE(programIconThemeName(), QStringLiteral("zettors"));
    }

private:
    // Lives as long as the test object, so it is set up before the first test and torn down after
    // the last.
    test::TestEnvironment m_env;
};

// Creates the application object before the test object, which widgets and fonts need. The moc
// include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindowServices)
#include "tst_windowservices.moc"
