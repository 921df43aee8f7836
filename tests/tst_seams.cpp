#include "support/testenvironment.h"
#include "widgets/folderpicker.h"
#include "widgets/launcher.h"
#include "widgets/prompt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace zettors;

// The reasons of every focus change of one widget.
class FocusLog final : public QObject
{
    Q_OBJECT
public:
    // Qt drops the filter by itself when the log is destroyed, so the log can be a local declared
    // after the widget it watches.
    explicit FocusLog(QWidget *widget) { widget->installEventFilter(this); }
    QList<Qt::FocusReason> outReasons;
    QList<Qt::FocusReason> inReasons;
signals:
    void focusLeft();

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            outReasons.append(static_cast<QFocusEvent *>(event)->reason());
            // The connected lambda runs inside this emit, so it sees the focus state at the moment
            // of the loss, not after the question has closed.
            emit focusLeft();
        } else if (event->type() == QEvent::FocusIn) {
            inReasons.append(static_cast<QFocusEvent *>(event)->reason());
        }
        // False passes the event on to the widget; true would swallow it and change the very
        // behaviour being logged.
        return false;
    }
};

// Looks at the application while the scripted question is open: when the
// stand-in box's button takes the focus.
class PromptWatcher final : public QObject
{
public:
    explicit PromptWatcher(std::function<void()> look) : m_look(std::move(look))
    {
        // The test holds no pointer to the box, so the filter sits on the application, which sees
        // the events of every widget. The application object must exist by then.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event goes to a child of the box, so the name is looked up on the parent, which is
        // null for top-level objects. The look runs again for each further such event.
        if (event->type() == QEvent::FocusIn && watched->parent() &&
            watched->parent()->objectName() == QLatin1String("scriptedPromptBox"))
            m_look();
        return false;
    }

private:
    std::function<void()> m_look;
};

class TestSeams : public QObject
{
    Q_OBJECT
private slots:
    void promptRecordsQuestionsAndAnswersInOrder()
    {
        ScriptedPrompt prompt;
        QCOMPARE(&Prompt::current(), &prompt);
        prompt.enqueue(PromptAnswer::No);
        prompt.enqueue(PromptAnswer::Cancel);
        // The default is Yes and the scripted answer No, so getting No proves that the queue was
        // used.
        QCOMPARE(ask(QStringLiteral("Save a new snippet?"), PromptButtons::YesNo,
                     PromptIcon::Question, PromptAnswer::Yes),
                 PromptAnswer::No);
        QCOMPARE(ask(QStringLiteral("Compact?"), PromptButtons::YesNoCancel,
                     PromptIcon::Exclamation, PromptAnswer::No, QStringLiteral("Data")),
                 PromptAnswer::Cancel);
        QCOMPARE(prompt.asked().size(), 2);
        // No title was passed to ask() here, so the recorded one is its default.
        const PromptQuestion first{QStringLiteral("Save a new snippet?"), QStringLiteral("Zettors"),
                                   PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes};
        QCOMPARE(prompt.asked().at(0), first);
        QCOMPARE(prompt.asked().at(1).title, QStringLiteral("Data"));
        QCOMPARE(prompt.asked().at(1).buttons, PromptButtons::YesNoCancel);
        QCOMPARE(prompt.asked().at(1).icon, PromptIcon::Exclamation);
        QCOMPARE(prompt.asked().at(1).defaultButton, PromptAnswer::No);
        // Two answers for two questions: none fell back to its default and none is left over.
        QCOMPARE(prompt.unanswered(), 0);
        QCOMPARE(prompt.pending(), 0);
    }

    void promptWithoutScriptAnswersDefaultAndCountsIt()
    {
        ScriptedPrompt prompt;
        QCOMPARE(
            ask(QStringLiteral("?"), PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No),
            PromptAnswer::No);
        QCOMPARE(prompt.unanswered(), 1);
    }

    void scriptedPromptsNestAndRestore()
    {
        ScriptedPrompt outer;
        {
            ScriptedPrompt inner;
            QCOMPARE(&Prompt::current(), &inner);
            ask(QStringLiteral("inner"), PromptButtons::Ok, PromptIcon::None, PromptAnswer::Ok);
            QCOMPARE(inner.asked().size(), 1);
        }
        // The inner prompt's end puts back the one that was current before it, and the inner
        // question never reached the outer record.
        QCOMPARE(&Prompt::current(), &outer);
        QVERIFY(outer.asked().isEmpty());
    }

