#include "offline/PlaybackRenderer.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace wek::offline
{
//==============================================================================
/** The per-block state of the spans of one block. */
struct PlaybackRenderer::SpanContext
{
    std::int64_t blockStart = 0;
    bool playing = false, realtime = true, mixWritten = false;
    double deadlineMs = -1.0; // the block's one deadline for buffered reads, set by the first that waits
};

//==============================================================================
PlaybackRenderer::PlaybackRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock)
    : juce::ARAPlaybackRenderer (araController), processingLock (lock),
      worker ("WEK Offline Analysis",
              DocumentController::makeRendererAnalysis (lock, [this] { return getDocumentController(); }, [this] { return collectPlaybackRegions(); }, 0))
{
    if (araController != nullptr && (document = araController->getDocument<juce::ARADocument>()) != nullptr)
        document->addListener (this);
}

PlaybackRenderer::~PlaybackRenderer()
{
    worker.cancel();
    if (document != nullptr)
        document->removeListener (this);
}

void PlaybackRenderer::prepareToPlay (double rate, int maximumSamplesPerBlock, int numChannels, juce::AudioProcessor::ProcessingPrecision,
                                      AlwaysNonRealtime alwaysNonRealtime)
{
    // Usually built already by the reader thread; otherwise built here, never on the audio thread.
    kernels = &BandlimitedResampler::getKernelTable();
    sampleRate = rate;
    maximumBlock = juce::jmax (1, maximumSamplesPerBlock);
    channelCount = juce::jmax (0, numChannels);
    realtimeCapable = alwaysNonRealtime == AlwaysNonRealtime::no;
    prepared = true;
    readers.clear(); // rate, block and realtime mode size and time every reader
    publishPlan();
    worker.rescheduleLatest (scheduledRevision = getContentRevision());
}

std::uint64_t PlaybackRenderer::getContentRevision() const noexcept
{
    return DocumentController::contentRevision (getDocumentController(), editCounter.load());
}

void PlaybackRenderer::releaseResources()
{
    prepared = false;
    plan.publish (nullptr);
    plan.synchronise();
    readers.clear();
}

void PlaybackRenderer::countChange() noexcept
{
    editCounter.fetch_add (1);
    // Inside an edit cycle the audio thread goes on playing the plan published before it, and the
    // plan follows when the cycle ends, with all of the cycle's changes at once. The published
    // plan names no model object, so a region withdrawn and destroyed meanwhile leaves nothing
    // dangling.
    if (prepared && ! editing)
        publishPlanOrNothing();
    worker.rescheduleLatest (scheduledRevision = getContentRevision());
}

void PlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }
void PlaybackRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }

void PlaybackRenderer::willBeginEditing (juce::ARADocument*) { editing = true; }

void PlaybackRenderer::didEndEditing (juce::ARADocument*)
{
    editing = false;
    // A trim, a move or new samples change what the analysis reads as much as an assignment does.
    if (const auto revision = getContentRevision(); revision != scheduledRevision)
        worker.rescheduleLatest (scheduledRevision = revision);
    // Regions may have moved or been trimmed, and sources may have changed their samples: hand the
    // audio thread the new times. Readers of sources still played keep their read-ahead.
    if (prepared)
        publishPlanOrNothing();
}

void PlaybackRenderer::willDestroyDocument (juce::ARADocument* doc)
{
    doc->removeListener (this);
    document = nullptr;
}

void PlaybackRenderer::willRemoveAudioSourceFromDocument (juce::ARADocument*, juce::ARAAudioSource* source)
{
    // The host frees the source after this returns: no list the audio thread reads may still name
    // it, and its readers must be gone (they read it on the reader thread).
    try
    {
        hostTakes.modify ([source] (const RtTakeList* takes) -> std::shared_ptr<const RtTakeList>
                          {
                              if (takes == nullptr)
                                  return nullptr;
                              auto kept = std::make_shared<RtTakeList>();
                              std::copy_if (takes->begin(), takes->end(), std::back_inserter (*kept),
                                            [source] (const RtTake& t) { return t.audioSource != source; });
                              return kept;
                          });
    }
    catch (...)
    {
        hostTakes.publish (nullptr); // out of memory: no takes rather than a take of a freed source
    }
    takeSources.erase (std::remove (takeSources.begin(), takeSources.end(), source), takeSources.end());
    if (prepared)
        publishPlanOrNothing (source);
    else
        plan.publish (nullptr);
    for (auto it = readers.begin(); it != readers.end();)
        it = it->first.first == source ? readers.erase (it) : std::next (it);
    hostTakes.synchronise();
    plan.synchronise();
}

