/*
 * Checks the list model that pairs titles with record IDs, and the state object that remembers
 * which record is shown. The model tests load a fresh model through setItems(), edit it and read
 * it back by row, role or ID. The state tests write the displayed record as text and read it back
 * as a number. One of them needs a real QCheckBox, hence the QApplication that QTEST_MAIN creates.
 */
#include "support/testenvironment.h"
#include "widgets/mainstate.h"
#include "widgets/titlelistmodel.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

using namespace zettors;

class TestTitleListModel : public QObject
{
    Q_OBJECT
private slots:
    void itemsCarryTitleAndId()
    {
        TitleListModel model;
        model.setItems({{QStringLiteral("first"), 7},
                        {QStringLiteral("second"), 3},
                        {QStringLiteral("dup"), 7}});
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("second"));
        QCOMPARE(model.data(model.index(1), Qt::UserRole).toInt(), 3);
        // ID 7 stands in rows 0 and 2; the first row wins, and an unknown ID gives -1.
        QCOMPARE(model.rowOfId(7), 0);
        QCOMPARE(model.rowOfId(99), -1);
        // Rows outside the list give 0 and an empty string instead of failing.
        QCOMPARE(model.id(5), 0);
        QCOMPARE(model.title(-1), QString());
    }

    void editsInPlace()
    {
        TitleListModel model;
        model.setItems({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
        QVERIFY(model.insertItem(0, QStringLiteral("new"), 9));
        QCOMPARE(model.title(0), QStringLiteral("new"));
        QCOMPARE(model.id(1), 1);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setTitle(2, QStringLiteral("B")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.title(2), QStringLiteral("B"));
        QVERIFY(model.removeItem(1));
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.id(1), 2);
        // Two items are left, in rows 0 and 1, so row 2 is already out of range; refused edits
        // return false.
        QVERIFY(!model.removeItem(2));
        QVERIFY(!model.insertItem(5, QStringLiteral("x"), 1));
        QVERIFY(!model.setTitle(-1, QStringLiteral("x")));
        model.clear();
        QCOMPARE(model.count(), 0);
    }

    void neverMoreThan32767Items()
    {
        // The list starts with five default items too many. setItems() drops the excess, while
        // insertItem() refuses when the model is full.
        QList<TitleListModel::Item> many(TitleListModel::MaxItems + 5);
        TitleListModel model;
        model.setItems(many);
        QCOMPARE(model.count(), 32767);
        QVERIFY(!model.insertItem(0, QStringLiteral("one more"), 1));
        QCOMPARE(model.count(), 32767);
    }

    void displayedRecordId_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("id");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("number") << QStringLiteral("42") << 42;
        // Text that is no number gives ID 0, yet it still counts as a stored record, because that
        // check looks for a non-empty tag.
        QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    }
    void displayedRecordId()
    {
        QFETCH(QString, tag);
        QFETCH(int, id);
        MainState state;
        state.displayedRecordId = tag;
        QCOMPARE(state.currentRecordId(), id);
        QCOMPARE(state.showsStoredRecord(), !tag.isEmpty());
    }

    void handOverLinkLivesInTheCheckBoxCaption()
    {
        MainState state;
        QCOMPARE(state.handOverLink(), QString());
        // With chkSort unset there is nowhere to keep the link, so the call must do nothing and
        // not crash.
        state.setHandOverLink(QStringLiteral("ignored without the box"));
        QCheckBox box;
        state.chkSort = &box;
        state.setHandOverLink(QStringLiteral("https://example.org/page"));
        QCOMPARE(box.text(), QStringLiteral("https://example.org/page"));
        QCOMPARE(state.handOverLink(), QStringLiteral("https://example.org/page"));
        state.setDisplayedRecord(17);
        QCOMPARE(state.displayedRecordId, QStringLiteral("17"));
        state.clearDisplayedRecord();
        QCOMPARE(state.currentRecordId(), 0);
    }

private:
    test::TestEnvironment m_env;
};

QTEST_MAIN(TestTitleListModel)
#include "tst_titlelistmodel.moc"
