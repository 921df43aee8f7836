#pragma once

// Low-level UTF-8 and UTF-16 work for the text codec, written so that a large
// file can be converted where it was read, without a second buffer.

#include <QtGlobal>

namespace zettors::unicode
{

// Decodes `size` bytes of UTF-8 into UTF-16 code units at `out`, which must
// have room for `size` units; returns the number written. Never more units
// than bytes are written, and never a unit before the bytes it comes from
// have been read, so the input may lie inside the output buffer at byte
// offset `size` or later (the upper half): the file reader reads into the
// upper half of the result string and decodes downwards into it.
// Each maximal ill-formed subsequence (a stray byte, a sequence cut short,
// an overlong form, an encoded surrogate or a value past U+10FFFF) becomes
// one U+FFFD, as the Unicode standard recommends. U+FEFF is kept.
// `malformed`, when given, is set to true when such a sequence was met.
qsizetype decodeUtf8(const char *in, qsizetype size, char16_t *out, bool *malformed = nullptr);

// Whether the bytes are well-formed UTF-8 throughout (no stray byte, cut
// sequence, overlong form, encoded surrogate or value past U+10FFFF).
bool isValidUtf8(const char *in, qsizetype size);

// Swaps the two bytes of every code unit (UTF-16 byte order change).
void swapBytePairs(char16_t *units, qsizetype count);

} // namespace zettors::unicode