    // A modal question takes the keyboard while it is open and the window
    // gets it back only after the event loop ran, as with a real box.
    void scriptedPromptTakesTheFocusLikeAModalBox()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        // A widget has the focus only in an active window, so the hasFocus() check below depends
        // on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QVERIFY(edit->hasFocus());

        // Installed after the edit got its focus, so that the setup leaves no entry and the
        // question's FocusOut is the first.
        FocusLog log(edit);
        ScriptedPrompt prompt;
        prompt.enqueue(PromptAnswer::Yes);
        // The three start values are the opposite of what is expected, so a callback that never
        // ran fails the test.
        bool editHadFocus = true;
        bool windowBlocked = false;
        QWidget *activeDuring = nullptr;
        QObject::connect(&log, &FocusLog::focusLeft, [&] { editHadFocus = edit->hasFocus(); });
        PromptWatcher watcher([&] {
            activeDuring = QApplication::activeWindow();
            windowBlocked = QApplication::activeModalWidget() != nullptr;
        });
        QCOMPARE(ask(QStringLiteral("Save?"), PromptButtons::YesNo, PromptIcon::Question,
                     PromptAnswer::Yes),
                 PromptAnswer::Yes);
        // Compares the whole list: exactly one loss, caused by another window becoming active.
        QCOMPARE(log.outReasons, QList<Qt::FocusReason>{Qt::ActiveWindowFocusReason});
        QVERIFY(!editHadFocus);
        QVERIFY(activeDuring && activeDuring != &window);
        QVERIFY(windowBlocked);
        // Straight after the answer the window has not got the keyboard back.
        QVERIFY(!edit->hasFocus());
        QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 2000));
        QCOMPARE(log.inReasons.last(), Qt::ActiveWindowFocusReason);
    }

    void folderPicker()
    {
        ScriptedFolderPicker picker;
        QCOMPARE(&FolderPicker::current(), &picker);
        picker.enqueue(m_env.root());
        const FolderQuestion question{QStringLiteral("Import files from here:"),
                                      QStringLiteral("/home/x/Desktop"), false, false};
        QCOMPARE(FolderPicker::current().pickFolder(nullptr, question), m_env.root());
        // An empty queue is a cancelled dialog.
        QCOMPARE(FolderPicker::current().pickFolder(nullptr, question), QString());
        // The cancelled question is recorded as well as the answered one.
        QCOMPARE(picker.asked().size(), 2);
        QCOMPARE(picker.asked().at(0), question);
    }

    void launcher()
    {
        // With no launcher installed this is a null pointer, unlike the prompt and the picker,
        // whose current() gives a reference.
        QCOMPARE(Launcher::current(), nullptr);
        {
            ScriptedLauncher launcher;
            QCOMPARE(Launcher::current(), &launcher);
            // Results of open() are queued apart from the bool results. The first open() takes
            // NotFound and the second falls back to Success; showInFileManager() takes the false
            // and startEditor() falls back to true.
            launcher.enqueueOpen(Launcher::NotFound);
            launcher.enqueueResult(false);
            QCOMPARE(
                Launcher::current()->open(QStringLiteral("/no/such.txt"), QStringLiteral("/tmp")),
                int(Launcher::NotFound));
            QCOMPARE(Launcher::current()->open(QStringLiteral("https://example.org"), QString()),
                     int(Launcher::Success));
            QVERIFY(!Launcher::current()->showInFileManager(QStringLiteral("/tmp/a.txt")));
            QVERIFY(Launcher::current()->startEditor(QStringLiteral("/tmp/b.txt")));
            using K = ScriptedLauncher::Kind;
            // One list holds all kinds of request in call order, the failed ones included; a
            // missing second argument is an empty string.
            const QList<ScriptedLauncher::Request> expected{
                {K::Open, QStringLiteral("/no/such.txt"), QStringLiteral("/tmp")},
                {K::Open, QStringLiteral("https://example.org"), QString()},
                {K::ShowInFileManager, QStringLiteral("/tmp/a.txt"), QString()},
                {K::StartEditor, QStringLiteral("/tmp/b.txt"), QString()}};
            QCOMPARE(launcher.requests(), expected);
        }
        QCOMPARE(Launcher::current(), nullptr);
    }

private:
    // Built once with the test object and shared by all its test functions.
    test::TestEnvironment m_env;
};

QTEST_MAIN(TestSeams)
#include "tst_seams.moc"