std::shared_ptr<const PlaybackRenderer::AudioSourceReader> PlaybackRenderer::makeReader (const juce::ARAAudioSource* source, juce::int64 primeAt) const
{
    const auto timeout = juce::jlimit (0, 3, (int) std::floor (maximumBlock * 1000.0 / juce::jmax (sampleRate, 1.0) * 0.25));
    // About two seconds and at least four blocks; and room for two windows, since the ring keeps a
    // quarter of itself behind the read position.
    const auto toBuffer = juce::jmax ((int) std::lround (2.0 * sampleRate), 4 * maximumBlock, 2 * windowCapacity);
    return std::make_shared<const AudioSourceReader> (const_cast<juce::ARAAudioSource*> (source), realtimeCapable ? readerThread.get() : nullptr,
                                                      toBuffer, timeout, primeAt);
}

void PlaybackRenderer::publishPlan (const juce::ARAAudioSource* leaving)
{
    const auto& regions = getPlaybackRegions();
    auto next = RenderPlan::arrange (regions, sampleRate, leaving);

    // The window: the read-ahead of every reader must be able to hold one whole window.
    windowCapacity = maximumBlock + 132;
    for (auto* region : regions)
    {
        auto* modification = region != nullptr ? region->getAudioModification() : nullptr;
        auto* source = modification != nullptr ? modification->getAudioSource() : nullptr;
        if (source != nullptr && region->getDurationInPlaybackTime() > 0.0 && sampleRate > 0.0)
        {
            const auto ratio = source->getSampleRate() / sampleRate * region->getDurationInAudioModificationTime() / region->getDurationInPlaybackTime();
            windowCapacity = juce::jmax (windowCapacity, (int) std::lround (std::ceil (juce::jmax (ratio, 1.0) * maximumBlock)) + 132);
        }
    }

    // Readers whose source changed its samples stopped reading for good (and their read-ahead holds
    // the old samples), and readers too small for the window: make them again.
    for (auto it = readers.begin(); it != readers.end();)
    {
        const auto& reader = *it->second;
        const auto stale = ! reader.direct->isValid() || (reader.buffering != nullptr && reader.buffering->getCapacity() < 2 * windowCapacity);
        it = stale ? readers.erase (it) : std::next (it);
    }

    std::vector<RenderPlan::ReaderKey> extra;
    for (const auto* source : takeSources)
        if (source != leaving)
            extra.push_back ({ source, 0 });
    const auto playhead = nextBlockStart.load (std::memory_order_relaxed);
    next->attachReaders (readers, extra, playhead, [this] (const RenderPlan::ReaderKey& key, juce::int64 primeAt) { return makeReader (key.first, primeAt); });

    // A lane whose region moved under the playhead starts reading there before the next block.
    for (const auto& lane : next->lanes)
        if (auto* buffering = lane.reader->buffering.get())
            if (const auto wanted = next->wantedPosition (lane, playhead); wanted >= 0 && ! buffering->isBuffered (wanted, maximumBlock))
            {
                buffering->primeSoon (wanted);
            }

    next->kernels = kernels;
    next->channelCount = channelCount;
    next->maximumBlock = maximumBlock;
    next->windowCapacity = windowCapacity;
    next->mix.setSize (channelCount, maximumBlock);
    next->render.setSize (channelCount, maximumBlock);
    next->window.setSize (channelCount, windowCapacity);
    next->pointers.resize ((size_t) channelCount);
    next->outputs.resize ((size_t) channelCount);
    plan.publish (std::move (next));
    ++plansPublished;
}

void PlaybackRenderer::publishPlanOrNothing (const juce::ARAAudioSource* leaving) noexcept
{
    try
    {
        publishPlan (leaving);
    }
    catch (...)
    {
        // Out of memory: no plan (every block fails) rather than one naming what is gone.
        try
        {
            readers.clear();
            plan.publish (nullptr);
        }
        catch (...)
        {
        }
    }
}

void PlaybackRenderer::publishHostTakes (std::shared_ptr<const RtTakeList> takes)
{
    std::vector<const juce::ARAAudioSource*> sources;
    if (takes != nullptr)
        for (const auto& take : *takes)
            if (take.audioSource != nullptr && std::find (sources.begin(), sources.end(), take.audioSource) == sources.end())
                sources.push_back (take.audioSource);
    const auto unchanged = sources == takeSources;
    takeSources = std::move (sources);
    if (prepared && ! unchanged)
        publishPlanOrNothing();
    hostTakes.publish (std::move (takes));
}

