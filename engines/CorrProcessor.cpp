/*
 * Computes per-bin stereo correlation from the stream's FFT frames and publishes the results in
 * lock-free atomic arrays, one slice per mode. On the realtime path, processRealtimeChunk
 * configures the stream and runRealtimeFrame smooths the selected measure through a per-mode
 * vectorised clone of smoothMeasure, keeping a running minimum. On the offline path,
 * processOfflineBlock first runs runFirstPassFrame, which accumulates the means of all three
 * measures in double. After beginOfflineMinimumPass sets minimumPass, it runs runMinimumPassFrame
 * instead, which keeps a ring of per-frame values for a moving average and lowers offlineMinimum.
 * Both paths share the stream, accumulatedFftSize, the published arrays and
 * minimumPublishedInSync, and both end each frame with publishFrame. reset and the clear helpers
 * set every value back to 1 (full correlation) and every sum to zero.
 */
#include "engines/CorrProcessor.h"

#include "engines/PublishedBins.h"
#include "engines/VectorClones.h"
#include "platform/host/BackgroundRelease.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace wek::corr
{
namespace
{
using fft::StereoFftStream;

/** Below this (on unnormalised FFT values) a product or energy counts as silence. */
constexpr float silenceThreshold = 1.0e-12f;

/** One realtime frame of one measure: smooths it into `average` and keeps `minimum` of the average.
    Always inlined, so that each mode's vector variants below compile it for their own target. */
template <int mode>
[[gnu::always_inline]] inline void smoothMeasure (const float* __restrict l, const float* __restrict r, int bins, float a,
                                                  float* __restrict average, float* __restrict minimum) noexcept
{
    // b is the weight of the new measure and a the weight of the old average. For example, with a
    // = 0.9, an average of 1 and m = 0, the average becomes 0.9.
    const auto b = 1.0f - a;
    for (int k = 0; k < bins; ++k)
    {
        // Bins are interleaved complex values: the real part of bin k sits at 2k and the imaginary
        // part at 2k + 1, so l and r hold at least 2 * bins floats.
        const auto lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
        const auto leftPower = lr * lr + li * li, rightPower = rr * rr + ri * ri;
        const auto cross = lr * rr + li * ri; // Re (L conj R)
        // Branch-free so that the loop vectorises: the division always runs (its result is dropped for
        // silent bins), on a divisor kept at or above the threshold.
        float m;
        if constexpr (mode == CorrProcessor::PHASE)
        {
            // Worked example: L = (1, 0) and R = (0, 1) give cross 0 and product 1, so m = 0 (90
            // degrees apart); R = (-1, 0) gives m = -1.
            const auto product = std::sqrt (leftPower) * std::sqrt (rightPower);
            const auto silent = product <= silenceThreshold;
            const auto ratio = cross / std::max (product, silenceThreshold);
            m = silent ? 1.0f : std::min (std::max (ratio, -1.0f), 1.0f);
        }
        else
        {
            // Since 2|L||R| never exceeds |L|^2 + |R|^2, FREQ lies in 0..1. For example, |L| = 1
            // and |R| = 0 give 0, and equal magnitudes give 1. SIGNED can reach -1 for opposite
            // phases.
            constexpr auto lowest = mode == CorrProcessor::FREQ ? 0.0f : -1.0f;
            const auto energy = leftPower + rightPower;
            const auto silent = energy <= silenceThreshold;
            const auto numerator = mode == CorrProcessor::FREQ ? 2.0f * std::sqrt (leftPower) * std::sqrt (rightPower)
                                                                : 2.0f * cross;
            const auto ratio = numerator / std::max (energy, silenceThreshold);
            m = silent ? 1.0f : std::min (std::max (ratio, lowest), 1.0f);
        }
        // A silent bin counts as fully correlated.
        average[k] += b * (m - average[k]); // (1 - a) m + a average, exact when m equals it
        // The minimum follows the smoothed average rather than the raw measure, so one dipping
        // frame lowers it by only b times the dip.
        minimum[k] = std::min (average[k], minimum[k]);
    }
}

WEK_VECTOR_CLONES void smoothPhase (const float* l, const float* r, int bins, float a, float* average, float* minimum) noexcept
{
    smoothMeasure<CorrProcessor::PHASE> (l, r, bins, a, average, minimum);
}

WEK_VECTOR_CLONES void smoothFrequency (const float* l, const float* r, int bins, float a, float* average, float* minimum) noexcept
{
    smoothMeasure<CorrProcessor::FREQ> (l, r, bins, a, average, minimum);
}

WEK_VECTOR_CLONES void smoothSigned (const float* l, const float* r, int bins, float a, float* average, float* minimum) noexcept
{
    smoothMeasure<CorrProcessor::SIGNED> (l, r, bins, a, average, minimum);
}

template <typename T>
std::unique_ptr<T[]> zeroed (std::size_t count)
{
    // The trailing () value-initialises the array, so every sum, count and float starts at zero.
    return std::unique_ptr<T[]> (new T[count]());
}
} // namespace

// Every array is allocated here: per-measure sums are maxBins long, while the working and
// published arrays are arraySize long and hold all modes at Bins offsets. The pass-2 histories
// stay empty until runMinimumPassFrame sizes them.
CorrProcessor::CorrProcessor()
    : offlinePhaseSums (zeroed<double> (maxBins)),
      offlineFrequencySums (zeroed<double> (maxBins)),
      offlineSignedSums (zeroed<double> (maxBins)),
      offlinePhaseCounts (zeroed<std::uint64_t> (maxBins)),
      offlineFrequencyCounts (zeroed<std::uint64_t> (maxBins)),
      offlineSignedCounts (zeroed<std::uint64_t> (maxBins)),
      offlineMinimum (zeroed<float> (arraySize)),
      movingMeasureSums (zeroed<double> (maxBins)),
      movingWeightSums (zeroed<double> (maxBins)),
      averageBins (fft::allocateAlignedFloats (arraySize)),
      minimumBins (fft::allocateAlignedFloats (arraySize)),
      publishedAverageBins (Bins::makePublished()),
      publishedMinimumBins (Bins::makePublished()),
      previousMinimum (fft::allocateAlignedFloats (maxBins))
{
    reset();
}

CorrProcessor::~CorrProcessor()
{
    // The moving window's history (frames times bins) and the offline sums are MB that the audio
    // thread has written: given back on a thread of their own.
    platform::releaseInBackground (std::move (measureHistory), std::move (weightHistory), std::move (offlinePhaseSums),
                                   std::move (offlineFrequencySums), std::move (offlineSignedSums), std::move (offlinePhaseCounts),
                                   std::move (offlineFrequencyCounts), std::move (offlineSignedCounts), std::move (offlineMinimum),
                                   std::move (movingMeasureSums), std::move (movingWeightSums));
}

void CorrProcessor::prepare (double sampleRate) noexcept
{
    // A zero or negative rate becomes 1 Hz, so the stream's rate is always positive.
    stream.sampleRate = std::max (sampleRate, 1.0);
    stream.clear();
    reset();
}

void CorrProcessor::reset() noexcept
{
    stream.clear();
    // 1 is the value a silent bin reads, so a fresh display shows full correlation.
    std::fill (averageBins.get(), averageBins.get() + arraySize, 1.0f);
    std::fill (minimumBins.get(), minimumBins.get() + arraySize, 1.0f);
    clearOfflinePasses();
    dsp::fillPublishedBins (publishedAverageBins.get(), 1.0f, (int) arraySize);
    dsp::fillPublishedBins (publishedMinimumBins.get(), 1.0f, (int) arraySize);
    minimumPublishedInSync.fill (true);
    // A size of 0 tells readers that no bins are valid; the counter bump below lets a polling
    // reader notice the reset even though no frame arrived.
    publishedFftSize.store (0, std::memory_order_release);
    accumulatedFftSize = 0;
    frameCounter.fetch_add (1);
}

void CorrProcessor::clearOfflinePasses() noexcept
{
    for (auto* sums : { offlinePhaseSums.get(), offlineFrequencySums.get(), offlineSignedSums.get() })
        std::fill (sums, sums + maxBins, 0.0);
    for (auto* counts : { offlinePhaseCounts.get(), offlineFrequencyCounts.get(), offlineSignedCounts.get() })
        std::fill (counts, counts + maxBins, std::uint64_t { 0 });
    // The minimum starts at 1, the highest value any measure reaches, so the first real value
    // always lowers it.
    std::fill (offlineMinimum.get(), offlineMinimum.get() + arraySize, 1.0f);
    clearMovingWindow();
    // Returns to pass 1: the next offline frame accumulates means again.
    minimumPass = false;
}

void CorrProcessor::clearMovingWindow() noexcept
{
    std::fill (movingMeasureSums.get(), movingMeasureSums.get() + maxBins, 0.0);
    std::fill (movingWeightSums.get(), movingWeightSums.get() + maxBins, 0.0);
    // clear() keeps the capacity: nothing is freed on the feeding thread.
    measureHistory.clear();
    weightHistory.clear();
    // Because windowFrames and historyBins are now 0 and frames is at least 1, the next pass-2
    // frame always rebuilds the ring.
    windowFrames = historyIndex = historyFill = historyBins = historyHop = 0;
}

void CorrProcessor::publishFrame (int fftSize) noexcept
{
    // The bins are written before this store and the counter changes after it, which is the order
    // readers rely on.
    publishedFftSize.store (fftSize, std::memory_order_release);
    frameCounter.fetch_add (1);
}

//==============================================================================
void CorrProcessor::processRealtimeChunk (const juce::AudioBuffer<float>& chunk, const RealtimeSettings& settings,
                                          bool playStart) noexcept
{
    if (settings.clearOnPlay && playStart)
        resetRequested.store (true);

    // exchange reads and clears the flag in one step, so a request arriving meanwhile is not lost.
    // It runs before the paused check so that a frozen display can still be reset.
    if (resetRequested.exchange (false))
        reset();

    if (paused.load())
        return;

    // An out-of-range index is clamped into 0..numSizes - 1.
    const auto sizeIndex = std::clamp (settings.sizeIndex, 0, StereoFftStream::numSizes - 1);
    const auto hop = StereoFftStream::overlapHop (StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex], settings.overlap);

    if (chunk.getNumChannels() < 1 || chunk.getNumSamples() < 1)
        return;

    const auto mode = std::clamp (settings.mode, 0, numModes - 1);
    // The coefficient is recomputed for each chunk from the hop, sample rate and averaging time,
    // so parameter changes take effect at the next chunk.
    const auto coefficient = StereoFftStream::averagingCoefficient (hop, stream.sampleRate, settings.averageTimeMs);
    stream.configure (sizeIndex, hop, StereoFftStream::hann);
    // For every frame the stream completes from this chunk, it calls runRealtimeFrame with the
    // mode and coefficient captured here.
    stream.push (chunk, [this, mode, coefficient] (int) { runRealtimeFrame (mode, coefficient); });
}

