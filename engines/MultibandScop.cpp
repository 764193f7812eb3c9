/*
 * Holds the multiband scope store's audio-thread writer and its lock-free readers. writeChunk
 * first applies the chunk's settings to the crossover and the compensator. It then works through
 * the input in pieces of the crossover's block length: the compensator runs sample by sample, the
 * crossover over the piece, and the peak tracker sample by sample, before each ring is stored in
 * order. The write position is published with release order only after all of a chunk's stores.
 * Readers acquire a position, clamp their own to at most one ring back, and copy with relaxed
 * loads; prepare and the constructor both end in restart.
 */
#include "engines/MultibandScop.h"

#include "platform/host/BackgroundRelease.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>
#include <utility>

namespace wek
{
namespace
{
// The ring lengths are powers of two, so `index & mask` equals the index modulo the length and the
// 64-bit positions map into the rings without a division.
constexpr std::size_t ringMask = MultibandScop::ringLength - 1;
constexpr std::size_t peakMask = MultibandScop::peakRingLength - 1;
constexpr std::size_t widebandFirst = MultibandScop::bandRingCount;                           // 12..15
constexpr std::size_t widebandSecond = MultibandScop::bandRingCount + MultibandScop::traceCount; // 16..19
} // namespace

/** Ring elements are relaxed atomics: readers may copy while the writer stores. Value-initialised,
    so every page is touched here and never first on the audio thread. */
struct MultibandScop::Rings
{
    // One sample ring per batch vector, so copySamples copies vector v straight from ring v.
    std::array<std::array<std::atomic<float>, ringLength>, batchVectorCount> samples {};
    std::array<std::array<std::atomic<float>, peakRingLength>, traceCount> peakMinima {};
    std::array<std::array<std::atomic<float>, peakRingLength>, traceCount> peakMaxima {};
};

MultibandScop::MultibandScop() : rings (std::make_unique<Rings>())
{
    // Takes the scope generation from 0 to 1 and records the current kernel generation, so the
    // first chunk does not count as a kernel change.
    restart();
}

MultibandScop::~MultibandScop()
{
    // The rings are tens of MB that the audio thread has written: given back on a thread of their own.
    platform::releaseInBackground (std::move (rings));
}

std::uint64_t MultibandScop::crossoverCountFor (std::optional<float> value, std::uint64_t current) noexcept
{
    if (! value.has_value())
        return dsp::LinkwitzRileyCrossover::maxCrossovers;
    const auto v = *value;
    // A NaN fails both bound checks, so it must be caught first: it would otherwise reach the
    // rounding and the integer cast.
    if (std::isnan (v))
        return current;
    if (v < 0.5f)
        return 0;
    // Catches infinities and huge values before the cast; below this, for example, 2.5 rounds to 3
    // and 4.49 rounds to 4.
    if (v >= 4.5f)
        return dsp::LinkwitzRileyCrossover::maxCrossovers;
    return (std::uint64_t) std::round (v);
}

void MultibandScop::resetTrackers() noexcept
{
    // Extreme starting values, so the first sample sets both the minimum and the maximum.
    trackerMinima.fill (FLT_MAX);
    trackerMaxima.fill (-FLT_MAX);
    trackerCount = 0;
}

void MultibandScop::restart() noexcept
{
    compensator.clearHistory();
    crossover.resetStates();
    resetTrackers();
    // Without this, a kernel adopted before the restart would reset the trackers at the first
    // sample written after it.
    seenKernelGeneration = compensator.getKernelGeneration();
    peakPosition.store (0, std::memory_order_release);
    writePosition.store (0, std::memory_order_release);
    // The generation rises after both positions are zeroed, so a reader that sees the new
    // generation also sees the reset positions or later ones.
    scopeGeneration.fetch_add (1);
}

void MultibandScop::prepare (double rate)
{
    // A NaN or infinite rate becomes 44100; a finite rate below 1, such as 0.5, becomes 1.
    const auto fs = std::isfinite (rate) ? std::max (rate, 1.0) : 44100.0;
    sampleRate.store (fs, std::memory_order_relaxed);

    crossover.sampleRate = std::max (fs, minimumCrossoverRate);
    // Recomputes each stored frequency's coefficients at the new (floored) rate before the states
    // are cleared.
    for (std::size_t i = 0; i < dsp::LinkwitzRileyCrossover::maxCrossovers; ++i)
        crossover.updateCrossover (i, crossover.frequencies[i]);
    crossover.resetStates();

    compensator.prepare (fs, true);

    // Applies the last applied count and frequencies again, so a chunk with unchanged settings
    // sees no difference after prepare.
    crossover.crossoverCount = std::min<std::uint64_t> (appliedCrossoverCount, dsp::LinkwitzRileyCrossover::maxCrossovers);
    crossover.resetStates();
    crossover.setCrossoverFrequencies (appliedFrequencies);

    restart();
}

void MultibandScop::writeChunk (const float* const* channels, int numChannels, int numSamples,
                                const ChunkSettings& settings) noexcept
{
    const auto count = crossoverCountFor (settings.crossoverCount, appliedCrossoverCount);

    // A NaN keeps the applied frequency: it would otherwise differ from itself on every chunk and
    // clear the filters each time.
    auto frequencies = settings.crossoverFrequencies;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        if (std::isnan (frequencies[i]))
            frequencies[i] = appliedFrequencies[i];
    // Only a real change reaches the crossover, so unchanged settings leave the filters running
    // across chunks.
    if (frequencies != appliedFrequencies)
    {
        appliedFrequencies = frequencies;
        crossover.setCrossoverFrequencies (frequencies);
    }

    // A changed count clears the filter states; an unchanged one keeps them.
    if (count != appliedCrossoverCount)
    {
        appliedCrossoverCount = count;
        crossover.crossoverCount = count;
        crossover.resetStates();
    }

    if (settings.slope.has_value())
        compensator.setSlope (*settings.slope);

    // The settings are applied before this check, so an empty or channel-less chunk still updates
    // the crossover and the slope; it writes nothing and moves no position.
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0 || channels[0] == nullptr)
        return;

