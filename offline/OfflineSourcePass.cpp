/*
 * Reads source segments as stereo, replaces non-finite samples with zeros and feeds them to the
 * analysis engines along one of two paths. SourceMainPass brings the segment to the run's analysis
 * rate, resampling when the rates differ from a window of source samples that is silent outside
 * the segment. It then applies the gain, cleans the block, passes it to processBlock and, with
 * scope settings, gives every sample a scope column by its timeline time.
 * analyseMapSourceSegmentDirect keeps the reader's rate, derives a hop from the map's columns and
 * overlap, and readSpectrogramFrames files each FFT frame under the column of its centre.
 */
#include "offline/OfflineSourcePass.h"

#include "engines/ApproximatelyEqual.h"
#include "offline/BandlimitedResampler.h"
#include "offline/OfflineAccumulation.h"
#include "offline/ScopAccumulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wek::offline
{
// Decides whether SourceMainPass reads directly or resamples.
bool sampleRatesMatch (double a, double b) noexcept { return wek::dsp::approximatelyEqual (a, b); }

// destinations must hold two channels of numSamples each; after a mono read the right channel is a
// copy of the left.
bool readStereo (juce::AudioFormatReader& reader, float* const* destinations, std::int64_t startSample, int numSamples)
{
    if (reader.numChannels < 1)
        return false;
    // A request for no samples succeeds without touching the reader; readSpectrogramFrames asks
    // for none on blocks lying wholly after the segment's end.
    if (numSamples <= 0)
        return true;
    if (! reader.read (destinations, 2, startSample, numSamples))
        return false;
    // A mono source is heard on both sides: its side signal is silence, its correlation +1.
    if (reader.numChannels == 1)
        std::copy_n (destinations[0], (std::size_t) numSamples, destinations[1]);
    return true;
}

namespace
{
void zeroNonFiniteSamples (float* samples, int numSamples) noexcept
{
    // Every sample is stored back, so that the loop runs in vectors.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = samples[i];
        samples[i] = std::isfinite (sample) ? sample : 0.0f;
    }
}
} // namespace

// Only the first numSamples of each channel are cleaned; the rest of the buffer is left as it is.
void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        zeroNonFiniteSamples (buffer.getWritePointer (channel), numSamples);
}

// The first of the spectrum, correlation and level rates that an engine has recorded; before any
// block has been fed, the source's own rate, which then becomes the run's rate.
double analysisRateFor (const AnalysisResult& result, double sourceRate) noexcept
{
    if (result.specSampleRate > 0.0)
        return result.specSampleRate;
    if (result.corrSampleRate > 0.0)
        return result.corrSampleRate;
    if (result.lvlsSampleRate > 0.0)
        return result.lvlsSampleRate;
    return sourceRate;
}

//==============================================================================
SourceMainPass::SourceMainPass (AnalysisResult& r, juce::AudioFormatReader& source, const SourceSegment& s, double rate, std::uint64_t c)
    : result (r), reader (source), segment (s), analysisRate (rate), columns (c)
{
    // ratio is source samples per output sample: a 96000 Hz source analysed at 48000 Hz has ratio
    // 2, so a segment of 96000 samples gives an outputLength of 48000.
    ratio = reader.sampleRate / analysisRate;
    direct = sampleRatesMatch (reader.sampleRate, analysisRate);
    const auto length = segment.length();

    if (direct)
    {
        outputLength = length;
    }
    else
    {
        // Outside this range, or with a non-finite ratio, readable is false and run returns
        // skipped without reading anything.
        readable = std::isfinite (ratio) && ratio <= maximumResamplingRatio && ratio >= 1.0 / maximumResamplingRatio;
        if (! readable)
            return;
        outputLength = std::max<std::int64_t> (1, std::llround ((double) length / ratio));
        level = BandlimitedResampler::levelForStep (ratio);
        // Both windows start on a 64-byte boundary, so that the kernel can read whole cache lines of
        // both (see BandlimitedResampler::interpolate).
        constexpr std::size_t lineFloats = 64 / sizeof (float);
        // Each window holds the source span of one full output block, ratio × offlineReadBlockSize
        // samples, plus a fixed margin.
        const auto windowFloats = (std::size_t) std::ceil (ratio * offlineReadBlockSize) + 130;
        // Rounded up to whole 16-float lines so that the second window is aligned like the first:
        // 8323 floats give a stride of 8336.
        const auto stride = (windowFloats + lineFloats - 1) / lineFloats * lineFloats;
        scratch.assign (2 * stride + lineFloats, 0.0f);
        // The floats to skip from the vector's start to the next 64-byte boundary; the extra line
        // allocated in scratch leaves room for them.
        const auto skip = (lineFloats - (reinterpret_cast<std::uintptr_t> (scratch.data()) / sizeof (float)) % lineFloats) % lineFloats;
        windows[0] = scratch.data() + skip;
        windows[1] = windows[0] + stride;
    }
    // Sized once for a full block, so that readBlock's later resizes to shorter lengths reuse this
    // allocation.
    block.setSize (2, offlineReadBlockSize);
}

