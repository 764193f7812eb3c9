#pragma once

#include "engines/BinArrayLayout.h"
#include "engines/FftwPlans.h"
#include "engines/StereoFftStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace wek::corr
{
/** Per-frequency stereo correlation: per bin, how alike the left and right channels are.

    Three measures: PHASE, the cosine of the phase difference Re (L conj R) / (|L| |R|); FREQ, the
    level coherence 2 |L| |R| / (|L|^2 + |R|^2); SIGNED, 2 Re (L conj R) / (|L|^2 + |R|^2). Values are
    dimensionless: 1 for identical channels, 0 (FREQ) or -1 (PHASE, SIGNED) at the opposite extreme.

    Realtime, the selected measure is smoothed exponentially over time and its running minimum kept.
    Offline, pass 1 gives the mean of every measure per bin and pass 2 the lowest value that a moving
    average (one frame length long) of the selected measure reached.

    Results are published in preallocated arrays of single-word atomics (8193 bins per mode): arrays,
    then publishedFftSize, then frameCounter. Readers copy N/2 + 1 values without a lock. */
class CorrProcessor
{
public:
    enum Mode
    {
        PHASE = 0,
        FREQ = 1,
        SIGNED = 2
    };
    static constexpr int numModes = 3;
    static constexpr int maxBins = fft::StereoFftStream::maxBins;

    /** What the realtime feed reads from the parameters for one chunk. */
    struct RealtimeSettings
    {
        int sizeIndex = 2;            ///< index into StereoFftStream::supportedFftSizes (clamped 0..5)
        float overlap = 0.75f;        ///< overlap fraction (at most 0.95 used)
        float averageTimeMs = 500.0f; ///< averaging time in ms (clamped 20..10000)
        int mode = PHASE;             ///< Mode (clamped 0..2)
        bool clearOnPlay = false;     ///< playback start resets the engine
    };

    /** [message thread] Builds the stream and every array (the only allocation besides the pass-2
        history), then reset(). */
    CorrProcessor();
    ~CorrProcessor();

    /** [message thread, or the feeding thread while stopped] What an owner does to prepare: the
        stream takes the sample rate (Hz, at least 1) and is cleared, then reset(). */
    void prepare (double sampleRate) noexcept;

    /** [feeding thread] Clears the stream, every average, minimum, sum and the pass-2 state (history
        capacity is kept), sets every published value to 1 and bumps frameCounter. */
    void reset() noexcept;

    /** [audio thread] The realtime feed of one chunk (1 or 2 channels; a single channel is both).
        Handles play start and the reset request, honours `paused`, then analyses. */
    void processRealtimeChunk (const juce::AudioBuffer<float>& chunk, const RealtimeSettings& settings,
                               bool playStart) noexcept;

    /** [analysis thread] One block of offline pass 1 (all three means) or, after
        beginOfflineMinimumPass, pass 2 (moving-average minimum of `mode`). fftSize is rounded up to a
        supported size. Pass 2 sizes its history here, on the calling thread. */
    void processOfflineBlock (const juce::AudioBuffer<float>& buffer, int fftSize, float overlap, Mode mode);

    /** [analysis thread] Starts pass 2: clears the stream and the moving window; every mode's
        minimum starts at its pass-1 mean. */
    void beginOfflineMinimumPass() noexcept;

    /** [analysis thread] Restarts between two sources of one offline analysis: the stream (rings
        cleared, positions 0, size and hop unset, sample rate kept) and the pass-2 moving window
        (sums, histories and counters emptied; capacity kept). The accumulated per-bin means and
        minima stay, so no frame and no moving average spans two sources. */
    void restartOfflineSource() noexcept;

    /** [any thread] Published arrays of a mode (maxBins values each). */
    const std::atomic<float>* publishedAverage (int mode) const noexcept { return publishedAverageBins.get() + offset (mode); }
    const std::atomic<float>* publishedMinimum (int mode) const noexcept { return publishedMinimumBins.get() + offset (mode); }

    /** [any thread] N of the published arrays; 0 = none. */
    std::atomic<int> publishedFftSize { 0 };
    /** [any thread] Changes after new data and on every reset. */
    std::atomic<std::uint64_t> frameCounter { 0 };
    /** [any thread] Reset request, carried out by the feed at its next chunk (also while paused). */
    std::atomic<bool> resetRequested { false };
    /** [any thread] FREEZE: the realtime feed stops analysing while set. */
    std::atomic<bool> paused { false };

    /** [feeding thread] The stream (for the owner's sample rate and for inspection). */
    fft::StereoFftStream stream;

    /** [feeding thread] Working state, for tests and offline analysis. */
    const float* average (int mode) const noexcept { return averageBins.get() + offset (mode); }
    const float* minimum (int mode) const noexcept { return minimumBins.get() + offset (mode); }
    bool isMinimumPass() const noexcept { return minimumPass; }
    int getWindowFrames() const noexcept { return windowFrames; }
    std::size_t getHistoryCapacity() const noexcept { return measureHistory.capacity(); }

private:
    using Bins = dsp::BinArrayLayout<numModes>;
    static constexpr std::size_t arraySize = Bins::size;
    static std::size_t offset (int mode) noexcept { return Bins::offset (mode); }

    void runRealtimeFrame (int mode, float coefficient) noexcept;
    void runFirstPassFrame() noexcept;
    void runMinimumPassFrame (int mode);
    void clearOfflinePasses() noexcept;
    void clearMovingWindow() noexcept;
    void publishFrame (int fftSize) noexcept;

    std::unique_ptr<double[]> offlinePhaseSums, offlineFrequencySums, offlineSignedSums;
    std::unique_ptr<std::uint64_t[]> offlinePhaseCounts, offlineFrequencyCounts, offlineSignedCounts;
    std::unique_ptr<float[]> offlineMinimum;
    std::unique_ptr<double[]> movingMeasureSums, movingWeightSums;
    std::vector<double> measureHistory, weightHistory;
    int windowFrames = 0, historyIndex = 0, historyFill = 0, historyBins = 0, historyHop = 0;
    bool minimumPass = false;

    fft::AlignedFloats averageBins, minimumBins;
    std::unique_ptr<std::atomic<float>[]> publishedAverageBins, publishedMinimumBins;
    int accumulatedFftSize = 0;
    /** Per mode: the published minimum equals the working one in every bin of the last frame's size. */
    std::array<bool, numModes> minimumPublishedInSync { true, true, true };
    /** The working minimum of one mode before a frame, to find the bins the frame lowered. */
    fft::AlignedFloats previousMinimum;

    JUCE_DECLARE_NON_COPYABLE (CorrProcessor)
};
} // namespace wek::corr
