#pragma once

#include <QString>

namespace zettors
{
class Connection;
}

namespace zettors::bench
{

// How the generated records of the title-query benchmarks look: bodies of
// minLines (plus up to extraLines more) lines of eight to fifteen words, a
// fifth of them Chinese, a third with a link; one record in pinnedOneIn is
// pinned (0: none).
struct WordRecordShape {
    int minLines = 4;
    int extraLines = 0;
    int pinnedOneIn = 0;
};

// Fills table with records of that shape from a fixed seed, so every run
// (and every engine) gets the same records; commits every 10,000 records.
void fillWordRecords(Connection &db, const QString &table, int records,
                     const WordRecordShape &shape);

} // namespace zettors::bench