bool SourceMainPass::readBlock (std::int64_t offset, int length)
{
    // avoidReallocating keeps the constructor's allocation; the content is not kept, since every
    // sample is overwritten below.
    block.setSize (2, length, false, false, true);
    if (direct)
        return readStereo (reader, block.getArrayOfWritePointers(), segment.startSample + offset, length);

    // The window of source positions k..l-1 the kernel reads; what lies outside the segment is silence.
    const auto v = (double) offset * ratio + (double) segment.startSample;
    const auto k = (std::int64_t) std::floor (v) - BandlimitedResampler::tapsBefore;
    const auto l = (std::int64_t) std::floor ((double) (length - 1) * ratio + v) + 65;
    const auto windowLength = (int) (l - k);
    // readFrom and readTo bound the part of the window inside the segment; both are clamped to the
    // window, so a window wholly before or after the segment reads nothing and stays silent.
    const auto readFrom = (int) std::clamp<std::int64_t> (segment.startSample - k, 0, windowLength);
    const auto readTo = (int) std::clamp<std::int64_t> (segment.endSample - k, readFrom, windowLength);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* window = windows[channel];
        // The parts of the window outside the segment are zeroed on both channels, so the kernel
        // reads silence there rather than what an earlier block left.
        std::fill (window, window + readFrom, 0.0f);
        std::fill (window + readTo, window + windowLength, 0.0f);
    }
    if (readTo > readFrom)
    {
        float* at[] = { windows[0] + readFrom, windows[1] + readFrom };
        if (! readStereo (reader, at, k + readFrom, readTo - readFrom))
            return false;
        // Cleaned before the kernel so that one bad sample cannot spread over 128 outputs.
        for (auto* window : at)
            zeroNonFiniteSamples (window, readTo - readFrom);
    }
    const float* const windowsToRead[] = { windows[0], windows[1] };
    // The kernel starts at v − k within the window and steps ratio source samples per output,
    // writing length samples per channel into block.
    BandlimitedResampler::interpolate (BandlimitedResampler::getKernelTable(), level, windowsToRead, 2, windowLength, v - (double) k, ratio,
                                       block.getArrayOfWritePointers(), length);
    return true;
}