    const auto* inLeft = channels[0];
    // A mono chunk reads channel 0 twice, which gives mid equal to left and side 0.
    const auto* inRight = (numChannels > 1 && channels[1] != nullptr) ? channels[1] : channels[0];
    auto& r = *rings;
    // Only this thread writes the positions, so relaxed loads suffice here; the locals are
    // published with release order once they are advanced.
    auto w = writePosition.load (std::memory_order_relaxed);
    auto peaks = peakPosition.load (std::memory_order_relaxed);
    constexpr auto relaxed = std::memory_order_relaxed;

    // In pieces: the compensator runs sample by sample, the crossover over the whole piece.
    constexpr std::size_t piece = dsp::LinkwitzRileyCrossover::blockLength;
    std::array<float, piece> filteredLeft, filteredRight;
    std::array<double, piece> crossoverLeft, crossoverRight;
    // Interleaved as sample i, ring b at `i * bandRingCount + b`; all buffers are on the stack, so
    // nothing is allocated.
    std::array<double, piece * bandRingCount> bands;

    for (std::size_t start = 0; start < (std::size_t) numSamples; start += piece)
    {
        // The last piece may be short: with numSamples = piece + 10, the second piece has n = 10.
        const auto n = std::min (piece, (std::size_t) numSamples - start);
        std::size_t kernelChangeAt = piece; // none in this piece
        for (std::size_t i = 0; i < n; ++i)
        {
            // When the generation changes more than once in a piece, only the last change's index
            // is kept.
            if (const auto generation = compensator.getKernelGeneration(); generation != seenKernelGeneration)
            {
                kernelChangeAt = i;
                seenKernelGeneration = generation;
            }
            auto left = inLeft[start + i], right = inRight[start + i];
            // A non-finite input would otherwise enter the compensator's filter history.
            left = std::isfinite (left) ? left : 0.0f;
            right = std::isfinite (right) ? right : 0.0f;
            std::tie (filteredLeft[i], filteredRight[i]) = compensator.filterSample (left, right);
            crossoverLeft[i] = filteredLeft[i];
            crossoverRight[i] = filteredRight[i];
        }
        crossover.processBlock (crossoverLeft.data(), crossoverRight.data(), n, bands.data());

        for (std::size_t i = 0; i < n; ++i)
        {
            // Drops the partial peak entry, so the next entry counts its 64 samples from the first
            // sample filtered with the new kernel.
            if (i == kernelChangeAt)
                resetTrackers();

            const auto left = filteredLeft[i], right = filteredRight[i];
            // Mid and side are halved: left 1 and right 0.5 give mid 0.75 and side 0.25.
            const std::array<float, traceCount> trace { left, right, (left + right) * 0.5f, (left - right) * 0.5f };
            for (std::size_t t = 0; t < traceCount; ++t)
            {
                trackerMinima[t] = std::min (trackerMinima[t], trace[t]);
                trackerMaxima[t] = std::max (trackerMaxima[t], trace[t]);
            }
            // trackerCount carries over between chunks, so a peak entry can span two chunks.
            if (++trackerCount == samplesPerPeak)
            {
                const auto p = peaks & peakMask;
                for (std::size_t t = 0; t < traceCount; ++t)
                {
                    r.peakMinima[t][p].store (trackerMinima[t], relaxed);
                    r.peakMaxima[t][p].store (trackerMaxima[t], relaxed);
                }
                // Published after the entry's stores, so a reader that acquires the new peak
                // position also sees the entry.
                peakPosition.store (++peaks, std::memory_order_release);
                resetTrackers();
            }
        }

        // Ring by ring, so that each ring is written in order instead of twenty rings by turns.
        const auto storeRing = [&r, w, n] (std::size_t ring, auto valueOf)
        {
            auto* destination = r.samples[ring].data();
            for (std::size_t i = 0; i < n; ++i)
                destination[(w + i) & ringMask].store (valueOf (i), relaxed);
        };
        for (std::size_t b = 0; b < bandRingCount; ++b)
            storeRing (b, [&bands, b] (std::size_t i) { return (float) bands[i * bandRingCount + b]; });
        for (const auto first : { widebandFirst, widebandSecond })
        {
            storeRing (first, [&filteredLeft] (std::size_t i) { return filteredLeft[i]; });
            storeRing (first + 1, [&filteredRight] (std::size_t i) { return filteredRight[i]; });
            storeRing (first + 2, [&] (std::size_t i) { return (filteredLeft[i] + filteredRight[i]) * 0.5f; });
            storeRing (first + 3, [&] (std::size_t i) { return (filteredLeft[i] - filteredRight[i]) * 0.5f; });
        }
        w += n;
    }

