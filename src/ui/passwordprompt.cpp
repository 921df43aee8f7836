/*
 * Routes the store's password question to one replaceable prompt. The callback handed over by
 * installServerPasswordPrompt looks the prompt up at each call, so one installed later still gets
 * the question; with none installed, a text dialog asks.
 */
#include "ui/passwordprompt.h"

#include "startup/bilingual.h"
#include "store/serverengine.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace zettors
{

namespace
{

PasswordPrompt *g_installed = nullptr;

} // namespace

PasswordPrompt &PasswordPrompt::current()
{
    static DialogPasswordPrompt real;
    return g_installed ? *g_installed : real;
}

PasswordPrompt *PasswordPrompt::setCurrent(PasswordPrompt *prompt)
{
    // The scripted prompt's destructor puts the returned pointer back, so nested ones must end in
    // reverse order of construction.
    return std::exchange(g_installed, prompt);
}

bool DialogPasswordPrompt::askPassword(const QString &serverName, QString &password)
{
    bool ok = false;
    const QString typed = QInputDialog::getText(
        QApplication::activeWindow(), QStringLiteral("Zettors"),
        L("Password for the notebook server %1:", "笔记本服务器 %1 的密码:").arg(serverName),
        QLineEdit::Password, QString(), &ok);
    if (!ok)
        return false;
    // Written only after OK: a cancelled dialog leaves the caller's string as it was, while an
    // empty line confirmed with OK counts as an answer.
    password = typed;
    return true;
}

ScriptedPasswordPrompt::ScriptedPasswordPrompt() : m_previous(PasswordPrompt::setCurrent(this)) {}

ScriptedPasswordPrompt::~ScriptedPasswordPrompt()
{
    PasswordPrompt::setCurrent(m_previous);
}

bool ScriptedPasswordPrompt::askPassword(const QString &serverName, QString &password)
{
    m_asked << serverName;
    if (m_answers.isEmpty())
        return false;
    password = m_answers.dequeue();
    return true;
}

void installServerPasswordPrompt()
{
    setServerPasswordPrompt([](const QString &serverName, QString &password) {
        return PasswordPrompt::current().askPassword(serverName, password);
    });
}

} // namespace zettors
