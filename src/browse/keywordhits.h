#pragma once

// Why a record matched a search: where the literal parts of the search
// keyword occur in the record text. No widgets here.

#include <QList>
#include <QString>

namespace zettors
{

// More hits than this are not marked: the first screens show them all.
inline constexpr int MaxKeywordHits = 2000;
// Only this much of a text is looked through (a huge record would otherwise
// cost several times its size in memory each time it is shown).
inline constexpr qsizetype MaxKeywordHitText = qsizetype(1) << 22;

struct TextSpan {
    int start = 0; // in UTF-16 units of the text
    int length = 0;

    bool operator==(const TextSpan &) const = default;
};

// The places in text where a literal run of the search keyword (a
// searchKeyword result: '%', '_' and classes separate the runs) occurs,
// compared as the search compares, ignoring letter case. Overlapping and
// touching places are joined; at most `limit` spans, in text order, all
// within the first MaxKeywordHitText units of the text.
QList<TextSpan> keywordHits(const QString &text, const QString &keyword,
                            int limit = MaxKeywordHits);

} // namespace zettors