void CorrProcessor::runRealtimeFrame (int mode, float coefficient) noexcept
{
    const auto n = stream.getFftSize();
    // After a size change, bin k stands for another frequency, so every mode's working values
    // restart at 1. Clearing the in-sync flags makes the next frame publish whole minima.
    if (n != accumulatedFftSize)
    {
        // The published arrays keep their values until overwritten; publishedFftSize tells how many are valid.
        std::fill (averageBins.get(), averageBins.get() + arraySize, 1.0f);
        std::fill (minimumBins.get(), minimumBins.get() + arraySize, 1.0f);
        minimumPublishedInSync.fill (false);
        accumulatedFftSize = n;
    }

    // A real FFT of size n has n/2 + 1 bins from DC to Nyquist; for example, n = 4096 gives 2049.
    const auto bins = n / 2 + 1;
    // Only this mode's slice is touched; the other modes keep their values.
    auto* average = averageBins.get() + offset (mode);
    auto* minimum = minimumBins.get() + offset (mode);
    const auto* l = stream.getFrameLeft();
    const auto* r = stream.getFrameRight();

    // While the published minimum equals the working one, only the bins it lowered are stored: after
    // the first frames a running minimum changes in few places.
    auto& inSync = minimumPublishedInSync[(std::size_t) mode];
    // The snapshot is needed only for the changed-bin publish; when out of sync, the full publish
    // below replaces it.
    if (inSync)
        std::copy (minimum, minimum + bins, previousMinimum.get());

    switch (mode)
    {
        case FREQ: smoothFrequency (l, r, bins, coefficient, average, minimum); break;
        case SIGNED: smoothSigned (l, r, bins, coefficient, average, minimum); break;
        // mode has already been clamped, so default handles PHASE only.
        default: smoothPhase (l, r, bins, coefficient, average, minimum); break;
    }

    // The average moves in most bins every frame, so it is always published in full.
    dsp::publishBins (publishedAverageBins.get() + offset (mode), average, bins);
    if (inSync)
        dsp::publishChangedBins (publishedMinimumBins.get() + offset (mode), minimum, previousMinimum.get(), bins);
    else
        dsp::publishBins (publishedMinimumBins.get() + offset (mode), minimum, bins);
    // After either publish, the published minimum equals the working one.
    inSync = true;
    // The size and counter are updated after both arrays, so they follow the bins they describe.
    publishFrame (n);
}

