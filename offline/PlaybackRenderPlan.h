#pragma once

#include "offline/BandlimitedResampler.h"
#include "offline/PlaybackBufferingReader.h"
#include "offline/PlaybackReaderThread.h"

#include "platform/ara/AraLayer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace wek::offline
{
/** Everything the playback renderer's audio thread reads for one arrangement of its regions:
    the regions' times, the readers they read through and the scratch buffers. Immutable once
    published except the scratch, which only the audio thread writes.

    A source is read through one reader per read lane: regions of a source that play at the same
    time, or close enough after one another that one read-ahead could not serve both, read through
    different lanes, so that each lane's read-ahead follows one playing position. A lane that plays
    nothing in a block is kept primed where its next region starts. */
struct PlaybackRenderPlan
{
    /** The readers of one lane: the direct reader, and, when rendering in realtime, a buffering
        reader over a second reader of the same source. */
    struct Reader
    {
        /** [message thread] primeAt: the source sample the buffering reader starts at. */
        Reader (juce::ARAAudioSource* source, PlaybackReaderThread* thread, int samplesToBuffer, int timeoutMs, juce::int64 primeAt);

        /** Bytes held by the read-ahead ring. */
        std::size_t getBufferedBytes() const noexcept;

        std::unique_ptr<juce::ARAAudioSourceReader> direct;
        std::unique_ptr<PlaybackBufferingReader> buffering;
        int readTimeoutMs = 0;
        double sourceRate = 0.0;
        int sourceChannels = 0;
        juce::int64 sourceLength = 0;
    };

    /** A source and one of its lanes. */
    using ReaderKey = std::pair<const juce::ARAAudioSource*, int>;

    struct Region
    {
        const juce::ARAAudioSource* source = nullptr; // null: no modification or no source; compared, never dereferenced
        const Reader* reader = nullptr;                // null: the region cannot be read
        int lane = -1;                                 // index into lanes, -1 when unread
        double startInPlaybackTime = 0.0, durationInPlaybackTime = 0.0;
        double startInModificationTime = 0.0, durationInModificationTime = 0.0;
        std::int64_t startSample = 0, endSample = 0; // output samples it covers
    };

    struct Lane
    {
        ReaderKey key;
        std::shared_ptr<const Reader> reader;
        std::vector<int> regions; // indexes into regions, by start; none of them overlap
    };

    /** Samples between two regions of a source that one lane serves in turn: the time its
        read-ahead has to move to the later one (in seconds of output). */
    static constexpr double laneGapSeconds = 0.25;

    /** [message thread] A plan of the given regions (null entries skipped) at the given rate, with
        their lanes assigned but no readers yet; regions of the source leaving get none. */
    static std::shared_ptr<PlaybackRenderPlan> arrange (const std::vector<juce::ARAPlaybackRegion*>& regions, double sampleRate,
                                                        const juce::ARAAudioSource* leaving);

    /** [message thread] Adds a lane without regions for each extra key the plan lacks (the host
        takes' sources), then hands every lane its reader: the map's when it has one, else one made
        by make (key, the source sample to prime at, for a block at playhead). The map then holds
        exactly the plan's readers. */
    template <typename Make>
    void attachReaders (std::map<ReaderKey, std::shared_ptr<const Reader>>& readers, const std::vector<ReaderKey>& extra, std::int64_t playhead,
                        Make&& make);

    /** The first lane of a source (host takes read through it), or null. */
    const Reader* find (const juce::ARAAudioSource* key) const noexcept;

    /** Where a lane's read-ahead should stand for a block from blockStart on: the source sample
        (minus the interpolator's reach back) at blockStart in the region playing there, or at the
        start of its next region; -1 when nothing of the lane plays from there on. */
    std::int64_t wantedPosition (const Lane& lane, std::int64_t blockStart) const noexcept;

    /** The source sample (before the reach back) that output sample t of a region reads. */
    double sourcePosition (const Region& region, std::int64_t t, double sourceRate) const noexcept
    {
        const auto stretch = region.durationInModificationTime / region.durationInPlaybackTime;
        return (((double) t / sampleRate - region.startInPlaybackTime) * stretch + region.startInModificationTime) * sourceRate;
    }

    const BandlimitedResampler::KernelTable* kernels = nullptr;
    int channelCount = 0, maximumBlock = 0, windowCapacity = 0;
    double sampleRate = 0.0;
    std::vector<Lane> lanes; // by key
    std::vector<Region> regions;
    std::vector<double> laneSourceRates; // per lane, for wantedPosition before the readers exist
    std::vector<std::pair<ReaderKey, int>> laneIndex; // (key, index into lanes), by key

    mutable juce::AudioBuffer<float> mix, render, window;
    mutable std::vector<float*> pointers, outputs;
    mutable std::vector<char> laneTouched; // per lane: a span read through it in this block
};

//==============================================================================
template <typename Make>
void PlaybackRenderPlan::attachReaders (std::map<ReaderKey, std::shared_ptr<const Reader>>& readers, const std::vector<ReaderKey>& extra,
                                        std::int64_t playhead, Make&& make)
{
    for (const auto& key : extra)
        if (std::none_of (lanes.begin(), lanes.end(), [&key] (const Lane& lane) { return lane.key == key; }))
        {
            lanes.push_back ({ key, nullptr, {} });
            laneSourceRates.push_back (0.0);
        }

    std::map<ReaderKey, std::shared_ptr<const Reader>> kept;
    laneIndex.clear();
    for (size_t l = 0; l < lanes.size(); ++l)
    {
        auto& lane = lanes[l];
        if (const auto found = readers.find (lane.key); found != readers.end() && found->second != nullptr)
            lane.reader = found->second;
        else
            lane.reader = make (lane.key, juce::jmax ((std::int64_t) 0, wantedPosition (lane, playhead)));
        kept[lane.key] = lane.reader;
        for (const auto index : lane.regions)
            regions[(size_t) index].reader = lane.reader.get();
        laneIndex.emplace_back (lane.key, (int) l);
    }
    std::sort (laneIndex.begin(), laneIndex.end());
    laneTouched.assign (lanes.size(), 0);
    readers = std::move (kept);
}
} // namespace wek::offline
