/*
 * Turns a settings tile's value into its label and typed text into a value. Every rounded value
 * goes through nearestEven. It maps NaN to 0 and clamps to plus or minus 2^53, so the cast to long
 * long is always defined. Table look-ups clamp the rounded index into the table. The signed
 * formats turn near-zero magnitudes into exact zero before printing.
 */
#include "settings/SettingsValueFormats.h"

#include "engines/SpecProcessor.h"
#include "engines/StereoFftStream.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace wek::settings
{
namespace
{
// Every integer up to this magnitude is exact in a double, and it lies well within long long, so
// the cast in nearestInteger cannot overflow.
constexpr double largestExactInteger = 9007199254740992.0; // 2^53

long long nearestInteger (double value) noexcept
{
    return (long long) nearestEven (value);
}

template <std::size_t N>
const char* clampedEntry (const std::array<const char*, N>& table, double value) noexcept
{
    // With frequencyScaleLabels, 2.5 rounds to 2 and gives "LOG"; 7.4 rounds to 7 and is clamped
    // to 3, giving "MEL"; -1 gives "LIN".
    return table[(std::size_t) juce::jlimit (0LL, (long long) N - 1, nearestInteger (value))];
}

/** Prints with a sign after replacing magnitudes below the threshold by exact zero, so that a
    value a hair below zero never reads as a negative zero. */
juce::String formatSigned (const char* format, double value, double zeroBelow)
{
    // -0.003 printed with "%+.2f" would read "-0.00"; it is replaced by 0.0 first, so it reads
    // "+0.00".
    return juce::String::formatted (format, std::abs (value) < zeroBelow ? 0.0 : value);
}
} // namespace

double nearestEven (double value) noexcept
{
    if (std::isnan (value))
        return 0.0;
    // Not nearbyint: a host may run the message thread in another rounding mode, and the texts must
    // not change with it.
    return juce::jlimit (-largestExactInteger, largestExactInteger, ui::roundHalfToEvenExact (value));
}

juce::String formatIntegerValue (double value) { return juce::String (nearestInteger (value)); }

// 0.125 gives 12.5, which rounds half to even to "12".
juce::String formatPercent (double value) { return juce::String (nearestInteger (value * 100.0)); }

juce::String formatSlopeValue (double value) { return formatSigned ("%+.2f", value, 0.005); }

juce::String formatSignedValue (double value) { return formatSigned ("%+.1f", value, 0.05); }

juce::String formatFftSizeChoice (double value)
{
    const auto& sizes = fft::StereoFftStream::supportedFftSizes;
    return juce::String (sizes[(std::size_t) juce::jlimit (0LL, (long long) sizes.size() - 1, nearestInteger (value))]);
}

juce::String formatFrequencyScaleChoice (double value) { return clampedEntry (frequencyScaleLabels, value); }

// Halves go to even, so 0.5 still reads "AVG" and 1.5 rounds to 2 and reads "MAX".
juce::String formatAverageMaximumChoice (double value) { return nearestInteger (value) <= 0 ? "AVG" : "MAX"; }

juce::String formatAverageMinimumChoice (double value) { return nearestInteger (value) <= 0 ? "AVG" : "MIN"; }

juce::String formatGraphColourChoice (double value)
{
    const auto& options = ui::graphColourOptions;
    return options[(std::size_t) juce::jlimit (0LL, (long long) options.size() - 1, nearestInteger (value))].name;
}

juce::String formatSpectrumMonitor (double value) { return clampedEntry (spectrumMonitorLabels, value); }

juce::String formatMapTimeOverlap (double value)
{
    const auto index = nearestInteger (value);
    if (index < 1)
        return "NONE";
    // Indices above 4 are clamped to 4, so the factor function only sees 1 to 4; 0.4 rounds to 0
    // and reads "NONE".
    return juce::String (spec::SpecProcessor::mapTimeOversamplingFactor ((int) juce::jmin (index, 4LL)));
}

juce::String formatNoteLength (double value) { return clampedEntry (noteLengthLabels, value); }

// Any value that rounds above 0 picks the second palette.
juce::String formatColourMap (double value) { return colourMapLabels[nearestInteger (value) <= 0 ? 0 : 1]; }

juce::String formatScopeMonitor (double value) { return clampedEntry (scopeMonitorLabels, value); }

// These two-way formats test the raw value against 0.5 and do not round first.
juce::String formatScopeStyle (double value) { return value < 0.5 ? "FILLED" : "OUTLINE"; }

juce::String formatCompensation (double value)
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a '.' whatever the global locale is; 3.14159
    // prints as "3.14".
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed, std::ios::floatfield);
    stream.precision (2);
    stream << value;
    return stream.str();
}

juce::String formatMainMode (double value) { return value >= 0.5 ? "OFFLINE" : "REALTIME"; }

juce::String formatDisplay (double value) { return clampedEntry (displayLabels, value); }

juce::String formatCorrelationMode (double value) { return clampedEntry (correlationModeLabels, value); }

juce::String formatScreensaver (double value) { return value >= 0.5 ? "ON" : "OFF"; }

juce::String formatDockSize (double value) { return formatIntegerValue (value); }

// 0.5 gives 49.5, which rounds to the even 50 and reads "50"; 0 is padded to "00".
juce::String formatRowScroll (double value) { return juce::String (nearestInteger (value * 99.0)).paddedLeft ('0', 2); }

// getDoubleValue reads only the leading number, so "50 %" gives 0.5 and text with no number gives
// 0.
double parsePercentText (const juce::String& text) { return text.trim().getDoubleValue() * 0.01; }

double parseCrossoverText (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    const auto number = lower.getDoubleValue();
    // Lower-casing first lets an upper-case K count too: "2K" gives 2000 and "1.5 kHz" gives 1500.
    return lower.containsChar ('k') ? number * 1000.0 : number;
}
} // namespace wek::settings
