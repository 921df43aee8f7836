/*
 * Turns a request for help or the version into text on standard output and an exit status.
 * answerInformationRequest decodes argv, informationRequest decides from the first argument
 * whether there is something to print, and the two text builders supply it. An empty optional
 * travels back up when nothing was asked for, so the caller must tell that apart from an exit
 * status of 0.
 */
#include "startup/programinfo.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace zettors
{

QString programVersion()
{
    return QStringLiteral(ZETTORS_VERSION);
}

QString versionText(const QString &programName)
{
    return programName + u' ' + programVersion() + u'\n';
}

QString helpText(const QString &programName)
{
    // One arg() call fills all three %1 markers, since it replaces every occurrence of the
    // lowest-numbered marker. A %2 added to the text would need an argument of its own.
    return QStringLiteral("Usage: %1 [PATH...]\n"
                          "       %1 /add [LINK]\n"
                          "       %1 /import PATH...\n"
                          "\n"
                          "A small notebook: collect text snippets, find them again, keep them tidy.\n"
                          "\n"
                          "  PATH...          import these files and folders\n"
                          "  /add [LINK]      add the clipboard's text as a new snippet, with LINK\n"
                          "                   as its source (also --add)\n"
                          "  /import PATH...  import these files and folders (also --import)\n"
                          "  --help           print this help and exit\n"
                          "  --version        print the version and exit\n"
                          "\n"
                          "When Zettors already runs, a new start hands its command line over to it.\n"
                          "\n"
                          "Files:\n"
                          "  A copy with zettors.ini or a file named \"portable\" beside the executable\n"
                          "  keeps its settings, notebooks and log there. Any other copy keeps its\n"
                          "  settings in $XDG_CONFIG_HOME/zettors/zettors.ini (~/.config) and its\n"
                          "  notebooks (Zettors.mdb) and log in $XDG_DATA_HOME/zettors/ (~/.local/share).\n"
                          "\n"
                          "Environment:\n"
                          "  XDG_CONFIG_HOME, XDG_DATA_HOME  where an installed copy keeps its files\n"
                          "  XDG_RUNTIME_DIR  the single-instance socket (else /tmp/zettors-<uid>)\n"
                          "  LANG, LANGUAGE   a Chinese (China) locale gives the Chinese interface;\n"
                          "                   uiChinese=1 in the settings file asks for it always\n")
        .arg(programName);
}

std::optional<QString> informationRequest(const QStringList &arguments, const QString &programName)
{
    if (arguments.isEmpty())
        return std::nullopt;
    // Later arguments are not looked at: "notes.txt --help" gives no text here and stays with the
    // program.
    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return helpText(programName);
    if (first == QLatin1String("--version") || first == QLatin1String("-V"))
        return versionText(programName);
    return std::nullopt;
}

std::optional<int> answerInformationRequest(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    // argc can be 0 and a path ending in '/' has no file name; both leave the name empty, and the
    // plain program name is used below.
    const QString name = argc > 0 ? QFileInfo(QFile::decodeName(argv[0])).fileName() : QString();
    const std::optional<QString> text =
        informationRequest(arguments, name.isEmpty() ? QStringLiteral("zettors") : name);
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->toLocal8Bit();
    // Standard output is buffered, so a full disk may show only when it is flushed. Both the write
    // and the flush must succeed for status 0.
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                             size_t(bytes.size()) &&
                         std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

} // namespace zettors
