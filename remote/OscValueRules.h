#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

/** The value checks an incoming OSC value must pass before it reaches a parameter. */
namespace wek::osc
{
/** [any thread] The tolerance in plain units of a range: max (1e-6, 1e-6 x |end - start|). */
double rangeTolerance (const juce::NormalisableRange<float>& range) noexcept;

/** [any thread] The legal plain value for a finite plain value v: nothing when v lies more than
    the tolerance outside start..end; else the range's snapped value (its snapping function, or the
    nearest multiple of the interval from start, halves up, clamped). For discrete parameters
    (choice, integer, boolean) v must also lie within the tolerance of that legal step. */
std::optional<float> legalValue (const juce::NormalisableRange<float>& range, float v, bool discrete);

/** Which end of a low/high frequency pair an ID names ("spec/..." or "corr/..." ending "/low" or
    "/high"), with both sibling IDs. */
struct RangePair
{
    bool isLow = false;
    juce::String lowId, highId;
};

/** [any thread] The pair an ID belongs to, or nothing. */
std::optional<RangePair> rangePairOf (const juce::String& id);

/** [any thread] A new low value d must stay at least 1 below the high sibling, a new high value at
    least 1 above the low sibling. */
bool rangePairAllows (bool isLow, double d, double siblingValue) noexcept;

/** [any thread] 1..5 for "scop/cross-1" .. "scop/cross-5", else 0. */
int crossoverNumber (const juce::String& id);

/** [any thread] Crossover N (1..5) may move to d only strictly between crossover N-1 plus 1 and
    crossover N+1 minus 1; the first has no lower and the last no upper neighbour. */
bool crossoverAllows (int number, double d, const std::array<double, 5>& current) noexcept;
} // namespace wek::osc
