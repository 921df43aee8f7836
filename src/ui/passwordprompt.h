#pragma once

// The question for a server's password, when neither the password file nor
// the service file gives one. A seam like Prompt: tests script the answers.
// The answer lives in memory only (see store/serverengine.h).

#include <QQueue>
#include <QString>
#include <QStringList>

namespace zettors
{

class PasswordPrompt
{
public:
    virtual ~PasswordPrompt() = default;
    // False when the user cancels.
    virtual bool askPassword(const QString &serverName, QString &password) = 0;
    static PasswordPrompt &current();
    // nullptr: back to the real one; returns the previous installed prompt.
    static PasswordPrompt *setCurrent(PasswordPrompt *prompt);
};

// A password line in a small dialog owned by the active window.
class DialogPasswordPrompt final : public PasswordPrompt
{
public:
    bool askPassword(const QString &serverName, QString &password) override;
};

// Answers from a queue (empty: cancels) and records the servers asked for;
// current from construction to destruction.
class ScriptedPasswordPrompt final : public PasswordPrompt
{
public:
    ScriptedPasswordPrompt();
    ~ScriptedPasswordPrompt() override;
    Q_DISABLE_COPY_MOVE(ScriptedPasswordPrompt)
    void enqueue(const QString &password) { m_answers.enqueue(password); }
    bool askPassword(const QString &serverName, QString &password) override;
    const QStringList &asked() const { return m_asked; }

private:
    QQueue<QString> m_answers;
    QStringList m_asked;
    PasswordPrompt *m_previous = nullptr;
};

// Lets the store ask through the current PasswordPrompt.
void installServerPasswordPrompt();

} // namespace zettors
