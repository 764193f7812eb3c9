#include "offline/PlaybackRenderer.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace wek::offline
{
//==============================================================================
/** Everything the audio thread reads, immutable once published except the scratch buffers, which
    only the audio thread writes. */
struct PlaybackRenderer::RenderPlan
{
    struct Source
    {
        const juce::ARAAudioSource* key = nullptr; // compared, never dereferenced
        std::shared_ptr<const AudioSourceReader> reader;
    };

    struct Region
    {
        const juce::ARAAudioSource* source = nullptr; // null: no modification or no source
        double startInPlaybackTime = 0.0, durationInPlaybackTime = 0.0;
        double startInModificationTime = 0.0, durationInModificationTime = 0.0;
    };

    const AudioSourceReader* find (const juce::ARAAudioSource* key) const noexcept
    {
        const auto found = std::lower_bound (sources.begin(), sources.end(), key, [] (const Source& s, const auto* k) { return std::less<> {}(s.key, k); });
        return found != sources.end() && found->key == key ? found->reader.get() : nullptr;
    }

    const BandlimitedResampler::KernelTable* kernels = nullptr;
    int channelCount = 0, maximumBlock = 0, windowCapacity = 0;
    double sampleRate = 0.0;
    std::vector<Source> sources; // sorted by key
    std::vector<Region> regions;

    mutable juce::AudioBuffer<float> mix, render, window;
    mutable std::vector<float*> pointers, outputs;
};

/** The per-block state of the spans of one block. */
struct PlaybackRenderer::SpanContext
{
    std::int64_t blockStart = 0;
    bool playing = false, realtime = true, mixWritten = false;
    double deadlineMs = -1.0; // the block's one deadline for buffered reads, set by the first that waits
};

//==============================================================================
PlaybackRenderer::AudioSourceReader::AudioSourceReader (juce::ARAAudioSource* source, SharedReaderThread* thread, int samplesToBuffer,
                                                        int timeoutMs, juce::int64 primeAt)
    : direct (std::make_unique<juce::ARAAudioSourceReader> (source)), readTimeoutMs (timeoutMs), sourceRate (source->getSampleRate()),
      sourceChannels ((int) source->getChannelCount()), sourceLength ((juce::int64) source->getSampleCount())
{
    if (thread != nullptr)
    {
        buffering = std::make_unique<PlaybackBufferingReader> (std::make_unique<juce::ARAAudioSourceReader> (source), thread->getThread(),
                                                               samplesToBuffer);
        buffering->prime (primeAt);
    }
}

//==============================================================================
PlaybackRenderer::PlaybackRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock)
    : juce::ARAPlaybackRenderer (araController), readerThread (SharedReaderThread::acquire()), processingLock (lock),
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
    rebuildReaders();
    publishPlan();
    worker.rescheduleLatest (editCounter.load());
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
    const auto counter = editCounter.fetch_add (1) + 1;
    if (prepared)
    {
        try
        {
            rebuildReaders();
        }
        catch (...)
        {
            readers.clear();
        }
        publishPlanOrNothing();
    }
    worker.rescheduleLatest (counter);
}

void PlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }
void PlaybackRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }

void PlaybackRenderer::didEndEditing (juce::ARADocument* doc)
{
    // Regions may have moved and sources may have come: give new sources a reader and hand the
    // audio thread the new region times. Existing readers keep their read-ahead.
    if (! prepared)
        return;
    try
    {
        refreshReaders (*doc);
    }
    catch (...)
    {
        // Out of memory: the sources without a reader fail their spans until the next change.
    }
    publishPlanOrNothing();
}

void PlaybackRenderer::refreshReaders (const juce::ARADocument& doc)
{
    // A reader whose source changed its samples stopped reading for good (and its read-ahead holds
    // the old samples): replace it, starting where it was asked to read last.
    for (auto* source : doc.getAudioSources())
    {
        const auto found = readers.find (source);
        if (found == readers.end() || found->second->direct->isValid())
            continue;
        const auto* buffering = found->second->buffering.get();
        const auto resumeAt = buffering != nullptr ? (double) (buffering->getWantedPosition() + 64) / juce::jmax (1.0, found->second->sourceRate) : 0.0;
        readers.erase (found);
        addReader (source, resumeAt);
    }
    for (auto* source : doc.getAudioSources())
        addReader (source, 0.0);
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
    readers.erase (source);
    if (prepared)
        publishPlanOrNothing();
    else
        plan.publish (nullptr);
    hostTakes.synchronise();
    plan.synchronise();
}

