#pragma once

#include "ui/PausedWhileHidden.h"
#include "ui/EllipsisLabel.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "views/CorrPlotPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class PluginProcessor;
namespace wek::offline
{
struct AnalysisResult;
}

/** The correlation page: per-frequency stereo correlation of the live engine (or of the current
    offline result) in the measure "corr/mode" selects, as one or two smoothed curves (running
    average or running minimum) over a zoomable frequency axis and coefficient span, with tiles and
    range sliders for both spans, a cursor crosshair with frequency, note and value readouts, and a
    click that resets the engine. Every setting lives in parameters. The ticks take the source's
    frames; the curves are kept in a picture at the display's resolution, and a new frame repaints
    only where they moved. Message thread only. */
class CorrView : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Builds the tiles, readouts and sliders and starts the 30 Hz timer. */
    explicit CorrView (PluginProcessor& processor);
    ~CorrView() override;

    /** [message thread] Re-reads the source and the measure, forgets the curves, the counter and the
        cursor, then re-lays out and repaints. */
    void refreshMode();
    /** [message thread] Shows or hides tiles and readouts and moves the range sliders to the
        parameters (without writing back). */
    void syncRangeSliders();
    /** [message thread] Re-binds the coefficient tiles, sets their span for the measure and shows or
        hides the range sliders. */
    void refreshControls();
    /** [message thread] "PHASE", "FREQ" or "SIGNED" for the current "corr/mode". */
    juce::String getSettingsViewModeName() const;

    /** [message thread] One tick as the timer runs it while the view shows: takes a new frame of
        the source when there is one and repaints what the curves or the settings changed (for a
        new frame only where the curves moved). Returns whether it took a new frame. */
    bool tick();
    /** [message thread] The plot area (the view without the slider strips). */
    juce::Rectangle<float> getPlotArea() const;

    /** Children, for the editor's help and for tests. */
    ParameterControl& getFrequencyLowTile() noexcept { return frequencyLow; }
    ParameterControl& getFrequencyHighTile() noexcept { return frequencyHigh; }
    ParameterControl& getCoefficientLowTile() noexcept { return coefficientLow; }
    ParameterControl& getCoefficientHighTile() noexcept { return coefficientHigh; }
    wek::ui::RangeSlider& getFrequencySlider() noexcept { return frequencySlider; }
    wek::ui::RangeSlider& getCoefficientSlider() noexcept { return coefficientSlider; }
    juce::Label& getFrequencyReadout() noexcept { return frequencyReadout; }
    juce::Label& getNoteReadout() noexcept { return noteReadout; }
    juce::Label& getValueReadout() noexcept { return valueReadout; }
    int getModeShown() const noexcept { return modeShown; }
    /** The per-bin values the first or second curve shows (empty when it shows none). */
    const std::vector<float>& getCurve (int index) const noexcept { return index == 0 ? curve1 : curve2; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    float value (const char* id, float fallback) const noexcept;
    bool flag (const char* id, bool fallback) const noexcept;
    int currentMode() const noexcept;
    float coefficientMinimum() const noexcept;
    bool isMouseOutsideEditor() const;
    void clearReadouts();
    void takeFrame (const wek::offline::AnalysisResult* result);
    void updateScene();
    void layOutCurve (const std::vector<float>& values, std::vector<juce::Point<float>>& points) const;
    void repaintChanges();
    juce::Rectangle<int> zeroLineArea (float y) const;

    /** The settings and data the curves' points follow. */
    struct LayoutKey
    {
        float width = -1.0f, height = -1.0f, low = 0.0f, high = 0.0f, bottom = 0.0f, top = 0.0f, smoothing = 0.0f,
              frequencyScale = 0.0f;
        bool minimum1 = false, minimum2 = false, second = false;
        std::uint64_t data = 0;
        bool operator== (const LayoutKey&) const = default;
    };

    PluginProcessor& processor;
    ParameterControl frequencyLow, frequencyHigh, coefficientLow, coefficientHigh;
    wek::ui::EllipsisLabel frequencyReadout, noteReadout, valueReadout;
    wek::ui::RangeSlider frequencySlider, coefficientSlider;
    std::vector<float> curve1, curve2;
    /** The last frame taken from the source: running averages and minima of the current measure. */
    std::vector<float> averages, minima;
    double frameSampleRate = 0.0;
    int frameFftSize = 0;
    std::uint64_t frameNumber = 0;
    LayoutKey layoutKey;
    wek::corr::display::CorrPlotPicture picture;
    /** What the plot shows now and showed before the last tick. */
    wek::corr::display::CorrPlotPicture::Scene scene, previousScene;
    bool hasData = false;
    float zeroY = 0.0f;
    std::uint64_t lastCounter = 0;
    bool offline = false;
    int modeShown = -1;
    bool syncGuard = false;
    float cursorX = 0.0f, cursorY = 0.0f;
    bool hover = false;
    float cursorFrequency = 0.0f;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrView)
};
