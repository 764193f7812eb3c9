#pragma once

#include "ui/PausedWhileHidden.h"
#include "engines/MultibandScop.h"
#include "engines/ScopHistory.h"
#include "views/BandView.h"
#include "views/NoteLengths.h"
#include "views/ScopColumnWriter.h"
#include "ui/UiEnvironment.h"

#include <array>
#include <cstdint>

/** The multiband oscilloscope of the live input. At 60 Hz it copies what the audio thread wrote
    into the scope store since its last visit, reduces it to one minimum/maximum column per pixel
    of the plot for the whole signal and each band, keeps the columns in a history that scrolls
    (newest at the right) or sweeps from the left, and draws one lane per band. The view is opaque:
    its plot is an image it keeps (ScopPlotImage) over the page's background, and a tick repaints
    only the row bands where a trace was or is. Message thread only; the audio thread is never
    waited for. */
class RealtimeScopView : public wek::scop::BandView, private juce::Timer
{
public:
    /** [message thread] Builds the controls, primes the history and starts the 60 Hz timer. */
    explicit RealtimeScopView (PluginProcessor& processorToUse);
    ~RealtimeScopView() override;

    /** [message thread] Empties and re-sizes the history and restarts at the store's positions. */
    void resetHistory();
    /** [message thread] FREEZE: while frozen nothing new is drawn; unfreezing continues from the
        store's current positions, so the frozen interval is skipped. */
    void setFrozen (bool shouldFreeze);
    bool isFrozen() const noexcept { return frozen; }

    /** [message thread] Re-bins the history of the whole signal and the six bands to the plot's
        column count (also when the width did not change) and repaints. */
    void rebinToWidth();

    /** [message thread] One timer step (the timer calls it 60 times a second). */
    void tick();

    /** [message thread] The time span across the plot in ms for the current settings. */
    double currentSpanMs() const;

    /** [message thread] The colour shown behind the traces (the page's background). */
    void setBackgroundColour (juce::Colour colour);

    const wek::ScopHistory& getHistory() const noexcept { return history; }
    const wek::scop::ScopPlotImage& getPlotImage() const noexcept { return plotImage; }
    bool isPeakMode() const noexcept { return peakMode; }
    int getDirection() const noexcept { return leftToRight; }
    std::uint64_t getWriteColumn() const noexcept { return columnWriter.getWriteColumn(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    int minimumBandHeight() const override { return 40; }
    void clearBandHistory (std::size_t band) override;
    const wek::scop::Envelope* getBandEnvelope (std::size_t band, std::size_t channel) const override;
    bool isBandNormalizationEnabled (std::size_t band) const override { return band < bandCount; }

protected:
    /** [message thread] Whether the view is on screen; the tick takes no samples otherwise. */
    virtual bool isViewShowing() const { return wek::ui::uiEnvironment().isShowing (*this); }

private:
    void timerCallback() override { tick(); }
    std::uint64_t columnCount() const;
    void emptyRunning (std::size_t array);
    int plotWidth() const noexcept;
    wek::scop::ScopPlotScene makeScene() const;

    std::uint64_t lastClearCounter = 0;
    wek::MultibandScop::SampleBatch sampleBatch;
    wek::ScopHistory history;
    std::uint64_t samplePosition = 0;
    std::uint64_t peakPosition = 0;
    double columnAccumulator = 0.0;
    double windowMs = 0.0;
    std::uint64_t bandCount = 0;
    std::uint64_t lastScopeGeneration = 0, lastKernelGeneration = 0;
    wek::scop::ScopColumnWriter columnWriter;
    int leftToRight = -1;
    bool frozen = false;
    bool wasHidden = false;
    bool peakMode = false;
    int lastWidth = 0, lastHeight = 0;
    wek::scop::ScopPlotImage plotImage;
    juce::Colour backgroundColour;

    /** Rests while the host hides the editor's window. */
    wek::ui::PausedWhileHidden pausedWhileHidden { *this, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealtimeScopView)
};
