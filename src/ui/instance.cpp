#include "ui/instance.h"

#include "startup/runtimefolder.h"
#include "startup/textcodec.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zettors
{

namespace
{

constexpr int kConnectTimeoutMs = 500;
// How long a start waits for the lock holder to answer. The holder listens
// within milliseconds of taking the lock, and a running one re-creates a
// deleted socket at once; one that does not answer by then is busy or hung,
// and this start runs on its own instead of ending unseen.
constexpr int kLockWaitMs = 1500;
constexpr int kMaxMessagesPerConnection = 16;
constexpr int kConnectionLifetimeMs = 10000;

bool peerIsThisUser(QLocalSocket *socket)
{
    struct ucred credentials {
    };
    socklen_t length = sizeof credentials;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

bool defaultClipboardHasText()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString startupToken()
{
    QString token = QString::fromLocal8Bit(qgetenv("XDG_ACTIVATION_TOKEN"));
    if (token.isEmpty())
        token = QString::fromLocal8Bit(qgetenv("DESKTOP_STARTUP_ID"));
    return token;
}

} // namespace

InstancePaths instancePaths(const QString &programFile, const QString &folder)
{
    InstancePaths paths;
    paths.folder = folder.isEmpty() ? privateRuntimeFolder() : folder;
    if (paths.folder.isEmpty())
        return paths;
    const QString canonical = QFileInfo(programFile).absoluteFilePath();
    const QByteArray digest =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString base =
        paths.folder + QStringLiteral("/zettors-") + QString::fromLatin1(digest.left(24));
    paths.socketPath = base + QStringLiteral(".socket");
    paths.lockPath = base + QStringLiteral(".lock");
    return paths;
}

RunningInstance::RunningInstance(const QString &programFile, QObject *parent)
    : RunningInstance(programFile, QString(), parent)
{
}

RunningInstance::RunningInstance(const QString &programFile, const QString &folder, QObject *parent)
    : QObject(parent), m_paths(instancePaths(programFile, folder)),
      m_clipboardHasText(&defaultClipboardHasText)
{
}

RunningInstance::~RunningInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
    if (m_lock)
        m_lock->unlock();
}

void RunningInstance::setClipboardHasText(std::function<bool()> hasText)
{
    m_clipboardHasText =
        hasText ? std::move(hasText) : std::function<bool()>(&defaultClipboardHasText);
}

bool RunningInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool RunningInstance::connectToRunning(int timeoutMs)
{
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(m_paths.socketPath);
    if (socket->waitForConnected(timeoutMs)) {
        m_client = socket;
        return true;
    }
    delete socket;
    return false;
}

RunningInstance::Role RunningInstance::start()
{
    if (m_paths.folder.isEmpty())
        return Role::First; // no private folder: run on its own, without hand-over

    if (connectToRunning(kConnectTimeoutMs))
        return Role::Second;

    m_lock = std::make_unique<QLockFile>(m_paths.lockPath);
    // The lock is held for the whole run, so it must never age into a stale
    // one; a lock left by a crashed process is recognised by its dead owner.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kLockWaitMs);
    while (!m_lock->tryLock(100)) {
        // Another start holds the lock: it is about to listen, or listens
        // and is re-creating a socket file someone deleted.
        if (connectToRunning(100))
            return Role::Second;
        if (m_lock->error() == QLockFile::PermissionError || deadline.hasExpired()) {
            m_lock.reset();
            return Role::First; // runs without hand-over
        }
    }
    // Someone may have listened between the first attempt and the lock.
    if (connectToRunning(kConnectTimeoutMs)) {
        m_lock->unlock();
        m_lock.reset();
        return Role::Second;
    }

    // With the lock held, a socket file nobody answers on is left from a
    // crash; listen() would fail on it.
    QLocalServer::removeServer(m_paths.socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &RunningInstance::acceptConnections);
    if (!listen()) {
        delete m_server;
        m_server = nullptr;
        return Role::First;
    }
    // Cleaners of the runtime folder (or a user) may delete the socket file
    // while the program runs; later starts would then find nobody.
    m_watcher = new QFileSystemWatcher({m_paths.folder}, this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &RunningInstance::keepSocketFile);
    return Role::First;
}

bool RunningInstance::listen()
{
    if (!m_server->listen(m_paths.socketPath))
        return false;
    struct stat info {
    };
    m_socketInode = ::lstat(QFile::encodeName(m_paths.socketPath).constData(), &info) == 0
                        ? std::pair<quint64, quint64>(info.st_dev, info.st_ino)
                        : std::pair<quint64, quint64>();
    return true;
}

void RunningInstance::keepSocketFile()
{
    if (!m_server)
        return;
    struct stat info {
    };
    const bool ours = ::lstat(QFile::encodeName(m_paths.socketPath).constData(), &info) == 0 &&
                      S_ISSOCK(info.st_mode) &&
                      std::pair<quint64, quint64>(info.st_dev, info.st_ino) == m_socketInode;
    if (ours)
        return;
    // This process holds the lock, so the name is its own: whatever stands
    // there now goes, and the server listens on a fresh socket file.
    m_server->close();
    QLocalServer::removeServer(m_paths.socketPath);
    listen();
}

void RunningInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProperty("messages", 0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never finishes is dropped.
        QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void RunningInstance::readFrom(QLocalSocket *socket)
{
    QPointer<QLocalSocket> guard(socket);
    while (guard && socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxHandOverLine + 1);
        if (!line.endsWith('\n')) {
            socket->abort(); // longer than any message may be
            return;
        }
        const int count = socket->property("messages").toInt() + 1;
        socket->setProperty("messages", count);
        if (count > kMaxMessagesPerConnection) {
            socket->abort();
            return;
        }
        if (const std::optional<HandOverMessage> message = parseHandOverMessage(line))
            dispatch(*message); // unknown or malformed lines are ignored
    }
    if (guard && socket->bytesAvailable() > kMaxHandOverLine)
        socket->abort();
}

void RunningInstance::dispatch(const HandOverMessage &message)
{
    switch (message.kind) {
    case HandOverMessage::Kind::Activate:
        emit activate(message.argument);
        break;
    case HandOverMessage::Kind::AddLink:
        // Without text on the clipboard, /add does nothing at all; the link
        // must not wait for an unrelated later insert.
        if (m_clipboardHasText()) {
            emit setHandOverLink(message.argument);
            emit pasteNew();
        }
        break;
    case HandOverMessage::Kind::PasteNew:
        emit pasteNew();
        break;
    }
}

bool RunningInstance::handOver(const QStringList &arguments, const QString &workingFolder,
                               const QString &handOverFile)
{
    if (!m_client)
        return false;
    const SecondStartPlan plan = planSecondStart(arguments, workingFolder);
    bool pathsWritten = false;
    if (!plan.add && !plan.paths.isEmpty()) {
        int encoding = EncodingAnsi;
        pathsWritten = writeTextFile(handOverFile, handOverText(plan.paths), false, encoding,
                                     EncodingAnsi, false);
    }
    QByteArray data;
    for (const HandOverMessage &message : secondStartMessages(plan, startupToken(), pathsWritten))
        data += encodeHandOverMessage(message);

    bool sent = m_client->write(data) == data.size();
    while (sent && m_client->bytesToWrite() > 0)
        sent = m_client->waitForBytesWritten(2000);
    m_client->disconnectFromServer();
    if (m_client->state() != QLocalSocket::UnconnectedState)
        m_client->waitForDisconnected(2000);
    return sent && (plan.add || plan.paths.isEmpty() || pathsWritten);
}

void bringToFront(QWidget *window, const QString &startupToken)
{
    if (!window)
        return;
    // Qt's Wayland activation takes the token from the environment.
    if (!startupToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", startupToken.toLocal8Bit());
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace zettors
