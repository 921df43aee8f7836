// The search box and the title list of the real main window: keywords,
// wildcards, ordering, status texts, the save question before a search, and
// which record stays shown afterwards.

#include "browsewindow.h"
#include "startup/settingskeys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStyledItemDelegate>

using namespace zettors;
using namespace zettors::test;

namespace
{

// Six records; "pinned" is sticky and lists first, the rest newest first.
void addSearchRecords(SnippetFixture &db)
{
    // The arguments are title, body, date, type and link. The dates rise from row to row, so the
    // expected order is the reverse of the insertion order.
    db.addRow("alpha beta", "first body", "2024-01-01 10:00:00");
    db.addRow("beta alpha", "second body", "2024-01-02 10:00:00");
    db.addRow("it's quoted", "third body", "2024-01-03 10:00:00");
    // "needle" occurs in this body only, which lets the keyword rows tell a full text search from
    // one without it.
    db.addRow("cat", "a needle inside", "2024-01-04 10:00:00");
    db.addRow("cut", "fifth body", "2024-01-05 10:00:00", "", "http://example.org/cut");
    // Has the oldest date of all, so only its type can bring it to the top.
    db.addRow("pinned", "sticky body", "2023-06-01 10:00:00", "20240101120000");
}

// Call this after the window is open, because the entries are made when the table's columns are
// discovered.
void setFullText(BrowseWindow &w, bool on)
{
    QAction *fullText = w.list().mnu_AvailFields.value(2);
    // A failed QVERIFY returns from this helper only; the calling test carries on, though it is
    // marked as failed.
    QVERIFY(fullText);
    // setChecked emits toggled but not triggered, unlike the trigger() calls used for the other
    // menu options.
    fullText->setChecked(on);
}

} // namespace