//==============================================================================
void CorrProcessor::processOfflineBlock (const juce::AudioBuffer<float>& buffer, int fftSize, float overlap, Mode mode)
{
    if (resetRequested.exchange (false))
        reset();

    // n is the supported size actually used, which may differ from the requested fftSize.
    const auto sizeIndex = StereoFftStream::sizeIndexForFftSize (fftSize);
    const auto n = StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];
    const auto hop = StereoFftStream::overlapHop (n, overlap);

    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return;

    const auto clampedMode = std::clamp ((int) mode, 0, numModes - 1);
    // The offline passes write the published arrays directly, so a later realtime frame must
    // publish its minimum in full.
    minimumPublishedInSync.fill (false); // the offline passes publish from their own arrays
    stream.configure (sizeIndex, hop, StereoFftStream::hann);
    stream.push (buffer, [this, clampedMode, n] (int)
                 {
                     // minimumPass is set by beginOfflineMinimumPass and cleared by
                     // clearOfflinePasses.
                     if (minimumPass)
                         runMinimumPassFrame (clampedMode);
                     else
                         runFirstPassFrame();
                     // Publishing after every frame lets readers watch the result grow while the
                     // analysis runs.
                     publishFrame (n);
                 });
}

void CorrProcessor::runFirstPassFrame() noexcept
{
    const auto n = stream.getFftSize();
    if (n != accumulatedFftSize)
    {
        // Sums from another size belong to other frequencies, so all of them are dropped.
        clearOfflinePasses();
        accumulatedFftSize = n;
    }

    const auto* l = stream.getFrameLeft();
    const auto* r = stream.getFrameRight();
    auto* phaseOut = publishedAverageBins.get() + offset (PHASE);
    auto* frequencyOut = publishedAverageBins.get() + offset (FREQ);
    auto* signedOut = publishedAverageBins.get() + offset (SIGNED);

    for (int k = 0; k <= n / 2; ++k)
    {
        // The values are accumulated in double, so that long sums of small per-frame terms keep
        // their precision.
        const double lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
        const auto leftPower = lr * lr + li * li, rightPower = rr * rr + ri * ri;
        const auto energy = leftPower + rightPower;
        // A silent bin adds nothing, and its published values are left unchanged.
        if (energy <= 1.0e-12)
            continue; // a silent bin does not count

        const auto product = std::sqrt (leftPower) * std::sqrt (rightPower);
        const auto cross = lr * rr + li * ri;
        // PHASE and SIGNED count only when both channels have energy; FREQ also counts a one-sided
        // bin as 0. For example, L = (1, 0) and R = 0 add 0 to FREQ and nothing to the other two.
        if (product > 1.0e-12)
        {
            offlinePhaseSums[k] += std::clamp (cross / product, -1.0, 1.0);
            ++offlinePhaseCounts[k];
            offlineSignedSums[k] += std::clamp (2.0 * cross / energy, -1.0, 1.0);
            ++offlineSignedCounts[k];
        }
        offlineFrequencySums[k] += std::clamp (2.0 * product / energy, 0.0, 1.0);
        ++offlineFrequencyCounts[k];

        // A bin with no counted frame reads 1, like a silent bin.
        const auto mean = [] (double sum, std::uint64_t count) { return count > 0 ? (float) (sum / (double) count) : 1.0f; };
        // These relaxed stores are ordered for readers by the release store of publishedFftSize in
        // publishFrame.
        phaseOut[k].store (mean (offlinePhaseSums[k], offlinePhaseCounts[k]), std::memory_order_relaxed);
        frequencyOut[k].store (mean (offlineFrequencySums[k], offlineFrequencyCounts[k]), std::memory_order_relaxed);
        signedOut[k].store (mean (offlineSignedSums[k], offlineSignedCounts[k]), std::memory_order_relaxed);
    }
}

