/*
 * Meters stereo blocks for peaks, RMS, loudness, loudness range and polarity, and publishes them
 * into the atomic `record`, then bumps `frameCounter`. prepare sizes one 3 s ring per squared
 * source (L, R, M, S), a K-weighted energy ring and two polarity rings, and builds the filters and
 * oversampler. It must run before processBlock meters anything. processBlock cuts each block into
 * 256-sample chunks: meterWindows keeps the RMS and polarity window sums, and meterLoudness keeps
 * the 400 ms and 3 s sums and feeds the gating histograms every 100 ms. Each ring is indexed by a
 * running sample count modulo its size; reset restarts the counts and leaves the rings as they
 * are.
 */
#include "engines/LvlsProcessor.h"

#include "platform/host/BackgroundRelease.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wek::lvls
{
namespace
{
// With the transport stopped, a block is metered only if some channel's magnitude is strictly
// above this.
constexpr float silenceThreshold = 1.0e-7f;

/** Rounds halves away from zero and keeps the result at least 1. */
std::uint64_t samplesAtLeastOne (double samples) noexcept
{
    // For example, 0.1 s at 44100 Hz gives 4410, and 0.1 s at the 1 Hz minimum rate rounds to 0
    // and becomes 1.
    return (std::uint64_t) std::max (std::llround (samples), 1LL);
}

// Floors per entry: -1 for the share (no energy), 0 for balance, loudness range and the four
// linear true-peak maxima (33..36), and -120 dB or LUFS for all the rest.
float resetValueOf (int index) noexcept
{
    if (index == rec::positiveEnergy)
        return -1.0f;
    if (index == rec::polarityBalance || index == rec::loudnessRange || index >= rec::maxTruePeak)
        return 0.0f;
    return floorDecibels;
}

// A failed compare_exchange_weak reloads `current`, so the loop retries against the newer value
// and stops once the entry already holds at least `value`.
void raiseToAtLeast (std::atomic<float>& entry, float value) noexcept
{
    auto current = entry.load (std::memory_order_relaxed);
    while (current < value && ! entry.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// Unlike raiseToAtLeast, this is a separate load and store, not a compare-exchange.
void storeMaximum (std::atomic<float>& maximum, float value) noexcept
{
    if (value > maximum.load (std::memory_order_relaxed))
        maximum.store (value, std::memory_order_relaxed);
}

/** Sum in double of `count` values, in four interleaved partial sums so the additions overlap. */
template <typename T>
double sumOf (const T* values, int count) noexcept
{
    // For example, count 6 puts values 0..3 into s0..s3, then values 4 and 5 into s0.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        s0 += values[i];
        s1 += values[i + 1];
        s2 += values[i + 2];
        s3 += values[i + 3];
    }
    for (; i < count; ++i)
        s0 += values[i];
    return (s0 + s1) + (s2 + s3);
}

/** Writes `count` squares of `x` into a ring from `slot` and sums what enters and, when the
    window is full, what leaves it from `oldest`. The window is never shorter than the run, so
    the read span and the write span only meet when they are the same entries (a window as long
    as the ring); the leaving entries are summed before anything is written. */
void pushSquares (float* ring, std::size_t slot, std::size_t oldest, bool full, const float* x, int count,
                  double& added, double& removed) noexcept
{
    // When the window equals the ring, `oldest` equals `slot`, so these are exactly the entries
    // the loop below overwrites.
    removed = full ? sumOf (ring + oldest, count) : 0.0;
    auto* destination = ring + slot;
    for (int i = 0; i < count; ++i)
        destination[i] = x[i] * x[i];
    added = sumOf (destination, count);
}
// A NaN or infinity in either state value makes the sum non-finite, so one test covers both.
void clearIfNotFinite (LvlsBiquad& filter) noexcept
{
    if (! std::isfinite (filter.s1 + filter.s2))
        filter.clearState();
}
} // namespace

LvlsProcessor::LvlsProcessor()
{
    resetRecord();
}

LvlsProcessor::~LvlsProcessor()
{
    // A prepared meter's rings hold seconds of samples (MB at high rates) that the audio thread has
    // written: given back on a thread of their own.
    if (! loudnessRing.empty())
        platform::releaseInBackground (std::move (squareRings), std::move (loudnessRing), std::move (positiveEnergyRing),
                                       std::move (negativeEnergyRing));
}

void LvlsProcessor::prepare (double newSampleRate, int maximumBlockSize)
{
    // A rate below 1 Hz, or NaN (the comparison fails), is taken as 1 Hz.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    const auto fs = sampleRate;

    blockLength = (std::int32_t) samplesAtLeastOne (0.1 * fs);
    // ceil(3 fs) is never below llround(3 fs), so the short-term window never outgrows the rings;
    // at 44100 Hz both are 132300.
    const auto ringSize = (std::size_t) std::ceil (3.0 * fs);
    for (auto& ring : squareRings)
        ring.assign (ringSize, 0.0f);
    loudnessRing.assign (ringSize, 0.0f);
    positiveEnergyRing.assign (ringSize, 0.0);
    negativeEnergyRing.assign (ringSize, 0.0);
    // For example, 400 ms at 48000 Hz is 19200 samples.
    momentaryLength = samplesAtLeastOne (0.4 * fs);
    shortTermLength = samplesAtLeastOne (3.0 * fs);

    maxBlockSize = (std::uint64_t) std::max (maximumBlockSize, 1);
    oversampler = std::make_unique<TruePeakUpsampler> (fs);

    // Both channels start from the same coefficients; reset at the end clears their states.
    const auto shelf = LvlsBiquad::kWeightingShelf (fs);
    const auto highPassStage = LvlsBiquad::kWeightingHighPass (fs);
    preFilter = { shelf, shelf };
    highPass = { highPassStage, highPassStage };

    reset();
}

void LvlsProcessor::resetRecord() noexcept
{
    for (int i = 0; i < rec::size; ++i)
        record[(size_t) i].store (resetValueOf (i), std::memory_order_relaxed);
}

void LvlsProcessor::reset() noexcept
{
    // Clears filter history so the next block starts K-weighting from silence.
    for (auto* f : { &preFilter[0], &preFilter[1], &highPass[0], &highPass[1] })
        f->clearState();
    if (oversampler != nullptr)
        oversampler->reset();
    resetRecord();

    // The rings keep their contents: a window only reads entries written since the reset
    // (full windows read what was pushed `length` samples earlier), so clearing them would cost
    // several megabytes of writes on the audio thread and change nothing.
    positiveEnergyWindow.clear();
    negativeEnergyWindow.clear();
    positiveEnergyTotal = negativeEnergyTotal = 0.0;
    squareTotals.fill (0.0);
    totalSampleCount = 0;
    for (auto& window : squareWindowSums)
        window.clear();
    decayingPeaks.fill (0.0f);
    heldPeaks.fill (0.0f);
    holdRemaining.fill (0);
    rmsSampleCount = 0;
    rmsWindowLength = 1;
    loudnessSampleCount = 0;
    momentarySum.clear();
    shortTermSum.clear();
    momentaryMeanSquare = shortTermMeanSquare = 0.0f;
    integratedSums.fill (0.0);
    integratedCounts.fill (0);
    rangeSums.fill (0.0);
    rangeCounts.fill (0);
    blockCount = 0;
    blockSampleCount = 0;
    // These match the floors resetValueOf gives `integrated` and `loudnessRange`, so blocks before
    // the first gating block republish the floors.
    integratedLoudness = floorDecibels;
    rangeLoudness = 0.0f;
    integratedChanged = rangeChanged = false;

    // resetGeneration moves before frameCounter, so a reader that sees the new frame can also see
    // the new generation.
    resetGeneration.fetch_add (1);
    frameCounter.fetch_add (1);
}

// Each entry is loaded on its own, so the copy can mix entries from two blocks.
std::array<float, rec::size> LvlsProcessor::readRecord() const noexcept
{
    std::array<float, rec::size> copy {};
    for (size_t i = 0; i < copy.size(); ++i)
        copy[i] = record[i].load (std::memory_order_relaxed);
    return copy;
}

//==============================================================================
void LvlsProcessor::processBlock (const juce::AudioBuffer<float>& buffer, float rmsWindowMs, float peakHoldMs,
                                  bool transportStopped, ProcessingOptions options) noexcept
{
    // Checked before the early returns below, so a paused or empty call still consumes the
    // request.
    if (resetRequested.exchange (false))
        reset();

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const bool anyOption = options.peaksAndRms || options.loudness || options.metrics || options.wholeRun;
    if (paused.load() || sampleRate <= 0.0 || numSamples <= 0 || numChannels <= 0 || ! anyOption)
        return;

    // Only the first two channels are metered; any further channels are ignored.
    const auto channels = std::min (numChannels, 2);
    if (transportStopped)
    {
        // While the host is stopped, silence neither moves the meters nor lets them decay.
        if (buffer.hasBeenCleared())
            return;
        bool loud = false;
        // The scan stops at the first channel above the threshold.
        for (int channel = 0; channel < channels && ! loud; ++channel)
            loud = buffer.getMagnitude (channel, 0, numSamples) > silenceThreshold;
        if (! loud)
            return;
    }

    // Flushes denormals while the filter recursions below run.
    const juce::ScopedNoDenormals noDenormals;
    const auto* left = buffer.getReadPointer (0);
    // A mono block reads channel 0 twice, so M equals L and S is 0.
    const auto* right = buffer.getReadPointer (channels > 1 ? 1 : 0);

    std::array<float, 4> peaks {};
    // Without peaksAndRms or an oversampler, the peaks stay 0.
    if (options.peaksAndRms && oversampler != nullptr)
        oversampler->measurePeaks (left, channels > 1 ? right : nullptr, numSamples, peaks);

    // The windowed squares serve RMS, the polarity windows and the whole-run totals alike.
    const bool windows = options.peaksAndRms || options.metrics || options.wholeRun;
    const bool loudnessWork = options.loudness || options.metrics;
    if (windows)
        useRmsWindow (rmsWindowMs);

    // Chunks match the 256-entry scratch arrays; for example, 600 samples go as 256, 256 and 88.
    for (int start = 0; start < numSamples; start += scratchLength)
    {
        const auto count = std::min (scratchLength, numSamples - start);
        if (windows)
            meterWindows (left + start, right + start, count, options);
        if (loudnessWork)
            meterLoudness (left + start, right + start, count, channels, options.metrics);
    }

    // Recomputed once after all chunks, because stepGatingBlock only refreshes them at 100 ms
    // boundaries.
    if (loudnessWork)
        updateMeanSquares();

    if (options.peaksAndRms)
        publishPeaksAndRms (peaks, numSamples, peakHoldMs);
    // The count check keeps publishWholeRun from dividing by zero.
    if (options.wholeRun && totalSampleCount > 0)
        publishWholeRun();
    if (options.metrics)
        publishPolarity (options.wholeRun);
    if (options.loudness)
        publishLoudness();
    if (options.metrics)
    {
        // The percentile search runs only after a short-term value entered the histogram.
        if (rangeChanged)
        {
            rangeLoudness = loudnessRange (rangeSums, rangeCounts);
            rangeChanged = false;
        }
        record[rec::loudnessRange].store (rangeLoudness, std::memory_order_relaxed);
    }

    frameCounter.fetch_add (1);
}

void LvlsProcessor::useRmsWindow (float rmsWindowMs) noexcept
{
    const auto ringSize = (std::uint64_t) loudnessRing.size();
    // NaN counts as the shortest window.
    const auto milliseconds = rmsWindowMs >= 10.0f ? std::min (rmsWindowMs, 3000.0f) : 10.0f;
    // For example, 300 ms at 48000 Hz is 14400 samples; 3000 ms at 44100 Hz is 132300, the whole
    // ring.
    auto length = (std::int64_t) std::nearbyint ((double) milliseconds * sampleRate * 0.001);
    length = std::min (length, (std::int64_t) ringSize);
    // At 1 Hz, 10 ms rounds to 0 and the window becomes 1 sample.
    const auto window = length <= 0 ? (std::uint64_t) 1 : (std::uint64_t) length;
    // An unchanged length keeps the running sums; only a change restarts them.
    if (window == rmsWindowLength)
        return;

    // A new window restarts the windowed sums; entries written before are never read again.
    rmsSampleCount = 0;
    positiveEnergyWindow.clear();
    negativeEnergyWindow.clear();
    for (auto& sum : squareWindowSums)
        sum.clear();
    rmsWindowLength = window;
}

void LvlsProcessor::meterWindows (const float* left, const float* right, int count, const ProcessingOptions& options) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // M and S are formed per chunk, in the scratch arrays, so they can share the ring path
        // with L and R.
        midScratch[(size_t) i] = (left[i] + right[i]) * 0.5f;
        sideScratch[(size_t) i] = (left[i] - right[i]) * 0.5f;
    }
    const std::array<const float*, 4> sources { left, right, midScratch.data(), sideScratch.data() };

    // Whole-run totals accumulate in double with no window, for the offline RMS since the reset.
    if (options.wholeRun)
    {
        for (size_t j = 0; j < 4; ++j)
        {
            double total = 0.0;
            for (int i = 0; i < count; ++i)
                total += (double) sources[j][i] * (double) sources[j][i];
            squareTotals[j] += total;
        }
        totalSampleCount += (std::uint64_t) count;
    }

    // With wholeRun, polarity uses running totals instead of the windowed rings.
    const bool energyWindows = options.metrics && ! options.wholeRun;
    if (options.metrics && options.wholeRun)
    {
        for (int i = 0; i < count; ++i)
        {
            const double l = left[i], r = right[i];
            positiveEnergyTotal += (l > 0.0 ? l * l : 0.0) + (r > 0.0 ? r * r : 0.0);
            negativeEnergyTotal += (l < 0.0 ? l * l : 0.0) + (r < 0.0 ? r * r : 0.0);
        }
    }

    const auto ringSize = squareRings[0].size();
    const auto window = rmsWindowLength;
    for (int done = 0; done < count;)
    {
        const auto c = rmsSampleCount;
        const auto slot = (std::size_t) (c % ringSize);
        const auto oldest = LvlsWindowSum::oldestIndex (c, window, ringSize);
        // Once a full window's worth has been pushed, each new entry pushes one out.
        const bool full = c >= window;
        // The run stops at the ring end for both the write slot and the oldest entry, so every
        // span read or written is contiguous; runLimit further bounds it.
        const auto run = (int) std::min ({ (std::uint64_t) (count - done), (std::uint64_t) (ringSize - slot),
                                           (std::uint64_t) (ringSize - oldest), LvlsWindowSum::runLimit (c, window) });
        const auto after = c + (std::uint64_t) run;

        for (size_t j = 0; j < 4; ++j)
        {
            double added = 0.0, removed = 0.0;
            pushSquares (squareRings[j].data(), slot, oldest, full, sources[j] + done, run, added, removed);
            squareWindowSums[j].applyRun (added, removed, after, window);
        }

        if (energyWindows)
        {
            auto* positive = positiveEnergyRing.data();
            auto* negative = negativeEnergyRing.data();
            // The leaving energies are summed before the loop below may overwrite them.
            const auto positiveOut = full ? sumOf (positive + oldest, run) : 0.0;
            const auto negativeOut = full ? sumOf (negative + oldest, run) : 0.0;
            for (int i = 0; i < run; ++i)
            {
                const double l = left[done + i], r = right[done + i];
                // Each entry sums both channels' energy of one sign; a mono block counts the same
                // sample twice.
                positive[slot + (size_t) i] = (l > 0.0 ? l * l : 0.0) + (r > 0.0 ? r * r : 0.0);
                negative[slot + (size_t) i] = (l < 0.0 ? l * l : 0.0) + (r < 0.0 ? r * r : 0.0);
            }
            const auto positiveIn = sumOf (positive + slot, run);
            const auto negativeIn = sumOf (negative + slot, run);
            positiveEnergyWindow.applyRun (positiveIn, positiveOut, after, window);
            negativeEnergyWindow.applyRun (negativeIn, negativeOut, after, window);
        }

        rmsSampleCount = after;
        done += run;
    }
}

