#pragma once

#include "engines/BinArrayLayout.h"
#include "engines/FftwPlans.h"
#include "engines/StereoFftFrame.h"
#include "engines/StereoFftStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace wek::spec
{
/** The channel views, in storage order. */
enum ChannelView
{
    st = 0,  ///< mean of the L and R amplitudes
    left,    ///< |L|
    right,   ///< |R|
    mid,     ///< |(L + R) / 2|
    side,    ///< |(L - R) / 2|
    numChannelViews
};

/** Spectrum and spectrogram engine. From Hann frames it keeps, per channel view and bin, an
    exponentially averaged live spectrum and its maximum-hold; from Gaussian frames it builds
    spectrogram rows, each the per-bin maximum of a number of time-oversampled sub-frames. Offline
    it gives the mean (RMS) spectrum of a whole source and hands spectrogram frames to a callback.

    Levels are in dB re full scale: a full-scale sine centred on a bin reads 0 dB in the live and
    mean spectra and -6.02 dB in spectrogram rows; an empty bin reads -300 dB.

    Results are published in preallocated arrays of single-word atomics (8193 bins per view): the
    arrays first, then the FFT size, then the counter. Readers compare a counter with the one they
    saw last, read the size and copy N/2 + 1 values without a lock. */
class SpecProcessor
{
public:
    static constexpr int maxBins = fft::StereoFftStream::maxBins;
    using Bins = dsp::BinArrayLayout<numChannelViews>;
    /** Distance between the views' arrays in the working storage. */
    static constexpr int binStride = Bins::stride;

    /** What the realtime feed reads from the parameters for one chunk. */
    struct RealtimeSettings
    {
        int sizeIndex = 2;           ///< index into StereoFftStream::supportedFftSizes (clamped 0..5)
        float overlap = 0.75f;       ///< overlap fraction of the live frames (at most 0.95 used)
        float averageTimeMs = 500.0f;///< averaging time in ms (clamped 20..10000)
        int timeOverlapIndex = 0;    ///< spectrogram time-oversampling index (clamped 0..4)
        bool clearOnPlay = false;    ///< playback start resets instead of starting a new pass
        bool mapView = false;        ///< the spectrogram view is selected
    };

    /** [message thread] Builds both streams and every array (the only allocation), then reset(). */
    SpecProcessor();

    /** [message thread, or the feeding thread while stopped] Takes the sample rate (Hz, at least 1)
        for both streams, clears them, then reset(). */
    void prepare (double sampleRate) noexcept;

    /** [feeding thread] Clears streams, averages, maximum-hold, spectrogram and offline sums; bumps
        the reset generation, the live frame counter and the spectrogram row counter. */
    void reset() noexcept;
    /** [feeding thread] Sets the working and published averages to -300 dB. */
    void resetRealtimeState() noexcept;
    /** [feeding thread] Sets the spectrogram rows and accumulator to -300 dB, forgets the row in progress. */
    void resetMapState() noexcept;
    /** [feeding thread] Sets the working maximum-hold to -300 dB (the published one follows per frame). */
    void resetMaximums() noexcept;

    /** [audio thread] The realtime feed of one chunk of analysed audio (1 or 2 channels; the right
        channel is channel 0 when there is one channel). Handles play start, requests and view switches,
        honours `paused`, then runs the live or the spectrogram path. */
    void processRealtimeChunk (const juce::AudioBuffer<float>& chunk, const RealtimeSettings& settings,
                               bool playStart) noexcept;

    /** [analysis thread] Adds one block to the offline mean spectrum (Hann, the live scale): the
        published average becomes the dB of the RMS amplitude over all frames, the published maximum
        the maximum-hold. Both are published once per block, after its last frame, and the live
        frame counter then advances by the block's frames. fftSize is rounded up to a supported
        size; overlap as in the live path. */
    void processOfflineMeanBlock (const juce::AudioBuffer<float>& buffer, int fftSize, float overlap) noexcept;

    /** [analysis thread] Runs one block through the spectrogram stream (Gaussian window, hop at least
        1) and calls onFrame for every frame; changes nothing else. A freshly started stream counts its
        cleared ring as silence, so frames come at every hop from the stream's start. Does nothing for an empty buffer
        or an empty callback. */
    void processOfflineMapBlock (const juce::AudioBuffer<float>& buffer, int fftSize, int hop,
                                 const std::function<void (const fft::StereoFftFrame&)>& onFrame);

    /** [analysis thread] Restarts both streams between two sources of one offline analysis: rings
        cleared, positions 0, size and hop unset, sample rate kept. The offline sums, maxima and
        published spectra stay, so the mean keeps running over the whole analysis while no frame
        spans two sources. */
    void restartOfflineStreams() noexcept;

    /** [any thread] Spectrogram time-oversampling factor (1, 2, 4, 8, 16) of an index 0..4 (clamped). */
    static int mapTimeOversamplingFactor (int index) noexcept;

    /** [any thread] Published arrays of one channel view, maxBins values each, in dB. */
    const std::atomic<float>* publishedAverage (int view) const noexcept { return publishedAverageBins.get() + offset (view); }
    const std::atomic<float>* publishedMaximum (int view) const noexcept { return publishedMaximumBins.get() + offset (view); }
    const std::atomic<float>* mapRows (int view) const noexcept { return mapRowBins.get() + offset (view); }

    /** [any thread] N of the frame behind the published live arrays / the published row; 0 = none. */
    std::atomic<int> publishedLiveFftSize { 0 };
    std::atomic<int> publishedMapFftSize { 0 };
    /** [any thread] Change after new live data, a new spectrogram row, and every full reset. */
    std::atomic<std::uint64_t> liveFrameCounter { 0 };
    std::atomic<std::uint64_t> mapRowCounter { 0 };
    std::atomic<std::uint64_t> resetGeneration { 0 };

    /** [any thread] Requests carried out by the feed at its next chunk (also while paused). */
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> newPassRequested { false };
    /** [any thread] FREEZE: the feed stops analysing while set. */
    std::atomic<bool> paused { false };
    /** [any thread] The spectrogram view is selected; the realtime feed re-derives it every chunk. */
    std::atomic<bool> mapView { false };

    /** [feeding thread] The streams (for the owner's sample rate and for inspection). */
    fft::StereoFftStream liveStream, mapStream;

    /** [feeding thread] Working state, read by tests and offline analysis. */
    const float* liveAverage (int view) const noexcept { return liveAverageBins.get() + offset (view); }
    const float* liveMaximum (int view) const noexcept { return liveMaximumBins.get() + offset (view); }
    std::uint64_t getOfflineFrameCount() const noexcept { return offlineFrameCount; }
    int getLiveFftSize() const noexcept { return liveFftSize; }
    int getMapSubFrameCount() const noexcept { return mapSubFrameCount; }
    int getMapTimeOversampling() const noexcept { return mapTimeOversampling; }
    int getMapTimeOverlapIndex() const noexcept { return mapTimeOverlapIndex; }

private:
    static constexpr std::size_t arraySize = Bins::size;
    static std::size_t offset (int view) noexcept { return Bins::offset (view); }

    void startNewPass() noexcept;
    void runLiveFrame (float coefficient) noexcept;
    void runMapSubFrame() noexcept;
    void runOfflineMeanFrame() noexcept;
    void publishOfflineMean (std::uint64_t frames) noexcept;

    fft::AlignedFloats liveAverageBins, liveMaximumBins, mapAccumulatorBins;
    std::unique_ptr<std::atomic<float>[]> publishedAverageBins, publishedMaximumBins, mapRowBins;
    std::unique_ptr<double[]> offlinePowerSums;
    fft::AlignedFloats offlineLevels; // one view's mean levels, published per block
    std::uint64_t offlineFrameCount = 0;

    bool lastMapView = false;
    int mapTimeOverlapIndex = -1;
    int mapSubFrameCount = 0;
    int mapAccumulatedFftSize = 0;
    int mapTimeOversampling = 1;
    int liveFftSize = 0;
    /** The published maximum-hold equals the working one in every bin of the last frame's size. */
    bool maximumPublishedInSync = true;

    JUCE_DECLARE_NON_COPYABLE (SpecProcessor)
};
} // namespace wek::spec
