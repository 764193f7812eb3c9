#pragma once

#include "engines/LinkwitzRileyCrossover.h"
#include "engines/SlopeCompensator.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wek
{
/** The sample store behind the realtime multiband scope.

    The audio thread writes, sample by sample, the slope-compensated wideband signal (left, right,
    mid, side), the six crossover bands (left and right) and, per 64 samples, the minimum and maximum
    of the wideband signal into rings allocated once at construction (48 MiB on the heap). Readers
    copy everything written since their own position, at most one ring length back, without locks:
    the writer publishes its 64-bit write and peak positions with release order after the data, and
    counts restarts in the scope generation. */
class MultibandScop
{
public:
    static constexpr std::size_t ringLength = std::size_t { 1 } << 19;     // samples, about 11.9 s at 44.1 kHz
    static constexpr std::size_t peakRingLength = std::size_t { 1 } << 18; // peak entries
    static constexpr std::size_t samplesPerPeak = 64;
    static constexpr std::size_t bandRingCount = 2 * dsp::LinkwitzRileyCrossover::maxBands;
    static constexpr std::size_t traceCount = 4; // left, right, mid, side
    static constexpr std::size_t batchVectorCount = bandRingCount + 2 * traceCount;
    /** The crossover rate floor in Hz, so that 0.499 x rate is at least 10 Hz. */
    static constexpr double minimumCrossoverRate = 20.04008016032064;

    /** What the copy operations fill. Sample batches: band b left in 2b, right in 2b + 1 (copySince
        only), the wideband left, right, mid, side in 12..15 and the same values again in 16..19.
        Peak batches: minima of left, right, mid, side in 12..15, maxima in 16..19, one entry per
        64 samples. Readers fold 12..15 as minima and 16..19 as maxima in both cases. */
    struct SampleBatch
    {
        std::array<std::vector<float>, batchVectorCount> vectors;
    };

    /** The settings one chunk is written with, read by the caller once per chunk. */
    struct ChunkSettings
    {
        /** "scop/cross-count"; empty when the parameter is missing (5 crossovers then). */
        std::optional<float> crossoverCount;
        /** "scop/cross-1".."scop/cross-5" in Hz, unordered and unclamped. */
        dsp::LinkwitzRileyCrossover::Frequencies crossoverFrequencies = dsp::LinkwitzRileyCrossover::defaultFrequencies;
        /** "scop/slope" in dB per octave; empty when the parameter is missing. */
        std::optional<float> slope;
    };

    /** [message thread] Allocates and clears the rings, then restarts (scope generation 1). */
    MultibandScop();
    ~MultibandScop();

    /** [message thread, audio idle] Sets the rate in Hz (at least 1; a non-finite rate counts as
        44100 Hz), recomputes the crossover, prepares the compensator with its designer thread and
        restarts. */
    void prepare (double sampleRate);

    /** [audio thread, or the owner's thread while the audio is idle] Clears the filter histories
        and the peak tracker, sets both positions to 0 and increments the scope generation. The rings
        keep their content; readers never read below the new positions. */
    void restart() noexcept;

    /** [audio thread] Applies the chunk's settings, then filters and stores every sample. Channel 0
        is the left input; channel 1 the right, or channel 0 again for a mono chunk. Non-finite
        samples count as 0. Allocates nothing, takes no lock. */
    void writeChunk (const float* const* channels, int numChannels, int numSamples, const ChunkSettings& settings) noexcept;

    /** [reader thread] Copies the bands and the wideband samples written since `position` (at most
        one ring length back) into `batch` and moves `position` to the write position. */
    void copySince (SampleBatch& batch, std::uint64_t& position) const;
    /** [reader thread] The same for the wideband vectors 12..19 only; 0..11 are not touched. */
    void copyWidebandSince (SampleBatch& batch, std::uint64_t& position) const;
    /** [reader thread] Copies the peak entries written since `position` (counted in entries, at
        most one peak ring back): minima into 12..15, maxima into 16..19. */
    void copyWidebandPeaksSince (SampleBatch& batch, std::uint64_t& position) const;

    /** [any thread] Samples written since the last restart. */
    std::uint64_t getWritePosition() const noexcept { return writePosition.load (std::memory_order_acquire); }
    /** [any thread] Peak entries written since the last restart. */
    std::uint64_t getPeakPosition() const noexcept { return peakPosition.load (std::memory_order_acquire); }
    /** [any thread] Counts restarts; 1 after construction. */
    std::uint64_t getScopeGeneration() const noexcept { return scopeGeneration.load(); }
    /** [any thread] The compensator's kernel generation. */
    std::uint64_t getKernelGeneration() const noexcept { return compensator.getKernelGeneration(); }
    /** [any thread] The rate in Hz the store was prepared with (44100 before prepare). */
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** [audio thread] The crossover count applied to the last chunk, 0..5. */
    std::uint64_t getAppliedCrossoverCount() const noexcept { return appliedCrossoverCount; }
    /** [audio thread] The crossover frequencies in Hz applied to the last chunk, before ordering. */
    const dsp::LinkwitzRileyCrossover::Frequencies& getAppliedFrequencies() const noexcept { return appliedFrequencies; }
    /** [audio thread] The crossover as the store drives it. */
    const dsp::LinkwitzRileyCrossover& getCrossover() const noexcept { return crossover; }
    /** [audio thread] The compensator as the store drives it. Its block step adopts kernels; run
        between chunks it makes the store meet a kernel change away from a 64-sample boundary. */
    scop::SlopeCompensator& getCompensator() noexcept { return compensator; }

    /** [message thread, the audio thread stopped] Asks the compensator's designer thread to end
        without waiting for it: the destructor then joins a thread that has had time to go. */
    void requestThreadStop() noexcept { compensator.requestDesignerStop(); }

    /** [any thread] "scop/cross-count" to a crossover count: rounded half away from zero, at most 5,
        below 1 gives 0; a NaN keeps `current`, a missing value gives 5. */
    static std::uint64_t crossoverCountFor (std::optional<float> value, std::uint64_t current) noexcept;

    MultibandScop (const MultibandScop&) = delete;
    MultibandScop& operator= (const MultibandScop&) = delete;

private:
    struct Rings;

    void resetTrackers() noexcept;
    void copyRing (std::vector<float>& destination, const std::atomic<float>* ring, std::size_t mask,
                   std::uint64_t start, std::uint64_t count) const;
    void copySamples (SampleBatch& batch, std::uint64_t& position, std::size_t firstVector) const;

    dsp::LinkwitzRileyCrossover crossover;
    scop::SlopeCompensator compensator;
    dsp::LinkwitzRileyCrossover::Frequencies appliedFrequencies = dsp::LinkwitzRileyCrossover::defaultFrequencies;
    std::uint64_t appliedCrossoverCount = dsp::LinkwitzRileyCrossover::maxCrossovers;
    std::unique_ptr<Rings> rings;

    std::array<float, traceCount> trackerMinima {}, trackerMaxima {};
    std::uint64_t trackerCount = 0;
    std::uint64_t seenKernelGeneration = 0;
    std::atomic<std::uint64_t> peakPosition { 0 };
    std::atomic<std::uint64_t> writePosition { 0 };
    std::atomic<std::uint64_t> scopeGeneration { 0 };
    std::atomic<double> sampleRate { 44100.0 };
};
} // namespace wek