void LvlsProcessor::meterLoudness (const float* left, const float* right, int count, int channels, bool withRange) noexcept
{
    // K-weighting, one channel after the other so each filter chain stays in registers.
    if (channels > 1)
    {
        // The filters are worked on as local copies and stored back after the loop.
        auto shelfL = preFilter[0], passL = highPass[0], shelfR = preFilter[1], passR = highPass[1];
        for (int i = 0; i < count; ++i)
        {
            const double yl = passL.process (shelfL.process (left[i]));
            const double yr = passR.process (shelfR.process (right[i]));
            // Stored as float, which the ring and sums below rely on.
            energyScratch[(size_t) i] = (float) (yl * yl + yr * yr);
        }
        preFilter = { shelfL, shelfR };
        highPass = { passL, passR };
        // Channel 1 is checked here; channel 0 is checked below for both paths.
        clearIfNotFinite (preFilter[1]);
        clearIfNotFinite (highPass[1]);
    }
    else
    {
        auto shelf = preFilter[0], pass = highPass[0];
        for (int i = 0; i < count; ++i)
        {
            const double y = pass.process (shelf.process (left[i]));
            energyScratch[(size_t) i] = (float) (y * y);
        }
        preFilter[0] = shelf;
        highPass[0] = pass;
    }
    // A NaN or infinity in the input would otherwise stay in the recursion for good; the windows
    // forget it once it has left them.
    clearIfNotFinite (preFilter[0]);
    clearIfNotFinite (highPass[0]);

    // The sums take each energy as the ring stores it (float), so what leaves a window is exactly
    // what entered it.
    auto* ring = loudnessRing.data();
    const auto ringSize = loudnessRing.size();
    for (int done = 0; done < count;)
    {
        const auto c = loudnessSampleCount;
        const auto slot = (std::size_t) (c % ringSize);
        const auto oldestMomentary = LvlsWindowSum::oldestIndex (c, momentaryLength, ringSize);
        const auto oldestShortTerm = LvlsWindowSum::oldestIndex (c, shortTermLength, ringSize);
        // The run also stops at the end of the 100 ms gating step, so stepGatingBlock fires
        // exactly every blockLength samples.
        const auto run = (int) std::min ({ (std::uint64_t) (count - done), (std::uint64_t) (ringSize - slot),
                                           (std::uint64_t) (ringSize - oldestMomentary),
                                           (std::uint64_t) (ringSize - oldestShortTerm),
                                           LvlsWindowSum::runLimit (c, momentaryLength),
                                           LvlsWindowSum::runLimit (c, shortTermLength),
                                           (std::uint64_t) (blockLength - blockSampleCount) });

        // The momentary window loses entries only once 400 ms have been pushed since the reset.
        const auto removedMomentary = c >= momentaryLength ? sumOf (ring + oldestMomentary, run) : 0.0;
        // Read before the write: with a 3 s window as long as the ring, the leaving entries are
        // the ones about to be overwritten.
        const auto removedShortTerm = c >= shortTermLength ? sumOf (ring + oldestShortTerm, run) : 0.0;
        const auto* energies = energyScratch.data() + done;
        std::copy (energies, energies + run, ring + slot);
        // Summed from scratch, which holds the same float values just copied into the ring.
        const auto added = sumOf (energies, run);

        loudnessSampleCount = c + (std::uint64_t) run;
        momentarySum.applyRun (added, removedMomentary, loudnessSampleCount, momentaryLength);
        shortTermSum.applyRun (added, removedShortTerm, loudnessSampleCount, shortTermLength);

        blockSampleCount += run;
        // Reached after exactly blockLength samples, because of the run limit above.
        if (blockSampleCount >= blockLength)
        {
            stepGatingBlock (withRange);
            blockSampleCount = 0;
        }
        done += run;
    }
}

