// A record too long to lay out at once comes into the pane piecewise, with
// the window usable meanwhile. Until all of it is in, nothing can edit it and
// nothing can store it; leaving it or pressing Esc stops the rest safely.

#include "browse/recorddisplay_ui.h"
#include "browsewindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextDocument>

using namespace zettors;
using namespace zettors::test;

namespace
{

// A body well past the piecewise limit: lines of Latin and Chinese text,
// a character outside the first plane now and then.
QString longBody()
{
    QString text;
    const qsizetype characters = RecordDisplay::kPiecewiseCharacters * 4;
    text.reserve(characters + 200);
    text += QStringLiteral("Long record\r\n");
    for (int line = 0; text.size() < characters; ++line) {
        text += QStringLiteral("line %1 of the long record, ").arg(line);
        text += line % 3 ? QStringLiteral("plain words\r\n")
                         : QStringLiteral("中文文本 \U0001F600\r\n");
    }
    // Stored as it is: no break at the end for the tidying to take away.
    text += QStringLiteral("the end");
    return text;
}

struct TwoRecords {
    qint32 big = 0;
    qint32 small = 0;
    QString body;
};

// The long record and, newer and so listed first and shown, a short one.
TwoRecords addTwoRecords(BrowseWindow &w)
{
    TwoRecords records;
    records.body = longBody();
    records.big = w.db().addRow(QStringLiteral("Long record"), records.body,
                                QStringLiteral("2024-01-01 00:00:00"));
    records.small = w.db().addRow(QStringLiteral("Short"), QStringLiteral("Short\r\nsmall body"),
                                  QStringLiteral("2024-01-02 00:00:00"));
    return records;
}

// What the status pane showed each time it painted, and the cursor then.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(ucStatus *status) : m_status(status) { status->installEventFilter(this); }
    QStringList captions;
    QList<int> cursors; // -1: no cursor of the program's own

    // The shape of the cursor while caption was painted; -2: never painted.
    int cursorWhile(const QString &caption) const
    {
        const qsizetype at = captions.indexOf(caption);
        return at < 0 ? -2 : cursors.at(at);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_status && event->type() == QEvent::Paint) {
            captions.append(m_status->Caption());
            const QCursor *cursor = QApplication::overrideCursor();
            cursors.append(cursor ? int(cursor->shape()) : -1);
        }
        return false;
    }

private:
    ucStatus *m_status;
};

// The two records, the long one being shown: its load has begun.
TwoRecords showLongRecord(BrowseWindow &w)
{
    const TwoRecords records = addTwoRecords(w);
    if (w.open())
        w.list().setCurrentItem(1);
    return records;
}

bool waitUntilWhole(RecordTextBox *box)
{
    return QTest::qWaitFor([box] { return !box->isPartial(); }, 30000);
}

} // namespace

