#pragma once

// Long test texts put together from a few typical pieces in a fixed
// pseudo-random order, so every run and every machine times the same text.

#include <QList>
#include <QString>

namespace zettors::bench
{

inline QString piecedText(const QList<QString> &pieces, qsizetype characters, quint32 seed)
{
    QString text;
    text.reserve(characters + 64);
    quint32 state = seed;
    while (text.size() < characters) {
        state = state * 1664525u + 1013904223u;
        text += pieces.at((state >> 16) % pieces.size());
    }
    text.truncate(characters);
    return text;
}

} // namespace zettors::bench
