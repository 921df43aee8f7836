/*
 * Sends folder questions to one replaceable picker: the real dialog, unless another, such as the
 * scripted one, has installed itself.
 */
#include "widgets/folderpicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace zettors
{

namespace
{
FolderPicker *installed = nullptr;
}

FolderPicker &FolderPicker::current()
{
    static DialogFolderPicker real;
    return installed ? *installed : real;
}

FolderPicker *FolderPicker::setCurrent(FolderPicker *picker)
{
    // Null when the real dialog was in use; handing that null back later restores it.
    FolderPicker *previous = installed;
    installed = picker;
    return previous;
}

QString DialogFolderPicker::pickFolder(QWidget *owner, const FolderQuestion &question)
{
    QFileDialog::Options options;
    if (!question.includeFiles)
        options |= QFileDialog::ShowDirsOnly;
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, question.title, question.initialFolder, options);
    // Only a file-system folder counts as a choice.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return QString();
    // For example, "/data/a/../b/" is returned as "/data/b".
    return QDir::cleanPath(chosen);
}

ScriptedFolderPicker::ScriptedFolderPicker() : m_previous(FolderPicker::setCurrent(this)) {}

ScriptedFolderPicker::~ScriptedFolderPicker()
{
    // Puts back the picker found at construction, so nested scripted pickers must end in reverse
    // order.
    FolderPicker::setCurrent(m_previous);
}

QString ScriptedFolderPicker::pickFolder(QWidget *, const FolderQuestion &question)
{
    // Recorded before answering, so cancelled questions are listed too.
    m_asked.append(question);
    return m_answers.isEmpty() ? QString() : m_answers.dequeue();
}

} // namespace zettors