SourceOutcome SourceMainPass::run (const PageFlags& feed, const LvlsConfig& lvlsConfig, const ScopSettings* scopSettings,
                                   const CancellationCheck& shouldCancel, const SourceProgress& progress)
{
    // A segment whose resampling ratio was out of range is skipped, not failed, so the caller goes
    // on with its other sources.
    if (! readable)
        return SourceOutcome::skipped;

    // Fresh filters per source, so that no source inherits the ringing of the one before.
    std::unique_ptr<wek::dsp::LinkwitzRileyCrossover> crossover;
    std::unique_ptr<wek::scop::SlopeCompensator> compensator;
    if (scopSettings != nullptr)
    {
        crossover = std::make_unique<wek::dsp::LinkwitzRileyCrossover>();
        compensator = std::make_unique<wek::scop::SlopeCompensator>();
        prepareScopFilters (*crossover, *compensator, analysisRate, scopSettings->frequencies, scopSettings->crossoverCount,
                            scopSettings->slope);
        // One column index per output sample of a block.
        scopColumns.assign (offlineReadBlockSize, 0);
    }

    // Example: an outputLength of 10000 read in blocks of 4096 gives blocks of 4096, 4096 and 1808
    // samples.
    for (std::int64_t offset = 0; offset < outputLength; offset += offlineReadBlockSize)
    {
        if (shouldCancel())
            return SourceOutcome::failed;
        const auto length = (int) std::min<std::int64_t> (offlineReadBlockSize, outputLength - offset);
        if (! readBlock (offset, length))
            return SourceOutcome::failed;
        if (segment.gain != 1.0f)
        {
            // A non-finite sample meets the gain as +0 (an infinity times a negative gain would
            // otherwise leave -0 rather than +0 once zeroed).
            zeroNonFinite (block, length);
            block.applyGain (0, length, segment.gain);
        }
        // Also catches a kernel sum or a gain that overflowed.
        zeroNonFinite (block, length);
        processBlock (result, block, analysisRate, feed.spectrum, feed.correlation, feed.levels, lvlsConfig);

        if (crossover != nullptr)
        {
            const auto duration = result.timelineDuration;
            for (int y = 0; y < length; ++y)
            {
                // The source position of output sample y, mapped through the segment to a timeline
                // fraction and a column: with 100 columns over a 10 s timeline from 0, a sample at
                // 2.55 s lands in column 25; a fraction of 1 or more stays in column 99, and a
                // zero duration puts every sample in column 0.
                const auto position = (double) offset * ratio + (double) segment.startSample + (double) y * ratio;
                const auto f = duration > 0.0 ? (segment.timeOf (position) - result.timelineStart) / duration : 0.0;
                scopColumns[(std::size_t) y] = std::min<std::uint64_t> (columns - 1, (std::uint64_t) (std::max (f, 0.0) * (double) columns));
            }
            accumulateScopBlock (result, *crossover, *compensator, scopColumns.data(), block.getReadPointer (0), block.getReadPointer (1),
                                 length);
        }
        // Reports the fraction of the output read, reaching 1 after the last block.
        progress ((double) (offset + length) / (double) outputLength);
    }
    return SourceOutcome::analysed;
}

//==============================================================================
bool readSpectrogramFrames (AnalysisResult& result, SpectrogramMapWriter& writer, juce::AudioFormatReader& reader,
                            std::int64_t startSample, std::int64_t endSample, int hop,
                            const std::function<std::uint64_t (std::int64_t)>& columnOf, const CancellationCheck& shouldCancel,
                            const SourceProgress& progress)
{
    // The FFT size the stream runs for this request: the supported size that sizeIndexForFftSize
    // picks for it.
    const auto requested = (int) std::min<std::uint32_t> (result.specFftSize, 1u << 30);
    const auto fftSize = wek::fft::StereoFftStream::supportedFftSizes[(std::size_t) wek::fft::StereoFftStream::sizeIndexForFftSize (requested)];
    // Reading runs half an FFT past the segment's end, with zeros after endSample, so that frames
    // centred up to the segment's last sample are completed.
    const auto stop = endSample + fftSize / 2;
    const auto length = endSample - startSample;
    const auto rate = reader.sampleRate;

    juce::AudioBuffer<float> block (2, offlineReadBlockSize);
    std::int64_t p = startSample;
    const auto onFrame = [&] (const wek::fft::StereoFftFrame& frame)
    {
        // frame.endOffset is counted from p, the start of the block being fed when the frame
        // completes; the centre lies half the frame's size before its end.
        const auto centre = p + frame.endOffset - frame.fftSize / 2;
        // Frames centred in the silence after the segment (or before it) belong to no column.
        if (centre < startSample || centre >= endSample)
            return;
        writer.addFrameAtColumn (frame, rate, columnOf (centre));
    };

    for (; p < stop; p += offlineReadBlockSize)
    {
        if (shouldCancel())
            return false;
        const auto blockLength = (int) std::min<std::int64_t> (offlineReadBlockSize, stop - p);
        block.setSize (2, blockLength, false, false, true);
        block.clear();
        // Samples past endSample stay cleared; toRead is 0 for blocks lying wholly in the padding
        // after the segment.
        const auto toRead = (int) std::min<std::int64_t> (std::max<std::int64_t> (endSample - p, 0), blockLength);
        if (! readStereo (reader, block.getArrayOfWritePointers(), p, toRead))
            return false;
        zeroNonFinite (block, toRead);
        result.spec->processOfflineMapBlock (block, requested, hop, onFrame);
        // Progress is capped at endSample, so the padding after the segment does not push it past
        // 1.
        progress ((double) (std::min (p + blockLength, endSample) - startSample) / (double) length);
    }
    return true;
}

