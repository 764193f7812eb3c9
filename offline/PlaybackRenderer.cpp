#include "offline/PlaybackRenderer.h"

#include "offline/DocumentController.h"
#include "offline/SourceChoices.h"

#include <algorithm>
#include <cmath>

namespace wek::offline
{
//==============================================================================
PlaybackRenderer::HostTakeSlot::~HostTakeSlot() { jassert (inUse.load() == nullptr); }

void PlaybackRenderer::HostTakeSlot::publish (std::shared_ptr<const RtTakeList> list)
{
    const juce::ScopedLock scope (publisherLock);
    if (published != nullptr)
        retired.push_back (published);
    published = std::move (list);
    current.store (published.get(), std::memory_order_seq_cst);
    collectRetired();
}

std::shared_ptr<const PlaybackRenderer::RtTakeList> PlaybackRenderer::HostTakeSlot::getPublished() const
{
    const juce::ScopedLock scope (publisherLock);
    return published;
}

void PlaybackRenderer::HostTakeSlot::collectRetired()
{
    // A reader that announced a list before the exchange keeps it alive until the next publish.
    const auto* pinned = inUse.load (std::memory_order_seq_cst);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [pinned] (const auto& list) { return list.get() != pinned; }), retired.end());
}

PlaybackRenderer::HostTakeSlot::Reader::Reader (HostTakeSlot& slot) noexcept : owner (slot)
{
    for (;;)
    {
        list = owner.current.load (std::memory_order_seq_cst);
        owner.inUse.store (list, std::memory_order_seq_cst);
        if (owner.current.load (std::memory_order_seq_cst) == list)
            return;
    }
}

//==============================================================================
PlaybackRenderer::PlaybackRenderer (ARA::PlugIn::DocumentController* araController, ProcessingLock& lock)
    : juce::ARAPlaybackRenderer (araController), processingLock (lock),
      worker ("WEK Offline Analysis",
              DocumentController::makeRendererAnalysis (lock, [this] { return getDocumentController(); }, [this] { return collectPlaybackRegions(); }, 0))
{
}

PlaybackRenderer::~PlaybackRenderer() = default;

void PlaybackRenderer::prepareToPlay (double rate, int maximumSamplesPerBlock, int numChannels, juce::AudioProcessor::ProcessingPrecision,
                                      AlwaysNonRealtime)
{
    sampleRate = rate;
    maximumBlock = juce::jmax (1, maximumSamplesPerBlock);
    channelCount = juce::jmax (0, numChannels);
    mixBuffer.setSize (channelCount, maximumBlock);
    renderBuffer.setSize (channelCount, maximumBlock);
    prepared = true;
    rebuildReaders();
    worker.rescheduleLatest (editCounter.load());
}

void PlaybackRenderer::releaseResources()
{
    prepared = false;
    readers.clear();
    mixBuffer.setSize (0, 0);
    renderBuffer.setSize (0, 0);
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
    }
    worker.rescheduleLatest (counter);
}

void PlaybackRenderer::didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }
void PlaybackRenderer::didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept { countChange(); }

void PlaybackRenderer::rebuildReaders()
{
    readers.clear();
    const auto add = [this] (juce::ARAAudioSource* source)
    {
        if (source != nullptr && readers.find (source) == readers.end())
            readers.emplace (source, std::make_unique<juce::ARAAudioSourceReader> (source));
    };

    for (auto* region : getPlaybackRegions())
        if (auto* modification = region->getAudioModification())
            add (modification->getAudioSource());
    if (auto* document = getDocumentController() != nullptr ? getDocumentController()->getDocument<juce::ARADocument>() : nullptr)
        for (auto* source : document->getAudioSources())
            add (source);
}

std::vector<juce::ARAPlaybackRegion*> PlaybackRenderer::collectPlaybackRegions() const
{
    auto* controller = juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController (getDocumentController());
    return collectAnalysisRegions (controller, getPlaybackRegions());
}