void PlaybackRenderer::addReader (juce::ARAAudioSource* source, double primeSeconds)
{
    if (source == nullptr || readers.find (source) != readers.end())
        return;
    const auto timeout = juce::jlimit (0, 3, (int) std::floor (maximumBlock * 1000.0 / juce::jmax (sampleRate, 1.0) * 0.25));
    // About two seconds and at least four blocks; and room for two windows, since the ring keeps a
    // quarter of itself behind the read position.
    const auto toBuffer = juce::jmax ((int) std::lround (2.0 * sampleRate), 4 * maximumBlock, 2 * windowCapacity);
    const auto primeAt = juce::jmax ((juce::int64) 0, (juce::int64) std::llround (primeSeconds * source->getSampleRate()) - 64);
    readers.emplace (source, std::make_shared<const AudioSourceReader> (source, realtimeCapable ? readerThread.get() : nullptr, toBuffer,
                                                                         timeout, primeAt));
}

void PlaybackRenderer::rebuildReaders()
{
    readers.clear();
    windowCapacity = maximumBlock + 132;

    // The window first: the read-ahead of every reader must be able to hold one whole window.
    const auto sourceOf = [] (const juce::ARAPlaybackRegion* region) -> juce::ARAAudioSource*
    {
        auto* modification = region != nullptr ? region->getAudioModification() : nullptr;
        return modification != nullptr ? modification->getAudioSource() : nullptr;
    };
    for (auto* region : getPlaybackRegions())
        if (auto* source = sourceOf (region); source != nullptr && region->getDurationInPlaybackTime() > 0.0 && sampleRate > 0.0)
        {
            const auto ratio = source->getSampleRate() / sampleRate * region->getDurationInAudioModificationTime() / region->getDurationInPlaybackTime();
            windowCapacity = juce::jmax (windowCapacity, (int) std::lround (std::ceil (juce::jmax (ratio, 1.0) * maximumBlock)) + 132);
        }

    for (auto* region : getPlaybackRegions())
        if (auto* source = sourceOf (region))
            addReader (source, region->getStartInAudioModificationTime());
    if (document != nullptr)
        for (auto* source : document->getAudioSources())
            addReader (source, 0.0);
}

void PlaybackRenderer::publishPlan()
{
    auto next = std::make_shared<RenderPlan>();
    next->kernels = kernels;
    next->channelCount = channelCount;
    next->maximumBlock = maximumBlock;
    next->windowCapacity = windowCapacity;
    next->sampleRate = sampleRate;
    for (const auto& [key, reader] : readers)
        next->sources.push_back ({ key, reader }); // the map is ordered by key
    for (auto* region : getPlaybackRegions())
    {
        if (region == nullptr)
            continue;
        auto* modification = region->getAudioModification();
        next->regions.push_back ({ modification != nullptr ? modification->getAudioSource() : nullptr, region->getStartInPlaybackTime(),
                                   region->getDurationInPlaybackTime(), region->getStartInAudioModificationTime(),
                                   region->getDurationInAudioModificationTime() });
    }
    next->mix.setSize (channelCount, maximumBlock);
    next->render.setSize (channelCount, maximumBlock);
    next->window.setSize (channelCount, windowCapacity);
    next->pointers.resize ((size_t) channelCount);
    next->outputs.resize ((size_t) channelCount);
    plan.publish (std::move (next));
}

void PlaybackRenderer::publishPlanOrNothing() noexcept
{
    try
    {
        publishPlan();
    }
    catch (...)
    {
        // Out of memory: no plan (every block fails) rather than one naming what is gone.
        try
        {
            plan.publish (nullptr);
        }
        catch (...)
        {
        }
    }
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

bool PlaybackRenderer::hasReaderFor (const juce::ARAAudioSource* source) const { return readers.find (source) != readers.end(); }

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

bool PlaybackRenderer::renderSpan (const RenderPlan& plan, SpanContext& context, const juce::ARAAudioSource* source, std::int64_t a,
                                   std::int64_t b, double p, double r, float gain) noexcept
{
    const auto* reader = plan.find (source);
    if (reader == nullptr)
        return false;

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

bool PlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime realtime,
                                     const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    const ScopedTryProcessingReadLock readLock (processingLock.getProcessingReadWriteLock());
    if (! readLock.isLocked())
        return false;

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
                if (! renderSpan (*current, context, take.audioSource, a, b, position, sourceRate / rate * take.rate, (float) take.gain))
                    result = false;
            }
        }
        else
        {
            for (const auto& region : current->regions)
            {
                const auto duration = juce::jmax (0.0, region.durationInPlaybackTime);
                const auto start = (std::int64_t) std::floor (region.startInPlaybackTime * rate + 0.5);
                const auto end = (std::int64_t) std::floor ((region.startInPlaybackTime + duration) * rate + 0.5);
                const auto a = juce::jmax (start, blockStart), b = juce::jmin (end, blockEnd);
                if (a >= b)
                    continue;
                const auto* reader = current->find (region.source);
                if (region.source == nullptr || reader == nullptr)
                {
                    result = false;
                    continue;
                }
                const auto stretch = region.durationInModificationTime / region.durationInPlaybackTime;
                const auto position = (((double) a / rate - region.startInPlaybackTime) * stretch + region.startInModificationTime) * reader->sourceRate;
                if (! renderSpan (*current, context, region.source, a, b, position, reader->sourceRate / rate * stretch, 1.0f))
                    result = false;
            }
        }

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
