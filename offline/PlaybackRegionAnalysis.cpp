/*
 * Runs the offline analysis over a set of ARA playback regions. makeAnalysisResult builds an empty
 * result holding the requested page's engine, then either the host-take path takes over or
 * selectRegions picks, per item, the region whose take and occurrence the source choices name.
 * spanOf turns each selected region's modification-time range into clamped source samples plus a
 * mapping back to the timeline, and a reader feeds that range into the engines. The correlation
 * page runs the region pass twice, the second after beginOfflineMinimumPass, with progress split
 * into halves; envelopes and the map are finished only once every pass has succeeded.
 */
#include "offline/PlaybackRegionAnalysis.h"

#include "offline/HostTakeAnalysis.h"
#include "offline/OfflineSourcePass.h"
#include "offline/SourceChoices.h"
#include "offline/SourceReader.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
namespace
{
/** One region's sample range on its audio source and its place on the timeline. */
struct RegionSpan
{
    juce::ARAAudioSource* source = nullptr;
    SourceSegment segment;
    double durationInPlaybackTime = 0.0;
};

/** The range a region reads, or none (source null) when it has no source, rate or samples in range. */
RegionSpan spanOf (juce::ARAPlaybackRegion& region)
{
    RegionSpan span;
    auto* modification = region.getAudioModification();
    auto* source = modification != nullptr ? modification->getAudioSource() : nullptr;
    if (source == nullptr)
        return span;
    const auto rate = source->getSampleRate();
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return span;

    const auto start = region.getStartInAudioModificationTime();
    const auto end = start + region.getDurationInAudioModificationTime();
    // Rounds to the nearest source sample: a start of 0.25 s at 44100 Hz gives 11025.0 and
    // floor(11025.5) = 11025, while a product of 10.6 becomes 11.
    const auto startU = std::floor (start * rate + 0.5);
    const auto endU = std::floor (end * rate + 0.5);
    // Infinite or NaN host times leave the span empty here, before the casts to int64 below.
    if (! std::isfinite (startU) || ! std::isfinite (endU))
        return span;
    const auto count = (double) source->getSampleCount();
    // Clamping to [0, sample count] keeps reads inside the source, so a region that starts before
    // the source is cut at sample 0; startU keeps the unclamped value so that the timeline mapping
    // stays unshifted.
    span.segment.startSample = (std::int64_t) std::clamp (startU, 0.0, count);
    span.segment.endSample = (std::int64_t) std::clamp (endU, 0.0, count);
    // A region wholly outside the source, or of zero length, collapses to an empty range and keeps
    // source null.
    if (span.segment.endSample <= span.segment.startSample)
        return span;

    span.source = source;
    span.durationInPlaybackTime = region.getDurationInPlaybackTime();
    span.segment.startU = startU;
    span.segment.timeAtStartU = region.getStartInPlaybackTime();
    // endU exceeds startU whenever this line is reached, since the clamped range is non-empty, so
    // the divisor is positive; 2 s of playback over 48000 samples gives 2/48000 s per sample.
    span.segment.secondsPerSample = span.durationInPlaybackTime / (endU - startU);
    return span;
}

juce::String itemKeyOf (const juce::ARAPlaybackRegion& region)
{
    // The key is the playback start in whole microseconds, so regions starting together (takes of
    // one item) share it: a start of 1.5 s gives "ITEM:1500000".
    return "ITEM:" + juce::String ((juce::int64) std::llround (region.getStartInPlaybackTime() * 1000000.0));
}

/** The regions the choices select, in the caller's order: per item the take of the wanted slot. */
std::vector<juce::ARAPlaybackRegion*> selectRegions (const std::vector<juce::ARAPlaybackRegion*>& regions, const std::vector<SourceChoice>& choices,
                                                     std::int32_t takeSlot)
{
    std::vector<juce::ARAPlaybackRegion*> selected;
    for (auto* region : regions)
    {
        if (region == nullptr)
            continue;
        const auto key = itemKeyOf (*region);
        // Slot 2 asks for occurrence 2 only when some choice of this item has one; otherwise the
        // item falls back to its first occurrence.
        const auto hasSecond = takeSlot == 2
                            && std::any_of (choices.begin(), choices.end(), [&] (const SourceChoice& c) { return c.itemKey == key && c.occurrence == 2; });
        const auto wanted = hasSecond ? 2 : 1;
        const auto takeId = getTakeId (region->getAudioModification(), region);
        // Only the first choice matching item and take counts, and the region is kept only if that
        // choice's occurrence is the wanted one.
        const auto match = std::find_if (choices.begin(), choices.end(),
                                         [&] (const SourceChoice& c) { return c.itemKey == key && c.takeId == takeId; });
        if (match != choices.end() && match->occurrence == wanted)
            selected.push_back (region);
    }
    return selected;
}
} // namespace

