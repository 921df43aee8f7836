#pragma once

// The search's LIKE: a pattern compiled once and matched against UTF-8 text.
//
// Wildcards: '%' any run of characters (also none), '_' exactly one character,
// '[abc]' one of the listed characters, '[a-z]' a range, '[^abc]' or '[!abc]'
// any one character not listed. A '-' first or last in a class is itself; a
// '[' without a closing ']' is itself; '[]' stands for nothing and '[^]' for
// any one character. With an escape character, the character after it is
// always itself (outside classes).
//
// Matching is case-insensitive for every letter: pattern and value are
// compared after simple Unicode case folding of each character, so a range
// like [A-Z] means [a-z] and 'É' matches 'é'. A byte that is not valid UTF-8
// stands for itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zettors
{

class LikePattern final
{
public:
    static constexpr char32_t kNoEscape = 0xFFFFFFFF;

    explicit LikePattern(std::string_view pattern, char32_t escape = kNoEscape);

    bool matches(std::string_view value) const;
    char32_t escape() const { return m_escape; }
    // The runs of consecutive literal characters, folded, in pattern order;
    // '%', '_' and classes end a run.
    std::vector<std::u32string> literalRuns() const;

    // The compiled pattern as a sequence of pieces, for an engine that runs
    // the same matching with its own machinery (a server's regular
    // expressions). Literals and class members are folded.
    struct Piece {
        enum Kind : uint8_t { AnyRun, AnyOne, Literal, Class } kind;
        char32_t ch = 0;                                   // Literal
        bool negated = false;                              // Class
        std::vector<std::pair<char32_t, char32_t>> folded; // Class: folded members, as ranges
    };
    std::vector<Piece> pieces() const;

private:
    struct CharClass {
        bool negated = false;
        uint64_t ascii[2] = {0, 0};                        // folded ASCII members
        std::vector<std::pair<char32_t, char32_t>> ranges; // folded, for the rest
        bool contains(char32_t c) const;
    };
    struct Token {
        enum Kind : uint8_t { Literal, AnyOne, Class } kind;
        char32_t ch = 0;    // Literal: the folded character
        int charClass = -1; // Class: index into m_classes
    };
    // Tokens between two '%'. Its anchor is its longest run of literals that a
    // byte search can find (ASCII, or characters without case variants).
    struct Segment {
        std::vector<Token> tokens;
        int anchorOffset = 0; // tokens before the anchor
        std::string anchor;   // folded UTF-8 bytes; empty: no anchor
        bool anchorHasLetters = false;
        // Without such a run: one literal, found through the encodings of
        // every character that folds to it ("п" and "П", say).
        int variantToken = -1;
        std::vector<std::string> variants;
    };

    bool matchAt(const Segment &segment, const char *text, size_t at, size_t limit,
                 size_t &end) const;
    bool findSegment(const Segment &segment, const char *text, size_t from, size_t limit,
                     size_t &start, size_t &end) const;
    static void chooseAnchor(Segment &segment);

    char32_t m_escape;
    bool m_hasRun = false;           // at least one '%'
    std::vector<Segment> m_segments; // split at '%'
    std::vector<CharClass> m_classes;
};

// Helpers shared with the matcher's users and tests.
char32_t likeFold(char32_t c); // simple Unicode case folding
// Every (folded, original) pair where a character beyond ASCII folds to
// another one, sorted by the folded character.
const std::vector<std::pair<char32_t, char32_t>> &likeFoldSources();
size_t findFolded(std::string_view haystack, std::string_view needle, size_t from,
                  bool needleHasLetters); // ASCII letters in haystack folded; npos when absent
// The first position at or after `from` where one of the byte strings starts
// (up to 4 strings of up to 4 bytes); npos when none does.
size_t findAnyOf(std::string_view haystack, const std::vector<std::string> &needles, size_t from);

} // namespace zettors
