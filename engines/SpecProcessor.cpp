#include "engines/SpecProcessor.h"

#include "engines/FastDecibels.h"
#include "engines/PublishedBins.h"
#include "engines/VectorClones.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace wek::spec
{
namespace
{
using fft::StereoFftStream;
using dsp::silenceDecibels;

constexpr std::array<int, 5> timeOversamplingFactors { 1, 2, 4, 8, 16 };

constexpr auto stride = (std::size_t) SpecProcessor::binStride;

/** Squared amplitudes of the five channel views of one bin, each times the squared amplitude scale. */
struct ViewPowers
{
    float st, left, right, mid, side;
};

inline ViewPowers viewPowers (const float* l, const float* r, int k, float scaleSquared) noexcept
{
    const auto lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
    const auto sumRe = lr + rr, sumIm = li + ri, differenceRe = lr - rr, differenceIm = li - ri;
    const auto left = (lr * lr + li * li) * scaleSquared;
    const auto right = (rr * rr + ri * ri) * scaleSquared;
    // ST is the mean of the two amplitudes, not of the powers.
    const auto stereo = 0.5f * (std::sqrt (left) + std::sqrt (right));
    const auto quarter = 0.25f * scaleSquared;
    return { stereo * stereo, left, right, (sumRe * sumRe + sumIm * sumIm) * quarter,
             (differenceRe * differenceRe + differenceIm * differenceIm) * quarter };
}

/** The five views' levels of one bin in dB. */
inline std::array<float, numChannelViews> viewLevels (const float* l, const float* r, int k, float scaleSquared) noexcept
{
    const auto p = viewPowers (l, r, k, scaleSquared);
    return { dsp::powerToDecibels (p.st), dsp::powerToDecibels (p.left), dsp::powerToDecibels (p.right),
             dsp::powerToDecibels (p.mid), dsp::powerToDecibels (p.side) };
}

/** One live frame: the views' levels averaged into `average` (weight a of the old value) and held
    in `maximum`, and with `publish` the results stored in `publishedAverage` and `publishedMaximum`
    as well; all hold the five views at multiples of `stride`. */
template <bool publish>
[[gnu::always_inline]] inline void averageAndHoldBins (const float* __restrict l, const float* __restrict r, int bins,
                                                       float scaleSquared, float a, float* __restrict average,
                                                       float* __restrict maximum, float* __restrict publishedAverage,
                                                       float* __restrict publishedMaximum) noexcept
{
    const auto b = 1.0f - a;
    for (int k = 0; k < bins; ++k)
    {
        const auto x = viewLevels (l, r, k, scaleSquared);
        for (std::size_t v = 0; v < numChannelViews; ++v)
        {
            const auto index = v * stride + (std::size_t) k;
            const auto mean = average[index];
            // (1 - a) x + a mean, exact when x equals the mean (-300 stays -300)
            const auto newMean = mean + b * (x[v] - mean);
            const auto held = std::max (x[v], maximum[index]);
            average[index] = newMean;
            maximum[index] = held;
            if constexpr (publish)
            {
                publishedAverage[index] = newMean;
                publishedMaximum[index] = held;
            }
        }
    }
}

WEK_VECTOR_CLONES
void averageHoldAndPublish (const float* __restrict l, const float* __restrict r, int bins, float scaleSquared, float a,
                            float* __restrict average, float* __restrict maximum, float* __restrict publishedAverage,
                            float* __restrict publishedMaximum) noexcept
{
    averageAndHoldBins<true> (l, r, bins, scaleSquared, a, average, maximum, publishedAverage, publishedMaximum);
}

WEK_VECTOR_CLONES
void averageAndHold (const float* __restrict l, const float* __restrict r, int bins, float scaleSquared, float a,
                     float* __restrict average, float* __restrict maximum) noexcept
{
    averageAndHoldBins<false> (l, r, bins, scaleSquared, a, average, maximum, nullptr, nullptr);
}

/** One spectrogram sub-frame: the views' levels replace (first sub-frame of a row) or raise the
    accumulator, which holds the five views at multiples of `stride`. */
WEK_VECTOR_CLONES
void accumulateMaximum (const float* __restrict l, const float* __restrict r, int bins, float scaleSquared, bool first,
                        float* __restrict accumulator) noexcept
{
    // min with -inf forgets the previous row; min with +inf keeps the accumulator.
    const auto limit = first ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    for (int k = 0; k < bins; ++k)
    {
        const auto x = viewLevels (l, r, k, scaleSquared);
        for (std::size_t v = 0; v < numChannelViews; ++v)
        {
            auto& held = accumulator[v * stride + (std::size_t) k];
            held = std::max (x[v], std::min (held, limit));
        }
    }
}

/** One offline mean frame: the views' powers added to `sums` (in double) and their levels held in
    `maximum`; both hold the five views at multiples of `stride`. */
WEK_VECTOR_CLONES
void sumAndHold (const float* __restrict l, const float* __restrict r, int bins, float scaleSquared, double* __restrict sums,
                 float* __restrict maximum) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        const auto p = viewPowers (l, r, k, scaleSquared);
        const std::array<float, numChannelViews> powers { p.st, p.left, p.right, p.mid, p.side };
        for (std::size_t v = 0; v < numChannelViews; ++v)
        {
            const auto index = v * stride + (std::size_t) k;
            sums[index] += (double) powers[v];
            maximum[index] = std::max (dsp::powerToDecibels (powers[v]), maximum[index]);
        }
    }
}

