#include "support/unprivileged.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zettors::test
{

bool passesAsUnprivilegedUser(const char *testFunction, QString &output)
{
    // The build folder may lie where nobody cannot reach it (under /root):
    // the child runs a copy in a folder everybody may enter.
    QTemporaryDir folder(QStringLiteral("/tmp/zettors-nobody-XXXXXX"));
    if (!folder.isValid()) {
        output = QStringLiteral("no temporary folder for the unprivileged run");
        return false;
    }
    const auto everybody = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(folder.path(), everybody);
    const QString copy = folder.filePath(QStringLiteral("test-as-nobody"));
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy) ||
        !QFile::setPermissions(copy, everybody)) {
        output = QStringLiteral("cannot copy the test program to ") + copy;
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child's own temporary folders must be its own to write.
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    // The parent's folders are root's; the child's test environment sets its own.
    for (const char *variable :
         {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(variable));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), copy, QString::fromLatin1(testFunction)});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        output = QStringLiteral("the unprivileged run did not finish: ") + child.errorString();
        return false;
    }
    output = QString::fromLocal8Bit(child.readAll());
    // A child that skipped would prove nothing.
    const QRegularExpression passed(
        QStringLiteral("PASS   : \\w+::%1\\(")
            .arg(
                QRegularExpression::escape(QString::fromLatin1(testFunction).section(u':', 0, 0))));
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
           !output.contains(QLatin1String("SKIP   : ")) && output.contains(passed);
}

} // namespace zettors::test