class TestBigRecord : public QObject
{
    Q_OBJECT
private slots:
    void shownPiecewiseAndSafeUntilComplete_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("loading");
        QTest::newRow("english") << false << QStringLiteral("Loading record... ");
        QTest::newRow("chinese") << true << QStringLiteral("正在载入记录... ");
    }
    void shownPiecewiseAndSafeUntilComplete()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, loading);
        BrowseWindow w(chinese);
        const TwoRecords records = addTwoRecords(w);
        QVERIFY(w.open());
        const QString statusBefore = w.status();
        const QVariant dateBefore = w.db().value(records.big, QStringLiteral("ZTDATE"));

        w.list().setCurrentItem(1);
        RecordTextBox *box = w.target();
        QCOMPARE(w.state().currentRecordId(), records.big);
        QVERIFY(box->isLoading());
        QVERIFY(box->isReadOnly());
        QVERIFY(w.status().startsWith(loading));
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

        // Keys, a paste and Save reach a box that takes nothing yet.
        box->setFocus();
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, QStringLiteral("typed"));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        w.commands().mnu_sqlman_Click(3);
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
        QCOMPARE(w.db().value(records.big, QStringLiteral("ZTDATE")), dateBefore);

        // The window paints and the progress moves while the rest comes in.
        QSignalSpy progress(box, &RecordTextBox::loadProgress);
        QVERIFY(waitUntilWhole(box));
        QVERIFY(progress.size() >= 2);
        QCOMPARE(box->text(), records.body);
        QCOMPARE(box->text(), w.db().value(records.big, QStringLiteral("ZTTEXT")).toString());
        QCOMPARE(w.status(), statusBefore);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!box->isReadOnly());
        QVERIFY(!w.state().modified);
        QVERIFY(!box->canUndo());

        // Now it is an ordinary record: an edit is flagged and stored.
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, QStringLiteral("Edited "));
        QVERIFY(w.state().modified);
        QVERIFY(w.window().mnu_top[3]->isEnabled());
        w.commands().mnu_sqlman_Click(3);
        QVERIFY(!w.state().modified);
        QCOMPARE(w.db().value(records.big, QStringLiteral("ZTTEXT")).toString(),
                 QStringLiteral("Edited ") + records.body);
    }

    void anotherRecordMidLoadShowsItAndStoresNothing()
    {
        BrowseWindow w;
        const TwoRecords records = showLongRecord(w);
        QVERIFY(w.target()->isLoading());
        QTest::keyClicks(w.target(), QStringLiteral("typed"));

        w.list().setCurrentItem(0);
        RecordTextBox *box = w.target();
        QVERIFY(!box->isPartial());
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->text(), QStringLiteral("Short\r\nsmall body"));
        QCOMPARE(w.state().currentRecordId(), records.small);
        QVERIFY(w.questions().isEmpty());
        QVERIFY(!w.state().modified);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!w.status().startsWith(QStringLiteral("Loading")));
        // Nothing of the part that was shown came back later.
        QTest::qWait(100);
        QCOMPARE(box->text(), QStringLiteral("Short\r\nsmall body"));
        QCOMPARE(w.db().value(records.big, QStringLiteral("ZTTEXT")).toString(), records.body);
        QCOMPARE(w.db().value(records.big, QStringLiteral("ZTDATE")).toString(),
                 QStringLiteral("2024-01-01 00:00:00"));
        QCOMPARE(w.db().count(), 2);
    }

    // A search while the record comes in: one that keeps it lets the load go
    // on, one that drops it ends the load; either way its status text is the
    // one that stays.
    void searchMidLoad_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("keepsIt");
        QTest::newRow("keeps the record") << QStringLiteral("Long") << true;
        QTest::newRow("drops the record") << QStringLiteral("Short") << false;
    }
    void searchMidLoad()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, keepsIt);
        BrowseWindow w;
        const TwoRecords records = showLongRecord(w);
        QVERIFY(w.target()->isLoading());

        w.window().txtKey->setText(keyword);
        w.list().getRecSet();
        const QString searched = w.status();
        QVERIFY(!searched.startsWith(QStringLiteral("Loading")));
        QCOMPARE(w.target()->isLoading(), keepsIt);
        QVERIFY(waitUntilWhole(w.target()));
        QCOMPARE(w.status(), searched);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.state().currentRecordId(), keepsIt ? records.big : records.small);
        QCOMPARE(w.target()->text(),
                 keepsIt ? records.body : QStringLiteral("Short\r\nsmall body"));
        QVERIFY(!w.state().modified);
    }

    void escapeStopsTheLoad()
    {
        BrowseWindow w;
        const TwoRecords records = showLongRecord(w);
        RecordTextBox *box = w.target();
        QVERIFY(box->isLoading());
        // Wherever the focus is.
        w.window().lstHeads->setFocus();
        QTest::keyClick(w.window().lstHeads, Qt::Key_Escape);
        QVERIFY(!box->isLoading());
        QVERIFY(box->isPartial());
        QVERIFY(box->isReadOnly());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.status().startsWith(QStringLiteral("Loading stopped at ")));
        const int shown = box->document()->characterCount();
        QTest::qWait(100);
        QCOMPARE(box->document()->characterCount(), shown);
        QVERIFY(shown < records.body.size());

        // The part cannot be edited or stored; asked for, the text is whole.
        QTest::keyClicks(box, QStringLiteral("typed"));
        w.commands().mnu_sqlman_Click(3);
        QVERIFY(!w.state().modified);
        QCOMPARE(box->text(), records.body);
        QCOMPARE(w.db().value(records.big, QStringLiteral("ZTDATE")).toString(),
                 QStringLiteral("2024-01-01 00:00:00"));
        // Closing asks nothing: there is nothing to keep.
        QVERIFY(w.commands().Form_QueryUnload());
        QVERIFY(w.questions().isEmpty());

        // Another record shown instead: the note about the part goes with it.
        w.list().setCurrentItem(0);
        QVERIFY(!box->isPartial());
        QVERIFY(!w.status().startsWith(QStringLiteral("Loading")));
        w.list().setCurrentItem(1);
        QVERIFY(box->isLoading());
        QTest::keyClick(w.window().lstHeads, Qt::Key_Escape);
        QVERIFY(box->isPartial() && !box->isLoading());

        // A click on its title shows all of it; Esc in another window is
        // that window's own.
        QDialog other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        w.list().setCurrentItem(1);
        QVERIFY(box->isLoading());
        QTest::keyClick(&other, Qt::Key_Escape);
        QVERIFY(!other.isVisible());
        QVERIFY(box->isLoading());
        QVERIFY(waitUntilWhole(box));
        QCOMPARE(box->text(), records.body);
        QVERIFY(!box->isReadOnly());
    }

    // Storing a long text holds the window a moment: the status pane says
    // what is going on, with the wait cursor, before the work starts, and
    // the outcome replaces it.
    void longStoresSayWhatTheyDo_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("storing");
        QTest::addColumn<QString>("saving");
        QTest::addColumn<QString>("created");
        QTest::newRow("english") << false << QStringLiteral("Storing the new record...")
                                 << QStringLiteral("Saving the record...")
                                 << QStringLiteral("1 record created from the Clipboard.");
        QTest::newRow("chinese") << true << QStringLiteral("正在保存新记录...")
                                 << QStringLiteral("正在保存记录...")
                                 << QStringLiteral("已从剪贴板新增 1 条记录");
    }
    void longStoresSayWhatTheyDo()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, storing);
        QFETCH(QString, saving);
        QFETCH(QString, created);
        BrowseWindow w(chinese);
        const qint32 small =
            w.db().addRow(QStringLiteral("Short"), QStringLiteral("Short\r\nsmall body"));
        QVERIFY(w.open());
        PaintWatch watch(w.window().ucStatusLeft);
        const QString body = longBody();

        QApplication::clipboard()->setText(body);
        w.commands().mnu_Paste_Click();
        QCOMPARE(watch.cursorWhile(storing), int(Qt::WaitCursor));
        QCOMPARE(w.status(), created);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.db().count(), 2);
        QCOMPARE(w.db().value(w.list().listItemId(0), QStringLiteral("ZTTEXT")).toString(), body);

        // Save of the short record, grown long.
        QCOMPARE(w.state().currentRecordId(), small);
        const QString before = w.status();
        w.target()->setBoxText(body);
        QVERIFY(w.state().modified);
        w.commands().mnu_sqlman_Click(3);
        QCOMPARE(watch.cursorWhile(saving), int(Qt::WaitCursor));
        QVERIFY(!w.state().modified);
        QCOMPARE(w.status(), before);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.db().value(small, QStringLiteral("ZTTEXT")).toString(), body);
    }

    void wordWrapMidLoadCarriesTheLoad()
    {
        BrowseWindow w;
        const TwoRecords records = showLongRecord(w);
        QVERIFY(w.target()->isLoading());
        w.commands().mnu_chkwrap_Click();
        RecordTextBox *box = w.target();
        QCOMPARE(box, w.window().txtShowNoWrap);
        QVERIFY(box->isLoading());
        QVERIFY(!w.window().txtShowWrap->isPartial());
        QVERIFY(!w.state().modified);
        QVERIFY(waitUntilWhole(box));
        QCOMPARE(box->text(), records.body);
        QVERIFY(!w.state().modified);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.state().currentRecordId(), records.big);
    }

    // Switching the wrap of a long edited text moves it piecewise too: the
    // edits stay flagged, and a save before the last slice is in stores all
    // of the text, not the part shown.
    void wordWrapOfALongEditKeepsTheEdit()
    {
        BrowseWindow w;
        const qint32 small =
            w.db().addRow(QStringLiteral("Short"), QStringLiteral("Short\r\nsmall body"));
        QVERIFY(w.open());
        const QString body = longBody();
        w.target()->setBoxText(body);
        QVERIFY(w.state().modified);

        w.commands().mnu_chkwrap_Click();
        RecordTextBox *box = w.target();
        QVERIFY(box->isLoading());
        QVERIFY(w.state().modified);
        QVERIFY(w.window().mnu_top[3]->isEnabled());
        QVERIFY(box->document()->characterCount() < body.size());
        w.commands().mnu_sqlman_Click(3);
        QVERIFY(!w.state().modified);
        QCOMPARE(w.db().value(small, QStringLiteral("ZTTEXT")).toString(), body);

        QVERIFY(waitUntilWhole(box));
        QCOMPARE(box->text(), body);
        QVERIFY(!w.state().modified);
    }
};

QTEST_MAIN(TestBigRecord)
#include "tst_bigrecord_ui.moc"
