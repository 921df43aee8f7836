#include "transfer/launcher_real_ui.h"

#include "startup/settingskeys.h"
#include "transfer/shellexec.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace zettors
{

int DesktopLauncher::open(const QString &fileOrAddress, const QString &workingFolder)
{
    return runOpener(fileOrAddress, workingFolder);
}

bool DesktopLauncher::showInFileManager(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return runOpener(QFileInfo(path).absolutePath(), QString()) == OpenerSuccess;
}

bool DesktopLauncher::startEditor(const QString &file)
{
    return startTextEditor(file, readSetting(Setting::editor));
}

Launcher &launcherInUse()
{
    static DesktopLauncher desktop;
    Launcher *current = Launcher::current();
    return current ? *current : desktop;
}

} // namespace zettors
