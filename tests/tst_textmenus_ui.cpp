// The text popup and the text operations in the initialised window, with the
// menu tree's captions and keys: what each box's popup shows, the keys of the
// Edit menu over the boxes, and Ctrl+/ in the record box.

#include "editing/textpopup_ui.h"
#include "menuwindow.h"
#include "widgets/recordtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

using namespace zettors;
using test::MenuWindow;

namespace
{

// The captions of the popup's visible entries, separators as "-".
QStringList visibleCaptions(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *entry : menu->actions()) {
        // The boxes share one popup, so entries meant for another box are hidden in it; skipping
        // them leaves what the user would see.
        if (entry->isVisible())
            captions << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    }
    return captions;
}

} // namespace

// Each test calls open() first, which builds a fresh window into m_w; win() and popup()
// dereference it and are valid from then until cleanup().
class TestTextMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<MenuWindow> m_w;

    frmMain &win() { return m_w->window(); }
    TextPopup &popup() { return *win().findChild<TextPopup *>(); }

    // Focus may arrive after a delay, so this waits up to 1000 ms and reports whether the box got
    // it. What a key does depends on the focused box.
    bool focus(QWidget *box)
    {
        box->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([box] { return box->hasFocus(); }, 1000);
    }

    // The table, its record and the choice of table come before MenuWindow::open(), so the window
    // starts with that record's text in the record box. Activation follows because an inactive
    // window gets no keyboard focus.
    void open(bool chinese)
    {
        m_w = std::make_unique<MenuWindow>(chinese);
        m_w->createTable("t.mdb", "Memo");
        m_w->addRow("t.mdb", "Memo", "first", "2024-01-01 00:00:00", QString(), "Body Text");
        m_w->use("t.mdb", "Memo");
        m_w->open();
        win().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win()));
    }

    // Clicks through the top-level window, so Qt finds the widget under the point and creates the
    // context menu event as for a real click.
    void rightClick(QWidget *box)
    {
        // The record box shows its text in a viewport, the child that receives the mouse, so the
        // point is measured from there.
        QWidget *surface = box;
        if (auto *record = qobject_cast<RecordTextBox *>(box))
            surface = record->viewport();
        const QPoint at = surface->mapTo(&win(), QPoint(10, 5));
        QTest::mouseClick(win().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    }

private slots:
    // Qt Test runs this after each test and each data row, also after a failure, so no window is
    // carried over.
    void cleanup() { m_w.reset(); }

    void popupOfEachBox_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("expected");
        // A tab splits a caption from the key text at the right, and && stands for a plain
        // ampersand. Copy All, Join Lines and Compress Lines appear for this box alone.
        QTest::newRow("record box, English")
            << false << "txtShowWrap" << QStringList{"&Undo", "-",           "Cu&t",
                                                     "&Copy", "&Paste",      "&Delete",
                                                     "-",     "Select &All", "Copy A&ll\tAlt+C",
                                                     "-",     "&Join Lines", "Co&mpress Lines"};
        QTest::newRow("search box, English")
            << false << "txtKey"
            << QStringList{"&Undo",   "-", "Cu&t",        "&Copy", "&Paste", "Paste && &Go\tCtrl+B",
                           "&Delete", "-", "Select &All", "-",     "&Reset"};
        QTest::newRow("find box, English")
            << false << "txtInline"
            << QStringList{"&Undo",   "-", "Cu&t",        "&Copy", "&Paste", "Paste && &Go\tCtrl+B",
                           "&Delete", "-", "Select &All", "-",     "RegE&x", "-",
                           "&Reset"};
        QTest::newRow("search box, Chinese")
            << true << "txtKey" << QStringList{"撤销(&U)\tCtrl+Z", "-",
                                               "剪切(&T)\tCtrl+X", "复制(&C)\tCtrl+C",
                                               "粘贴(&P)\tCtrl+P", "粘贴并转到(&G)\tCtrl+B",
                                               "删除(&D)\tDel",    "-",
                                               "全选(&A)\tCtrl+A", "-",
                                               "重置(&R)\tESC"};
        QTest::newRow("record box, Chinese")
            << true << "txtShowWrap" << QStringList{"撤销(&U)\tCtrl+Z",
                                                    "-",
                                                    "剪切(&T)\tCtrl+X",
                                                    "复制(&C)\tCtrl+C",
                                                    "粘贴(&P)\tCtrl+P",
                                                    "删除(&D)\tDel",
                                                    "-",
                                                    "全选(&A)\tCtrl+A",
                                                    "复制全部(&O)\tAlt+C",
                                                    "-",
                                                    "合并行(&J)",
                                                    "压缩行(&M)"};
    }
    void popupOfEachBox()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, box);
        QFETCH(QStringList, expected);
        open(chinese);
        auto *target = win().findChild<QWidget *>(box);
        QVERIFY(target);
        rightClick(target);
        QMenu *menu = popup().mnu_txtpopup;
        // This runs as soon as the click returns, so the popup has to open without its own event
        // loop; a blocking exec() would hold the test at the click.
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QCOMPARE(visibleCaptions(menu), expected);
        menu->hide();
    }

    // The menu tree makes Switch Case checkable too; the key must still
    // alternate upper and lower case.
    void switchCaseByKeyAlternates()
    {
        open(false);
        RecordTextBox *box = win().txtTarget();
        QVERIFY(focus(box));
        const QString before = box->text();
        QVERIFY(before.contains(QStringLiteral("Body Text")));
        // The second press gives lower case instead of restoring the mixed case of before, and the
        // action's mark is on while the text is upper case.
        QTest::keyClick(box, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(box->text(), before.toUpper());
        QVERIFY(m_w->action("mnu_txtops_4")->isChecked());
        QTest::keyClick(box, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(box->text(), before.toLower());
        QVERIFY(!m_w->action("mnu_txtops_4")->isChecked());
    }

    void selectAllKeyActsOnTheFocusedBox()
    {
        open(false);
        QVERIFY(focus(win().txtInline));
        win().txtInline->setText(QStringLiteral("pattern"));
        // A cursor at 2 with no selection means that the seven selected characters can come from
        // the key alone; the record box must stay unselected.
        win().txtInline->setCursorPosition(2);
        QTest::keyClick(win().txtInline, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(win().txtInline->selectedText(), QStringLiteral("pattern"));
        QCOMPARE(win().txtTarget()->selLength(), 0);
    }

    void pasteAndGoKeyInTheSearchBox()
    {
        open(false);
        m_w->addRow("t.mdb", "Memo", "second");
        QVERIFY(m_w->trigger("mnu_sqlman_5")); // Refresh: both records listed
        QCOMPARE(m_w->titles().size(), 2);
        QVERIFY(focus(win().txtKey));
        QGuiApplication::clipboard()->setText(QStringLiteral("second"));
        // One key both pastes and searches: the list shrinks from two titles to the one that
        // matches.
        QTest::keyClick(win().txtKey, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(win().txtKey->text(), QStringLiteral("second"));
        QCOMPARE(m_w->titles(), QStringList{"second"});
    }

    void ctrlSlashInTheRecordBoxOpensSwitchTo()
    {
        open(false);
        QStringList opened;
        // Replaces the opening of menus with a recorder, so no menu is shown. The list must then
        // hold one name, which also rules out a second opening.
        m_w->tree().openPopup = [&](QMenu *menu, const QPoint &) { opened << menu->objectName(); };
        QVERIFY(focus(win().txtTarget()));
        QTest::keyClick(win().txtTarget(), Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(opened, QStringList{"mnu_switchto"});
    }
};

QTEST_MAIN(TestTextMenus)
#include "tst_textmenus_ui.moc"
