#pragma once

#include "engines/LinkwitzRileyCrossover.h"
#include "engines/SlopeCompensator.h"
#include "offline/AnalysisRequest.h"
#include "offline/AnalysisResult.h"
#include "offline/LvlsConfig.h"
#include "offline/SpectrogramMapWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wek::offline
{
/** Samples per block of every offline read (output samples when resampling). */
constexpr int offlineReadBlockSize = 4096;

/** Largest factor between a source's rate and the analysis rate (either way) that is resampled. A
    source beyond it reports a rate no real file has; resampling it would need a scratch of
    ratio x 4096 samples per block (or an output of length / ratio samples), so it is skipped as
    unreadable instead of allocated. */
constexpr double maximumResamplingRatio = 256.0;

/** Polled before every source and every block: true stops the run. */
using CancellationCheck = std::function<bool()>;
/** Receives the fraction 0..1 of the source being read. */
using SourceProgress = std::function<void (double)>;

/** How a source's reading ended. */
enum class SourceOutcome
{
    /** Read to the end (also when there was nothing to read). */
    analysed,
    /** Not read: nothing reached an engine; the run goes on. */
    skipped,
    /** Cancelled, or a read failed: the run ends without a result. */
    failed
};

/** The page of one run and what its blocks feed. */
struct PageFlags
{
    bool scope = false, spectrum = false, correlation = false, levels = false;

    /** [any thread] The flags of a request's page (module 0 spectrum, 1 correlation, 2 levels, 3 scope). */
    static PageFlags forModule (std::uint8_t module) noexcept
    {
        return { module == 3, module == 0, module == 1, module == 2 };
    }
};

/** The scope settings of one run, taken once from its request. */
struct ScopSettings
{
    wek::dsp::LinkwitzRileyCrossover::Frequencies frequencies {};
    std::uint64_t crossoverCount = 5;
    float slope = 0.0f;
};

/** Where one segment of a source lies: the sample range read, and how source positions map onto the
    analysed timeline (time of a position p = timeAtStartU + (p - startU) x secondsPerSample). */
struct SourceSegment
{
    /** First sample read, already clamped into the source. */
    std::int64_t startSample = 0;
    /** One past the last sample read, clamped into the source. */
    std::int64_t endSample = 0;
    /** The unclamped start position the time mapping refers to. */
    double startU = 0.0;
    /** Timeline time of startU, in s. */
    double timeAtStartU = 0.0;
    /** Timeline seconds per source sample. */
    double secondsPerSample = 0.0;
    /** Linear gain applied to every sample of the main pass. */
    float gain = 1.0f;

    std::int64_t length() const noexcept { return endSample - startSample; }
    double timeOf (double position) const noexcept { return timeAtStartU + (position - startU) * secondsPerSample; }
};

/** [any thread] The rule by which a source's rate and the analysis rate count as equal: both finite
    and within the smallest normal double or one double epsilon of the larger; otherwise only a == b. */
bool sampleRatesMatch (double a, double b) noexcept;

/** [worker thread] Reads numSamples of a reader's first two channels at startSample into the two
    destinations; a mono reader fills both with its one channel. False when the read fails or the
    reader has no channel. */
bool readStereo (juce::AudioFormatReader& reader, float* const* destinations, std::int64_t startSample, int numSamples);

/** [any thread] Replaces every non-finite sample of the first numSamples of each channel by 0. */
void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

/** The main pass of one source: its segment read at the analysis rate (directly when the rates
    match, else through the shared kernel table), gain applied, fed to the page's engines and, on the
    scope page, to the source's scope filters. The block buffer, and the scratch when resampling,
    are allocated once per source. */
class SourceMainPass
{
public:
    /** [worker thread] columns: the scope envelopes' column count (ignored elsewhere). */
    SourceMainPass (AnalysisResult& result, juce::AudioFormatReader& reader, const SourceSegment& segment, double analysisRate,
                    std::uint64_t columns);

    /** Holds pointers into its own scratch, so it stays where it was made. */
    SourceMainPass (const SourceMainPass&) = delete;
    SourceMainPass& operator= (const SourceMainPass&) = delete;

    /** [worker thread] False when the rates are too far apart to resample (see maximumResamplingRatio). */
    bool isReadable() const noexcept { return readable; }
    /** Source samples per output sample. */
    double getRatio() const noexcept { return ratio; }
    /** Output samples the pass produces. */
    std::int64_t getOutputLength() const noexcept { return outputLength; }

    /** [worker thread] Runs the pass. feed: which engines the blocks reach (spectrum, correlation,
        levels; scope when filters are given). */
    SourceOutcome run (const PageFlags& feed, const LvlsConfig& lvlsConfig, const ScopSettings* scopSettings,
                       const CancellationCheck& shouldCancel, const SourceProgress& progress);

private:
    bool readBlock (std::int64_t offset, int length);

    AnalysisResult& result;
    juce::AudioFormatReader& reader;
    const SourceSegment segment;
    const double analysisRate;
    const std::uint64_t columns;
    double ratio = 1.0;
    bool direct = true;
    bool readable = true;
    int level = 0;
    std::int64_t outputLength = 0;
    juce::AudioBuffer<float> block;
    /** The source windows the kernel reads when resampling, one per channel, inside scratch: each on
        a 64-byte boundary, so that the two sit at the same place within their cache lines. */
    std::vector<float> scratch;
    float* windows[2] = { nullptr, nullptr };
    /** The scope column of each sample of the block (scope page only). */
    std::vector<std::uint64_t> scopColumns;
};

/** [worker thread] The rate the main pass of a source runs at: the first engine rate of the result
    that is above 0 (spectrum, correlation, levels), else the source's own rate. */
double analysisRateFor (const AnalysisResult& result, double sourceRate) noexcept;

/** [worker thread] Reads a segment for the spectrogram map at the reader's own rate: from startSample
    to endSample + N/2 (the tail read as silence, so the last frames centred in the segment
    complete) in blocks of 4096, through the spectrum processor's map stream with the given hop; each
    frame centred inside the segment goes to the writer at the column columnOf gives for its centre
    position. progress receives the fraction of the segment read. False on cancellation or a failed
    read. */
bool readSpectrogramFrames (AnalysisResult& result, SpectrogramMapWriter& writer, juce::AudioFormatReader& reader,
                            std::int64_t startSample, std::int64_t endSample, int hop,
                            const std::function<std::uint64_t (std::int64_t centre)>& columnOf, const CancellationCheck& shouldCancel,
                            const SourceProgress& progress);

/** [worker thread] The map pass of one segment, without resampling and without gain: when the result
    has a spectrum processor and a map with columns, the FFT size is at least 1, the timeline and the
    segment's time span are positive and the reader has a rate and samples, it prepares the spectrum
    processor at the reader's rate (recording it as the run's rate when none is set), appends the
    segment's time span to the map, picks the hop that gives each column about 1 / (1 - overlap)
    frames and reads the frames (readSpectrogramFrames). Otherwise the segment is skipped. */
SourceOutcome analyseMapSourceSegmentDirect (AnalysisResult& result, SpectrogramMapWriter& writer, juce::AudioFormatReader& reader,
                                             const SourceSegment& segment, const CancellationCheck& shouldCancel,
                                             const SourceProgress& progress);
} // namespace wek::offline
