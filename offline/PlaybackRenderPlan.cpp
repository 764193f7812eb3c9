/*
 * Builds and queries the playback render plan. The Reader constructor opens a direct reader and,
 * when a reader thread is given, a primed buffering reader over a second reader of the same
 * source. arrange turns regions into output-sample spans and assigns each source's regions to read
 * lanes by first fit, leaving readers and laneIndex empty. find therefore returns null until
 * attachReaders has filled laneIndex, and wantedPosition tells where a lane's read-ahead should
 * stand for a block.
 */
#include "offline/PlaybackRenderPlan.h"

#include "offline/SourceReader.h"

#include <cmath>
#include <functional>

namespace wek::offline
{
PlaybackRenderPlan::Reader::Reader (juce::ARAAudioSource* source, PlaybackReaderThread* thread, int samplesToBuffer, int timeoutMs,
                                    juce::int64 primeAt)
    : direct (std::make_unique<SourceReader> (source)), readTimeoutMs (timeoutMs), sourceRate (source->getSampleRate()),
      sourceChannels ((int) source->getChannelCount()), sourceLength ((juce::int64) source->getSampleCount())
{
    // Without a thread only the direct reader exists, and getBufferedBytes reports 0.
    if (thread != nullptr)
    {
        buffering = std::make_unique<PlaybackBufferingReader> (std::make_unique<SourceReader> (source), thread->getThread(),
                                                               samplesToBuffer);
        buffering->prime (primeAt);
    }
}

std::size_t PlaybackRenderPlan::Reader::getBufferedBytes() const noexcept
{
    // Capacity times channels (at least 1) times 4 bytes: a 96000-sample ring of a stereo source
    // holds 768000 bytes.
    return buffering != nullptr ? (std::size_t) buffering->getCapacity() * (std::size_t) juce::jmax (1, sourceChannels) * sizeof (float) : 0;
}

std::shared_ptr<PlaybackRenderPlan> PlaybackRenderPlan::arrange (const std::vector<juce::ARAPlaybackRegion*>& playbackRegions, double rate,
                                                                 const juce::ARAAudioSource* leaving)
{
    auto plan = std::make_shared<PlaybackRenderPlan>();
    plan->sampleRate = rate;

    // The sources' regions in start order, each source's together.
    std::vector<std::pair<const juce::ARAAudioSource*, int>> bySource;
    for (auto* region : playbackRegions)
    {
        if (region == nullptr)
            continue;
        auto* modification = region->getAudioModification();
        auto* source = modification != nullptr ? modification->getAudioSource() : nullptr;
        Region r;
        r.source = source;
        r.startInPlaybackTime = region->getStartInPlaybackTime();
        r.durationInPlaybackTime = region->getDurationInPlaybackTime();
        r.startInModificationTime = region->getStartInAudioModificationTime();
        r.durationInModificationTime = region->getDurationInAudioModificationTime();
        // A negative playback duration counts as zero, so endSample equals startSample and the
        // region never gets a lane.
        r.startSample = (std::int64_t) std::floor (r.startInPlaybackTime * rate + 0.5);
        r.endSample = (std::int64_t) std::floor ((r.startInPlaybackTime + juce::jmax (0.0, r.durationInPlaybackTime)) * rate + 0.5);
        plan->regions.push_back (r);
        // Regions without a source, of the leaving source, or empty stay in regions with lane -1
        // and no reader.
        if (source != nullptr && source != leaving && r.endSample > r.startSample)
            bySource.emplace_back (source, (int) plan->regions.size() - 1);
    }
    // Sorting by source pointer, then start sample, puts each source's regions together and in
    // start order, which the first fit below needs.
    std::sort (bySource.begin(), bySource.end(), [&plan] (const auto& a, const auto& b)
               {
                   if (a.first != b.first)
                       return std::less<> {}(a.first, b.first);
                   return plan->regions[(size_t) a.second].startSample < plan->regions[(size_t) b.second].startSample;
               });

    // First fit: a region joins the first lane of its source whose last region ends at least a
    // gap before it starts.
    const auto gap = (std::int64_t) std::ceil (laneGapSeconds * rate);
    for (size_t i = 0; i < bySource.size();)
    {
        const auto* source = bySource[i].first;
        const auto firstLane = plan->lanes.size();
        std::vector<std::int64_t> laneEnds;
        for (; i < bySource.size() && bySource[i].first == source; ++i)
        {
            auto& region = plan->regions[(size_t) bySource[i].second];
            size_t lane = 0;
            // A lane is taken only if its last end plus the gap is at or before this start: with a
            // lane ending at 100000 and a gap of 12000, a region at 110000 moves on, while one at
            // 112000 fits.
            while (lane < laneEnds.size() && laneEnds[lane] + gap > region.startSample)
                ++lane;
            if (lane == laneEnds.size())
            {
                laneEnds.push_back (region.endSample);
                plan->lanes.push_back ({ { source, (int) lane }, nullptr, {} });
                plan->laneSourceRates.push_back (source->getSampleRate());
            }
            laneEnds[lane] = region.endSample;
            region.lane = (int) (firstLane + lane);
            // Pushing in sorted order keeps each lane's regions in start order, which the binary
            // search in wantedPosition relies on.
            plan->lanes[firstLane + lane].regions.push_back (bySource[i].second);
        }
    }
    return plan;
}

const PlaybackRenderPlan::Reader* PlaybackRenderPlan::find (const juce::ARAAudioSource* key) const noexcept
{
    // laneIndex is sorted by (source, lane), so the lower bound on the source alone finds that
    // source's lowest lane.
    const auto found = std::lower_bound (laneIndex.begin(), laneIndex.end(), key,
                                         [] (const auto& entry, const auto* k) { return std::less<> {}(entry.first.first, k); });
    return found != laneIndex.end() && found->first.first == key ? lanes[(size_t) found->second].reader.get() : nullptr;
}

std::int64_t PlaybackRenderPlan::wantedPosition (const Lane& lane, std::int64_t blockStart) const noexcept
{
    // The lane's regions do not overlap, so their ends rise with their starts.
    const auto next = std::lower_bound (lane.regions.begin(), lane.regions.end(), blockStart,
                                        [this] (int index, std::int64_t t) { return regions[(size_t) index].endSample <= t; });
    if (next == lane.regions.end())
        return -1;
    const auto& region = regions[(size_t) *next];
    // The lane must be an element of this plan's lanes; extra lanes have rate 0 but no regions, so
    // they returned -1 above.
    const auto rate = laneSourceRates[(size_t) (&lane - lanes.data())];
    const auto p = sourcePosition (region, juce::jmax (blockStart, region.startSample), rate);
    // Steps back past the interpolator's reach and clamps at 0: p = 1000.7 gives 1000 − tapsBefore
    // − 1.
    return juce::jmax ((std::int64_t) 0, (std::int64_t) std::floor (p) - BandlimitedResampler::tapsBefore - 1);
}
} // namespace wek::offline
