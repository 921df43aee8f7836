#pragma once

#include <QList>
#include <QQueue>
#include <QString>

class QWidget;

namespace zettors
{

// Every folder choice goes through the current FolderPicker.
struct FolderQuestion {
    QString title;
    QString initialFolder; // may be empty
    bool includeFiles = false;
    bool newStyle = false;

    bool operator==(const FolderQuestion &) const = default;
};

class FolderPicker
{
public:
    virtual ~FolderPicker() = default;
    // The chosen folder's path, empty when cancelled.
    virtual QString pickFolder(QWidget *owner, const FolderQuestion &question) = 0;

    static FolderPicker &current();
    // Installs a picker (nullptr: back to the real one); returns the previous
    // installed picker. The caller keeps ownership.
    static FolderPicker *setCurrent(FolderPicker *picker);
};

// QFileDialog::getExistingDirectory.
class DialogFolderPicker final : public FolderPicker
{
public:
    QString pickFolder(QWidget *owner, const FolderQuestion &question) override;
};

// Answers from a queue (empty queue: cancelled) and records every question.
// It is the current picker from its construction to its destruction.
class ScriptedFolderPicker final : public FolderPicker
{
public:
    ScriptedFolderPicker();
    ~ScriptedFolderPicker() override;
    Q_DISABLE_COPY_MOVE(ScriptedFolderPicker)

    void enqueue(const QString &folder) { m_answers.enqueue(folder); }
    QString pickFolder(QWidget *owner, const FolderQuestion &question) override;
    const QList<FolderQuestion> &asked() const { return m_asked; }

private:
    QQueue<QString> m_answers;
    QList<FolderQuestion> m_asked;
    FolderPicker *m_previous = nullptr;
};

} // namespace zettors
