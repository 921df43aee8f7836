#pragma once

// One running instance per program file. The first start listens on a local
// socket; a later start connects, hands its command line over and ends.
//
// The socket and its lock file lie in $XDG_RUNTIME_DIR (a folder only the user
// can enter; /tmp/zettors-<uid>, made the same way, when that is missing or
// not private), named from a hash of the program file path so that two copies
// of the program in different folders run side by side. Nobody listens
// without holding the lock, so two starts at the same moment end with one
// server. The server also checks every peer's user id, and re-creates its
// socket file when someone deletes it.

#include "startup/commandline.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

namespace zettors
{

struct InstancePaths {
    QString folder; // empty when no private folder could be had
    QString socketPath;
    QString lockPath;
};

// The socket and lock of the program at `programFile`. With `folder` empty,
// the private runtime folder is found (or made) and checked.
InstancePaths instancePaths(const QString &programFile, const QString &folder = QString());

class RunningInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        // This start runs the program: listening, unless no socket could be
        // had or the lock holder never answered (then without hand-over).
        First,
        Second // another instance runs: hand the command line over and end
    };

    explicit RunningInstance(const QString &programFile, QObject *parent = nullptr);
    // The same with the socket in `folder` (a private folder the caller made).
    RunningInstance(const QString &programFile, const QString &folder, QObject *parent = nullptr);
    ~RunningInstance() override;
    Q_DISABLE_COPY_MOVE(RunningInstance)

    // Connects to the running instance or becomes it. Call once.
    Role start();

    // Second start: sends activate (with the start-up token of
    // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID), then the /add link, or
    // writes the paths into the hand-over file and, once the file is
    // complete, asks for Paste New. True when everything was sent.
    bool handOver(const QStringList &arguments, const QString &workingFolder,
                  const QString &handOverFile);

    bool isListening() const;
    const InstancePaths &paths() const { return m_paths; }

    // Whether the clipboard holds text; a link is only taken over (and Paste
    // New asked for) when it does. Default: the application's clipboard.
    void setClipboardHasText(std::function<bool()> hasText);

signals:
    // A later start asks for the window to come to the front.
    void activate(const QString &startupToken);
    // Its /add link, for the next insert.
    void setHandOverLink(const QString &link);
    // Paste New: the hand-over file is complete, or the link was set.
    void pasteNew();

private:
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void dispatch(const HandOverMessage &message);
    bool connectToRunning(int timeoutMs);
    bool listen();
    void keepSocketFile();

    InstancePaths m_paths;
    QFileSystemWatcher *m_watcher = nullptr;
    std::pair<quint64, quint64> m_socketInode; // device and inode of the socket file
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_client = nullptr;
    std::function<bool()> m_clipboardHasText;
};

// Brings the window to the front (restored when minimised). The token lets it
// take the focus under Wayland compositors that ask for one.
void bringToFront(QWidget *window, const QString &startupToken);

} // namespace zettors