std::shared_ptr<AnalysisResult> makeAnalysisResult (const AnalysisRequest& request, std::uint64_t generation)
{
    auto result = std::make_shared<AnalysisResult>();
    result->bandCount = AnalysisResult::bandCountFor (request.crossoverCount);
    result->generation = generation;

    switch (request.module)
    {
        case 0:
            result->spec = std::make_shared<wek::spec::SpecProcessor>();
            result->specFftSize = request.specFftSize;
            result->specOverlap = request.specOverlap;
            result->mapTimeOverlap = request.mapTimeOverlap;
            if (request.buildMap)
            {
                result->map = std::make_shared<SpectrogramMap>();
                result->map->columns = std::max<std::uint64_t> (request.columns, 1);
                // Fewer than 3 rows become 2 and more than 8193 become 8193: 1 gives 2, 10000
                // gives 8193.
                result->map->rows = request.mapRows < 3 ? 2 : std::min<std::uint64_t> (request.mapRows, 8193);
                result->map->fftSize = request.specFftSize;
            }
            break;
        case 1:
            result->corr = std::make_shared<wek::corr::CorrProcessor>();
            result->corrFftSize = request.corrFftSize;
            result->corrOverlap = request.corrOverlap;
            // Out-of-range modes are pulled to the nearest end: 5 becomes 2 and -1 becomes 0.
            result->corrMode = std::clamp (request.corrMode, 0, 2);
            break;
        case 2:
            result->lvls = std::make_shared<wek::lvls::LvlsProcessor>();
            break;
        // Any other module value creates no engine, leaving only band count and generation.
        default:
            break;
    }
    return result;
}