//==============================================================================
bool PlaybackRenderer::renderSpan (juce::ARAAudioSource* source, std::int64_t blockStart, std::int64_t a, std::int64_t b,
                                   double sourcePosition, double step, float gain, bool playing) noexcept
{
    const auto found = readers.find (source);
    if (found == readers.end())
        return false;
    if (! playing)
        return true;

    // Spans at the output rate with whole-sample positions read directly. Spans that need
    // resampling need the band-limited interpolator, which this renderer does not have: they fail.
    const auto position = std::llround (sourcePosition);
    if (std::abs (step - 1.0) >= 1e-9 || std::abs (sourcePosition - (double) position) >= 1e-6)
        return false;

    const auto offset = (int) (a - blockStart);
    const auto count = (int) (b - a);
    renderBuffer.clear();
    if (! found->second->readSamples (reinterpret_cast<int* const*> (renderBuffer.getArrayOfWritePointers()), channelCount, offset, position, count))
        return false;

    for (int c = 0; c < channelCount; ++c)
        mixBuffer.addFrom (c, offset, renderBuffer, c, offset, count, gain);
    mixWritten = true;
    return true;
}

bool PlaybackRenderer::processBlock (juce::AudioBuffer<float>& buffer, juce::AudioProcessor::Realtime,
                                     const juce::AudioPlayHead::PositionInfo& positionInfo) noexcept
{
    const ScopedTryProcessingReadLock readLock (processingLock.getProcessingReadWriteLock());
    if (! readLock.isLocked())
        return false;

    const auto n = buffer.getNumSamples();
    if (! prepared || n > maximumBlock || buffer.getNumChannels() != channelCount || mixBuffer.getNumChannels() != channelCount)
        return false;

    mixBuffer.clear();
    mixWritten = false;
    const bool playing = positionInfo.getIsPlaying();

    std::int64_t blockStart = 0;
    bool located = true;
    if (const auto samples = positionInfo.getTimeInSamples())
        blockStart = *samples;
    else if (const auto seconds = positionInfo.getTimeInSeconds(); seconds && std::isfinite (*seconds))
        blockStart = std::llround (*seconds * sampleRate);
    else if (playing)
        return false;
    else
        located = false;

    bool result = true;
    if (located && n > 0)
    {
        const auto blockEnd = blockStart + (playing ? n : 1);
        const HostTakeSlot::Reader takes (hostTakes);

        if (takes.get() != nullptr && ! takes.get()->empty())
        {
            for (const auto& take : *takes.get())
            {
                const auto start = (std::int64_t) std::llround (take.start * sampleRate);
                const auto end = start + (take.length > 0.0 ? (std::int64_t) std::llround (take.length * sampleRate) : (std::int64_t) 0);
                const auto a = juce::jmax (start, blockStart), b = juce::jmin (end, blockEnd);
                if (a >= b)
                    continue;
                const auto sourceRate = take.audioSource->getSampleRate();
                const auto position = (((double) a / sampleRate - take.start) * take.rate + take.sourceOffset) * sourceRate;
                if (! renderSpan (take.audioSource, blockStart, a, b, position, sourceRate / sampleRate * take.rate, (float) take.gain, playing))
                    result = false;
            }
        }
        else
        {
            for (auto* region : getPlaybackRegions())
            {
                const auto duration = juce::jmax (0.0, region->getDurationInPlaybackTime());
                const auto start = (std::int64_t) std::floor (region->getStartInPlaybackTime() * sampleRate + 0.5);
                const auto end = (std::int64_t) std::floor ((region->getStartInPlaybackTime() + duration) * sampleRate + 0.5);
                const auto a = juce::jmax (start, blockStart), b = juce::jmin (end, blockEnd);
                if (a >= b)
                    continue;
                auto* modification = region->getAudioModification();
                auto* source = modification != nullptr ? modification->getAudioSource() : nullptr;
                if (source == nullptr || ! (region->getDurationInPlaybackTime() > 0.0))
                {
                    result = false;
                    continue;
                }
                const auto stretch = region->getDurationInAudioModificationTime() / region->getDurationInPlaybackTime();
                const auto sourceRate = source->getSampleRate();
                const auto position = (((double) a / sampleRate - region->getStartInPlaybackTime()) * stretch
                                       + region->getStartInAudioModificationTime())
                                      * sourceRate;
                if (! renderSpan (source, blockStart, a, b, position, sourceRate / sampleRate * stretch, 1.0f, playing))
                    result = false;
            }
        }

        if (! result && playing)
            return false;
    }

    for (int c = 0; c < channelCount; ++c)
    {
        if (mixWritten)
            buffer.copyFrom (c, 0, mixBuffer, c, 0, n);
        else
            buffer.clear (c, 0, n);
    }
    return result;
}
} // namespace wek::offline
