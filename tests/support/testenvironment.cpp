/*
 * Builds a throwaway home in a temporary folder and points the process's environment variables at
 * it. They hold for the whole process, so the object built last is the one in force.
 */
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zettors::test
{

TestEnvironment::TestEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString home = m_dir.filePath("home");
    for (const char *sub : {"home", "home/.config", "home/.local/share", "home/.cache", "runtime"})
        QDir().mkpath(m_dir.filePath(QString::fromLatin1(sub)));
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_dir.filePath("runtime").toLocal8Bit());
    // The XDG rules ask for a runtime folder that its owner alone can enter (0700).
    QFile::setPermissions(m_dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString TestEnvironment::portableFolder(const QString &relative) const
{
    const QString folder = path(relative);
    QDir().mkpath(folder);
    QFile marker(folder + QStringLiteral("/portable"));
    // Opening it for writing is enough to create the empty marker.
    if (!marker.exists())
        marker.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace zettors::test
