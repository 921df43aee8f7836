#pragma once

// Titles made to be hard for a collation: case and accent variants,
// combining marks that normalise to a precomposed letter, ignorable
// characters, punctuation, digits, Han and Hangul, dotless and dotted i, an
// unpaired UTF-16 half; some empty. The same seed gives the same titles.

#include <QRandomGenerator>
#include <QStringList>

namespace zettors::test
{

inline QStringList collationTitles(quint32 seed, int count)
{
    static const char *const utf8[] = {"a",  "A",       "b",  "e", "E",     "é",  "É",  "e\u0301",
                                       "ä",  "a\u0308", "ae", "æ", "ß",     "ss", "-",  " ",
                                       ".",  "'",       "1",  "2", "10",    "中", "国", "阿",
                                       "한", "\u200b",  "ı",  "İ", "\u00ad"};
    QStringList pieces;
    for (const char *piece : utf8)
        pieces.append(QString::fromUtf8(piece));
    pieces.append(QString(QChar(0xD800)));
    QRandomGenerator random(seed);
    QStringList titles;
    for (int i = 0; i < count; ++i) {
        QString title;
        for (int n = int(random.bounded(5)); n > 0; --n)
            title += pieces.at(int(random.bounded(int(pieces.size()))));
        titles.append(title);
    }
    return titles;
}

} // namespace zettors::test