void LvlsProcessor::updateMeanSquares() noexcept
{
    // Zero until the window has filled once, then sum over the full length; for example, a sum of
    // 192 over 19200 samples gives 0.01.
    momentaryMeanSquare = loudnessSampleCount >= momentaryLength ? (float) (momentarySum.sum / (double) momentaryLength) : 0.0f;
    shortTermMeanSquare = loudnessSampleCount >= shortTermLength ? (float) (shortTermSum.sum / (double) shortTermLength) : 0.0f;
}

void LvlsProcessor::stepGatingBlock (bool withRange) noexcept
{
    updateMeanSquares();
    ++blockCount;

    // A 400 ms gating block every 100 ms (75 % overlap); a short-term value every second.
    if (loudnessSampleCount >= momentaryLength)
        integratedChanged |= enterHistogram (integratedSums, integratedCounts, momentaryMeanSquare);
    // blockCount counts 100 ms steps, so % 10 picks one step per second.
    if (withRange && loudnessSampleCount >= shortTermLength && blockCount % 10 == 0)
        rangeChanged |= enterHistogram (rangeSums, rangeCounts, shortTermMeanSquare);
}

//==============================================================================
void LvlsProcessor::publishPeaksAndRms (const std::array<float, 4>& peaks, int numSamples, float peakHoldMs) noexcept
{
    // Shrinks the decaying peak by a factor of 10 per second; for example, 480 samples at 48000 Hz
    // give 10^-0.01, about 0.977.
    const auto decay = (float) std::pow (10.0, -(double) numSamples / sampleRate);
    const auto holdMs = peakHoldMs >= 0.0f ? std::min (peakHoldMs, 10000.0f) : 0.0f; // NaN holds nothing
    // Hold length in samples; 1000 ms at 48000 Hz gives 48000.
    const auto hold = (std::uint64_t) std::max (std::llround ((double) holdMs * sampleRate * 0.001), 0LL);
    const auto n = (std::uint64_t) numSamples;

    for (size_t j = 0; j < 4; ++j)
    {
        const auto p = peaks[j];
        decayingPeaks[j] = std::max (decay * decayingPeaks[j], p);
        // A peak at or above the held one restarts the full hold.
        if (p >= heldPeaks[j])
        {
            heldPeaks[j] = p;
            holdRemaining[j] = hold;
        }
        else if (holdRemaining[j] > n)
        {
            holdRemaining[j] -= n;
        }
        else
        {
            holdRemaining[j] = 0;
            // When the hold runs out, the held peak joins the decaying one.
            heldPeaks[j] = decayingPeaks[j];
        }
    }

    // Until the window has filled, RMS averages only what was pushed; for example, 4800 samples
    // into a 14400 window divide by 4800.
    const auto seen = (double) std::max (std::min (rmsWindowLength, rmsSampleCount), (std::uint64_t) 1);
    for (size_t j = 0; j < 4; ++j)
    {
        // The true-peak maxima stay linear and only ever rise.
        raiseToAtLeast (record[rec::maxTruePeak + j], peaks[j]);
        const auto peak = peakDecibels (decayingPeaks[j]);
        record[rec::decayingPeak + j].store (peak, std::memory_order_relaxed);
        record[rec::heldPeak + j].store (peakDecibels (heldPeaks[j]), std::memory_order_relaxed);
        storeMaximum (record[rec::maxDecayingPeak + j], peak);
        const auto rmsLevel = rmsDecibels (squareWindowSums[j].sum / seen);
        record[rec::rms + j].store (rmsLevel, std::memory_order_relaxed);
        storeMaximum (record[rec::maxRms + j], rmsLevel);
    }
}

