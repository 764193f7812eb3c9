/*
 * Turns host takes into analysed audio. openHostTakeReader rejects an invalid ARA reader or a WAV
 * or AIFF file shorter than its header promises. analyseHostTakeChoice turns a take's offset,
 * length and playback rate into a sample segment clamped to the file, then hands it to the map
 * path or to a SourceMainPass. analyseHostTakeChoices picks one take per item, lays the takes on
 * one timeline, initialises the scope envelopes before any take reads its column count from them,
 * runs the passes and finishes once after the last pass.
 */
#include "offline/HostTakeAnalysis.h"

#include "offline/SourceChoices.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace wek::offline
{
namespace
{
/** Largest sample position a take may name; keeps the conversions of bogus numbers defined. */
constexpr double largestPosition = 4.0e18;

/** An uncompressed file shorter than its header's sample count promises has lost its end: reading
    it would silently give zeros where the audio was. */
bool isTruncatedPcmFile (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return false;
    // Compares the audio bytes the header promises with the whole file size: a stereo 16-bit file
    // of 48000 samples promises 48000 × 2 × 2 = 192000 bytes, so a smaller file is taken as
    // truncated.
    const auto payload = (double) reader.lengthInSamples * (double) reader.numChannels * (double) (reader.bitsPerSample / 8);
    return (double) file.getSize() < payload;
}

double positionOf (double value) noexcept { return std::clamp (value, -largestPosition, largestPosition); }
} // namespace

std::unique_ptr<juce::AudioFormatReader> openHostTakeReader (juce::ARADocumentControllerSpecialisation* controller, const SourceChoice& choice)
{
    auto reader = createHostTakeReader (controller, choice);
    if (reader == nullptr)
        return nullptr;
    // An ARA reader is only checked for validity; the truncation check applies to file readers
    // alone.
    if (auto* araReader = dynamic_cast<juce::ARAAudioSourceReader*> (reader.get()))
        return araReader->isValid() ? std::move (reader) : nullptr;
    if (isTruncatedPcmFile (*reader, juce::File (choice.filePath)))
        return nullptr;
    return reader;
}

bool analyseHostTakeChoice (AnalysisResult& result, juce::AudioFormatReader& reader, const SourceChoice& choice, const ScopSettings& scop,
                            const PageFlags& page, const LvlsConfig& lvlsConfig, SpectrogramMapWriter* mapWriter,
                            const CancellationCheck& shouldCancel, const SourceProgress& takeProgress)
{
    const auto readerRate = reader.sampleRate;
    // With the scope page on, the column count comes from the envelopes analyseHostTakeChoices
    // initialised; without it the count is 1, so that the zero-column check below does not reject
    // the take.
    const auto columns = page.scope ? (std::uint64_t) result.widebandEnvelopes[0].minima.size() : 1;
    if (! (readerRate > 0.0) || reader.lengthInSamples < 1 || columns == 0 || ! (choice.length > 0.0))
        return true;

    // Example: sourceOffset 2 s at 44100 Hz gives startU 88200; length 3 s at playback rate 1.5
    // needs ceil (3 × 1.5 × 44100) = 198450 source samples, so endU is 286650.
    const auto startU = std::llround (positionOf (choice.sourceOffset * readerRate));
    const auto span = std::ceil (choice.length * choice.rate * readerRate);
    if (! std::isfinite (span) || ! std::isfinite (choice.sourceOffset))
        return true;
    const auto endU = (std::int64_t) positionOf ((double) startU + span);
    const auto readerLength = (std::int64_t) reader.lengthInSamples;

    SourceSegment segment;
    // The segment is clamped to the file, while startU below keeps the unclamped position as the
    // reference that timeAtStartU belongs to.
    segment.startSample = std::clamp<std::int64_t> (startU, 0, readerLength);
    segment.endSample = std::clamp<std::int64_t> (endU, 0, readerLength);
    // A take lying wholly outside the file leaves an empty segment and counts as success.
    if (segment.endSample <= segment.startSample)
        return true;
    segment.startU = (double) startU;
    segment.timeAtStartU = choice.start;
    segment.secondsPerSample = 1.0 / (readerRate * choice.rate);
    segment.gain = (float) choice.gain;

    // The map path reads at the reader's own rate; a skipped segment still counts as success, and
    // only a failed one stops the run.
    if (mapWriter != nullptr)
        return analyseMapSourceSegmentDirect (result, *mapWriter, reader, segment, shouldCancel, takeProgress) != SourceOutcome::failed;

    if (page.spectrum && result.spec != nullptr)
        result.spec->restartOfflineStreams();
    if (page.correlation && result.corr != nullptr)
        result.corr->restartOfflineSource();

    // analysisRateFor returns the rate an engine recorded from an earlier block, so the first take
    // fed fixes the run's rate and later takes at other rates are resampled to it.
    SourceMainPass pass (result, reader, segment, analysisRateFor (result, readerRate), columns);
    return pass.run (page, lvlsConfig, page.scope ? &scop : nullptr, shouldCancel, takeProgress) != SourceOutcome::failed;
}

bool analyseHostTakeChoices (AnalysisResult& result, juce::ARADocumentControllerSpecialisation* controller, const std::vector<SourceChoice>& choices,
                             std::int32_t takeSlot, const ScopSettings& scop, std::uint64_t columns, const PageFlags& page,
                             const LvlsConfig& lvlsConfig, SpectrogramMapWriter* mapWriter, const CancellationCheck& shouldCancel,
                             const std::function<void (float)>& reportProgress)
{
    // Example for slot 2: item A with takes 1 and 2 and item B with take 1 only select A's take 2
    // and B's take 1; any other slot selects take 1 of each item.
    std::set<juce::String> itemsWithSecondTake;
    if (takeSlot == 2)
        for (const auto& choice : choices)
            if (choice.hostTake && choice.occurrence == 2)
                itemsWithSecondTake.insert (choice.itemKey);

    std::vector<const SourceChoice*> selected;
    for (const auto& choice : choices)
        if (choice.hostTake && choice.occurrence == (itemsWithSecondTake.count (choice.itemKey) > 0 ? 2 : 1))
            selected.push_back (&choice);

    const auto finish = [&]
    {
        if (page.scope)
            finishEnvelopes (result);
        if (mapWriter != nullptr)
            mapWriter->finish();
    };

    if (selected.empty())
    {
        // With no takes the result still gets a zero timeline and initialised envelopes before
        // finishing, and the run counts as successful.
        result.noSources = true;
        result.timelineStart = result.timelineDuration = 0.0;
        if (page.scope)
            initialiseEnvelopes (result, (std::size_t) columns);
        finish();
        return true;
    }

    // Example: takes at 0–4 s and 10–12 s give timelineStart 0, timelineDuration 12 and total 6;
    // gaps between takes lengthen the timeline but not the progress weight.
    double total = 0.0, first = selected.front()->start, last = selected.front()->start + selected.front()->length;
    for (const auto* take : selected)
    {
        total += std::max (take->length, 0.0);
        first = std::min (first, take->start);
        last = std::max (last, take->start + take->length);
    }
    result.timelineStart = first;
    result.timelineDuration = std::max (last - first, 0.0);
    if (page.scope)
        initialiseEnvelopes (result, (std::size_t) columns);

    // The floor keeps the progress division finite when every take has zero length.
    const auto weight = std::max (total, 0.001);
    const auto runPass = [&] (const PageFlags& feed, SpectrogramMapWriter* writer, double base, double scale)
    {
        double done = 0.0;
        for (const auto* take : selected)
        {
            if (shouldCancel())
                return false;
            const auto thisLength = std::max (take->length, 0.0);
            // A take whose file is missing, unreadable or truncated is left out; the others still count.
            if (auto reader = openHostTakeReader (controller, *take))
            {
                // Example with the correlation page (scale 0.5, base 0) and weight 6: halfway
                // through a 4 s first take reports (0.5 × 4 + 0) / 6 × 0.5 ≈ 0.17.
                const auto takeProgress = [&] (double p) { reportProgress ((float) ((p * thisLength + done) / weight) * (float) scale + (float) base); };
                if (! analyseHostTakeChoice (result, *reader, *take, scop, feed, lvlsConfig, writer, shouldCancel, takeProgress))
                    return false;
            }
            // Advanced also for a take left out, so that progress still reaches base + scale.
            done += thisLength;
            reportProgress ((float) (done / weight) * (float) scale + (float) base);
        }
        return true;
    };

    // With the correlation page the first pass reports 0–0.5 and the correlation-only second pass
    // 0.5–1.
    const auto scale = page.correlation ? 0.5 : 1.0;
    if (! runPass (page, mapWriter, 0.0, scale))
        return false;

    if (page.correlation && result.corr != nullptr)
    {
        // The second pass feeds only the correlation, without the map writer, after the processor
        // has begun its minimum pass.
        result.corr->beginOfflineMinimumPass();
        PageFlags correlationOnly;
        correlationOnly.correlation = true;
        if (! runPass (correlationOnly, nullptr, 0.5, 0.5))
            return false;
    }

    finish();
    return true;
}
} // namespace wek::offline
