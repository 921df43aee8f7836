#pragma once

#include <cstdint>

namespace zettors::fuzz
{

// Selects one of a few ANSI code pages (UTF-8, GBK, CP1252, Shift_JIS) by
// `choice`, switching only when it differs from the one in effect.
void chooseCodePage(uint8_t choice);

} // namespace zettors::fuzz
