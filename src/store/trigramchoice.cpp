#include "store/trigramchoice.h"

#include "store/likepattern.h"

#include <QChar>

#include <algorithm>
#include <iterator>
#include <map>

namespace zettors
{

namespace
{

// What the server spends, measured on PostgreSQL 15 with pg_trgm: per entry
// of a trigram's list the index reads, and per row it finds, fetched and
// checked once (the whole pattern) or twice (the run, then the pattern).
constexpr double kSecondsPerListEntry = 3e-9;
constexpr double kSecondsPerRowChecked = 2.5e-6;
constexpr double kSecondsPerRowCheckedTwice = 2.8e-6;
// The run is looked up only when that is clearly cheaper: the sample's
// estimates are rough.
constexpr double kRequiredSaving = 0.8;
// A trigram in fewer rows than this share costs too little to leave out.
constexpr double kExpensiveShare = 0.02;
// The most rows a title list holds.
constexpr double kListedRows = 32767;
// Fewer values than this say too little about a share.
constexpr size_t kMinimumValues = 500;
// A longer keyword is looked up whole: weighing its parts would take longer
// than it could save.
constexpr size_t kMaxTrigrams = 64;
// Where a run may start or end: after or before one of this many expensive
// trigrams of its word, or at the word's edges.
constexpr size_t kMaxCuts = 6;

// The characters a trigram index makes trigrams of: letters and digits.
bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c);
}

std::string utf8(const std::u32string &text)
{
    return QString::fromStdU32String(text).toStdString();
}

// The runs of letters and digits, at least a trigram long, of the pattern's
// literal runs.
std::vector<std::u32string> trigramWords(const LikePattern &compiled)
{
    std::vector<std::u32string> words;
    for (const std::u32string &run : compiled.literalRuns()) {
        std::u32string word;
        for (size_t i = 0; i <= run.size(); ++i) {
            if (i < run.size() && isWordCharacter(run[i])) {
                word += run[i];
                continue;
            }
            if (word.size() >= 3)
                words.push_back(word);
            word.clear();
        }
    }
    return words;
}

using Rows = std::vector<uint32_t>; // indexes into the sample, ascending

const Rows &holdingTrigram(const TextSample &sample, const std::u32string &trigram)
{
    static const Rows none;
    const auto found = sample.trigramValues.find(trigramKey(trigram[0], trigram[1], trigram[2]));
    return found == sample.trigramValues.end() ? none : found->second;
}