    // Published once per chunk, after every piece's stores, so readers never see a position past
    // data not yet stored.
    writePosition.store (w, std::memory_order_release);
}

//==============================================================================
void MultibandScop::copyRing (std::vector<float>& destination, const std::atomic<float>* ring, std::size_t mask,
                              std::uint64_t start, std::uint64_t count) const
{
    // Resizing may allocate on the reader's thread; a count of 0 leaves the vector empty.
    destination.resize ((std::size_t) count);
    for (std::uint64_t i = 0; i < count; ++i)
        destination[(std::size_t) i] = ring[(start + i) & mask].load (std::memory_order_relaxed);
}

void MultibandScop::copySamples (SampleBatch& batch, std::uint64_t& position, std::size_t firstVector) const
{
    const auto end = getWritePosition();
    // For example, end = ringLength + 100 gives oldest = 100, so a reader still at 0 gets only the
    // last ringLength samples.
    const auto oldest = end > ringLength ? end - ringLength : 0;
    // A position above end, which happens after a restart, clamps to end: the reader copies
    // nothing and resynchronises.
    const auto start = std::clamp (position, oldest, end);

    // Vectors below firstVector are left as they are.
    for (std::size_t v = firstVector; v < batchVectorCount; ++v)
        copyRing (batch.vectors[v], rings->samples[v].data(), ringMask, start, end - start);
    position = end;
}

void MultibandScop::copySince (SampleBatch& batch, std::uint64_t& position) const
{
    copySamples (batch, position, 0);
}

void MultibandScop::copyWidebandSince (SampleBatch& batch, std::uint64_t& position) const
{
    copySamples (batch, position, widebandFirst);
}

void MultibandScop::copyWidebandPeaksSince (SampleBatch& batch, std::uint64_t& position) const
{
    const auto end = getPeakPosition();
    // Works the same way as copySamples, counted in peak entries against peakRingLength.
    const auto oldest = end > peakRingLength ? end - peakRingLength : 0;
    const auto start = std::clamp (position, oldest, end);
    const auto count = end - start;

    for (std::size_t t = 0; t < traceCount; ++t)
    {
        copyRing (batch.vectors[widebandFirst + t], rings->peakMinima[t].data(), peakMask, start, count);
        copyRing (batch.vectors[widebandSecond + t], rings->peakMaxima[t].data(), peakMask, start, count);
    }
    position = end;
}
} // namespace wek
