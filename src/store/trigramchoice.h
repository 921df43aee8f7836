#pragma once

// Which of a keyword's trigrams a trigram index should look up. The index
// reads the whole list of rows of every trigram it is given; for a trigram
// in most rows that list is most of the table, and on a large table reading
// it costs more than checking the few extra rows it would have ruled out.
// Engine-neutral and without SQL: the server's dialect asks.

#include <QString>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zettors
{

// Below this many rows, every list is short and the whole keyword is
// looked up.
inline constexpr double kTrigramChoiceMinimumRows = 100000;

// Rows drawn at random from a table: one column's values, each folded with
// likeFold and in UTF-8, and the number of rows of the table.
struct TextSample {
    std::vector<std::string> values;
    double tableRows = 0;
    // For each trigram of letters and digits (trigramKey), the values
    // holding it, in order: filled by indexTextSample.
    std::unordered_map<uint64_t, std::vector<uint32_t>> trigramValues;
};

// Three code points in one number.
inline uint64_t trigramKey(char32_t a, char32_t b, char32_t c)
{
    return (uint64_t(a) << 42) | (uint64_t(b) << 21) | uint64_t(c);
}

// Fills the sample's trigramValues, once for all the searches it serves.
void indexTextSample(TextSample &sample);

// A LIKE pattern for the index to look up in place of the store's `pattern`:
// "%run%", where run is part of one literal run of the pattern, when the
// sample says that leaving the other trigrams out (reading fewer lists, at
// the price of checking the rows the run finds that the pattern does not
// match) costs clearly less. Every value the pattern matches holds the run,
// so the narrower pattern matches it too; the caller still checks the whole
// pattern. Empty when the whole pattern is best looked up as it is, or the
// sample is too small to tell.
QString narrowerTrigramPattern(const QString &pattern, const TextSample &sample);

} // namespace zettors
