#pragma once

#include "engines/LvlsBiquad.h"
#include "engines/LvlsMath.h"
#include "engines/LvlsWindowSum.h"
#include "engines/TruePeakUpsampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace wek::lvls
{
/** Indices into the level meter record. Groups of four are L, R, M = (L + R) / 2, S = (L - R) / 2. */
namespace rec
{
constexpr int decayingPeak = 0;     ///< 4 entries, dB
constexpr int rms = 4;              ///< 4 entries, dB (+3.0103 so a sine reads like its peak)
constexpr int maxDecayingPeak = 8;  ///< 4 entries, dB
constexpr int heldPeak = 12;        ///< 4 entries, dB
constexpr int maxRms = 16;          ///< 4 entries, dB
constexpr int wholeRunRms = 20;     ///< 4 entries, dB
constexpr int positiveEnergy = 24;  ///< percent 0..100, -1 without energy
constexpr int polarityBalance = 25; ///< percent -100..100
constexpr int momentary = 26;       ///< LUFS
constexpr int shortTerm = 27;       ///< LUFS
constexpr int integrated = 28;      ///< LUFS
constexpr int maxMomentary = 29;    ///< LUFS
constexpr int maxShortTerm = 30;    ///< LUFS
constexpr int maxIntegrated = 31;   ///< LUFS
constexpr int loudnessRange = 32;   ///< LU
constexpr int maxTruePeak = 33;     ///< 4 entries, linear
constexpr int size = 37;
} // namespace rec

/** Level and loudness meter of a stereo signal after ITU-R BS.1770-4 and EBU R128: decaying, held
    and maximum true peaks, RMS over a sliding window and over the whole run, momentary,
    short-term and gated integrated loudness, loudness range, positive-energy share and polarity
    balance, for L, R, M and S where they apply. What a call computes is chosen per call by
    ProcessingOptions, so differently configured instances share this one class.

    Results are published in `record` (37 floats written whole, relaxed), then `frameCounter` is
    incremented; readers copy without a lock and may see two successive blocks mixed. */
class LvlsProcessor
{
public:
    /** What one processBlock call meters. */
    struct ProcessingOptions
    {
        bool peaksAndRms = false; ///< true peaks, RMS and their maxima; the linear true-peak maxima
        bool loudness = false;    ///< momentary, short-term and integrated loudness with maxima
        bool metrics = false;     ///< loudness range, positive-energy share, polarity balance
        bool wholeRun = false;    ///< RMS and polarity since the reset instead of the window (offline)
    };

    LvlsProcessor();
    ~LvlsProcessor();

    /** [message thread, or the analysis thread before its first block] Sizes the rings, builds
        the true-peak oversampler for the rate (4x below 96 kHz, 2x below 192 kHz, none above),
        computes the K-weighting and resets. Allocates. Rate in Hz (at least 1 is used), block size
        in samples (at least 1 is used). */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** [audio thread, or whoever feeds the meter] Returns the meter to its floors; keeps rates,
        lengths, coefficients and the oversampler. Increments resetGeneration, then frameCounter. */
    void reset() noexcept;

    /** [audio thread, or the analysis thread] Meters one block of 1 or 2 channels (a mono block
        counts as L = R). RMS window in ms (10..3000), peak hold in ms (0..10000). While the
        transport is stopped, a silent block (peak at most 1e-7) is not metered. Does nothing but
        consume a reset request when paused, unprepared, empty or without options. */
    void processBlock (const juce::AudioBuffer<float>& buffer, float rmsWindowMs, float peakHoldMs,
                       bool transportStopped, ProcessingOptions options) noexcept;

    /** [any thread] A copy of the record, entry by entry (may mix two successive blocks). */
    std::array<float, rec::size> readRecord() const noexcept;

    /** [any thread] Samples of the RMS window in use, of the momentary (400 ms) and short-term
        (3 s) windows, of a 100 ms gating step, and of each ring. */
    std::uint64_t getRmsWindowLength() const noexcept { return rmsWindowLength; }
    std::uint64_t getMomentaryLength() const noexcept { return momentaryLength; }
    std::uint64_t getShortTermLength() const noexcept { return shortTermLength; }
    int getBlockLength() const noexcept { return blockLength; }
    std::size_t getRingSize() const noexcept { return loudnessRing.size(); }
    /** [any thread] Sample rate in Hz; 0 while unprepared. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** K-weighting per channel (L, R): the high shelf, then the high-pass. */
    std::array<LvlsBiquad, 2> preFilter, highPass;
    /** True-peak upsampler for two channels; null until prepare. */
    std::unique_ptr<TruePeakUpsampler> oversampler;
    /** The host's largest block from prepare, at least 1, in samples. */
    std::uint64_t maxBlockSize = 1;
    /** The level meter record (see rec::). */
    std::array<std::atomic<float>, rec::size> record;
    /** [any thread] Bumped by every reset, also by requesters alongside resetRequested. */
    std::atomic<std::uint64_t> resetGeneration { 0 };
    /** [any thread] Bumped after every metered block and by every reset. */
    std::atomic<std::uint64_t> frameCounter { 0 };
    /** [any thread] Set to have the feeding thread reset before its next block. */
    std::atomic<bool> resetRequested { false };
    /** [any thread] While set, blocks are not metered (FREEZE). */
    std::atomic<bool> paused { false };

private:
    static constexpr int scratchLength = 256;

    void resetRecord() noexcept;
    void useRmsWindow (float rmsWindowMs) noexcept;
    void meterWindows (const float* left, const float* right, int count, const ProcessingOptions& options) noexcept;
    void meterLoudness (const float* left, const float* right, int count, int channels, bool withRange) noexcept;
    void updateMeanSquares() noexcept;
    void stepGatingBlock (bool withRange) noexcept;
    void publishPeaksAndRms (const std::array<float, 4>& peaks, int numSamples, float peakHoldMs) noexcept;
    void publishWholeRun() noexcept;
    void publishPolarity (bool wholeRun) noexcept;
    void publishLoudness() noexcept;

    double sampleRate = 0.0;
    std::array<std::vector<float>, 4> squareRings;
    std::vector<float> loudnessRing;
    std::vector<double> positiveEnergyRing, negativeEnergyRing;
    LvlsWindowSum positiveEnergyWindow, negativeEnergyWindow;
    double positiveEnergyTotal = 0.0, negativeEnergyTotal = 0.0;
    std::array<double, 4> squareTotals {};
    std::uint64_t totalSampleCount = 0;
    std::array<LvlsWindowSum, 4> squareWindowSums;
    std::array<float, 4> decayingPeaks {}, heldPeaks {};
    std::array<std::uint64_t, 4> holdRemaining {};
    std::uint64_t rmsSampleCount = 0;
    std::uint64_t rmsWindowLength = 1;
    std::uint64_t loudnessSampleCount = 0;
    std::uint64_t momentaryLength = 1, shortTermLength = 1;
    LvlsWindowSum momentarySum, shortTermSum;
    float momentaryMeanSquare = 0.0f, shortTermMeanSquare = 0.0f;
    HistogramSums integratedSums {};
    HistogramCounts integratedCounts {};
    HistogramSums rangeSums {};
    HistogramCounts rangeCounts {};
    std::uint64_t blockCount = 0;
    std::int32_t blockSampleCount = 0;
    std::int32_t blockLength = 1;

    // Gated results are recomputed only when a gating block entered their histogram.
    float integratedLoudness = -120.0f, rangeLoudness = 0.0f;
    bool integratedChanged = false, rangeChanged = false;

    // Per-chunk work space: M and S, and the K-weighted energy of each sample.
    std::array<float, scratchLength> midScratch {}, sideScratch {}, energyScratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LvlsProcessor)
};
} // namespace wek::lvls