std::size_t PlaybackRenderer::getBufferedBytes() const noexcept
{
    std::size_t bytes = 0;
    for (const auto& entry : readers)
        bytes += entry.second->getBufferedBytes();
    return bytes;
}

std::vector<juce::ARAPlaybackRegion*> PlaybackRenderer::collectPlaybackRegions() const
{
    auto* controller = juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (getDocumentController());
    return collectAnalysisRegions (controller, getPlaybackRegions());
}

bool PlaybackRenderer::isReadAheadReady (int count) const
{
    return std::all_of (readers.begin(), readers.end(), [count] (const auto& entry)
                        {
                            const auto* buffering = entry.second->buffering.get();
                            return buffering == nullptr || buffering->isBuffered (buffering->getWantedPosition(), count);
                        });
}

bool PlaybackRenderer::hasReaderFor (const juce::ARAAudioSource* source) const
{
    const auto found = readers.lower_bound ({ source, std::numeric_limits<int>::min() });
    return found != readers.end() && found->first.first == source;
}

//==============================================================================
namespace
{
/** Reads count source samples from start (outside the source: silence) into channels of dest,
    through the buffering reader when there is one, falling back to the direct reader when that
    fails and the block is not rendered in realtime. */
bool readSource (const PlaybackRenderer::AudioSourceReader& reader, float* const* dest, int numChannels, juce::int64 start, int count,
                 bool realtime, double& deadlineMs) noexcept
{
    if (reader.buffering != nullptr)
    {
        if (deadlineMs < 0.0)
            deadlineMs = juce::Time::getMillisecondCounterHiRes() + reader.readTimeoutMs;
        if (reader.buffering->read (dest, numChannels, 0, start, count, deadlineMs))
            return true;
        if (realtime)
            return false;
    }

    const auto a = juce::jlimit ((juce::int64) 0, reader.sourceLength, start);
    const auto b = juce::jlimit ((juce::int64) 0, reader.sourceLength, start + count);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::clear (dest[c], count);
    if (a >= b)
        return true;

    float* inside[64] {};
    const auto channels = juce::jmin (numChannels, 64);
    for (int c = 0; c < channels; ++c)
        inside[c] = dest[c] + (a - start);
    return reader.direct->readSamples (reinterpret_cast<int* const*> (inside), channels, 0, a, (int) (b - a));
}
} // namespace

bool PlaybackRenderer::renderSpan (const RenderPlan& plan, SpanContext& context, const AudioSourceReader& sourceReader, std::int64_t a,
                                   std::int64_t b, double p, double r, float gain) noexcept
{
    const auto* reader = &sourceReader;
    if (! context.playing)
    {
        if (reader->buffering != nullptr)
            reader->buffering->prime (juce::jmax ((juce::int64) 0, (juce::int64) std::floor (p) - 64));
        return true;
    }

    const auto offset = (int) (a - context.blockStart);
    const auto count = (int) (b - a);
    const auto channels = juce::jmin (plan.channelCount, juce::jmax (1, reader->sourceChannels));
    auto& render = plan.render;
    auto* const* pointers = plan.pointers.data();

    if (std::abs (r - 1.0) < 1e-9 && std::abs (p - std::round (p)) < 1e-6)
    {
        for (int c = 0; c < channels; ++c)
            plan.pointers[(size_t) c] = render.getWritePointer (c, offset);
        if (! readSource (*reader, pointers, channels, std::llround (p), count, context.realtime, context.deadlineMs))
            return false;
    }
    else
    {
        const auto first = (std::int64_t) std::floor (p) - BandlimitedResampler::tapsBefore;
        const auto last = (std::int64_t) std::floor (juce::jmax (count - 1, 0) * r + p) + 65;
        const auto windowLength = last - first;
        if (windowLength <= 0 || windowLength > plan.windowCapacity)
            return false;

        for (int c = 0; c < channels; ++c)
            plan.pointers[(size_t) c] = plan.window.getWritePointer (c);
        if (! readSource (*reader, pointers, channels, first, (int) windowLength, context.realtime, context.deadlineMs))
            return false;

        for (int c = 0; c < channels; ++c)
            plan.outputs[(size_t) c] = render.getWritePointer (c, offset);
        BandlimitedResampler::interpolate (*plan.kernels, BandlimitedResampler::levelForStep (r), plan.window.getArrayOfReadPointers(), channels,
                                           (int) windowLength, p - (double) first, r, plan.outputs.data(), count);
    }

    // A mono source plays on every channel; channels a source lacks otherwise stay silent.
    for (int c = channels; c < plan.channelCount; ++c)
    {
        if (reader->sourceChannels == 1)
            juce::FloatVectorOperations::copy (render.getWritePointer (c, offset), render.getReadPointer (0, offset), count);
        else
            juce::FloatVectorOperations::clear (render.getWritePointer (c, offset), count);
    }

    for (int c = 0; c < plan.channelCount; ++c)
    {
        if (context.mixWritten)
            plan.mix.addFrom (c, offset, render, c, offset, count, gain);
        else
            juce::FloatVectorOperations::copyWithMultiply (plan.mix.getWritePointer (c, offset), render.getReadPointer (c, offset), gain, count);
    }
    context.mixWritten = true;
    return true;
}

