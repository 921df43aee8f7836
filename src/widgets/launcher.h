#pragma once

#include <QList>
#include <QQueue>
#include <QString>

namespace zettors
{

// Every start of something outside the program goes through the current
// Launcher: opening a file or address with the user's default application,
// showing a file in the file manager, and starting the text editor.
class Launcher
{
public:
    // The outcome of opening, in the exit codes of xdg-open: 0 success,
    // 1 bad arguments, 2 file not found, 3 no tool or no application,
    // 4 the action failed.
    enum Outcome : int {
        Success = 0,
        BadArguments = 1,
        NotFound = 2,
        NoApplication = 3,
        Failed = 4
    };

    virtual ~Launcher() = default;
    virtual int open(const QString &fileOrAddress, const QString &workingFolder) = 0;
    // True when the file manager was asked to show the file.
    virtual bool showInFileManager(const QString &path) = 0;
    // True when the editor was started with the file.
    virtual bool startEditor(const QString &file) = 0;

    // The launcher in use; none is installed until start-up or a test sets one.
    static Launcher *current() { return installed(); }
    // Installs a launcher; returns the previous one. The caller keeps ownership.
    static Launcher *setCurrent(Launcher *launcher)
    {
        Launcher *previous = installed();
        installed() = launcher;
        return previous;
    }

private:
    static Launcher *&installed()
    {
        static Launcher *launcher = nullptr;
        return launcher;
    }
};

// Records every request and answers from queues (empty: success). It is the
// current launcher from its construction to its destruction.
class ScriptedLauncher final : public Launcher
{
public:
    enum class Kind { Open, ShowInFileManager, StartEditor };
    struct Request {
        Kind kind;
        QString target;
        QString workingFolder;
        bool operator==(const Request &) const = default;
    };

    ScriptedLauncher() : m_previous(Launcher::setCurrent(this)) {}
    ~ScriptedLauncher() override { Launcher::setCurrent(m_previous); }
    Q_DISABLE_COPY_MOVE(ScriptedLauncher)

    void enqueueOpen(int outcome) { m_openOutcomes.enqueue(outcome); }
    void enqueueResult(bool started) { m_results.enqueue(started); }

    int open(const QString &fileOrAddress, const QString &workingFolder) override
    {
        m_requests.append({Kind::Open, fileOrAddress, workingFolder});
        return m_openOutcomes.isEmpty() ? Success : m_openOutcomes.dequeue();
    }
    bool showInFileManager(const QString &path) override
    {
        m_requests.append({Kind::ShowInFileManager, path, QString()});
        return m_results.isEmpty() || m_results.dequeue();
    }
    bool startEditor(const QString &file) override
    {
        m_requests.append({Kind::StartEditor, file, QString()});
        return m_results.isEmpty() || m_results.dequeue();
    }

    const QList<Request> &requests() const { return m_requests; }

private:
    QQueue<int> m_openOutcomes;
    QQueue<bool> m_results;
    QList<Request> m_requests;
    Launcher *m_previous = nullptr;
};

} // namespace zettors
