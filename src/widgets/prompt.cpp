#include "widgets/prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace zettors
{

namespace
{

// Null means the real message box is in use.
Prompt *installed = nullptr;

QMessageBox::StandardButtons standardButtons(PromptButtons buttons)
{
    // There is no default case, so a compiler that checks enum switches can report a new value
    // left unhandled; the return below serves only values outside the enum.
    switch (buttons) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton standardButton(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None:
        return QMessageBox::NoIcon;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The answer that closing the box without choosing stands for.
PromptAnswer escapeAnswer(PromptButtons buttons)
{
    // Reached for an exec() result that matches none of the button cases. YesNo has no Cancel to
    // report, so it yields No; the sets that fall to default all include Cancel.
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
        return PromptAnswer::No;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    default:
        return PromptAnswer::Cancel;
    }
}

} // namespace

Prompt &Prompt::current()
{
    static MessageBoxPrompt real;
    return installed ? *installed : real;
}

// Pass the returned pointer back to undo the change; it is nullptr when the real box was in use,
// and that restores it.
Prompt *Prompt::setCurrent(Prompt *prompt)
{
    Prompt *previous = installed;
    installed = prompt;
    return previous;
}

PromptAnswer ask(const QString &text, PromptButtons buttons, PromptIcon icon,
                 PromptAnswer defaultButton, const QString &title)
{
    PromptQuestion question;
    question.text = text;
    question.title = title.isEmpty() ? QStringLiteral("Zettors") : title;
    question.buttons = buttons;
    question.icon = icon;
    question.defaultButton = defaultButton;
    return Prompt::current().ask(question);
}

PromptAnswer MessageBoxPrompt::ask(const PromptQuestion &question)
{
    QMessageBox box(messageIcon(question.icon), question.title, question.text,
                    standardButtons(question.buttons), QApplication::activeWindow());
    // Qt would otherwise guess the format, and text that looks like HTML would lose its tags on
    // screen.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(standardButton(question.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return escapeAnswer(question.buttons);
    }
}

ScriptedPrompt::ScriptedPrompt() : m_previous(Prompt::setCurrent(this)) {}

// Instances nest if destroyed in reverse order: with A then B constructed, ~B reinstates A and ~A
// reinstates what preceded A.
ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::setCurrent(m_previous);
}

namespace
{

// Stands for the open box: modal, active, with the focus on its button.
class ModalStandIn final
{
public:
    ModalStandIn() : m_owner(QApplication::activeWindow())
    {
        // Widgets need a QApplication. Without one m_box stays null and the destructor returns
        // early.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        m_box = new QWidget(m_owner, Qt::Dialog);
        m_box->setObjectName(QStringLiteral("scriptedPromptBox"));
        m_box->setWindowModality(Qt::ApplicationModal);
        m_box->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *button = new QPushButton(QStringLiteral("OK"), m_box);
        m_box->resize(80, 40);
        m_box->show();
        // At once, as exec() has the box active before the user can answer.
        QApplication::setActiveWindow(m_box);
        button->setFocus(Qt::ActiveWindowFocusReason);
    }
    ~ModalStandIn()
    {
        if (!m_box)
            return;
        m_box->hide();
        delete m_box;
        // The window that asked gets the keyboard back when the event loop
        // next runs, not before the caller carries on.
        if (m_owner)
            m_owner->activateWindow();
    }
    Q_DISABLE_COPY_MOVE(ModalStandIn)

private:
    QPointer<QWidget> m_owner;
    QWidget *m_box = nullptr;
};

} // namespace

PromptAnswer ScriptedPrompt::ask(const PromptQuestion &question)
{
    // Recorded before the window opens, so a focus-out handler it triggers can already find this
    // question in asked().
    m_asked.append(question);
    const ModalStandIn box;
    // The queue is read only after the window has taken the focus: if a focus-out handler asks a
    // question of its own, that one takes the first answer. The window closes once the return
    // value is ready.
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return question.defaultButton;
    }
    return m_answers.dequeue();
}

// Drops unused answers as well as the record; the prompt stays installed.
void ScriptedPrompt::clear()
{
    m_answers.clear();
    m_asked.clear();
    m_unanswered = 0;
}

} // namespace zettors
