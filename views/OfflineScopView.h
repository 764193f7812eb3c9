#pragma once

#include "ui/PausedWhileHidden.h"
#include "offline/AnalysisResult.h"
#include "ui/EllipsisLabel.h"
#include "ui/RangeSlider.h"
#include "views/BandView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

/** The multiband scope of offline mode: each band lane (or the one full-source lane) draws the
    minimum/maximum envelope of the whole analysed material from the current offline result, one
    stored column per pixel of the width the analysis was first asked for, stretched over the lane.
    Every lane shows its own part of the timeline, chosen by a two-handle slider and two typed time
    fields that mirror the band's range parameters. Its 60 Hz tick asks the processor for the
    analysis (the worker ignores unchanged requests) and takes over results of a new generation.
    Message thread only. */
class OfflineScopView : public wek::scop::BandView, private juce::Timer
{
public:
    /** [message thread] Builds the lanes' controls and extras and starts the 60 Hz timer. */
    explicit OfflineScopView (PluginProcessor& processorToUse);
    ~OfflineScopView() override;

    /** Whether the view is on screen (the UI environment's answer unless replaced by a test). */
    std::function<bool()> isShowingTest;
    /** How the view asks for an analysis: (columns, force, buildMap, mapRows); the processor's
        requestOfflineAnalysis unless replaced by a test. */
    std::function<void (std::uint64_t, bool, bool, std::uint64_t)> requestAnalysis;

    /** [message thread] One step of the 60 Hz timer. */
    void tick();
    /** [message thread] Asks again at the current width, forced (on the scope page), and drops the
        shown result: for edits of settings that change the analysis and a new source location. */
    void refreshWaveform();

    /** The shown result, or null. */
    const wek::offline::AnalysisResult* getShownResult() const noexcept { return shownResult.get(); }
    std::uint64_t getRequestColumns() const noexcept { return requestColumns; }
    std::uint64_t getShownBandCount() const noexcept { return shownBandCount; }
    bool isLaneCleared (std::size_t index) const noexcept { return index < 7 && clearedBands[index]; }
    wek::ui::EllipsisLabel& getStartField (std::size_t band) { return *bandStartFields[band]; }
    wek::ui::EllipsisLabel& getEndField (std::size_t band) { return *bandEndFields[band]; }
    wek::ui::RangeSlider& getRangeSlider (std::size_t band) { return *bandRangeSliders[band]; }

    void paint (juce::Graphics&) override;
    void resized() override;

    int minimumBandHeight() const override { return 94; }
    void clearBandHistory (std::size_t band) override;
    const wek::scop::Envelope* getBandEnvelope (std::size_t band, std::size_t channel) const override;
    bool isBandNormalizationEnabled (std::size_t band) const override;
    void createBandExtras (std::size_t band) override;
    void refreshBandExtras (std::size_t band, juce::Rectangle<int> lane, bool laneVisible, bool zoomStripShown) override;

private:
    void timerCallback() override { tick(); }
    bool scopePageActive() const;
    std::uint64_t columnsForWidth() const noexcept;
    void timeEntered (std::size_t band, bool startField);
    void writeRange (const char* id, float value);

    std::array<std::unique_ptr<wek::ui::EllipsisLabel>, 6> bandStartFields, bandEndFields;
    std::array<std::unique_ptr<wek::ui::RangeSlider>, 6> bandRangeSliders;
    std::array<int, 6> shownBandModes {};
    std::uint64_t shownBandCount = 0;
    /** Bands 1..6, then the full-source lane. */
    std::array<bool, 7> clearedBands {};
    std::shared_ptr<const wek::offline::AnalysisResult> shownResult;
    std::uint64_t requestColumns = 0;
    std::uint64_t shownGeneration = 0;
    /** Width of a time field, measured once. */
    int timeFieldWidth = 0;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineScopView)
};