/** The dB of the RMS amplitudes of `count` bins from their power sums over `frames` frames; a mean
    power that rounds to 0 as a float reads -300. */
WEK_VECTOR_CLONES
void meanLevels (const double* __restrict sums, double frames, int count, float* __restrict levels) noexcept
{
    for (int k = 0; k < count; ++k)
        levels[k] = dsp::powerToDecibels ((float) std::max (sums[k] / frames, 0.0));
}

/** Squared amplitude scale of a frame: (factor / (max (g, 1e-12) N))^2 with factor 2 for the live
    and mean spectra and 1 for the spectrogram. */
float scaleSquared (float factor, float windowGain, int fftSize) noexcept
{
    const auto scale = factor / (std::max (windowGain, 1.0e-12f) * (float) fftSize);
    return scale * scale;
}

void fill (float* values, float value, std::size_t count) noexcept
{
    std::fill (values, values + count, value);
}

/** Copies bins `from` to the end of every view's part of an array. */
void copyViewTails (const float* source, float* destination, int from) noexcept
{
    for (int v = 0; v < numChannelViews; ++v)
    {
        const auto first = (std::size_t) v * stride + (std::size_t) from;
        std::copy (source + first, source + (std::size_t) (v + 1) * stride, destination + first);
    }
}
} // namespace

SpecProcessor::SpecProcessor()
    : liveAverageBins (fft::allocateAlignedFloats (arraySize)),
      liveMaximumBins (fft::allocateAlignedFloats (arraySize)),
      mapAccumulatorBins (fft::allocateAlignedFloats (arraySize)),
      mapRowBins (Bins::makePublished()),
      offlinePowerSums (new double[arraySize]())
{
    reset();
}

void SpecProcessor::prepare (double sampleRate) noexcept
{
    liveStream.sampleRate = mapStream.sampleRate = std::max (sampleRate, 1.0);
    liveStream.clear();
    mapStream.clear();
    reset();
}

void SpecProcessor::reset() noexcept
{
    liveStream.clear();
    mapStream.clear();
    fill (liveAverageBins.get(), silenceDecibels, arraySize);
    fill (liveMaximumBins.get(), silenceDecibels, arraySize);
    resetMapState();
    std::fill (offlinePowerSums.get(), offlinePowerSums.get() + arraySize, 0.0);
    offlineFrameCount = 0;
    liveFftSize = 0;
    publishWorkingSpectra();

    resetGeneration.fetch_add (1);
    liveFrameCounter.fetch_add (1);
    mapRowCounter.fetch_add (1);
}

