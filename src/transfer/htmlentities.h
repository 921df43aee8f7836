#pragma once

// HTML's named character references ("&ouml;", "&NotNestedGreaterGreater;").

#include <QString>

namespace zettors
{

inline constexpr int kLongestEntityName = 31; // "CounterClockwiseContourIntegral"

// The text a named reference stands for (one or two characters), by its
// name without "&" and ";". With `legacyOnly` only the names that are also
// valid without a ";" are taken. False for an unknown name.
bool htmlNamedEntity(const QString &name, bool legacyOnly, QString &decoded);

// How many names the table knows.
qsizetype htmlNamedEntityCount();

} // namespace zettors
