#pragma once

// The main function of a test executable that doubles as the program: with
// ZETTORS_RUN_PROGRAM set it runs the program's entry point instead of the
// tests, so a copy of it in a folder marked portable is a program whose
// files all lie beside it.

#include "support/testenvironment.h"
#include "ui/program.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace zettors::test
{

inline constexpr char kRunProgram[] = "ZETTORS_RUN_PROGRAM";

// Copies the running test executable as "zettors" into the portable folder
// "prog" of env; returns the copy's path, empty when it could not be made.
inline QString portableProgramCopy(const TestEnvironment &env)
{
    const QString program = env.portableFolder(QStringLiteral("prog")) + QStringLiteral("/zettors");
    if (!QFile::copy(QCoreApplication::applicationFilePath(), program))
        return {};
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    return program;
}

} // namespace zettors::test

#define ZETTORS_TEST_OR_PROGRAM_MAIN(TestObject)                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QApplication application(argc, argv);                                                      \
        if (qEnvironmentVariableIsSet(zettors::test::kRunProgram))                                 \
            return zettors::runProgram(application);                                               \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
