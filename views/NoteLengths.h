#pragma once

#include <array>

namespace wek::scop
{
/** Whole-note divisors of the tempo-synced time spans of the scope and the spectrogram, indexed by
    their note-length setting: 1/16 .. 16/1. A span is 240000 / (tempo in BPM * divisor) ms. */
inline constexpr std::array<double, 9> wholeNoteDivisors { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625 };
} // namespace wek::scop
