#pragma once

#include "engines/BinArrayLayout.h"
#include "engines/FftwPlans.h"
#include "engines/PublishedFrames.h"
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

    The live (and offline mean) spectra are published as whole frames (PublishedFrames): the average
    and the maximum of every view together with the FFT size, then the size alone, then the counter.
    Readers compare a counter with the one they saw last, hold the latest frame (readPublishedLive)
    and copy N/2 + 1 values without a lock; what they copy is one frame. Spectrogram rows are
    preallocated arrays of single-word atomics (8193 bins per view): the rows first, then the FFT
    size, then the counter. */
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

    /** The latest published live frame, held for reading while this lives (a reader copies what it
        needs and lets go). */
    class PublishedLive
    {
    public:
        /** [any thread] Published arrays of one channel view, maxBins values each, in dB. */
        const float* publishedAverage (int view) const noexcept { return frame.data() + offset (view); }
        const float* publishedMaximum (int view) const noexcept { return frame.data() + arraySize + offset (view); }
        /** [any thread] N of the frame behind the arrays; 0 = none. */
        int fftSize() const noexcept { return frame.size(); }
        /** [any thread] The bins the frame holds: N/2 + 1, at most maxBins, 0 for N < 1. */
        int bins() const noexcept { return fftSize() >= 1 ? std::min (fftSize() / 2 + 1, maxBins) : 0; }

    private:
        friend class SpecProcessor;
        explicit PublishedLive (dsp::PublishedFrames::Frame&& held) noexcept : frame (std::move (held)) {}
        dsp::PublishedFrames::Frame frame;
    };

    /** [any thread] Holds the latest live frame: the live spectra, or offline the mean spectrum and
        the maximum-hold. */
    PublishedLive readPublishedLive() const noexcept { return PublishedLive (liveFrames.read()); }

    /** [feeding thread] Publishes given spectra as a live frame, for pictures and views made from
        fixed spectra: level (view, maximum, bin) for bins 0 to N/2 of every view (the rest -300),
        then the size and the counter as a frame does. Allocates nothing itself. */
    void publishLiveLevels (int fftSize, const std::function<float (int view, bool maximum, int bin)>& level);

    /** [any thread] Published spectrogram rows of one channel view, maxBins values each, in dB. */
    const std::atomic<float>* mapRows (int view) const noexcept { return mapRowBins.get() + offset (view); }

    /** [any thread] N of the latest published live frame / the published row; 0 = none. */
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
    void publishWorkingSpectra() noexcept;

    fft::AlignedFloats liveAverageBins, liveMaximumBins, mapAccumulatorBins;
    /** Frames of 2 x arraySize values: the averages of the views, then their maxima. */
    dsp::PublishedFrames liveFrames { 2 * arraySize };
    std::unique_ptr<std::atomic<float>[]> mapRowBins;
    std::unique_ptr<double[]> offlinePowerSums;
    std::uint64_t offlineFrameCount = 0;

    bool lastMapView = false;
    int mapTimeOverlapIndex = -1;
    int mapSubFrameCount = 0;
    int mapAccumulatedFftSize = 0;
    int mapTimeOversampling = 1;
    int liveFftSize = 0;
    /** A live frame found no slot free of readers: the working spectra are published with the next chunk. */
    bool livePublicationPending = false;

    JUCE_DECLARE_NON_COPYABLE (SpecProcessor)
};
} // namespace wek::spec
