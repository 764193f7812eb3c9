#pragma once

#include "ui/PausedWhileHidden.h"
#include "engines/SpecProcessor.h"
#include "ui/EllipsisLabel.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "views/LiveSpecCurves.h"
#include "views/SpecDisplay.h"
#include "views/SpecViewParts.h"
#include "views/SpectrogramColours.h"
#include "views/SpectrumSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

class PluginProcessor;

namespace wek::spec
{
/** Which channel views a "spec/freq/monitor-mode" value shows: graph 1 (upper half) and graph 2
    (lower half), in the engine's storage order, and whether the mode is a pair (LR, MS) that can
    split the plot into halves. */
struct MonitorChannels
{
    int first = st, second = st;
    bool pair = false;
};

/** [any thread] The channel views of a monitor mode value (rounded, clamped to 0..6; NaN gives ST). */
MonitorChannels monitorChannels (float modeValue) noexcept;

/** [any thread] The time span of the spectrogram's plot width, in ms: with the tempo time base
    240000 / (max (tempo, 1) · divisor of the note length index 0..8, a sixteenth to sixteen whole
    notes), else the given span. */
double spectrogramTimeSpanMs (bool tempoBase, int noteLengthIndex, double tempoBpm, double spanMs) noexcept;

/** The realtime spectrum view: polls the processor's spectrum engine on a 60 Hz timer and shows the
    monitored channel views either as curves over frequency (with the snapshot curves behind them)
    or as a spectrogram that advances by wall-clock time. In the curve view a tick repaints only the
    parts of the plot a new frame changes. It carries corner controls for the axis
    ends and the dB range, two zoom sliders and three cursor readouts, and resets the engine on a
    click when that is switched on. Message thread only. */
class RealtimeSpecView : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Builds the view over the processor and the page's snapshot slots (read by
        reference, never changed here); starts the 60 Hz timer last. */
    RealtimeSpecView (PluginProcessor& processor, const std::vector<SpectrumSnapshot>& snapshots);
    ~RealtimeSpecView() override;

    /** The millisecond clock the spectrogram advances by (the UI environment's high-resolution
        counter unless replaced, e.g. by a test). */
    std::function<double()> clock;
    /** Whether the view is on screen; the tick does nothing while it is not (the UI environment's
        answer unless replaced). */
    std::function<bool()> isShowingTest;

    /** [message thread] The plot area: the whole view less the 22 px strips of the shown zoom
        sliders (no horizontal strip in the spectrogram view). */
    juce::Rectangle<float> getPlotBounds() const;
    /** [message thread] Shows or hides the controls, sliders and readouts by the display flags. */
    void refreshControls();
    /** [message thread] Writes the three readouts for the cursor position. */
    void updateCursorReadouts();
    /** [message thread] One step of the 60 Hz timer. */
    void tick();

    /** [message thread] Empties the spectrogram: history to -300 dB, the image to the background,
        column count, carry and step time to 0; repaints. */
    void clearSpectrogram();
    /** [message thread] Sizes the image and the history to the plot, resampling the old picture. */
    void resetSpectrogramImage();
    /** [message thread] Recolours every pixel of the image from the history. */
    void rebuildRealtimeSpectrogramImage();

    /** [message thread] 0 curve view, 1 spectrogram view. */
    std::uint32_t getViewMode() const noexcept { return viewMode; }
    /** [message thread] The spectrogram picture as shown, oldest column on the left (a copy while
        the stored columns wrap around). */
    juce::Image getSpectrogramImage() const;
    /** [message thread] The levels behind the picture, row by row in the same order as it. */
    std::vector<float> getSpectrogramHistory() const;
    float getCursorFrequency() const noexcept { return cursorFrequency; }
    bool isMouseInPlot() const noexcept { return mouseInPlot; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    float read (const char* baseId, float fallback) const noexcept;
    bool flag (const char* baseId) const noexcept;
    bool halvesInForce() const noexcept;
    bool cursorOutsideEditor() const;
    void clearReadouts();
    void installSliderCallbacks();
    /** The tiles and cursor readouts as the shared layout and readout code takes them. */
    parts::CornerControls cornerControls() noexcept
    {
        return { lowControl, highControl, rangeLowControl, rangeHighControl, horizontalReadout, noteReadout, verticalReadout };
    }
    void syncRanges();
    /** The look the live curves would be drawn with now. */
    LiveCurvesLook currentLook() const;
    /** Takes a new live frame and repaints what it changes (everything when the look changed). */
    void repaintChangedCurves (const LiveCurvesLook& look);
    void paintCurves (juce::Graphics&);
    void paintSpectrogram (juce::Graphics&, juce::Rectangle<float> plot);
    void paintCursorLines (juce::Graphics&, juce::Rectangle<float> plot, juce::Colour colour);
    void drawCursorLines (juce::Graphics&, juce::Rectangle<float> plot, bool across, bool along, juce::Colour colour);
    juce::String timeReadoutText() const;
    double timeSpanMs() const noexcept;
    void checkSpectrogramSettings();
    /** Remembers the settings the image's colours and columns were made with. */
    void rememberUsedSettings (float rangeLow, float rangeTop, float slope, bool highQuality, int scale, int palette) noexcept;
    void addSpectrogramColumns();
    /** Repaints what changed on a step that added columns: the whole plot when the picture
        scrolled or anything else drawn over it changed, else the strip of the new columns. */
    void repaintSpectrogramColumns (int first, int count, bool scrolled);
    /** Fills the view's background except the plot when the picture covers it; false when it
        does not (the caller then fills everything). */
    bool fillAroundSpectrogram (juce::Graphics&, juce::Rectangle<float> plot) const;

    PluginProcessor& processor;

public:
    ParameterControl lowControl, highControl, rangeLowControl, rangeHighControl;
    ui::EllipsisLabel horizontalReadout, noteReadout, verticalReadout;
    ui::RangeSlider frequencyRangeSlider, levelRangeSlider;

private:
    const std::vector<SpectrumSnapshot>& snapshots;
    /** The live curves shown; a tick replaces them and repaints only the parts of the plot they
        change, and a paint draws exactly them. */
    LiveSpecCurves liveCurves;
    /** A paint took the curves anew with another look: the next tick repaints the whole view, so
        the parts that paint left out follow. */
    bool wholeRepaintOwed = false;
    juce::RectangleList<int> changedArea;
    /** The spectrogram picture and its levels, width columns each, stored as a ring: the column
        shown leftmost is spectrogramStart, the rest follow it and wrap around, so scrolling
        moves no pixel and no level. */
    juce::Image spectrogramImage;
    std::vector<float> spectrogramHistory;
    int spectrogramStart = 0;
    /** The picture in shown order, for the transformed (scaled) drawing. */
    juce::Image shownSpectrogram;
    /** What the spectrogram's paint draws over the plot besides the picture, as of the last step. */
    struct PlotOverlay
    {
        juce::Rectangle<int> plot;
        bool split = false, timeLine = false, frequencyLine = false;
        bool operator== (const PlotOverlay&) const = default;
    };
    PlotOverlay keptOverlay;
    PlotOverlay plotOverlay() const;
    std::uint32_t viewMode = 0;
    std::uint64_t lastFrameCount = 0;
    std::uint64_t lastResetGeneration = 0;
    bool syncingRanges = false;
    juce::Point<float> mousePosition;
    bool mouseInPlot = false;
    float cursorFrequency = 0.0f;

    float keptRangeLow = std::numeric_limits<float>::quiet_NaN();
    float keptRangeTop = std::numeric_limits<float>::quiet_NaN();
    float keptSlope = std::numeric_limits<float>::quiet_NaN();
    std::int32_t keptHighQuality = -1, keptLeftToRight = -1, keptScale = -1, keptPalette = -1;
    std::int32_t columnsWritten = 0;
    double columnRemainder = 0.0;
    double lastTickMs = 0.0;
    double keptTimeSpan = std::numeric_limits<double>::quiet_NaN();
    bool rebuildPending = false;

    /** The engine rows of one step, kept between steps so a step allocates nothing once sized. */
    std::vector<float> firstRow, secondRow;
    /** The snapshot curves, kept as images while they do not change. */
    parts::SnapshotLayers snapshotLayers;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealtimeSpecView)
};
} // namespace wek::spec
