#pragma once

#include <QString>

namespace zettors::test
{

// Permission bits do not stop root, and the tests run as root in CI. A test
// that checks what a permission refuses calls this when it runs as root: it
// runs the same test function again in a child process as the unprivileged
// user "nobody" (setpriv) and passes only when that run passes. The child
// makes its own temporary folders. Returns true when the child passed;
// output receives what it printed. "function:row" runs one row of a data-driven
// test.
bool passesAsUnprivilegedUser(const char *testFunction, QString &output);

} // namespace zettors::test
