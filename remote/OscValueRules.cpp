/*
 * Checks an incoming OSC value before it reaches a parameter. legalValue accepts only a finite
 * value within the range's tolerance and snaps it. The pair and crossover functions then keep
 * low/high frequencies and the five crossovers apart by at least 1.
 */
#include "remote/OscValueRules.h"

#include <cmath>

namespace wek::osc
{
double rangeTolerance (const juce::NormalisableRange<float>& range) noexcept
{
    // A range of 20..20000 gives 0.01998. A range of 0..1 would give 1e-6 x 1, so the 1e-6 floor
    // applies; it also covers an empty range.
    return std::max (1.0e-6, 1.0e-6 * std::abs ((double) range.end - (double) range.start));
}

std::optional<float> legalValue (const juce::NormalisableRange<float>& range, float v, bool discrete)
{
    if (! std::isfinite (v))
        return std::nullopt;

    const auto m = rangeTolerance (range);
    if ((double) v < (double) range.start - m || (double) v > (double) range.end + m)
        return std::nullopt;

    const auto d = range.snapToLegalValue (v);
    // With integer steps, v = 2.4 snaps to 2. That is 0.4 away, more than the tolerance, so it is
    // refused rather than rounded.
    if (discrete && std::abs ((double) d - (double) v) > m)
        return std::nullopt;
    return d;
}

std::optional<RangePair> rangePairOf (const juce::String& id)
{
    if (! (id.startsWith ("spec/") || id.startsWith ("corr/")))
        return std::nullopt;

    const auto slash = id.lastIndexOfChar ('/');
    const auto last = id.substring (slash + 1);
    if (last != "low" && last != "high")
        return std::nullopt;

    const auto stem = id.substring (0, slash + 1);
    return RangePair { last == "low", stem + "low", stem + "high" };
}

bool rangePairAllows (bool isLow, double d, double siblingValue) noexcept
{
    return isLow ? d <= siblingValue - 1.0 : d >= siblingValue + 1.0;
}

int crossoverNumber (const juce::String& id)
{
    for (int n = 1; n <= 5; ++n)
        if (id == "scop/cross-" + juce::String (n))
            return n;
    return 0;
}

bool crossoverAllows (int number, double d, const std::array<double, 5>& current) noexcept
{
    if (number < 1 || number > 5)
        return true;
    // With current = {100, 200, 300, 400, 500}, crossover 3 accepts only d strictly between 201
    // and 399.
    if (number >= 2 && ! (d > current[(size_t) number - 2] + 1.0))
        return false;
    if (number <= 4 && ! (d < current[(size_t) number] - 1.0))
        return false;
    return true;
}
} // namespace wek::osc
