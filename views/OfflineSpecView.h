#pragma once

#include "ui/PausedWhileHidden.h"
#include "ui/EllipsisLabel.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "views/SpecDisplay.h"
#include "views/SpecViewParts.h"
#include "views/SpectrumSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

class PluginProcessor;

namespace wek::spec
{
/** The spectrum page's face in offline mode: the current offline result of the whole analysed
    material, either as the averaged or maximum spectrum curves of the monitored channel views over
    the snapshot curves ("spec/view" off), or as the spectrogram of the whole timeline ("spec/view"
    on) rendered into an image the size of the plot. Its 60 Hz tick asks the processor for the
    analysis it needs (the worker ignores unchanged requests), takes over results of a new
    generation and re-renders the map only when something that shapes it changed. It carries the
    page's zoom tiles, three range sliders, the cursor readouts and the map's time readouts. Message
    thread only. */
class OfflineSpecView : public juce::Component, private juce::Timer
{
public:
    /** [message thread] Builds the controls over the processor and the page's snapshot slots (only
        read), takes the current result's generation and the processor's last map image, and starts
        the 60 Hz timer. */
    OfflineSpecView (PluginProcessor& processor, const std::vector<SpectrumSnapshot>& snapshots);
    ~OfflineSpecView() override;

    /** Whether the view is on screen (the UI environment's answer unless replaced by a test). */
    std::function<bool()> isShowingTest;
    /** How the view asks for an analysis: (columns, force, buildMap, mapRows); the processor's
        requestOfflineAnalysis unless replaced by a test. */
    std::function<void (std::uint64_t, bool, bool, std::uint64_t)> requestAnalysis;

    /** [message thread] One step of the 60 Hz timer. */
    void tick();
    /** [message thread] Shows the controls that apply, moves the range sliders to the parameters and
        refreshes the readouts. */
    void syncRangeSliders();
    /** [message thread] The cursor readouts for the last mouse position inside the plot. */
    void updateCursorReadouts();
    /** [message thread] The start and end times of the shown part of the timeline. */
    void updateMapTimeReadouts();
    /** [message thread] Renders the current result's spectrogram map into a new image of the plot's
        size (map view only) and hands it to the processor as well; keeps the old image when there is
        no drawable map. */
    void rebuildOfflineSpectrogramImage();

    /** [message thread] The view's bounds less the 22 px strips of the shown zoom sliders; its
        origin is always (0, 0). */
    juce::Rectangle<float> getPlotBounds() const;

    bool isMapView() const noexcept { return mapView; }
    const juce::Image& getSpectrogramImage() const noexcept { return spectrogramImage; }
    bool isImageDirty() const noexcept { return imageDirty; }
    bool isCursorInside() const noexcept { return cursorInside; }
    float getCursorFrequency() const noexcept { return cursorFrequency; }
    float getTimeRangeStart() const noexcept { return timeRangeStart; }
    float getTimeRangeEnd() const noexcept { return timeRangeEnd; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { tick(); }

    float read (const char* baseId, float fallback) const noexcept;
    bool flag (const char* baseId) const noexcept;
    bool spectrumPageActive() const noexcept;
    bool cursorOutsideEditor() const;
    void clearReadouts();
    void requestMap();
    void installCallbacks();
    void writeTimeRange (const char* id, float value);
    void paintMap (juce::Graphics&, juce::Rectangle<float> plot);
    void paintCurves (juce::Graphics&, juce::Rectangle<float> plot);
    void paintCursorCross (juce::Graphics&, juce::Rectangle<float> plot, juce::Colour colour);
    /** The tiles and cursor readouts as the shared layout and readout code takes them. */
    parts::CornerControls cornerControls() noexcept
    {
        return { lowControl, highControl, rangeLowControl, rangeHighControl, horizontalReadout, noteReadout, verticalReadout };
    }

    PluginProcessor& processor;

public:
    ParameterControl lowControl, highControl, rangeLowControl, rangeHighControl;
    ui::EllipsisLabel horizontalReadout, noteReadout, verticalReadout;
    ui::EllipsisLabel mapStartReadout, mapEndReadout;
    ui::RangeSlider frequencyRangeSlider, timeRangeSlider, verticalRangeSlider;

private:
    std::vector<float> primaryCurve, secondaryCurve;
    const std::vector<SpectrumSnapshot>& snapshots;
    juce::Image spectrogramImage;
    bool mapView = false;
    std::uint64_t shownGeneration = 0;
    std::int32_t lastGraphType = -1;
    bool syncingSliders = false;
    juce::Point<float> cursorPosition;
    bool cursorInside = false;
    float cursorFrequency = 0.0f;
    float timeRangeStart = 0.0f, timeRangeEnd = 1.0f;

    /** The settings the image was last rendered with or compared against. */
    struct RenderedSettings
    {
        float levelLow = std::numeric_limits<float>::quiet_NaN();
        float levelHigh = std::numeric_limits<float>::quiet_NaN();
        float slope = std::numeric_limits<float>::quiet_NaN();
        std::int32_t highQuality = -1, leftToRight = -1, frequencyScale = -1, palette = -1;
    } renderedSettings;
    bool imageDirty = false;
    std::int32_t renderedMonitorMode = -1;
    bool renderedTwoChannel = false;

    /** The snapshot curves, kept as images while they do not change. */
    parts::SnapshotLayers snapshotLayers;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineSpecView)
};
} // namespace wek::spec