void LvlsProcessor::publishWholeRun() noexcept
{
    for (size_t j = 0; j < 4; ++j)
    {
        const auto q = squareTotals[j] / (double) totalSampleCount;
        // Uses the same +3.0103 dB offset as rmsDecibels, but a zero mean square goes straight to
        // the floor.
        const auto level = q > 0.0 ? std::max ((float) (10.0 * std::log10 (q)) + 3.0103f, floorDecibels) : floorDecibels;
        record[rec::wholeRunRms + j].store (level, std::memory_order_relaxed);
    }
}

void LvlsProcessor::publishPolarity (bool wholeRun) noexcept
{
    // Negative sums are clamped to 0 before they are used.
    const auto positive = std::max (wholeRun ? positiveEnergyTotal : positiveEnergyWindow.sum, 0.0);
    const auto negative = std::max (wholeRun ? negativeEnergyTotal : negativeEnergyWindow.sum, 0.0);
    const auto energy = positive + negative;
    // For example, positive 3 and negative 1 give a balance of 50 and a share of 75.
    const auto balance = energy > 0.0 ? (float) (100.0 * (positive - negative) / energy) : 0.0f;
    const auto share = energy > 0.0 ? (float) std::clamp (100.0 * positive / energy, 0.0, 100.0) : -1.0f;
    record[rec::polarityBalance].store (balance, std::memory_order_relaxed);
    record[rec::positiveEnergy].store (share, std::memory_order_relaxed);
}

void LvlsProcessor::publishLoudness() noexcept
{
    const auto momentary = loudnessOf (momentaryMeanSquare);
    const auto shortTerm = loudnessOf (shortTermMeanSquare);
    record[rec::momentary].store (momentary, std::memory_order_relaxed);
    record[rec::shortTerm].store (shortTerm, std::memory_order_relaxed);

    if (integratedChanged)
    {
        // The gate sits 10 LU below the ungated loudness, per gatedLoudness.
        integratedLoudness = gatedLoudness (integratedSums, integratedCounts, -10.0f);
        integratedChanged = false;
    }
    record[rec::integrated].store (integratedLoudness, std::memory_order_relaxed);

    // The maxima wait for a filled window, so the initial zero mean square never counts as a
    // reading.
    if (loudnessSampleCount >= momentaryLength)
        storeMaximum (record[rec::maxMomentary], momentary);
    if (loudnessSampleCount >= shortTermLength)
        storeMaximum (record[rec::maxShortTerm], shortTerm);
    // The integrated maximum starts only once the gated result rises above the -120 floor.
    if (integratedLoudness > floorDecibels)
        storeMaximum (record[rec::maxIntegrated], integratedLoudness);
}
} // namespace wek::lvls
