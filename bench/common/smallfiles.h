#pragma once

// The generated folder of small text files the import benchmarks read: the
// same files on every machine.

#include <QRandomGenerator>
#include <QString>

namespace zettors::bench
{

// Words from a small mixed English and Chinese vocabulary, a line break
// every twelve.
QString smallFileText(QRandomGenerator &random, int words);

// 100 files per folder, two levels deep, of 20 to 220 words; every fourth
// file repeats an earlier body exactly.
void writeSmallFileTree(const QString &root, int files);

} // namespace zettors::bench
