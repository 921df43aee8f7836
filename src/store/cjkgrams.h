#pragma once

// Chinese, Japanese and Korean text has no spaces between words, and people
// search it for words of one or two characters, which a trigram index cannot
// serve. The second index of a snippet table holds, for every run of such
// characters, its character pairs and its last character, as words separated
// by spaces: a keyword character is then the start of some indexed word, and
// a keyword pair is one of them.

#include <string>
#include <string_view>

namespace zettors
{

// Han ideographs, kana and Hangul syllables of the Basic Multilingual Plane:
// characters without case, which the LIKE compares as themselves.
bool isCjkGramChar(char32_t c);

// Appends the words of the text's runs to out ("文件 件系 系统 统 "): the UTF-8
// text is read as the matcher reads it, bytes that are not UTF-8 end a run.
void appendCjkGrams(std::string_view utf8, std::string &out);

} // namespace zettors