SourceOutcome analyseMapSourceSegmentDirect (AnalysisResult& result, SpectrogramMapWriter& writer, juce::AudioFormatReader& reader,
                                             const SourceSegment& segment, const CancellationCheck& shouldCancel,
                                             const SourceProgress& progress)
{
    const auto rate = reader.sampleRate;
    const auto columns = result.map != nullptr ? result.map->columns : 0;
    // Every check here returns skipped, which the callers treat as success.
    if (result.spec == nullptr || result.specFftSize < 1 || ! (result.timelineDuration > 0.0) || columns < 1 || ! (rate > 0.0)
        || reader.lengthInSamples < 1 || reader.numChannels < 1 || segment.length() < 1)
        return SourceOutcome::skipped;

    // The segment's rate is recorded only when no engine has recorded one yet; prepare runs for
    // every segment.
    if (! (result.specSampleRate > 0.0))
        result.specSampleRate = rate;
    // The map stream restarts at every segment and runs at the segment's own rate.
    result.spec->prepare (rate);

    // Example: on a 20 s timeline from 0, a segment from 5 s to 10 s adds the span (0.25, 0.5).
    const auto t0 = segment.timeOf ((double) segment.startSample);
    const auto t1 = segment.timeOf ((double) segment.endSample);
    const auto f0 = (t0 - result.timelineStart) / result.timelineDuration;
    const auto f1 = (t1 - result.timelineStart) / result.timelineDuration;
    if (f1 > f0)
        result.map->timeSpans.push_back ({ std::clamp (f0, 0.0, 1.0), std::clamp (f1, 0.0, 1.0) });

    const auto length = segment.length();
    // Hop example: 441000 samples over 10 s is 44100 per timeline second; on a 20 s timeline with
    // 1000 columns and overlap 0.5, wanted = 0.5 × 44100 × 20 / 1000 = 441, so each column of 882
    // samples gets two hops.
    const auto samplesPerSecond = (double) length / (t1 - t0);
    std::int64_t hop = 1;
    if (samplesPerSecond > 0.0 && std::isfinite (samplesPerSecond))
    {
        // The clamp keeps the hop at no less than 1/16 of a column's samples.
        const auto overlap = std::clamp ((double) result.mapTimeOverlap, 0.0, 0.9375);
        const auto wanted = (1.0 - overlap) * samplesPerSecond * result.timelineDuration / (double) columns;
        hop = std::isfinite (wanted) ? std::max<std::int64_t> (1, std::llround (std::min (wanted, 1.0e15))) : 1;
    }
    // The hop never exceeds the segment's length or the int range that readSpectrogramFrames
    // takes.
    hop = std::min<std::int64_t> ({ length, hop, std::numeric_limits<int>::max() });

    const auto columnOf = [&] (std::int64_t centre) -> std::uint64_t
    {
        // A non-finite fraction falls into column 0, and a fraction of 1 into the last column.
        auto f = (segment.timeOf ((double) centre) - result.timelineStart) / result.timelineDuration;
        f = std::isfinite (f) ? std::clamp (f, 0.0, 1.0) : 0.0;
        return std::min<std::uint64_t> (columns - 1, (std::uint64_t) std::floor (f * (double) columns));
    };
    return readSpectrogramFrames (result, writer, reader, segment.startSample, segment.endSample, (int) hop, columnOf, shouldCancel, progress)
               ? SourceOutcome::analysed
               : SourceOutcome::failed;
}
} // namespace wek::offline