void SpecProcessor::resetRealtimeState() noexcept
{
    fill (liveAverageBins.get(), silenceDecibels, arraySize);
    publishWorkingSpectra();
}

void SpecProcessor::resetMapState() noexcept
{
    dsp::fillPublishedBins (mapRowBins.get(), silenceDecibels, (int) arraySize);
    fill (mapAccumulatorBins.get(), silenceDecibels, arraySize);
    mapSubFrameCount = 0;
    mapAccumulatedFftSize = 0;
    publishedMapFftSize.store (0, std::memory_order_release);
}

void SpecProcessor::resetMaximums() noexcept
{
    fill (liveMaximumBins.get(), silenceDecibels, arraySize);
}

void SpecProcessor::publishWorkingSpectra() noexcept
{
    auto* frame = liveFrames.beginFrame();
    livePublicationPending = frame == nullptr;
    if (frame == nullptr)
        return;
    std::copy (liveAverageBins.get(), liveAverageBins.get() + arraySize, frame);
    std::copy (liveMaximumBins.get(), liveMaximumBins.get() + arraySize, frame + arraySize);
    liveFrames.publish (liveFftSize);
    publishedLiveFftSize.store (liveFftSize, std::memory_order_release);
}

void SpecProcessor::publishLiveLevels (int fftSize, const std::function<float (int view, bool maximum, int bin)>& level)
{
    auto* frame = liveFrames.beginFrame();
    if (frame == nullptr)
        return;
    const auto bins = fftSize >= 1 ? std::min (fftSize / 2 + 1, maxBins) : 0;
    for (int v = 0; v < numChannelViews; ++v)
        for (int k = 0; k < maxBins; ++k)
        {
            frame[offset (v) + (std::size_t) k] = k < bins ? level (v, false, k) : silenceDecibels;
            frame[arraySize + offset (v) + (std::size_t) k] = k < bins ? level (v, true, k) : silenceDecibels;
        }
    liveFrames.publish (fftSize);
    publishedLiveFftSize.store (fftSize, std::memory_order_release);
    liveFrameCounter.fetch_add (1);
}

int SpecProcessor::mapTimeOversamplingFactor (int index) noexcept
{
    return timeOversamplingFactors[(std::size_t) std::clamp (index, 0, (int) timeOversamplingFactors.size() - 1)];
}

void SpecProcessor::startNewPass() noexcept
{
    liveStream.clear();
    mapStream.clear();
    resetRealtimeState();
    resetMapState();
    liveFrameCounter.fetch_add (1);
    mapRowCounter.fetch_add (1);
}

