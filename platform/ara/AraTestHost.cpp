/*
 * Drives an ARA document controller as a host would, for tests. The constructor initialises ARA
 * through the factory and creates the controller with this host as its document. The destructor
 * undoes both in reverse order. Every document change runs through edit, which joins an open edit
 * cycle or opens one for the call. Sample buffers are kept per audio source under sampleLock, and
 * readAudioSamples answers from them. Content-change notices are appended to contentNotices.
 */
#include "platform/ara/AraTestHost.h"

namespace wek::ara
{
TestHost::TestHost (const ARA::ARAFactory* araFactory) : factory (araFactory)
{
    // The factory is dereferenced at once; jassert checks it only in debug builds.
    jassert (factory != nullptr);
    factory->initializeARAWithConfiguration (factory, factory->highestSupportedApiGeneration);
    controller = factory->createDocumentControllerWithDocument (factory, this);
}

TestHost::~TestHost()
{
    // The controller goes first, while ARA is still initialised.
    controller->destroyDocumentController();
    factory->uninitializeARA (factory);
}

template <typename Fn>
auto TestHost::edit (Fn&& fn)
{
    // Already inside a cycle, fn joins it rather than opening a nested one. Otherwise the
    // ScopedEditCycle spans the call and closes when edit returns. Both returns must deduce the
    // same type.
    if (controller->isEditing())
        return fn();
    const ScopedEditCycle cycle (*this);
    return fn();
}

juce::ARAAudioSource* TestHost::addAudioSource (AudioSourceSpec spec)
{
    auto* source = edit ([&]
                         {
                             return controller->createAudioSource (spec.persistentId, spec.name, spec.sampleRate,
                                                                   spec.samples.getNumSamples(), spec.samples.getNumChannels());
                         });
    {
        const std::unique_lock scope (sampleLock);
        // Samples are keyed by the source pointer and moved out of spec.
        sampleData[source] = std::move (spec.samples);
    }
    // Access is enabled only after the samples are stored, so a read finds the data as soon as
    // access is on.
    if (spec.sampleAccess)
        setSampleAccess (source, true);
    return source;
}

juce::ARAAudioModification* TestHost::addAudioModification (juce::ARAAudioSource* source, const std::string& persistentId)
{
    return edit ([&] { return controller->createAudioModification (source, persistentId); });
}

juce::ARARegionSequence* TestHost::addRegionSequence (const std::string& name, int orderIndex)
{
    return edit ([&] { return controller->createRegionSequence (name, orderIndex); });
}

juce::ARAPlaybackRegion* TestHost::addPlaybackRegion (juce::ARAAudioModification* modification, juce::ARARegionSequence* sequence,
                                                      double startInPlaybackTime, double durationInPlaybackTime,
                                                      double startInModificationTime, double durationInModificationTime)
{
    // A negative modification duration takes the playback duration, so both spans match.
    if (durationInModificationTime < 0.0)
        durationInModificationTime = durationInPlaybackTime;
    return edit ([&]
                 {
                     // The controller takes modification times before playback times, the reverse
                     // of this method's parameters.
                     return controller->createPlaybackRegion (modification, sequence, startInModificationTime, durationInModificationTime,
                                                              startInPlaybackTime, durationInPlaybackTime);
                 });
}

void TestHost::movePlaybackRegion (juce::ARAPlaybackRegion* region, juce::ARARegionSequence* sequence, double startInPlaybackTime,
                                   double durationInPlaybackTime)
{
    edit ([&]
          {
              // A move keeps the modification span and changes only the sequence and playback
              // span.
              controller->updatePlaybackRegionProperties (region, sequence, region->getStartInAudioModificationTime(),
                                                          region->getDurationInAudioModificationTime(), startInPlaybackTime,
                                                          durationInPlaybackTime);
          });
}

void TestHost::trimPlaybackRegion (juce::ARAPlaybackRegion* region, double startInModificationTime, double durationInModificationTime,
                                   double startInPlaybackTime, double durationInPlaybackTime)
{
    edit ([&]
          {
              // A trim keeps the sequence and replaces both spans.
              controller->updatePlaybackRegionProperties (region, region->getRegionSequence(), startInModificationTime, durationInModificationTime,
                                                          startInPlaybackTime, durationInPlaybackTime);
          });
}

void TestHost::renamePlaybackRegion (juce::ARAPlaybackRegion* region, const std::string& name)
{
    edit ([&]
          {
              // Every property is passed back unchanged; only the name pointer is new, valid for
              // the call.
              controller->updatePlaybackRegionProperties (region, region->getRegionSequence(), region->getStartInAudioModificationTime(),
                                                          region->getDurationInAudioModificationTime(), region->getStartInPlaybackTime(),
                                                          region->getDurationInPlaybackTime(), &name);
          });
}

void TestHost::removePlaybackRegion (juce::ARAPlaybackRegion* region)
{
    edit ([&] { controller->destroyPlaybackRegion (region); });
}

void TestHost::removeAudioModification (juce::ARAAudioModification* modification)
{
    edit ([&] { controller->destroyAudioModification (modification); });
}

void TestHost::removeAudioSource (juce::ARAAudioSource* source)
{
    // The source is destroyed first; afterwards its pointer serves only as the key whose samples
    // are dropped.
    edit ([&] { controller->destroyAudioSource (source); });
    const std::unique_lock scope (sampleLock);
    sampleData.erase (source);
}

void TestHost::replaceSamples (juce::ARAAudioSource* source, const juce::AudioBuffer<float>& samples)
{
    // The new buffer must match the source's sample and channel counts; checked only in debug
    // builds.
    jassert (samples.getNumSamples() == source->getSampleCount() && samples.getNumChannels() == source->getChannelCount());
    edit ([&]
          {
              {
                  // Replaced inside the cycle and before the content update, under its own scope
                  // so the lock is released before the controller is called.
                  const std::unique_lock scope (sampleLock);
                  sampleData[source].makeCopyOf (samples);
              }
              controller->updateAudioSourceContent (source, ARA::ContentUpdateScopes::samplesAreAffected());
          });
}

void TestHost::setSampleAccess (juce::ARAAudioSource* source, bool enabled) { controller->enableAudioSourceSamplesAccess (source, enabled); }

void TestHost::bind (juce::AudioProcessorARAExtension& instance, ARA::ARAPlugInInstanceRoleFlags roles)
{
    // All three roles are declared known; roles selects the ones this instance takes.
    const auto known = ARA::kARAPlaybackRendererRole | ARA::kARAEditorRendererRole | ARA::kARAEditorViewRole;
    instance.bindToARA (controller, known, roles);
}

void TestHost::select (juce::ARAEditorView& view, std::vector<juce::ARAPlaybackRegion*> regions, std::vector<juce::ARARegionSequence*> sequences,
                       std::optional<ARA::ARAContentTimeRange> timeRange)
{
    view.notifySelection (juce::ARAViewSelection (std::move (regions), std::move (sequences), timeRange));
}

bool TestHost::storeArchive (std::vector<const juce::ARAAudioModification*> modifications, juce::MemoryBlock& archive, std::uint64_t failAt)
{
    // Cleared first, so the archive holds only this store's output.
    archive.reset();
    ARA::PlugIn::HostArchiveWriter writer (archive, failAt);
    const juce::ARAStoreObjectsFilter filter (std::move (modifications));
    return controller->storeObjectsToArchive (&writer, &filter);
}

bool TestHost::restoreArchive (const juce::MemoryBlock& archive, std::map<std::string, juce::ARAAudioModification*> mapping, std::uint64_t failAt)
{
    ARA::PlugIn::HostArchiveReader reader (archive, failAt);
    const juce::ARARestoreObjectsFilter filter (std::move (mapping));
    return controller->restoreObjectsFromArchive (&reader, &filter);
}

bool TestHost::readAudioSamples (const juce::ARAAudioSource& source, int channel, ARA::ARASamplePosition position,
                                 ARA::ARASampleCount samplesPerChannel, float* destination) const noexcept
{
    // Fails when reads are set to fail, access is off, or there is no destination.
    if (readsFail || ! source.isSampleAccessEnabled() || destination == nullptr)
        return false;
    // Shared: reads may run together, while the writers' unique locks wait for them.
    const std::shared_lock scope (sampleLock);
    const auto found = sampleData.find (&source);
    if (found == sampleData.end())
        return false;
    const auto& samples = found->second;
    // No partial reads. Example: 1000 samples, position 900 and count 100 reach 1000 and pass; a
    // count of 101 fails.
    if (channel < 0 || channel >= samples.getNumChannels() || position < 0 || samplesPerChannel < 0
        || position + samplesPerChannel > samples.getNumSamples())
        return false;
    std::copy_n (samples.getReadPointer (channel, (int) position), (size_t) samplesPerChannel, destination);
    return true;
}

void TestHost::notifyAudioModificationContentChanged (const juce::ARAAudioModification& modification, ARA::ARAContentUpdateFlags flags) noexcept
{
    // Kept in arrival order with the modification's address and flags.
    contentNotices.push_back ({ &modification, flags });
}
} // namespace wek::ara
