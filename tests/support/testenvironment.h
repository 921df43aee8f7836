#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zettors::test
{

// Points HOME, the XDG folders and Qt's standard paths at a fresh temporary
// folder, so no test ever reads or writes the real user's files. Create one
// per test case (or per test object) before touching any program file.
class TestEnvironment final
{
public:
    TestEnvironment();
    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    // Creates the folder (relative to the root) as the program folder of a
    // portable copy: with the "portable" marker file in it. Returns its path.
    QString portableFolder(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace zettors::test
