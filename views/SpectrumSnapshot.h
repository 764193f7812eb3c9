#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace wek::spec
{
/** One snapshot slot: a stored pair of spectrum curves with the name, colour, gain and visibility
    the spectrum views draw them with. A slot without data is a named placeholder. A plain record,
    moved rather than shared; moving takes over the name and both curves. */
struct SpectrumSnapshot
{
    /** Shown name of the slot. */
    juce::String name;
    /** First curve: dB per FFT bin, fftSize/2 + 1 values when the slot has data. */
    std::vector<float> curveA;
    /** Second curve (the second channel view shown at capture), fftSize/2 + 1 values when
        hasSecondCurve, else empty. */
    std::vector<float> curveB;
    /** FFT size of the curves, a power of two 512..16384 when the slot has data. */
    std::int32_t fftSize = 0;
    /** Sample rate of the curves, in Hz. */
    double sampleRate = 0.0;
    bool hasSecondCurve = false;
    /** Curve colour, 32-bit ARGB. */
    std::uint32_t colour = 0xffffffffu;
    /** Display gain in dB, -48..48. */
    float gainDb = 0.0f;
    /** The curves are drawn. */
    bool visible = true;
    /** The slot holds captured curves. */
    bool hasData = false;
};
} // namespace wek::spec