std::shared_ptr<AnalysisResult> analysePlaybackRegions (juce::ARADocumentControllerSpecialisation* controller,
                                                        const std::vector<juce::ARAPlaybackRegion*>& regions, const AnalysisRequest& request,
                                                        std::uint64_t generation, const std::function<bool()>& shouldCancel,
                                                        const std::function<void (float)>& reportProgress,
                                                        const AudioSourceReaderFactory& readerFactory)
{
    // Explicit sources or a host-file request take precedence over choices derived from the
    // regions; a host-file request with no sources keeps an empty list.
    const auto choices = (! request.sources.empty() || request.hostFile) ? request.sources : makeSourceChoices (regions);
    auto result = makeAnalysisResult (request, generation);
    const auto page = PageFlags::forModule (request.module);
    const auto lvlsConfig = LvlsConfig::fromRequest (request);
    const auto columns = std::max<std::uint64_t> (request.columns, 1);
    ScopSettings scop;
    scop.frequencies = request.crossoverFrequencies;
    scop.crossoverCount = std::min<std::uint64_t> (request.crossoverCount, 5);
    scop.slope = request.scopeSlope;
    std::unique_ptr<SpectrogramMapWriter> mapWriter;
    if (result->map != nullptr)
        mapWriter = std::make_unique<SpectrogramMapWriter> (*result->map);

    // The host-take path handles the whole request and never reads the regions; its failure
    // returns null.
    if (request.hostFile || std::any_of (choices.begin(), choices.end(), [] (const SourceChoice& c) { return c.hostTake; }))
        return analyseHostTakeChoices (*result, controller, choices, request.takeSlot, scop, columns, page, lvlsConfig, mapWriter.get(),
                                       shouldCancel, reportProgress)
                   ? result
                   : nullptr;

    const auto selected = selectRegions (regions, choices, request.takeSlot);
    // The bounds come from the selected regions only; a negative duration can put first after last
    // (start 3 s, duration -1 s gives first 3, last 2), which counts as nothing selected.
    double first = 0.0, last = 0.0;
    for (std::size_t i = 0; i < selected.size(); ++i)
    {
        const auto start = selected[i]->getStartInPlaybackTime();
        const auto end = start + selected[i]->getDurationInPlaybackTime();
        first = i == 0 ? start : std::min (first, start);
        last = i == 0 ? end : std::max (last, end);
    }
    if (selected.empty() || first > last)
    {
        result->noSources = true;
        return result;
    }
    result->timelineStart = first;
    result->timelineDuration = std::max (last - first, 0.0);
    if (page.scope)
        initialiseEnvelopes (*result, (std::size_t) columns);

    const auto n = (double) selected.size();
    const auto runPass = [&] (const PageFlags& feed, SpectrogramMapWriter* writer, double base, double scale)
    {
        double count = 0.0;
        // Maps progress within the current region into the pass's share: on the correlation page
        // with 3 regions, the second one half done reports 0 + (1 + 0.5) × 0.5 / 3 = 0.25.
        const auto report = [&] (double within) { reportProgress ((float) (base + (count + within) * scale / n)); };
        for (auto* region : selected)
        {
            if (shouldCancel())
                return false;
            const auto span = spanOf (*region);
            if (span.source != nullptr)
            {
                // The spectrum stream restarts for each region so that one region's samples do not
                // run on into the next; on the map page the writer feeds the spectrum instead.
                if (feed.spectrum && writer == nullptr && result->spec != nullptr)
                    result->spec->restartOfflineStreams();
                if (feed.correlation && result->corr != nullptr)
                    result->corr->restartOfflineSource();

                std::unique_ptr<juce::AudioFormatReader> reader;
                // A factory that yields no reader aborts the whole analysis, whereas without a
                // factory each region gets a SourceReader.
                if (readerFactory)
                {
                    reader = readerFactory (span.source);
                    if (reader == nullptr)
                        return false;
                }
                else
                {
                    reader = std::make_unique<SourceReader> (span.source);
                }

                SourceOutcome outcome;
                if (writer != nullptr && span.durationInPlaybackTime > 0.0)
                {
                    outcome = analyseMapSourceSegmentDirect (*result, *writer, *reader, span.segment, shouldCancel, report);
                }
                else
                {
                    // A region without playback duration on the map page is only read: nothing feeds on it.
                    auto mainFeed = feed;
                    mainFeed.spectrum = feed.spectrum && writer == nullptr;
                    SourceMainPass pass (*result, *reader, span.segment, analysisRateFor (*result, span.source->getSampleRate()), columns);
                    outcome = pass.run (mainFeed, lvlsConfig, feed.scope ? &scop : nullptr, shouldCancel, report);
                }
                // Only failure aborts; every other outcome moves on to the next region.
                if (outcome == SourceOutcome::failed)
                    return false;
            }
            // Regions skipped for an empty span still advance progress, so the reported value
            // reaches the end of the pass.
            count += 1.0;
            report (0.0);
        }
        return true;
    };

    // The first pass covers progress 0..0.5 on the correlation page and 0..1 otherwise.
    if (! runPass (page, mapWriter.get(), 0.0, page.correlation ? 0.5 : 1.0))
        return nullptr;

    if (page.correlation && result->corr != nullptr)
    {
        // The second pass feeds only the correlation engine, with no map writer, and covers
        // progress 0.5..1.
        result->corr->beginOfflineMinimumPass();
        PageFlags correlationOnly;
        correlationOnly.correlation = true;
        if (! runPass (correlationOnly, nullptr, 0.5, 0.5))
            return nullptr;
    }

    // Reached only when every pass completed; cancellation or failure returns null earlier and
    // leaves envelopes and map unfinished.
    if (page.scope)
        finishEnvelopes (*result);
    if (mapWriter != nullptr)
        mapWriter->finish();
    return result;
}
} // namespace wek::offline