// Each test makes its own BrowseWindow with its own records, so no order between tests matters.
// Records are normally added before open(), which discovers the columns and fills the list; tests
// that leave out open() do so to drive the discovery themselves or to look at the state before it.
class TestSearchUi : public QObject
{
    Q_OBJECT

private slots:
    void keywords_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("fullText");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"pinned", "cut", "cat", "it's quoted", "beta alpha", "alpha beta"};
        QTest::newRow("empty box lists all, sticky first") << "" << true << all;
        QTest::newRow("asterisk alone") << "*" << true << all;
        // The record "beta alpha" must not appear: the words are matched in the order typed, not
        // each on its own.
        QTest::newRow("two words in order") << "alpha beta" << true << QStringList{"alpha beta"};
        QTest::newRow("asterisk between words")
            << "alpha*beta" << true << QStringList{"alpha beta"};
        QTest::newRow("outer spaces ignored")
            << "  alpha beta  " << true << QStringList{"alpha beta"};
        QTest::newRow("quote") << "it's" << true << QStringList{"it's quoted"};
        // Matches both "cut" and "cat"; "cut" comes first because it is a day newer.
        QTest::newRow("underscore is any one character")
            << "c_t" << true << QStringList{"cut", "cat"};
        QTest::newRow("body searched with full text") << "needle" << true << QStringList{"cat"};
        QTest::newRow("body not searched without") << "needle" << false << QStringList{};
        // The link is searched even with full text off, which is why a word found in neither title
        // nor body still gives a hit.
        QTest::newRow("link always searched") << "example.org" << false << QStringList{"cut"};
        QTest::newRow("case-insensitive") << "ALPHA BETA" << false << QStringList{"alpha beta"};
    }
    void keywords()
    {
        QFETCH(QString, box);
        QFETCH(bool, fullText);
        QFETCH(QStringList, expected);
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        // Has to come after open(), when the entry exists, and before the search that depends on
        // it.
        setFullText(w, fullText);
        w.window().txtKey->setText(box);
        // With full text on, setting the text does not search by itself, so Return is what starts
        // it.
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        QCOMPARE(w.titles(), expected);
        if (expected.isEmpty()) {
            // A search without hits also clears the record pane, so that no record outside the
            // list remains shown there.
            QVERIFY(w.target()->isEmpty());
            QVERIFY(!w.state().showsStoredRecord());
            // An emptied pane has nothing to save.
            QVERIFY(!w.state().modified);
            QVERIFY(!w.window().mnu_top[3]->isEnabled());
        } else {
            // The first hit is shown at once, without a click in the list.
            QCOMPARE(w.currentTitle(), expected.first());
        }
        // Nothing was edited and no query failed, so neither a save question nor an error message
        // may have come up.
        QVERIFY(w.prompt().asked().isEmpty());
    }

    void statusTexts_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("expected");
        // Zero takes the plural "records" in English; only exactly one takes the singular. The
        // Chinese text has one form for all counts.
        QTest::newRow("none") << false << "nothing like this"
                              << "0 records found in t.mdb - Memo.";
        QTest::newRow("one") << false << "cat"
                             << "1 record found in t.mdb - Memo.";
        QTest::newRow("several") << false << "c_t"
                                 << "2 records found in t.mdb - Memo.";
        QTest::newRow("none, Chinese")
            << true << "nothing like this" << QString::fromUtf8("搜索到 0 条记录 (t.mdb - Memo)");
        QTest::newRow("one, Chinese")
            << true << "cat" << QString::fromUtf8("搜索到 1 条记录 (t.mdb - Memo)");
        QTest::newRow("several, Chinese")
            << true << "c_t" << QString::fromUtf8("搜索到 2 条记录 (t.mdb - Memo)");
    }
    void statusTexts()
    {
        QFETCH(bool, chinese);
        QFETCH(QString, box);
        QFETCH(QString, expected);
        BrowseWindow w(chinese);
        addSearchRecords(w.db());
        QVERIFY(w.open());
        w.window().txtKey->setText(box);
        // Calls the handler for Enter directly, without going through a key event.
        w.list().txtKey_Enter();
        QCOMPARE(w.status(), expected);
        // The title names the file and table and is the same in both languages.
        QCOMPARE(w.window().windowTitle(), QStringLiteral("Zettors - <t.mdb - Memo>"));
    }

    void typingRefreshesOnlyWithoutFullText()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        QLineEdit *box = w.window().txtKey;

        // Full Text Search is on after discovery: typing alone does not search.
        QTest::keyClicks(box, "cut");
        // All six records are still listed although "cut" is in the box.
        QCOMPARE(w.titles().size(), 6);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.titles(), QStringList{"cut"});

        // Switches on searching while typing, which then works even though full text stays on.
        w.list().mnu_InstantSrch->trigger();
        QVERIFY(w.list().mnu_InstantSrch->isChecked());
        QTest::keyClick(box, Qt::Key_Backspace); // "cu"
        QCOMPARE(w.titles(), QStringList{"cut"});
        // Full text is still on: "pinned" matches through "sticky body" and "beta alpha" through
        // "second body".
        QTest::keyClick(box, Qt::Key_Backspace); // "c", also in two bodies
        QCOMPARE(w.titles(), (QStringList{"pinned", "cut", "cat", "beta alpha"}));

        // Both options change here: instant search goes off, and full text goes off too, which
        // alone is enough to make typing search again.
        w.list().mnu_InstantSrch->trigger();
        setFullText(w, false);
        box->clear();
        QCOMPARE(w.titles().size(), 6);
        // "cut" is listed through its link, which has an "a" in "example"; "pinned" and "it's
        // quoted" have none in title or link.
        QTest::keyClick(box, Qt::Key_A); // titles and the link hold an "a"
        QCOMPARE(w.titles(), (QStringList{"cut", "cat", "beta alpha", "alpha beta"}));
        // The box now holds "al", which occurs only in "alpha", so "cat" and "cut" drop out.
        QTest::keyClick(box, Qt::Key_L);
        QCOMPARE(w.titles(), (QStringList{"beta alpha", "alpha beta"}));
    }

    void escapeEmptiesTheBox()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        w.window().txtKey->setText("cat");
        w.list().txtKey_Enter();
        QCOMPARE(w.titles().size(), 1);
        // Full text is on here, so the refresh comes from Escape itself and not from typing into
        // the box.
        QTest::keyClick(w.window().txtKey, Qt::Key_Escape);
        QVERIFY(w.window().txtKey->text().isEmpty());
        QCOMPARE(w.titles().size(), 6);
    }

    void newSearchSelectsTheBox()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        w.window().txtKey->setText("cat");
        // The focus starts in the record pane, so the check below proves that Ctrl+G moved it.
        w.target()->setFocus();
        QTest::keyClick(w.target(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(w.window().txtKey->hasFocus());
        // The old keyword is selected as a whole, so the next key typed replaces it.
        QCOMPARE(w.window().txtKey->selectedText(), QStringLiteral("cat"));
    }

    void orderByTitle()
    {
        BrowseWindow w;
        SnippetFixture &db = w.db();
        db.addRow("b", "", "2024-01-03 00:00:00");
        const qint32 older = db.addRow("a", "", "2024-01-01 00:00:00");
        const qint32 newer = db.addRow("a", "", "2024-01-02 00:00:00");
        // Same title and date as the record before it, so only the ID can decide between them.
        const qint32 twin = db.addRow("a", "", "2024-01-02 00:00:00");
        db.addRow("z", "", "2020-01-01 00:00:00", "20240101000000");
        QVERIFY(w.open());
        // By date "b" is the newest plain record; "z" leads through its type although it dates
        // from 2020.
        QCOMPARE(w.titles(), (QStringList{"z", "b", "a", "a", "a"}));

        // The menu entry reorders the list and also stores the choice in the settings, as "1" for
        // on and "0" for off.
        w.list().mnu_SortOnTitle->trigger();
        QCOMPARE(readSetting(Setting::obTitle), QStringLiteral("1"));
        QCOMPARE(w.titles(), (QStringList{"z", "a", "a", "a", "b"}));
        // Equal titles: newest first, then the higher ID.
        QCOMPARE(w.list().listItemId(1), twin);
        QCOMPARE(w.list().listItemId(2), newer);
        QCOMPARE(w.list().listItemId(3), older);

        // The date direction of the hidden date-order box also applies.
        w.window().chkSort->setChecked(true);
        // Only the date direction turns round. The two records of equal date keep the higher ID
        // first, so the order is older, twin, newer and not an exact reversal of the list above.
        QCOMPARE(w.list().listItemId(1), older);
        QCOMPARE(w.list().listItemId(2), twin);
        QCOMPARE(w.list().listItemId(3), newer);
        w.window().chkSort->setChecked(false);

        w.list().mnu_SortOnTitle->trigger();
        QCOMPARE(readSetting(Setting::obTitle), QStringLiteral("0"));
        QCOMPARE(w.titles(), (QStringList{"z", "b", "a", "a", "a"}));
    }

    // Through the window's menu: the interface language's collation.
    void orderByTitleFollowsTheLanguage()
    {
        BrowseWindow w;
        // All titles get the same date, so nothing but the comparison of titles can produce the
        // expected order.
        for (const char *title : {"zebra", "Émile", "Äpfel", "écrire", "apfel", "Apfelsine"})
            w.db().addRow(QString::fromUtf8(title), "", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.list().mnu_SortOnTitle->trigger();
        // Accents and case count only after the letters: "Äpfel" stands next to "apfel" and
        // "écrire" precedes "Émile" because c comes before m. A comparison by character code would
        // put the accented titles behind "zebra".
        QCOMPARE(w.titles(),
                 (QStringList{"apfel", QString::fromUtf8("Äpfel"), "Apfelsine",
                              QString::fromUtf8("écrire"), QString::fromUtf8("Émile"), "zebra"}));
    }

    // Records that lead the list are drawn in bold; their text is the title.
    void pinnedItemsAreBold()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        // The date lies before those of the plain records, so this one too can lead only because
        // its type is filled.
        w.db().addRow("typed", "", "2022-01-01 00:00:00", "idea");
        QVERIFY(w.open());
        // Any type leads; "idea" sorts above a time stamp.
        QCOMPARE(w.titles(), (QStringList{"typed", "pinned", "cut", "cat", "it's quoted",
                                          "beta alpha", "alpha beta"}));
        QListView *view = w.window().lstHeads;
        // The style options the list's item delegate draws each item with.
        struct Probe : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        } probe;
        for (int row = 0; row < w.titles().size(); ++row) {
            QStyleOptionViewItem option;
            // Set beforehand so that the checks compare against the view's own font and not a
            // default one.
            option.font = view->font();
            probe.initStyleOption(&option, view->model()->index(row, 0));
            // Rows 0 and 1 are "typed" and "pinned", the two records with a type.
            QCOMPARE(option.font.bold(), row < 2);
            // Only the weight may differ; family and size must stay those of the view.
            QCOMPARE(option.font.family(), view->font().family());
            QCOMPARE(option.font.pointSizeF(), view->font().pointSizeF());
            QCOMPARE(option.text, w.titles().at(row));
        }
        // Releasing the pin takes the mark away after the list is refreshed.
        w.db().exec("UPDATE Memo SET ZTTYPE = '' WHERE ZTHEAD = 'pinned'");
        w.list().getRecSet();
        QCOMPARE(w.titles().first(), QStringLiteral("typed"));
        QVERIFY(w.window().lstHeadsModel->isPinned(0));
        // The record is still listed, but now at the place its date gives it, and without the
        // mark.
        QVERIFY(!w.window().lstHeadsModel->isPinned(w.titles().indexOf("pinned")));
    }

    void savePromptBeforeSearch_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("recordStays");
        QTest::newRow("yes, record stays") << true << "" << true;
        QTest::newRow("no, record stays") << false << "" << true;
        // The keyword finds only "pinned", so the edited record "cat" drops out of the list; an
        // empty box keeps it there.
        QTest::newRow("yes, record leaves") << true << "pinned" << false;
        QTest::newRow("no, record leaves") << false << "pinned" << false;
    }
    void savePromptBeforeSearch()
    {
        QFETCH(bool, answerYes);
        QFETCH(QString, box);
        QFETCH(bool, recordStays);
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        // Show "cat" (not the first item) and edit it.
        const int cat = w.titles().indexOf("cat");
        // Selecting a row and making it current are separate steps; the current row decides which
        // record is shown.
        w.list().selectItem(cat);
        w.list().setCurrentItem(cat);
        // Remembered by ID, because row numbers may refer to other records after the search.
        const qint32 catId = w.list().listItemId(cat);
        QCOMPARE(w.state().currentRecordId(), catId);
        w.typeIntoRecord(" more");
        QVERIFY(w.state().modified);

        // Queued before the search, because the question comes up while txtKey_Enter is running.
        w.prompt().enqueue(answerYes ? PromptAnswer::Yes : PromptAnswer::No);
        w.window().txtKey->setText(box);
        w.list().txtKey_Enter();

        QCOMPARE(w.questions(), QStringList{kSaveChanges});
        QCOMPARE(w.prompt().asked().first().buttons, PromptButtons::YesNo);
        QCOMPARE(w.prompt().asked().first().icon, PromptIcon::Question);
        QCOMPARE(w.prompt().asked().first().defaultButton, PromptAnswer::Yes);
        QCOMPARE(w.prompt().asked().first().title, QStringLiteral("Zettors"));
        // Read from the database and not from the pane, so it shows what was really written.
        const QString stored = w.db().value(catId, "ZTTEXT").toString();
        // The pane showed the title above the text, and that is what is stored.
        QCOMPARE(stored, answerYes ? QStringLiteral("cat\r\n\r\na needle inside more")
                                   : QStringLiteral("a needle inside"));

        if (recordStays) {
            // The edited record remains the one shown; the new search does not jump to the first
            // row.
            QCOMPARE(w.state().currentRecordId(), catId);
            // An index of -1 stands for the current row.
            QCOMPARE(w.list().listItemId(-1), catId);
            QVERIFY(w.list().getSelItems().contains(w.list().currentIndex()));
            // Declined edits stay in the pane, still flagged as unsaved.
            QVERIFY(w.target()->text().endsWith(" more"));
            // Yes has saved the edit and clears the flag; after No the edit is still unsaved, so
            // the flag must remain.
            QCOMPARE(w.state().modified, !answerYes);
        } else {
            QCOMPARE(w.titles(), QStringList{"pinned"});
            QCOMPARE(w.currentTitle(), QStringLiteral("pinned"));
            QCOMPARE(w.target()->text(), QStringLiteral("pinned\r\n\r\nsticky body"));
            // The pane now shows another record as stored, so even declined edits must not leave
            // the flag set.
            QVERIFY(!w.state().modified);
        }
        // One question only, however the record left.
        QCOMPARE(w.prompt().asked().size(), 1);
        QCOMPARE(w.prompt().unanswered(), 0);
    }

    void yesStoresTypedTextAsNewRecord()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        // Finds nothing, which leaves an empty pane with no stored record behind it; the text
        // typed next therefore belongs to no record.
        w.window().txtKey->setText("nothing like this");
        w.list().txtKey_Enter();
        QVERIFY(w.titles().isEmpty());
        w.typeIntoRecord("fresh words");
        w.prompt().enqueue(PromptAnswer::Yes);
        w.window().txtKey->setText("fresh");
        w.list().txtKey_Enter();
        QCOMPARE(w.questions(), QStringList{kSaveChanges});
        // The new record is found by the very search that raised the question, so it was stored
        // before the query ran. Its title was taken from the typed text.
        QCOMPARE(w.titles(), QStringList{"fresh words"});
        // The six records from the start and the new one.
        QCOMPARE(w.db().count(), qint64(7));
    }

    void listHelpers()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        TitleList &list = w.list();
        QCOMPARE(list.currentIndex(), 0);
        QCOMPARE(list.listItemId(-1), list.listItemId(0));
        // A row beyond the end gives -1 and no error; indexOfRecord likewise gives -1 for an ID
        // that is not listed.
        QCOMPARE(list.listItemId(99), -1);
        QCOMPARE(list.indexOfRecord(list.listItemId(3)), 3);
        QCOMPARE(list.indexOfRecord(424242), -1);

        list.clearSelection();
        QVERIFY(list.getSelItems().isEmpty());
        // selectItem adds to the selection instead of replacing it, and getSelItems returns rows
        // in ascending order whatever the order of selecting.
        list.selectItem(4);
        list.selectItem(1);
        QCOMPARE(list.getSelItems(), (QList<int>{1, 4}));

        w.window().lstHeads->setFocus();
        QTest::keyClick(w.window().lstHeads, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list.getSelItems(), (QList<int>{0, 1, 2, 3, 4, 5}));

        // Leaves the list without a current row, so that asking for the current record's ID gives
        // -1.
        list.setCurrentItem(-1);
        QCOMPARE(list.listItemId(-1), -1);

        w.window().txtKey->setText("nothing like this");
        list.txtKey_Enter();
        QCOMPARE(list.indexOfRecord(0), -1);
        QVERIFY(list.getSelItems().isEmpty());
    }

    void rightButtonRules()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        TitleList &list = w.list();
        QListView *view = w.window().lstHeads;
        QPoint popupAt;
        int popups = 0;
        // Replaces the popup with a counter, so that no menu opens and waits for input during the
        // test.
        list.openListPopup = [&](const QPoint &at) {
            popupAt = at;
            ++popups;
        };
        // visualRect is in viewport coordinates, which is why the mouse events go to the viewport
        // and not to the view.
        const auto itemCentre = [&](int row) {
            return view->visualRect(w.window().lstHeadsModel->index(row)).center();
        };

        // On an item outside the selection: it alone is selected and shown.
        list.selectItem(1);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, itemCentre(3));
        QCOMPARE(list.getSelItems(), QList<int>{3});
        QCOMPARE(list.currentIndex(), 3);
        QCOMPARE(w.state().currentRecordId(), list.listItemId(3));
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, itemCentre(3));
        QCOMPARE(popups, 1);

        // Inside a multiple selection: the selection stays.
        list.selectItem(4);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, itemCentre(4));
        QCOMPARE(list.getSelItems(), (QList<int>{3, 4}));
        // Pressing inside the selection still moves the current row to the item under the mouse.
        QCOMPARE(list.currentIndex(), 4);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, itemCentre(4));
        QCOMPARE(popups, 2);

        // Below the last item: nothing is found, the popup still opens.
        const QPoint below(5, view->viewport()->height() - 2);
        // Makes sure that the point really lies below the last item; in a view too low for six
        // rows the step would test something else.
        QVERIFY(!view->indexAt(below).isValid());
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(list.getSelItems(), (QList<int>{3, 4}));
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, below);
        QCOMPARE(popups, 3);
    }

    void fieldMenu()
    {
        BrowseWindow w;
        QVERIFY(w.open());
        const TitleList &list = w.list();
        // One entry for each column of the table, kept in a fixed order that setFullText relies on
        // for index 2.
        QCOMPARE(list.mnu_AvailFields.size(), 7);
        for (int i = 0; i < 7; ++i) {
            QAction *entry = list.mnu_AvailFields.at(i);
            QCOMPARE(entry->isVisible(), i == 2);
            // Entries 1, 2 and 5 start checked, but only entry 2 is visible, so it is the only one
            // the user can switch from the menu.
            QCOMPARE(entry->isChecked(), i == 1 || i == 2 || i == 5);
        }
        QCOMPARE(list.mnu_AvailFields.at(2)->text(), QStringLiteral("Full Text Search"));
        // Each entry carries its column name as data, separate from the text displayed.
        QCOMPARE(list.mnu_AvailFields.at(5)->data().toString(), QStringLiteral("ZTLINK"));
        // The search options popup holds the entries, then the two options.
        const QList<QAction *> popup = list.mnu_soPopUp->actions();
        // 7 column entries + 2 options = 9 actions, counting the hidden ones.
        QCOMPARE(popup.size(), 9);
        QCOMPARE(popup.at(7), list.mnu_SortOnTitle);
        QCOMPARE(popup.at(8), list.mnu_InstantSrch);

        // Entries of an earlier, wider table go when a narrower one is discovered.
        w.db().createTable("Wide", QString::fromUtf8(kSnippetSchema) + ", EXTRA TEXT");
        // Changing the table name alone does not touch the menu; getFieldList reads the columns
        // and rebuilds the entries.
        app().conn.table = QStringLiteral("Wide");
        QVERIFY(w.list().getFieldList());
        QCOMPARE(list.mnu_AvailFields.size(), 8);
        QCOMPARE(list.mnu_AvailFields.at(7)->data().toString(), QStringLiteral("EXTRA"));
        app().conn.table = QStringLiteral("Memo");
        QVERIFY(w.list().getFieldList());
        QCOMPARE(list.mnu_AvailFields.size(), 7);
        // Back at 9: the extra entry has left the popup as well as the list, and the two options
        // were not added a second time.
        QCOMPARE(list.mnu_soPopUp->actions().size(), 9);
    }

    void oldTableIsUpgradedAndDigested()
    {
        BrowseWindow w;
        // Lacks the ZTMD5 column, which is read from this table further down, so the discovery has
        // to add it.
        w.db().createTable("Old", "ID INTEGER PRIMARY KEY AUTOINCREMENT, ZTHEAD TEXT, ZTTEXT TEXT, "
                                  "ZTTYPE TEXT, ZTDATE TEXT NOT NULL");
        w.db().exec("INSERT INTO Old (ZTHEAD, ZTTEXT, ZTTYPE, ZTDATE) VALUES "
                    "('one', 'abc', '', '2024-01-01 00:00:00'), "
                    "('two', 'def', '', '2024-01-02 00:00:00')");
        app().conn.table = QStringLiteral("Old");
        QVERIFY(w.list().getFieldList());
        // Notes that the listed records may have no digest yet; loading the list below fills them
        // in and clears the flag.
        QVERIFY(w.state().digestMissing);
        w.list().getRecSet();
        QCOMPARE(w.titles(), (QStringList{"two", "one"}));
        // Showing the first record filled every listed digest.
        QVERIFY(!w.state().digestMissing);
        // ID 1 is "one", the second row and not the record shown, which proves that the filling
        // covers more than the shown record.
        QCOMPARE(w.db().value(1, "ZTMD5", "Old").toString(),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72")); // MD5 of "abc"
        // An MD5 digest written in hexadecimal has 32 digits.
        QCOMPARE(w.db().value(2, "ZTMD5", "Old").toString().size(), 32);
    }

    void beforeDiscoveryOnlyEnterSearches()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        // No columns known yet: typing does not search, Enter reports why.
        QTest::keyClicks(w.window().txtKey, "cat");
        QVERIFY(w.prompt().asked().isEmpty());
        QVERIFY(w.titles().isEmpty());
        // Enter runs the query regardless, and its failure leads to exactly one message.
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        QCOMPARE(w.prompt().asked().size(), 1);
        QVERIFY(w.prompt().asked().first().text.startsWith("dbQuery: "));
        QCOMPARE(w.prompt().asked().first().icon, PromptIcon::Information);
        QCOMPARE(w.prompt().asked().first().buttons, PromptButtons::Ok);
        // The status text is written after a failed query too, with a count of 0.
        QCOMPARE(w.status(), QStringLiteral("0 records found in t.mdb - Memo."));
    }

    void queryErrorIsReported()
    {
        BrowseWindow w;
        addSearchRecords(w.db());
        QVERIFY(w.open());
        // Takes the table away while the window still lists its records, so that the next query
        // fails.
        w.db().exec("DROP TABLE Memo");
        w.list().getRecSet();
        QCOMPARE(w.prompt().asked().size(), 1);
        QVERIFY(w.prompt().asked().first().text.startsWith("dbQuery: "));
        // After the error neither the old titles nor the old record may remain on show.
        QVERIFY(w.titles().isEmpty());
        QVERIFY(w.target()->isEmpty());
    }

    void fieldDiscoveryFailures()
    {
        BrowseWindow w;
        int rebuilt = 0;
        int switched = 0;
        int menuEntries = 0;
        // These callbacks stand in for the database menu and count their calls. They capture
        // menuEntries by reference, so changing it later alters what they report.
        w.list().rebuildDatabaseMenu = [&] {
            ++rebuilt;
            return menuEntries;
        };
        w.list().databaseMenuCount = [&] { return menuEntries; };
        w.list().switchToFirstDatabase = [&] { ++switched; };

        // A table that is gone: the first database entry takes over, if any.
        app().conn.table = QStringLiteral("Missing");
        QVERIFY(!w.list().getFieldList());
        // With no entry in the menu there is nothing to switch to, so the failure is only
        // returned.
        QCOMPARE(switched, 0);
        menuEntries = 2;
        // The result is false even when another database takes over, as it refers to the table
        // that was asked for.
        QVERIFY(!w.list().getFieldList());
        QCOMPARE(switched, 1);
        // For a missing table the menu is left as it is; only an unreadable file causes a rebuild.
        QCOMPARE(rebuilt, 0);

        // A file that cannot be opened: the menu is rebuilt first.
        app().conn.connString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                    .arg(w.db().path("absent.mdb"));
        // A valid table name again, so that the file is the only cause of the failure.
        app().conn.table = QStringLiteral("Memo");
        QVERIFY(!w.list().getFieldList());
        QCOMPARE(rebuilt, 1);
        // The counters run on through the test: one switch for the missing table and one for the
        // missing file.
        QCOMPARE(switched, 2);
    }
};

QTEST_MAIN(TestSearchUi)
#include "tst_search_ui.moc"