//==============================================================================
void SpecProcessor::processRealtimeChunk (const juce::AudioBuffer<float>& chunk, const RealtimeSettings& settings,
                                          bool playStart) noexcept
{
    mapView.store (settings.mapView, std::memory_order_relaxed);

    if (playStart)
        (settings.clearOnPlay ? resetRequested : newPassRequested).store (true);

    // An empty chunk leaves pending requests pending.
    if (chunk.getNumChannels() < 1 || chunk.getNumSamples() < 1)
        return;

    const auto resetWasRequested = resetRequested.exchange (false);
    const auto newPassWasRequested = newPassRequested.exchange (false);
    if (resetWasRequested)
        reset();
    else if (newPassWasRequested)
        startNewPass();

    const auto mapSelected = settings.mapView;
    if (mapSelected != lastMapView)
    {
        startNewPass();
        lastMapView = mapSelected;
        if (! mapSelected)
            mapTimeOverlapIndex = -1;
    }

    // Readers held every spare frame when the last live data came: it is published now.
    if (livePublicationPending)
    {
        publishWorkingSpectra();
        if (! livePublicationPending)
            liveFrameCounter.fetch_add (1);
    }

    // Requests and view switches above are carried out even while frozen.
    if (paused.load())
        return;

    const auto sizeIndex = std::clamp (settings.sizeIndex, 0, StereoFftStream::numSizes - 1);
    const auto fftSize = StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];

    if (! mapSelected)
    {
        const auto hop = StereoFftStream::overlapHop (fftSize, settings.overlap);
        liveStream.configure (sizeIndex, hop, StereoFftStream::hann);
        const auto coefficient = StereoFftStream::averagingCoefficient (hop, liveStream.sampleRate, settings.averageTimeMs);
        liveStream.push (chunk, [this, coefficient] (int) { runLiveFrame (coefficient); });
        return;
    }

    const auto timeOverlapIndex = std::clamp (settings.timeOverlapIndex, 0, (int) timeOversamplingFactors.size() - 1);
    if (timeOverlapIndex != mapTimeOverlapIndex)
    {
        mapStream.clear();
        resetMapState();
        mapTimeOverlapIndex = timeOverlapIndex;
        mapRowCounter.fetch_add (1);
    }

    // A row every N/8 samples at every factor; the factor sets how many sub-frames it spans.
    mapTimeOversampling = mapTimeOversamplingFactor (timeOverlapIndex);
    const auto mapHop = std::max (1, std::max (1, fftSize / 8) / mapTimeOversampling);
    mapStream.configure (sizeIndex, mapHop, StereoFftStream::gaussian);
    mapStream.push (chunk, [this] (int) { runMapSubFrame(); });
}

void SpecProcessor::runLiveFrame (float coefficient) noexcept
{
    const auto n = liveStream.getFftSize();
    if (n != liveFftSize)
    {
        fill (liveAverageBins.get(), silenceDecibels, arraySize);
        resetMaximums();
        liveFftSize = n;
    }

    const auto bins = n / 2 + 1;
    const auto c = scaleSquared (2.0f, liveStream.getWindowGain (liveStream.getSizeIndex(), StereoFftStream::hann), n);
    const auto* l = liveStream.getFrameLeft();
    const auto* r = liveStream.getFrameRight();
    auto* average = liveAverageBins.get();
    auto* maximum = liveMaximumBins.get();

    // The frame is computed straight into a free published slot as well, so publishing costs no
    // second pass over the bins.
    auto* frame = liveFrames.beginFrame();
    if (frame == nullptr)
    {
        averageAndHold (l, r, bins, c, coefficient, average, maximum);
        livePublicationPending = true;
        return;
    }

    averageHoldAndPublish (l, r, bins, c, coefficient, average, maximum, frame, frame + arraySize);
    // Beyond N/2 a slot last published at another size may hold other values; the working arrays
    // hold -300 there since the size was set.
    if (liveFrames.fillingSize() != n)
    {
        copyViewTails (average, frame, bins);
        copyViewTails (maximum, frame + arraySize, bins);
    }
    liveFrames.publish (n);
    livePublicationPending = false;
    publishedLiveFftSize.store (n, std::memory_order_release);
    liveFrameCounter.fetch_add (1);
}

void SpecProcessor::runMapSubFrame() noexcept
{
    const auto n = mapStream.getFftSize();
    if (n != mapAccumulatedFftSize)
    {
        fill (mapAccumulatorBins.get(), silenceDecibels, arraySize);
        mapSubFrameCount = 0;
        mapAccumulatedFftSize = n;
    }

    const auto bins = n / 2 + 1;
    const auto c = scaleSquared (1.0f, mapStream.getWindowGain (mapStream.getSizeIndex(), StereoFftStream::gaussian), n);
    auto* accumulator = mapAccumulatorBins.get();
    accumulateMaximum (mapStream.getFrameLeft(), mapStream.getFrameRight(), bins, c, mapSubFrameCount == 0, accumulator);

    if (++mapSubFrameCount >= std::max (mapTimeOversampling, 1))
    {
        for (int v = 0; v < numChannelViews; ++v)
            dsp::publishBins (mapRowBins.get() + offset (v), accumulator + offset (v), bins);
        mapSubFrameCount = 0;
        publishedMapFftSize.store (n, std::memory_order_release);
        mapRowCounter.fetch_add (1);
    }
}