void CorrProcessor::beginOfflineMinimumPass() noexcept
{
    // Clearing the stream means pass 2 starts with no frame carried over from pass 1.
    stream.clear();
    clearMovingWindow();
    minimumPass = true;
    minimumPublishedInSync.fill (false);
    // Every mode's minimum starts at its pass-1 mean, across the whole arraySize, so a bin whose
    // moving average never goes lower keeps reading the mean.
    for (std::size_t i = 0; i < arraySize; ++i)
    {
        const auto mean = publishedAverageBins[i].load (std::memory_order_relaxed);
        offlineMinimum[i] = mean;
        publishedMinimumBins[i].store (mean, std::memory_order_relaxed);
    }
}

void CorrProcessor::restartOfflineSource() noexcept
{
    // The means and minima stay; only the stream position and the moving window start over.
    stream.restart();
    clearMovingWindow();
}

void CorrProcessor::runMinimumPassFrame (int mode)
{
    const auto n = stream.getFftSize();
    const auto hop = stream.getHop();
    const auto bins = n / 2 + 1;
    // This is ceil(n / hop): for n = 4096 and hop = 1000, (1000 + 4095) / 1000 = 5 frames, whose
    // 5000 samples cover one frame length.
    const auto frames = std::max (1, (hop + n - 1) / hop); // the frames overlapping one frame length

    // The ring is rebuilt when its shape changes. assign may allocate on this thread, and it
    // zeroes the rows so that early subtractions remove nothing.
    if (frames != windowFrames || bins != historyBins || hop != historyHop)
    {
        std::fill (movingMeasureSums.get(), movingMeasureSums.get() + maxBins, 0.0);
        std::fill (movingWeightSums.get(), movingWeightSums.get() + maxBins, 0.0);
        historyIndex = historyFill = 0;
        windowFrames = frames;
        historyBins = bins;
        historyHop = hop;
        measureHistory.assign ((std::size_t) frames * (std::size_t) bins, 0.0);
        weightHistory.assign ((std::size_t) frames * (std::size_t) bins, 0.0);
    }

    const auto* l = stream.getFrameLeft();
    const auto* r = stream.getFrameRight();
    // Row historyIndex holds the oldest frame once the ring is full; its values are subtracted
    // below before being overwritten.
    auto* measureRow = measureHistory.data() + (std::size_t) historyIndex * (std::size_t) bins;
    auto* weightRow = weightHistory.data() + (std::size_t) historyIndex * (std::size_t) bins;
    auto* lowest = offlineMinimum.get() + offset (mode);
    auto* published = publishedMinimumBins.get() + offset (mode);
    const auto lowerBound = mode == FREQ ? 0.0 : -1.0;
    // With frames = 4, historyFill is 0, 1 and 2 while the window fills, so the minimum is first
    // updated on the fourth frame.
    const auto windowFull = historyFill + 1 >= frames;

    for (int k = 0; k < bins; ++k)
    {
        const double lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
        const auto leftPower = lr * lr + li * li, rightPower = rr * rr + ri * ri;
        const auto energy = leftPower + rightPower;
        const auto product = std::sqrt (leftPower) * std::sqrt (rightPower);
        const auto cross = lr * rr + li * ri;

        // PHASE averages the per-frame cosine; FREQ and SIGNED weight each frame by its energy.
        double x = 0.0, w = 0.0;
        // For PHASE, x / w is a plain mean of cosines. For FREQ and SIGNED, the ratio of sums is
        // an energy-weighted mean: a frame with energy 2 and measure 1 plus a frame with energy
        // 0.5 and measure 0 give 2 / 2.5 = 0.8.
        if (mode == PHASE)
        {
            if (product > 1.0e-12)
                x = std::clamp (cross / product, -1.0, 1.0), w = 1.0;
        }
        else if (energy > 1.0e-12)
        {
            x = mode == FREQ ? 2.0 * product : 2.0 * cross;
            w = energy;
        }

        // Each running sum gains the new value and loses the value leaving the ring, so updating a
        // bin costs the same whatever the window length.
        movingMeasureSums[k] += x - measureRow[k];
        movingWeightSums[k] += w - weightRow[k];
        measureRow[k] = x;
        weightRow[k] = w;

        // A bin with no weight across the window keeps its previous minimum.
        if (windowFull && movingWeightSums[k] > 1.0e-12)
        {
            const auto value = (float) std::clamp (movingMeasureSums[k] / movingWeightSums[k], lowerBound, 1.0);
            lowest[k] = std::min (value, lowest[k]);
            // The lowest value so far is published, not the current moving average.
            published[k].store (lowest[k], std::memory_order_relaxed);
        }
    }

    historyIndex = (historyIndex + 1) % frames;
    // historyFill stops at frames, so windowFull stays true from then on.
    historyFill = std::min (frames, historyFill + 1);
}
} // namespace wek::corr
