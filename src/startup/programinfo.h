#pragma once

// What `zettors --help` and `zettors --version` print. Both are answered
// before any window or display is needed, so they work in a terminal without
// a desktop and in package checks.

#include <QString>
#include <QStringList>

#include <optional>

namespace zettors
{

// "0.1.0": the version the build was made from.
QString programVersion();

// "zettors 0.1.0" and a line break.
QString versionText(const QString &programName);

// Usage, switches, files and environment, in English.
QString helpText(const QString &programName);

// When the first argument asks for help or the version, the text to print on
// standard output; nothing otherwise (every other argument belongs to the
// program: a path, /add, /import).
std::optional<QString> informationRequest(const QStringList &arguments,
                                          const QString &programName);

// The same for the raw command line of main(): prints the text and returns
// the exit status when one was asked for.
std::optional<int> answerInformationRequest(int argc, char **argv);

} // namespace zettors
