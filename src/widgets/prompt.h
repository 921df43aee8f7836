#pragma once

#include <QList>
#include <QQueue>
#include <QString>

namespace zettors
{

// Every message box of the program goes through the current Prompt, so a
// test can script the answers and read back the exact questions.
enum class PromptButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct PromptQuestion {
    QString text;
    QString title; // never empty: a box without a title of its own shows "Zettors"
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    PromptAnswer defaultButton = PromptAnswer::Ok;

    bool operator==(const PromptQuestion &) const = default;
};

class Prompt
{
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(const PromptQuestion &question) = 0;

    // The prompt in use: the one installed by setCurrent, else the real one.
    static Prompt &current();
    // Installs a prompt (nullptr: back to the real one); returns the previous
    // installed prompt. The caller keeps ownership.
    static Prompt *setCurrent(Prompt *prompt);
};

// Asks the current prompt. An empty title becomes the program's name.
PromptAnswer ask(const QString &text, PromptButtons buttons, PromptIcon icon,
                 PromptAnswer defaultButton, const QString &title = QString());

// A QMessageBox owned by the active window.
class MessageBoxPrompt final : public Prompt
{
public:
    PromptAnswer ask(const PromptQuestion &question) override;
};

// Answers from a queue and records every question. With the queue empty it
// answers the default button and counts the question as unanswered. It is
// the current prompt from its construction to its destruction.
//
// While a question is open it takes the keyboard as a real modal box does: a
// small modal window becomes the active one, so the window that asked loses
// its focus widget's focus (ActiveWindowFocusReason) and is blocked. The
// asking window is activated again only once events are processed after the
// answer, as the window system answers a closed box.
class ScriptedPrompt final : public Prompt
{
public:
    ScriptedPrompt();
    ~ScriptedPrompt() override;
    Q_DISABLE_COPY_MOVE(ScriptedPrompt)

    void enqueue(PromptAnswer answer) { m_answers.enqueue(answer); }
    PromptAnswer ask(const PromptQuestion &question) override;

    const QList<PromptQuestion> &asked() const { return m_asked; }
    int unanswered() const { return m_unanswered; }
    int pending() const { return static_cast<int>(m_answers.size()); }
    void clear();

private:
    QQueue<PromptAnswer> m_answers;
    QList<PromptQuestion> m_asked;
    int m_unanswered = 0;
    Prompt *m_previous = nullptr;
};

} // namespace zettors
