// Showing the record behind the title list's current item: the pane's text
// rule, the date and type, the source link with View Source, and the save
// question when the user moves away from an edited record.

#include "browse/sourcelink.h"
#include "browsewindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>

using namespace zettors;
using namespace zettors::test;

// Tests that need a window build their own BrowseWindow, fill its database with addRow and only
// then call open(), which lists the rows and shows the top one. Where a test adds several rows,
// the one added last also has the latest date and is listed at index 0, so rows are added in the
// reverse of their listed order.
class TestRecordDisplayUi : public QObject
{
    Q_OBJECT

private slots:
    // displayText shows a text alone when it already starts with its title; otherwise it joins the
    // title, a blank line and the text. Only a literal prefix counts, so a body that begins with
    // the same word in another case still gets the title above it.
    void textRule_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text begins with the title") << "Note"
                                                    << "Note and more"
                                                    << "Note and more";
        QTest::newRow("title above the text") << "Note"
                                              << "body"
                                              << "Note\r\n\r\nbody";
        QTest::newRow("comparison is exact") << "Note"
                                             << "note body"
                                             << "Note\r\n\r\nnote body";
        QTest::newRow("empty title") << ""
                                     << "body"
                                     << "body";
        QTest::newRow("empty text shows nothing") << "Note"
                                                  << ""
                                                  << "";
        // The prefix test runs one way only: "Long" starts the title, but the title does not start
        // the text, so both are shown.
        QTest::newRow("text shorter than the title") << "Long title"
                                                     << "Long"
                                                     << "Long title\r\n\r\nLong";
    }
    void textRule()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(displayText(title, text), shown);

        BrowseWindow w;
        const qint32 id = w.db().addRow(title, text, "2024-03-05 07:08:09", "20240305070809");
        QVERIFY(w.open());
        QCOMPARE(w.state().currentRecordId(), id);
        QCOMPARE(w.target()->text(), shown);
        QCOMPARE(w.window().lblDate->text(), QStringLiteral("2024-03-05 07:08"));
        QCOMPARE(w.window().txtType->text(), QStringLiteral("20240305070809"));
        // Showing leaves nothing to save, although the text was just set.
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
    }

    // The links beginning with @ are placeholders. Real paths depend on the folder of the window's
    // database, which is known only once sourceLink has built its window, so they are filled in
    // there.
    void sourceLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("available");
        QTest::newRow("existing file") << "@file" << true;
        QTest::newRow("folder") << "@folder" << false;
        QTest::newRow("missing file") << "@missing" << false;
        QTest::newRow("web address") << "http://example.org" << true;
        QTest::newRow("https") << "https://example.org" << true;
        QTest::newRow("upper case scheme") << "HTTP://example.org" << false;
        QTest::newRow("http alone") << "http" << false;
        // The colon decides: "http:" passes although no host follows, while "http" in the row
        // above does not.
        QTest::newRow("five characters") << "http:" << true;
        QTest::newRow("empty") << "" << false;
    }
    void sourceLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, available);
        BrowseWindow w;
        if (link == "@file") {
            link = w.db().path("source.txt");
            QFile file(link);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (link == "@folder") {
            link = w.db().path("folder");
            QVERIFY(QDir().mkpath(link));
        } else if (link == "@missing") {
            link = w.db().path("gone.txt");
        }
        QCOMPARE(isSourceAvailable(link), available);

        w.db().addRow("with link", "body", "2024-01-01 00:00:00", "", link);
        QVERIFY(w.open());
        frmMain &win = w.window();
        // The caption and the menu entry's data carry the link whether or not it can be opened;
        // only visibility and colour depend on availability.
        QCOMPARE(win.ucStatusRight->Caption(), link);
        QCOMPARE(win.mnu_top[11]->data().toString(), link);
        QCOMPARE(win.mnu_top[11]->isVisible(), available);
        QCOMPARE(w.display().mnu_viewsrc->isVisible(), available);
        // The expected colour comes from the window's own palette, so the check does not depend on
        // the theme the test runs under. An empty link counts as unavailable and is expected in
        // the disabled colour too.
        const QColor expected = win.palette().color(
            available ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        QCOMPARE(win.ucStatusRight->ForeColor(), expected);
    }

    void linkColourChangesWithTheRecord()
    {
        BrowseWindow w;
        w.db().addRow("plain", "b", "2024-01-01 00:00:00", "", "nowhere");
        w.db().addRow("web", "b", "2024-01-02 00:00:00", "", "http://example.org");
        QVERIFY(w.open());
        frmMain &win = w.window();
        const QColor normal = win.palette().color(QPalette::Active, QPalette::WindowText);
        const QColor grey = win.palette().color(QPalette::Disabled, QPalette::WindowText);
        QVERIFY(normal != grey);
        QCOMPARE(win.ucStatusRight->ForeColor(), normal);
        w.list().setCurrentItem(1);
        QCOMPARE(win.ucStatusRight->Caption(), QStringLiteral("nowhere"));
        QCOMPARE(win.ucStatusRight->ForeColor(), grey);
        QVERIFY(!win.mnu_top[11]->isVisible());
    }

    void movingAwayFromEdits_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::newRow("yes stores the record") << PromptAnswer::Yes;
        QTest::newRow("no drops the edits") << PromptAnswer::No;
    }
    // Clicking another title after typing must ask exactly once and then go on to the clicked
    // record, whichever answer is given. Only the edited record's fate differs: Yes stores it and
    // renews its title in the list, No leaves the row as it was.
    void movingAwayFromEdits()
    {
        QFETCH(PromptAnswer, answer);
        BrowseWindow w;
        const qint32 second = w.db().addRow("second", "second body", "2024-01-01 00:00:00");
        // The text begins with the title, so the pane shows "first body" alone, and words typed at
        // the start land in the line that becomes the title.
        const qint32 first = w.db().addRow("first", "first body", "2024-01-02 00:00:00");
        QVERIFY(w.open());
        QCOMPARE(w.state().currentRecordId(), first);

        // The edited first line becomes the stored title.
        RecordTextBox *box = w.target();
        box->setFocus();
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, "renamed ");
        QVERIFY(w.state().modified);
        QVERIFY(w.window().mnu_top[3]->isEnabled());

        // The answer has to be waiting before the click, because the question is asked while the
        // click is being handled.
        w.prompt().enqueue(answer);
        QListView *view = w.window().lstHeads;
        // visualRect gives viewport coordinates, so the click is sent to the viewport and not to
        // the view itself.
        const QRect item = view->visualRect(w.window().lstHeadsModel->index(1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());

        QCOMPARE(w.questions(), QStringList{kSaveChanges});
        QCOMPARE(w.prompt().asked().first().buttons, PromptButtons::YesNo);
        QCOMPARE(w.state().currentRecordId(), second);
        QCOMPARE(w.target()->text(), QStringLiteral("second body"));
        QVERIFY(!w.state().modified);
        if (answer == PromptAnswer::Yes) {
            QCOMPARE(w.db().value(first, "ZTHEAD").toString(),
                     QStringLiteral("renamed first body"));
            QCOMPARE(w.titles(), (QStringList{"renamed first body", "second"}));
        } else {
            QCOMPARE(w.db().value(first, "ZTTEXT").toString(), QStringLiteral("first body"));
            QCOMPARE(w.titles(), (QStringList{"first", "second"}));
        }
    }

    // A click on the title whose record is already shown is not a move: no question comes up and
    // the edit stays unsaved in the pane. No answer is enqueued, since the prompt must not be
    // reached.
    void clickingTheShownRecordChangesNothing()
    {
        BrowseWindow w;
        w.db().addRow("only", "only body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        w.typeIntoRecord(" edited");
        QListView *view = w.window().lstHeads;
        const QRect item = view->visualRect(w.window().lstHeadsModel->index(0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QVERIFY(w.prompt().asked().isEmpty());
        QCOMPARE(w.target()->text(), QStringLiteral("only body edited"));
        QVERIFY(w.state().modified);
    }

    void typedTextOfNoRecordIsKeptOnYes()
    {
        BrowseWindow w;
        w.db().addRow("existing", "body", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        // Nothing stored is shown while the pane holds new text.
        w.state().clearDisplayedRecord();
        w.target()->setBoxText(QString());
        w.typeIntoRecord("brand new");
        QCOMPARE(w.list().currentIndex(), 0);
        w.prompt().enqueue(PromptAnswer::Yes);
        w.list().setCurrentItem(0); // a click on the item the pane does not show
        QCOMPARE(w.questions(), QStringList{kSaveChanges});
        QCOMPARE(w.db().count(), qint64(2));
        // Yes had no row to update, so it inserted one, which takes index 0 and pushes "existing"
        // down to 1. The move must therefore follow the record and not the index that was asked
        // for, which now belongs to the new row.
        QCOMPARE(w.titles(), (QStringList{"brand new", "existing"}));
        // The item the user moved to is still the one shown.
        QCOMPARE(w.currentTitle(), QStringLiteral("existing"));
        QCOMPARE(w.target()->text(), QStringLiteral("existing\r\n\r\nbody"));
    }

    void showingClosesTheInlineResults()
    {
        BrowseWindow w;
        w.db().addRow("b", "x", "2024-01-01 00:00:00");
        w.db().addRow("a", "y", "2024-01-02 00:00:00");
        QVERIFY(w.open());
        w.window().showInlineResults(true);
        QVERIFY(!w.window().lstInLineSrch->isHidden());
        w.list().setCurrentItem(1);
        QVERIFY(w.window().lstInLineSrch->isHidden());
    }

    void missingDigestIsFilled()
    {
        BrowseWindow w;
        const qint32 withDigest = w.db().addRow("has", "abc", "2024-01-01 00:00:00");
        // The null QVariant leaves the digest column NULL, and the later date makes this the
        // record shown on opening.
        const qint32 without =
            w.db().addRow("lacks", "abc", "2024-01-02 00:00:00", "", "", QVariant());
        QVERIFY(w.open());
        QCOMPARE(w.state().currentRecordId(), without);
        QVERIFY(!w.state().digestMissing);
        // This is the MD5 of "abc", the stored text alone. The pane shows "lacks", a blank line
        // and "abc", so a digest taken from the displayed text would not match.
        const QString md5abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        QCOMPARE(w.db().value(without, "ZTMD5").toString(), md5abc);
        // Every listed record gets a fresh digest.
        QCOMPARE(w.db().value(withDigest, "ZTMD5").toString(), md5abc);
    }

    // A record listed by a full-text search shows why: the keyword's literal
    // parts are marked, and the first of them is brought into the middle of
    // the pane. Marking is paint only.
    void fullTextHitsAreMarked()
    {
        BrowseWindow w;
        QStringList lines;
        // Enough lines to make the pane scroll. The hits at 200 and 250 are out of view while the
        // pane stands at the top, and "Needle" beside "needle" shows that matching ignores case.
        for (int i = 0; i < 300; ++i)
            lines.append(QStringLiteral("line %1 of filler").arg(i));
        lines[200] = QStringLiteral("here is the Needle and its HAY");
        lines[250] = QStringLiteral("a second needle");
        const QString body = lines.join(QStringLiteral("\r\n"));
        w.db().addRow("haystack", body, "2024-01-01 00:00:00");
        w.db().addRow("other", "nothing here", "2024-01-02 00:00:00");
        QVERIFY(w.open());
        w.window().txtKey->setText(QStringLiteral("needle"));
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        QCOMPARE(w.titles(), QStringList{"haystack"});

        RecordTextBox *box = w.target();
        QCOMPARE(box->text(), QStringLiteral("haystack\r\n\r\n") + body);
        auto marked = [box] {
            QStringList texts;
            for (const QTextEdit::ExtraSelection &mark : box->extraSelections())
                texts.append(mark.cursor.selectedText());
            return texts;
        };
        QCOMPARE(marked(), (QStringList{"Needle", "needle"}));
        QVERIFY(box->extraSelections().first().format.background().style() != Qt::NoBrush);
        // The first hit stands in the middle of the pane, the caret on it.
        QVERIFY(box->verticalScrollBar()->value() > 150);
        const QRect caret = box->cursorRect();
        const int middle = box->viewport()->height() / 2;
        QVERIFY2(qAbs(caret.center().y() - middle) <= caret.height(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(caret.center().y()).arg(middle)));
        QCOMPARE(box->textCursor().block().text(), lines[200]);
        // Nothing changed for the editor.
        QVERIFY(!w.state().modified);
        QVERIFY(!w.window().mnu_top[3]->isEnabled());
        // The marks are extra selections, which Qt keeps outside the document. Marks written into
        // the text as character formats would leave an undo step behind.
        QVERIFY(!box->document()->isUndoAvailable());
        QVERIFY(!box->textCursor().hasSelection());

        // A search that keeps the record shown only renews the marks; the
        // caret and the scroll position stay.
        const int caretBefore = box->caret();
        const int scrolledBefore = box->verticalScrollBar()->value();
        w.window().txtKey->setText(QStringLiteral("needle hay"));
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        // The added word matches inside the title line "haystack" as well as at "HAY", so two hits
        // become four, in text order. The first now lies at the very top, yet the view must not
        // jump there because the record shown is the same.
        QCOMPARE(marked(), (QStringList{"hay", "Needle", "HAY", "needle"}));
        QCOMPARE(box->caret(), caretBefore);
        QCOMPARE(box->verticalScrollBar()->value(), scrolledBefore);

        // Typing keeps the marks where they were; the next record shown has its own.
        box->setCaret(0);
        QTest::keyClicks(box, QStringLiteral("x"));
        QVERIFY(w.state().modified);
        QCOMPARE(box->markedPlaceCount(), 4);
    }

    void titleSearchMarksNothing()
    {
        BrowseWindow w;
        w.db().addRow("needle", "a needle inside", "2024-01-01 00:00:00");
        QVERIFY(w.open());
        // With field entry 2 unchecked the record is still found, through its title, but body hits
        // are not marked. The pane holds "needle" both in the title line and in the body, and
        // neither gets a mark.
        w.list().mnu_AvailFields.value(2)->setChecked(false);
        w.window().txtKey->setText(QStringLiteral("needle"));
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        QCOMPARE(w.titles(), QStringList{"needle"});
        QCOMPARE(w.target()->markedPlaceCount(), 0);
        // An empty search box marks nothing either.
        w.list().mnu_AvailFields.value(2)->setChecked(true);
        w.window().txtKey->clear();
        QTest::keyClick(w.window().txtKey, Qt::Key_Return);
        QCOMPARE(w.target()->markedPlaceCount(), 0);
    }

    void dateLabelStaysInsideTheRow()
    {
        BrowseWindow w;
        w.db().addRow("Title", "Text", "2024-03-05 07:08:09", "");
        QVERIFY(w.open());
        frmMain &window = w.window();
        // The label grows leftwards from the row's right end, and the find box
        // and the type box follow it, so the whole date stays in view.
        const int rightEnd = window.client()->width() - 5;
        QLabel *date = window.lblDate;
        QVERIFY(date->width() >= date->sizeHint().width());
        // QRect::right() is the last column inside the rectangle, x plus width minus one, so one
        // is added to compare it with an edge. The label has to stop five pixels short of the
        // client width.
        QCOMPARE(date->geometry().right() + 1, rightEnd);
        QCOMPARE(window.txtType->x(), date->x());
        QCOMPARE(window.txtType->width(), date->width());
        QVERIFY(window.txtInline->geometry().right() < date->x());
    }

    // dateLabelText gives back what it cannot read as a date, so an odd stored value stays visible
    // instead of leaving the label blank.
    void unreadableDateIsShownAsItIs()
    {
        QCOMPARE(dateLabelText(QStringLiteral("not a date")), QStringLiteral("not a date"));
        QCOMPARE(dateLabelText(QString()), QString());
    }
};

// QTEST_MAIN sets up the QApplication that the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestRecordDisplayUi)
#include "tst_recorddisplay_ui.moc"
