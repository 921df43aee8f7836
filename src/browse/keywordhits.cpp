#include "browse/keywordhits.h"

#include "browse/titlequery.h"
#include "store/likepattern.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zettors
{

namespace
{

// The text folded as the search folds it, one code point per element, with
// the UTF-16 position of each (kept only when the text has surrogates).
struct FoldedText {
    std::u32string chars;
    std::vector<int> utf16; // chars.size() + 1 entries, or empty: position = index

    int position(size_t index) const { return utf16.empty() ? int(index) : utf16[index]; }
};

FoldedText fold(QStringView text)
{
    FoldedText folded;
    folded.chars.reserve(size_t(text.size()));
    bool surrogates = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!surrogates) {
                surrogates = true;
                folded.utf16.resize(folded.chars.size());
                for (size_t k = 0; k < folded.utf16.size(); ++k)
                    folded.utf16[k] = int(k);
            }
            folded.utf16.push_back(int(i));
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        } else if (surrogates) {
            folded.utf16.push_back(int(i));
        }
        folded.chars.push_back(likeFold(c));
    }
    if (surrogates)
        folded.utf16.push_back(int(text.size()));
    return folded;
}

} // namespace

QList<TextSpan> keywordHits(const QString &text, const QString &keyword, int limit)
{
    QList<TextSpan> spans;
    if (text.isEmpty() || limit <= 0)
        return spans;
    const LikePattern pattern(likePattern(keyword).toStdString());
    const std::vector<std::u32string> runs = pattern.literalRuns();
    if (runs.empty())
        return spans;

    // A character outside the BMP is not cut in two at the end.
    qsizetype length = std::min(text.size(), MaxKeywordHitText);
    if (length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    const FoldedText folded = fold(QStringView(text).left(length));
    std::vector<std::pair<size_t, size_t>> found; // [begin, end) in code points
    for (const std::u32string &run : runs) {
        const std::boyer_moore_horspool_searcher searcher(run.begin(), run.end());
        auto from = folded.chars.begin();
        // Each run on its own may fill the list; the earliest are kept below.
        size_t taken = 0;
        while (taken < size_t(limit)) {
            const auto hit = std::search(from, folded.chars.end(), searcher);
            if (hit == folded.chars.end())
                break;
            const size_t begin = size_t(hit - folded.chars.begin());
            found.emplace_back(begin, begin + run.size());
            from = hit + qsizetype(run.size());
            ++taken;
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto &[begin, end] : found) {
        const int start = folded.position(begin);
        const int stop = folded.position(end);
        if (!spans.isEmpty() && start <= spans.last().start + spans.last().length) {
            TextSpan &last = spans.last();
            last.length = std::max(last.length, stop - last.start);
            continue;
        }
        if (spans.size() >= limit)
            break;
        spans.append({start, stop - start});
    }
    return spans;
}

} // namespace zettors