Rows intersection(const Rows &a, const Rows &b)
{
    Rows out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace

QString narrowerTrigramPattern(const QString &pattern, const TextSample &sample)
{
    if (sample.values.size() < kMinimumValues || sample.tableRows < kTrigramChoiceMinimumRows)
        return {};
    const QByteArray patternUtf8 = pattern.toUtf8();
    const LikePattern compiled(
        std::string_view(patternUtf8.constData(), size_t(patternUtf8.size())));
    const std::vector<std::u32string> words = trigramWords(compiled);
    size_t trigramCount = 0;
    for (const std::u32string &word : words)
        trigramCount += word.size() - 2;
    if (trigramCount < 2 || trigramCount > kMaxTrigrams)
        return {};

    // The sample's rows holding each trigram, per word.
    const double perValue = sample.tableRows / double(sample.values.size());
    std::vector<std::vector<Rows>> trigramRows(words.size());
    bool anyExpensive = false;
    for (size_t w = 0; w < words.size(); ++w) {
        for (size_t t = 0; t + 3 <= words[w].size(); ++t) {
            trigramRows[w].push_back(holdingTrigram(sample, words[w].substr(t, 3)));
            anyExpensive = anyExpensive || double(trigramRows[w].back().size()) >=
                                               kExpensiveShare * double(sample.values.size());
        }
    }
    if (!anyExpensive)
        return {};
    auto listCost = [&](const Rows &rows) {
        return double(rows.size()) * perValue * kSecondsPerListEntry;
    };

    // The whole pattern: every list, and the rows it matches.
    double wholeCost = 0;
    Rows all;
    bool first = true;
    for (const auto &lists : trigramRows) {
        for (const Rows &rows : lists) {
            wholeCost += listCost(rows);
            all = first ? rows : intersection(all, rows);
            first = false;
        }
    }
    size_t matching = 0;
    for (const uint32_t i : all)
        matching += compiled.matches(sample.values[i]) ? 1 : 0;
    // Where the pattern matches more rows than a list holds, the server
    // rather walks the list in its order and stops when it is full.
    if (double(matching) * perValue > kListedRows)
        return {};
    wholeCost += double(matching) * perValue * kSecondsPerRowChecked;

    // Runs of one word, cut after or before its expensive trigrams.
    double bestCost = wholeCost * kRequiredSaving;
    std::string best;
    for (size_t w = 0; w < words.size(); ++w) {
        const std::vector<Rows> &lists = trigramRows[w];
        std::vector<size_t> starts{0};
        std::vector<size_t> ends{lists.size() - 1};
        for (size_t t = 0; t < lists.size(); ++t) {
            if (double(lists[t].size()) < kExpensiveShare * double(sample.values.size()))
                continue;
            if (t + 1 < lists.size() && starts.size() < kMaxCuts)
                starts.push_back(t + 1);
            if (t > 0 && ends.size() < kMaxCuts)
                ends.push_back(t - 1);
        }
        for (size_t from : starts) {
            for (size_t to : ends) {
                if (to < from || (words.size() == 1 && from == 0 && to == lists.size() - 1))
                    continue;
                double cost = 0;
                Rows found = lists[from];
                for (size_t t = from; t <= to; ++t) {
                    cost += listCost(lists[t]);
                    found = intersection(found, lists[t]);
                }
                const std::string run = utf8(words[w].substr(from, to - from + 3));
                size_t holdingRun = 0;
                for (const uint32_t i : found)
                    holdingRun += sample.values[i].find(run) != std::string::npos ? 1 : 0;
                cost += double(holdingRun) * perValue * kSecondsPerRowCheckedTwice;
                // Of two runs that cost about the same, the longer one: the
                // sample may have missed rows the shorter one finds.
                const bool longer = run.size() > best.size();
                if (cost < bestCost * (longer ? 1.01 : 0.99)) {
                    bestCost = cost;
                    best = run;
                }
            }
        }
    }
    if (best.empty())
        return {};
    return QLatin1Char('%') + QString::fromStdString(best) + QLatin1Char('%');
}

void indexTextSample(TextSample &sample)
{
    sample.trigramValues.clear();
    sample.trigramValues.reserve(sample.values.size() * 8);
    // The code points of a value, and whether each is a letter or digit.
    // The values are valid UTF-8 (made from QStrings).
    std::vector<char32_t> codes;
    std::vector<bool> word;
    for (uint32_t v = 0; v < uint32_t(sample.values.size()); ++v) {
        const std::string &value = sample.values[v];
        codes.clear();
        word.clear();
        for (size_t at = 0; at < value.size();) {
            const auto lead = static_cast<unsigned char>(value[at]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t i = 1; i < length && at + i < value.size(); ++i)
                code = (code << 6) | (static_cast<unsigned char>(value[at + i]) & 0x3F);
            codes.push_back(code);
            word.push_back(isWordCharacter(code));
            at += length;
        }
        for (size_t i = 0; i + 3 <= codes.size(); ++i) {
            if (!word[i] || !word[i + 1] || !word[i + 2])
                continue;
            std::vector<uint32_t> &rows =
                sample.trigramValues[trigramKey(codes[i], codes[i + 1], codes[i + 2])];
            if (rows.empty() || rows.back() != v)
                rows.push_back(v);
        }
    }
}

} // namespace zettors
