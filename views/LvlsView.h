#pragma once

#include "ui/PausedWhileHidden.h"
#include "ui/ControlButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class PluginProcessor;

namespace wek::lvls
{
class LvlsProcessor;
}
namespace wek::lvls::display
{
struct DrawnItem;
}

/** The levels page: peak/RMS meters (L and R, or M and S), the loudness meters (momentary,
    short-term, integrated) and a table of metrics (true peak, loudness range, half-wave shares,
    level differences), each part optional. It polls the processor's three level meters at 30 Hz in
    realtime and the level state of the current offline result in offline mode, and latches its
    readout boxes once per readout interval, the peak readouts then showing the highest true peak
    of that interval. Message thread only. */
class LvlsView : public juce::Component, private juce::Timer
{
public:
    /** Record values 0-32 of one meter as the view last latched or read them. */
    using Record = std::array<float, 33>;
    /** A millisecond counter (wraps like the framework's 32-bit counter). */
    using Clock = std::function<std::uint32_t()>;

    /** [message thread] Builds the buttons, reads the two mode parameters and starts the timer. */
    explicit LvlsView (PluginProcessor& processor);
    ~LvlsView() override;

    /** [message thread] Reads "lvls/peak-rms/mode" and "lvls/peak-rms/ms-mode" into the mode flags
        and the button toggles; repaints when a flag changed. */
    void refreshPersistentViewState();
    /** [message thread] Writes a plain value to a parameter as one gesture, unless it already holds
        it (approximately); nothing happens for an unknown parameter. */
    void setPersistentParameter (const char* parameterId, float plainValue);

    /** [message thread] The peak/RMS, loudness and metrics part rectangles; hidden parts are empty. */
    std::array<juce::Rectangle<int>, 3> getPartBounds() const;
    /** [message thread] Minimum widths in px of the three parts for a width reserved in the header
        of the first part. */
    static std::array<int, 3> getMinimumPartWidths (int reservedWidth);

    /** [message thread] One update as the 30 Hz timer runs it (the timer skips it while the view is
        not showing): polls the meters or the offline result, latches readouts and repaints the boxes,
        bars and markers that changed. Returns whether anything was updated. */
    bool update();

    /** [message thread] Replaces the millisecond counter of the readout latch (tests, benchmarks). */
    void setClock (Clock newClock);

    /** [message thread] What the boxes show, for tests and the gallery. */
    const Record& getReadout (int meter) const noexcept { return readouts[(size_t) meter]; }
    float getLiveValue (int index) const noexcept { return live[(size_t) index]; }
    float getMaximumTruePeak() const noexcept { return maximumTruePeak; }
    const juce::String& getCachedText (int index) const noexcept { return texts[(size_t) index]; }
    bool isPeakMode() const noexcept { return peakMode; }
    bool isMsMode() const noexcept { return msMode; }

    /** Indices of getLiveValue: groups of four (L, R, M, S) then single values. */
    struct LiveIndex
    {
        static constexpr int decayingPeak = 0, rms = 4, maxPeak = 8, heldPeak = 12, maxRms = 16, momentary = 20,
                             shortTerm = 21, integrated = 22, maxMomentary = 23, maxShortTerm = 24,
                             maxIntegrated = 25, loudnessRange = 26, count = 27;
    };
    /** Indices of getCachedText. */
    struct TextIndex
    {
        static constexpr int peakLr = 0, peakMs = 1, rmsLr = 2, rmsMs = 3, positiveHalfWave = 4,
                             negativeHalfWave = 5, balance = 6, count = 7;
    };

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    void timerCallback() override;
    Record snapshot (const wek::lvls::LvlsProcessor& meter) const noexcept;
    /** Repaints only the boxes, bars and markers whose picture differs from the last paint's. */
    void repaintChangedItems();
    /** Draws the background and the visible parts. */
    void paintParts (juce::Graphics& g) const;
    bool isPartVisible (int part) const noexcept;
    void paintPeakRmsPart (juce::Graphics& g, juce::Rectangle<int> part) const;
    void paintLoudnessPart (juce::Graphics& g, juce::Rectangle<int> part) const;
    void paintMetricsPart (juce::Graphics& g, juce::Rectangle<int> part) const;
    void paintMeterColumn (juce::Graphics& g, juce::Rectangle<int> area, int channel, int labelSide) const;
    void paintLoudnessColumn (juce::Graphics& g, juce::Rectangle<int> area, const char* caption, float bar,
                              float maximum, float readout, int labelSide) const;

    PluginProcessor& processor;
    std::array<float, LiveIndex::count> live {};
    std::array<Record, 3> readouts {};
    std::array<std::array<float, 4>, 2> truePeakAccumulators {};
    std::array<std::uint64_t, 3> lastResetGenerations {};
    std::uint32_t lastReadoutTime = 0;
    int lastReadoutInterval = -1;
    bool readoutsValid = false, changedSinceReadout = false;
    float maximumTruePeak = -120.0f;
    std::array<juce::String, TextIndex::count> texts;
    std::uint64_t lastFrameSum = 0; // all ones forces the next update
    bool offline = false;
    ControlButton peakButton { "PEAK" }, rmsButton { "RMS" }, msButton { "MS" };
    bool peakMode = true, msMode = false;
    Clock clock;
    /** What the last paint drew, and the 1 x 1 image the change probe paints against. */
    std::vector<wek::lvls::display::DrawnItem> paintedItems;
    juce::Image probeImage { juce::Image::ARGB, 1, 1, false, juce::SoftwareImageType() };

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LvlsView)
};

namespace wek::lvls::display
{
/** [any thread] The text of a - b for two dB values with -120 floors: "%+07.2f" of the difference
    (0 below 0.005 in magnitude) when both are above -119.95, "+inf" or "-inf" when only a or only b
    is, else "---". */
juce::String formatLevelDifference (float a, float b);
/** [message thread] A header area with its left edge moved clear of the editor's top-left overlay
    (the "topLeftOverlayWidth" and "topLeftOverlayBottom" properties of the component or its nearest
    ancestor that has them). */
juce::Rectangle<int> reserveHeaderButtons (const juce::Component& component, juce::Rectangle<int> area);
/** [message thread] The largest textControlWidth of the ten metric labels. */
int metricsLabelWidth();
/** [any thread] A dB value of a peak/RMS box: "-inf" at or below -119.95, else "%+07.2f". */
juce::String formatPeakBox (float value);
/** [any thread] A loudness box: "-inf" at or below -119.9, else "%+07.2f". */
juce::String formatLoudnessBox (float value);
} // namespace wek::lvls::display