//==============================================================================
void SpecProcessor::processOfflineMeanBlock (const juce::AudioBuffer<float>& buffer, int fftSize, float overlap) noexcept
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1)
        return;

    if (resetRequested.exchange (false))
        reset();

    const auto sizeIndex = StereoFftStream::sizeIndexForFftSize (fftSize);
    const auto n = StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];
    liveStream.configure (sizeIndex, StereoFftStream::overlapHop (n, overlap), StereoFftStream::hann);
    std::uint64_t frames = 0;
    liveStream.push (buffer, [this, &frames] (int)
                     {
                         runOfflineMeanFrame();
                         ++frames;
                     });

    // Nobody reads an offline processor while its analysis runs, so the mean is published once per
    // block, after its last frame, instead of after every frame.
    if (frames > 0)
        publishOfflineMean (frames);
}

void SpecProcessor::runOfflineMeanFrame() noexcept
{
    const auto n = liveStream.getFftSize();
    if (n != liveFftSize)
    {
        std::fill (offlinePowerSums.get(), offlinePowerSums.get() + arraySize, 0.0);
        offlineFrameCount = 0;
        resetMaximums();
        liveFftSize = n;
    }

    ++offlineFrameCount;
    const auto c = scaleSquared (2.0f, liveStream.getWindowGain (liveStream.getSizeIndex(), StereoFftStream::hann), n);
    sumAndHold (liveStream.getFrameLeft(), liveStream.getFrameRight(), n / 2 + 1, c, offlinePowerSums.get(), liveMaximumBins.get());
}

void SpecProcessor::publishOfflineMean (std::uint64_t frames) noexcept
{
    const auto n = liveFftSize;
    const auto bins = n / 2 + 1;
    const auto count = (double) offlineFrameCount;
    auto* frame = liveFrames.beginFrame();
    if (frame == nullptr)
        return; // only while readers hold both spare frames of an analysis still running; the next block publishes
    const auto sameSize = liveFrames.fillingSize() == n;
    for (int v = 0; v < numChannelViews; ++v)
    {
        // Bins beyond N/2 read -300 in both arrays, as in the working maximum.
        auto* average = frame + offset (v);
        auto* maximum = frame + arraySize + offset (v);
        meanLevels (offlinePowerSums.get() + offset (v), count, bins, average);
        const auto* held = liveMaximumBins.get() + offset (v);
        std::copy (held, held + (sameSize ? bins : stride), maximum);
        if (! sameSize)
            fill (average + bins, silenceDecibels, stride - (std::size_t) bins);
    }
    liveFrames.publish (n);
    publishedLiveFftSize.store (n, std::memory_order_release);
    liveFrameCounter.fetch_add (frames);
}

void SpecProcessor::restartOfflineStreams() noexcept
{
    liveStream.restart();
    mapStream.restart();
}

void SpecProcessor::processOfflineMapBlock (const juce::AudioBuffer<float>& buffer, int fftSize, int hop,
                                            const std::function<void (const fft::StereoFftFrame&)>& onFrame)
{
    if (buffer.getNumChannels() < 1 || buffer.getNumSamples() < 1 || ! onFrame)
        return;

    const auto sizeIndex = StereoFftStream::sizeIndexForFftSize (fftSize);
    mapStream.configure (sizeIndex, std::max (hop, 1), StereoFftStream::gaussian);
    // Frames from the first hop on: without it the first N/2 samples of every source would never
    // be the centre of a frame, and a source shorter than N/2 would give no frame at all.
    if (mapStream.getFilled() == 0)
        mapStream.primeWithSilence();
    mapStream.push (buffer, [this, &onFrame] (int consumed) { onFrame (mapStream.getFrame (consumed)); });
}
} // namespace wek::spec