void PlaybackRenderer::primeIdleLanes (const RenderPlan& plan, std::int64_t blockEnd) noexcept
{
    // A lane that played nothing in this block waits where its next region starts, so that its
    // read-ahead is ready when the region begins.
    for (size_t l = 0; l < plan.lanes.size(); ++l)
    {
        if (std::exchange (plan.laneTouched[l], (char) 0) != 0)
            continue;
        const auto& lane = plan.lanes[l];
        if (auto* buffering = lane.reader->buffering.get())
            if (const auto wanted = plan.wantedPosition (lane, blockEnd); wanted >= 0)
                buffering->prime (wanted);
    }
}

bool PlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                                     const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    // No document lock: the plan names no model object, so a block that arrives while the host
    // edits plays the plan published before the edit cycle (the cycle's own plan follows when it
    // ends), instead of a gap at every step of a drag.
    const AudioThreadSlot<RenderPlan>::Reader planReader (plan);
    const auto* current = planReader.get();
    const auto n = buffer.getNumSamples();
    if (current == nullptr || n > current->maximumBlock || buffer.getNumChannels() != current->channelCount)
        return false;

    current->mix.clear();
    SpanContext context;
    context.playing = positionInfo.getIsPlaying();
    context.realtime = realtime == juce::AudioProcessor::Realtime::yes;
    const auto rate = current->sampleRate;

    bool located = true;
    if (const auto samples = positionInfo.getTimeInSamples())
        context.blockStart = *samples;
    else if (const auto seconds = positionInfo.getTimeInSeconds(); seconds && std::isfinite (*seconds))
        context.blockStart = std::llround (*seconds * rate);
    else if (context.playing)
        return false;
    else
        located = false;

    bool result = true;
    if (located && n > 0)
    {
        const auto blockStart = context.blockStart;
        const auto blockEnd = blockStart + (context.playing ? n : 1);
        const HostTakeSlot::Reader takes (hostTakes);

        if (takes.get() != nullptr && ! takes->empty())
        {
            for (const auto& take : *takes.get())
            {
                const auto start = (std::int64_t) std::llround (take.start * rate);
                const auto end = start + (take.length > 0.0 ? (std::int64_t) std::llround (take.length * rate) : (std::int64_t) 0);
                const auto a = juce::jmax (start, blockStart), b = juce::jmin (end, blockEnd);
                if (a >= b)
                    continue;
                const auto* reader = current->find (take.audioSource);
                if (reader == nullptr)
                {
                    result = false;
                    continue;
                }
                const auto sourceRate = reader->sourceRate;
                const auto position = (((double) a / rate - take.start) * take.rate + take.sourceOffset) * sourceRate;
                if (! renderSpan (*current, context, *reader, a, b, position, sourceRate / rate * take.rate, (float) take.gain))
                    result = false;
            }
        }
        else
        {
            for (const auto& region : current->regions)
            {
                const auto a = juce::jmax (region.startSample, blockStart), b = juce::jmin (region.endSample, blockEnd);
                if (a >= b)
                    continue;
                const auto* reader = region.reader;
                if (region.source == nullptr || reader == nullptr)
                {
                    result = false;
                    continue;
                }
                current->laneTouched[(size_t) region.lane] = 1;
                const auto stretch = region.durationInModificationTime / region.durationInPlaybackTime;
                if (! renderSpan (*current, context, *reader, a, b, current->sourcePosition (region, a, reader->sourceRate),
                                  reader->sourceRate / rate * stretch, 1.0f))
                    result = false;
            }
            primeIdleLanes (*current, blockEnd);
        }

        nextBlockStart.store (blockEnd, std::memory_order_relaxed);
        if (! result && context.playing)
            return false;
    }

    for (int c = 0; c < current->channelCount; ++c)
    {
        if (context.mixWritten)
            buffer.copyFrom (c, 0, current->mix, c, 0, n);
        else
            buffer.clear (c, 0, n);
    }
    return result;
}
} // namespace wek::offline
