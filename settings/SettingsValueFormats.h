#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The value texts of the settings tiles: pure functions of a tile's value in its parameter's own
    range (an index for choices), with no state. Rounding is to the nearest integer with halves going
    to the even one; index look-ups clamp after rounding, so any value, also a fractional or
    out-of-range one, gives an entry of its table. [any thread] */
namespace wek::settings
{
/** Spectrum monitor-mode labels, in parameter order. */
inline constexpr std::array<const char*, 7> spectrumMonitorLabels { "ST", "LR", "L", "R", "MS", "M", "S" };
/** The scope's OVERALL MONITOR labels, in parameter order (same labels, another order). */
inline constexpr std::array<const char*, 7> scopeMonitorLabels { "L", "R", "M", "S", "LR", "MS", "ST" };
/** Note lengths of the TIME tiles in note mode. */
inline constexpr std::array<const char*, 9> noteLengthLabels { "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "8/1", "16/1" };
/** Spectrogram palettes. */
inline constexpr std::array<const char*, 2> colourMapLabels { "MULTI COLOR 2", "GRAY SCALE" };
/** Frequency axis scales. */
inline constexpr std::array<const char*, 4> frequencyScaleLabels { "LIN", "EXT-LOG", "LOG", "MEL" };
/** Displays of the DISPLAY tile; the map's name breaks over two lines. */
inline constexpr std::array<const char*, 5> displayLabels { "SPEC FREQ", "SPEC\nMAP", "CORR", "LVLS", "SCOP" };
/** Correlation modes. */
inline constexpr std::array<const char*, 3> correlationModeLabels { "PHASE", "FREQ", "SIGNED" };

/** The nearest integer, halves to even; NaN gives 0 and the result saturates at +-2^53. */
double nearestEven (double value) noexcept;

juce::String formatIntegerValue (double value);
/** value x 100, nearest, without a percent sign. */
juce::String formatPercent (double value);
/** "%+.2f"; magnitudes below 0.005 print as +0.00. */
juce::String formatSlopeValue (double value);
/** "%+.1f"; magnitudes below 0.05 print as +0.0. */
juce::String formatSignedValue (double value);
juce::String formatFftSizeChoice (double value);
juce::String formatFrequencyScaleChoice (double value);
/** "AVG" while the nearest integer is at most 0, else "MAX". */
juce::String formatAverageMaximumChoice (double value);
/** "AVG" while the nearest integer is at most 0, else "MIN". */
juce::String formatAverageMinimumChoice (double value);
juce::String formatGraphColourChoice (double value);

juce::String formatSpectrumMonitor (double value);
/** "NONE" below 1, else the oversampling factor ("2" .. "16"). */
juce::String formatMapTimeOverlap (double value);
juce::String formatNoteLength (double value);
juce::String formatColourMap (double value);
juce::String formatScopeMonitor (double value);
/** "FILLED" below 0.5, else "OUTLINE". */
juce::String formatScopeStyle (double value);
/** Fixed point with two decimals, as a stream prints it: tiny negatives keep their sign ("-0.00"). */
juce::String formatCompensation (double value);
/** "OFFLINE" from 0.5, else "REALTIME". */
juce::String formatMainMode (double value);
juce::String formatDisplay (double value);
juce::String formatCorrelationMode (double value);
/** "ON" from 0.5, else "OFF". */
juce::String formatScreensaver (double value);
juce::String formatDockSize (double value);
/** A 0..1 scroll position as two digits "00".."99". */
juce::String formatRowScroll (double value);

/** Typed text of a percent tile: the number at the start of the trimmed text x 0.01. */
double parsePercentText (const juce::String& text);
/** Typed text of a crossover tile: trimmed and lower-cased, the number at its start, x 1000 when
    the letter k appears anywhere ("1.5k" is 1500, "k" alone is 0). */
double parseCrossoverText (const juce::String& text);
} // namespace wek::settings
