#pragma once

namespace wek::lvls
{
/** One transposed direct form II section in float: five coefficients (already divided by a0)
    and two states. The K-weighting of the loudness meter is two of these per channel. */
struct LvlsBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    /** [any thread] Filters one sample and advances the states. */
    float process (float x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** [any thread] Clears the states, keeps the coefficients. */
    void clearState() noexcept { s1 = s2 = 0.0f; }

    /** [any thread] The first K-weighting stage for a rate in Hz: the high shelf of about +4 dB
        above about 1682 Hz. Computed in double, stored as float; states cleared. */
    static LvlsBiquad kWeightingShelf (double sampleRate) noexcept;

    /** [any thread] The second K-weighting stage for a rate in Hz: the high-pass at about 38.1 Hz.
        Its feed-forward part is 1, -2, 1 (not divided by a0). */
    static LvlsBiquad kWeightingHighPass (double sampleRate) noexcept;
};
} // namespace wek::lvls
