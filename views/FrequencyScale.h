#pragma once

#include <atomic>

namespace wek::frequency_scale
{
/** How a frequency axis maps positions to frequencies. The values are those of the "freq-scale"
    parameters and never change. */
enum class Scale
{
    linear = 0,
    /** Natural logarithm of the frequency. */
    logarithmic = 1,
    /** Linear from 0 to 100 Hz, octaves above; the 0..100 Hz stretch is one octave wide. */
    hybrid = 2,
    /** The mel scale, 2595 · log10 (1 + f / 700). */
    mel = 3
};

/** [any thread] The scale a "freq-scale" parameter value selects: rounded to the nearest integer and
    clamped to 0..3; a non-finite value gives the hybrid scale. */
Scale scaleFromValue (float value) noexcept;

/** [any thread] As scaleFromValue for a parameter read through getRawParameterValue; a missing
    parameter (null) gives the hybrid scale. */
Scale scaleFromParameter (const std::atomic<float>* parameter) noexcept;

/** [any thread] Axis bounds as every axis uses them, in Hz: low' = max (low, 0) and
    high' = max (high, low' + 1e-6), so the axis is never empty and never starts below 0 Hz. */
struct Bounds
{
    float low = 0.0f;
    float high = 1.0e-6f;
};
Bounds normaliseBounds (float low, float high) noexcept;

/** [any thread] The axis coordinate u (f) of a frequency in Hz: f (linear), ln (max (f, 1e-6))
    (logarithmic), f/100 - 1 below 100 Hz and log2 (f/100) from 100 Hz (hybrid), the mel value (mel).
    Positions along an axis are linear in u. */
double axisCoordinate (Scale scale, double frequencyHz) noexcept;

/** [any thread] The frequency in Hz at a position along an axis from low to high (Hz). position is
    0..1 (clamped; 0 is the low end); a pixel column's centre is (index + 0.5) / count. Always
    finite for finite arguments. */
float frequencyAt (Scale scale, float low, float high, float position) noexcept;
} // namespace wek::frequency_scale
