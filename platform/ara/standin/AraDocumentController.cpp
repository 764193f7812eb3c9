/*
 * Plays the plug-in side of ARA: an entry that fills an ARAFactory whose C function pointers
 * forward back to it, a document controller that owns every model object, and stream adapters over
 * the host's archive reader and writer. The controller keeps sources, modifications, regions and
 * sequences in unique_ptr vectors, while the document and parent objects hold raw pointers to
 * them. Each model change first calls the specialisation and then the object's own listeners, with
 * will/did notices around the change. Creating and destroying objects needs an open edit cycle. A
 * destroy unlinks the object from renderers, views and parents before the owning pointer is
 * dropped. Renderers, views and archive storing and restoring are delegated to the specialisation.
 */
#include "platform/ara/standin/AraPlugInInstanceRoles.h"

#include <algorithm>
#include <cstring>

namespace
{
// Removes every occurrence of value from v and keeps the order of the rest.
template <typename T>
void eraseValue (std::vector<T*>& v, const T* value)
{
    v.erase (std::remove (v.begin(), v.end(), value), v.end());
}

// Moves the owner of object out of owned and returns it, or returns an empty pointer if object is
// not there. Callers discard the result, so the object is deleted at that point, after its
// listeners have been told.
template <typename T>
std::unique_ptr<T> takeOwned (std::vector<std::unique_ptr<T>>& owned, const T* object)
{
    const auto found = std::find_if (owned.begin(), owned.end(), [object] (const auto& p) { return p.get() == object; });
    if (found == owned.end())
        return {};
    auto result = std::move (*found);
    owned.erase (found);
    return result;
}
} // namespace

namespace ARA::PlugIn
{
//==============================================================================
bool HostArchiveReader::readBytesFromArchive (std::uint64_t position, std::uint64_t length, std::uint8_t buffer[]) const noexcept
{
    // The first two tests cannot overflow. For example, with size 10, position 8 and length 4 the
    // read fails because 4 > 10 - 8. A read that ends past failurePosition fails and copies
    // nothing.
    if (position > data.getSize() || length > data.getSize() - position || position + length > failurePosition)
        return false;
    std::memcpy (buffer, static_cast<const std::uint8_t*> (data.getData()) + position, (size_t) length);
    return true;
}

bool HostArchiveWriter::writeBytesToArchive (std::uint64_t position, std::uint64_t length, const std::uint8_t buffer[]) noexcept
{
    // A write that would end past failurePosition fails as a whole and writes nothing.
    if (position + length > failurePosition)
        return false;
    // Grows the block with zero-filling, so a write past the current end leaves any gap as zeros.
    if (data.getSize() < position + length)
        data.setSize ((size_t) (position + length), true);
    data.copyFrom (buffer, (int) position, (size_t) length);
    return true;
}

//==============================================================================
PlugInEntry::PlugInEntry (const FactoryConfig& config) noexcept : factoryConfig (config)
{
    factory.lowestSupportedApiGeneration = config.getLowestSupportedApiGeneration();
    factory.highestSupportedApiGeneration = config.getHighestSupportedApiGeneration();
    factory.factoryID = config.getFactoryID();
    factory.plugInName = config.getPlugInName();
    factory.manufacturerName = config.getManufacturerName();
    factory.informationURL = config.getInformationURL();
    factory.version = config.getVersion();
    factory.documentArchiveID = config.getDocumentArchiveID();
    factory.compatibleDocumentArchiveIDsCount = config.getCompatibleDocumentArchiveIDsCount();
    factory.analyzeableContentTypesCount = config.getAnalyzeableContentTypesCount();
    factory.supportedPlaybackTransformationFlags = config.getSupportedPlaybackTransformationFlags();
    factory.supportsStoringAudioFileChunks = config.supportsStoringAudioFileChunks();
    // The factory points back to this entry. The lambdas below capture nothing so they can convert
    // to plain function pointers, and they reach the entry through the factory they receive.
    factory.entry = this;
    factory.initializeARAWithConfiguration = [] (const ARAFactory* f, ARAAPIGeneration generation) { f->entry->initializeARAWithConfiguration (generation); };
    factory.uninitializeARA = [] (const ARAFactory* f) { f->entry->uninitializeARA(); };
    factory.createDocumentControllerWithDocument = [] (const ARAFactory* f, const ARADocumentControllerHostInstance* host)
    { return f->entry->createDocumentControllerWithDocument (host); };
}

void PlugInEntry::initializeARAWithConfiguration (ARAAPIGeneration desiredApiGeneration) noexcept
{
    jassert (desiredApiGeneration >= factory.lowestSupportedApiGeneration && desiredApiGeneration <= factory.highestSupportedApiGeneration);
    // Initialisations are counted. The generation stays set until the count returns to zero; two
    // initialisations and one uninitialisation keep it.
    usedApiGeneration = desiredApiGeneration;
    ++initialisations;
}

void PlugInEntry::uninitializeARA() noexcept
{
    jassert (initialisations > 0);
    if (--initialisations == 0)
        usedApiGeneration = 0;
}

DocumentController* PlugInEntry::createDocumentControllerWithDocument (const ARADocumentControllerHostInstance* hostInstance) const noexcept
{
    jassert (initialisations > 0);
    // The config builds the concrete controller, and ARA must already be initialised.
    return factoryConfig.createDocumentController (this, hostInstance);
}

//==============================================================================
DocumentController::DocumentController (const PlugInEntry* plugInEntry, const ARADocumentControllerHostInstance* host,
                                        juce::ARADocumentControllerSpecialisation* owner)
    : entry (plugInEntry), hostInstance (host), specialisation (owner), document (std::make_unique<juce::ARADocument> (this))
{
}

DocumentController::~DocumentController() = default;

const ARADocumentControllerHostInstance* DocumentController::getHostModelUpdateController() const noexcept
{
    // Returns the host only when it reports a model update controller; otherwise it returns null.
    return hostInstance != nullptr && hostInstance->providesModelUpdateController() ? hostInstance : nullptr;
}

// Each notice reaches the specialisation first and then every listener registered on the model
// object, with the same arguments.
template <typename ModelObject, typename Function, typename... Ts>
void DocumentController::notifyListeners (Function ModelObject::Listener::*function, ModelObject* modelObject, Ts... ts)
{
    (specialisation->*function) (modelObject, ts...);
    modelObject->notifyListeners ([&] (auto& l) { (l.*function) (modelObject, ts...); });
}

void DocumentController::beginEditing()
{
    // Edit cycles do not nest; beginning a second one while one is open asserts.
    jassert (! editing);
    editing = true;
    notifyListeners (&juce::ARADocument::Listener::willBeginEditing, document.get());
}

void DocumentController::endEditing()
{
    jassert (editing);
    notifyListeners (&juce::ARADocument::Listener::didEndEditing, document.get());
    // editing stays true while didEndEditing listeners run, so they still see an open cycle.
    editing = false;
}

juce::ARARegionSequence* DocumentController::createRegionSequence (const std::string& name, ARAInt32 orderIndex)
{
    jassert (editing);
    ownedSequences.push_back (std::make_unique<juce::ARARegionSequence> (document.get(), name, orderIndex));
    auto* sequence = ownedSequences.back().get();
    auto& sequences = document->regionSequences;
    // upper_bound keeps regionSequences sorted by order index and places a new sequence after
    // existing ones with the same index. For example, indices 0, 2, 2 plus a new 2 gives 0, 2, 2,
    // new.
    sequences.insert (std::upper_bound (sequences.begin(), sequences.end(), sequence,
                                        [] (const auto* a, const auto* b) { return a->getOrderIndex() < b->getOrderIndex(); }),
                      sequence);
    notifyListeners (&juce::ARADocument::Listener::didAddRegionSequenceToDocument, document.get(), sequence);
    return sequence;
}

void DocumentController::destroyRegionSequence (juce::ARARegionSequence* sequence)
{
    jassert (editing && sequence->playbackRegions.empty());
    notifyListeners (&juce::ARADocument::Listener::willRemoveRegionSequenceFromDocument, document.get(), sequence);
    // Editor renderers drop the sequence, and every view forgets it, before the destroy notice, so
    // none of them keeps the pointer after deletion.
    for (auto* renderer : editorRenderers)
        if (std::find (renderer->regionSequences.begin(), renderer->regionSequences.end(), sequence) != renderer->regionSequences.end())
            renderer->removeRegionSequence (sequence);
    for (auto* view : editorViews)
        view->forgetObject (sequence);
    notifyListeners (&juce::ARARegionSequence::Listener::willDestroyRegionSequence, sequence);
    eraseValue (document->regionSequences, sequence);
    takeOwned (ownedSequences, sequence);
}

juce::ARAAudioSource* DocumentController::createAudioSource (const std::string& persistentID, const std::string& name, ARASampleRate sampleRate,
                                                             ARASampleCount sampleCount, ARAChannelCount channelCount)
{
    jassert (editing);
    ownedSources.push_back (std::make_unique<juce::ARAAudioSource> (document.get(), persistentID, name, sampleRate, sampleCount, channelCount));
    auto* source = ownedSources.back().get();
    document->audioSources.push_back (source);
    notifyListeners (&juce::ARADocument::Listener::didAddAudioSourceToDocument, document.get(), source);
    return source;
}

void DocumentController::destroyAudioSource (juce::ARAAudioSource* source)
{
    jassert (editing && source->modifications.empty());
    // Access is switched off through the normal path first, so readers get the will/did access
    // notices before the source disappears.
    if (source->sampleAccessEnabled)
        enableAudioSourceSamplesAccess (source, false);
    notifyListeners (&juce::ARADocument::Listener::willRemoveAudioSourceFromDocument, document.get(), source);
    notifyListeners (&juce::ARAAudioSource::Listener::willDestroyAudioSource, source);
    eraseValue (document->audioSources, source);
    takeOwned (ownedSources, source);
}

void DocumentController::enableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable)
{
    // Listeners hear "will" before the flag changes and "did" after it. The sample reader relies
    // on this to stop reads before access ends and to resume them only after access begins.
    notifyListeners (&juce::ARAAudioSource::Listener::willEnableAudioSourceSamplesAccess, source, enable);
    source->sampleAccessEnabled = enable;
    notifyListeners (&juce::ARAAudioSource::Listener::didEnableAudioSourceSamplesAccess, source, enable);
}

void DocumentController::updateAudioSourceContent (juce::ARAAudioSource* source, ContentUpdateScopes scopes)
{
    // The scopes are forwarded unchanged; the controller keeps no content state of its own.
    notifyListeners (&juce::ARAAudioSource::Listener::doUpdateAudioSourceContent, source, scopes);
}

juce::ARAAudioModification* DocumentController::createAudioModification (juce::ARAAudioSource* source, const std::string& persistentID)
{
    jassert (editing);
    ownedModifications.push_back (std::make_unique<juce::ARAAudioModification> (source, persistentID));
    auto* modification = ownedModifications.back().get();
    source->modifications.push_back (modification);
    notifyListeners (&juce::ARAAudioSource::Listener::didAddAudioModificationToAudioSource, source, modification);
    return modification;
}

void DocumentController::destroyAudioModification (juce::ARAAudioModification* modification)
{
    jassert (editing && modification->playbackRegions.empty());
    auto* source = modification->getAudioSource();
    notifyListeners (&juce::ARAAudioSource::Listener::willRemoveAudioModificationFromAudioSource, source, modification);
    notifyListeners (&juce::ARAAudioModification::Listener::willDestroyAudioModification, modification);
    eraseValue (source->modifications, modification);
    takeOwned (ownedModifications, modification);
}

juce::ARAPlaybackRegion* DocumentController::createPlaybackRegion (juce::ARAAudioModification* modification, juce::ARARegionSequence* sequence,
                                                                   ARATimePosition startInModificationTime, ARATimeDuration durationInModificationTime,
                                                                   ARATimePosition startInPlaybackTime, ARATimeDuration durationInPlaybackTime)
{
    jassert (editing);
    ownedRegions.push_back (std::make_unique<juce::ARAPlaybackRegion> (modification));
    auto* region = ownedRegions.back().get();
    modification->playbackRegions.push_back (region);
    notifyListeners (&juce::ARAAudioModification::Listener::didAddPlaybackRegionToAudioModification, modification, region);
    // The region joins its modification before its times and sequence are set, so the sequence-add
    // notice follows the modification-add notice.
    updatePlaybackRegionProperties (region, sequence, startInModificationTime, durationInModificationTime, startInPlaybackTime,
                                    durationInPlaybackTime);
    return region;
}

void DocumentController::removeRegionFromSequence (juce::ARAPlaybackRegion* region)
{
    // A region without a sequence is left unchanged.
    if (auto* old = region->regionSequence)
    {
        notifyListeners (&juce::ARARegionSequence::Listener::willRemovePlaybackRegionFromRegionSequence, old, region);
        eraseValue (old->playbackRegions, region);
        region->regionSequence = nullptr;
    }
}

void DocumentController::updatePlaybackRegionProperties (juce::ARAPlaybackRegion* region, juce::ARARegionSequence* sequence,
                                                         ARATimePosition startInModificationTime, ARATimeDuration durationInModificationTime,
                                                         ARATimePosition startInPlaybackTime, ARATimeDuration durationInPlaybackTime,
                                                         const std::string* name)
{
    jassert (editing);
    // A null name keeps the region's current name.
    if (name != nullptr)
        region->name = *name;
    region->startInModificationTime = startInModificationTime;
    region->durationInModificationTime = durationInModificationTime;
    region->startInPlaybackTime = startInPlaybackTime;
    region->durationInPlaybackTime = durationInPlaybackTime;

    // Membership changes only when the sequence differs, and a null sequence leaves the region
    // detached. The properties notice is sent in every case.
    if (region->regionSequence != sequence)
    {
        removeRegionFromSequence (region);
        if (sequence != nullptr)
        {
            region->regionSequence = sequence;
            sequence->playbackRegions.push_back (region);
            notifyListeners (&juce::ARARegionSequence::Listener::didAddPlaybackRegionToRegionSequence, sequence, region);
        }
    }
    notifyListeners (&juce::ARAPlaybackRegion::Listener::didUpdatePlaybackRegionProperties, region);
}

void DocumentController::destroyPlaybackRegion (juce::ARAPlaybackRegion* region)
{
    jassert (editing);
    // Every playback and editor renderer holding the region drops it, and every view forgets it,
    // before the region leaves its sequence and modification.
    for (auto* renderer : playbackRenderers)
        if (std::find (renderer->playbackRegions.begin(), renderer->playbackRegions.end(), region) != renderer->playbackRegions.end())
            renderer->removePlaybackRegion (region);
    for (auto* renderer : editorRenderers)
        if (std::find (renderer->playbackRegions.begin(), renderer->playbackRegions.end(), region) != renderer->playbackRegions.end())
            renderer->removePlaybackRegion (region);
    for (auto* view : editorViews)
        view->forgetObject (region);

    // The sequence removal notice comes before the modification and destroy notices.
    removeRegionFromSequence (region);
    auto* modification = region->getAudioModification();
    notifyListeners (&juce::ARAAudioModification::Listener::willRemovePlaybackRegionFromAudioModification, modification, region);
    notifyListeners (&juce::ARAPlaybackRegion::Listener::willDestroyPlaybackRegion, region);
    eraseValue (modification->playbackRegions, region);
    takeOwned (ownedRegions, region);
}

bool DocumentController::storeObjectsToArchive (HostArchiveWriter* archiveWriter, const StoreObjectsFilter* filter)
{
    juce::ARAOutputStream stream (archiveWriter);
    // The bool result comes from the specialisation. A host writer failure shows up to it as a
    // failed stream write.
    return specialisation->doStoreObjectsToStream (stream, filter);
}

bool DocumentController::restoreObjectsFromArchive (HostArchiveReader* archiveReader, const RestoreObjectsFilter* filter)
{
    juce::ARAInputStream stream (archiveReader);
    return specialisation->doRestoreObjectsFromStream (stream, filter);
}

// Each of these three comes from the specialisation's factory method. The base versions at the end
// of this file create plain JUCE objects bound to this controller.
juce::ARAPlaybackRenderer* DocumentController::createPlaybackRenderer() { return specialisation->doCreatePlaybackRenderer(); }
juce::ARAEditorRenderer* DocumentController::createEditorRenderer() { return specialisation->doCreateEditorRenderer(); }
juce::ARAEditorView* DocumentController::createEditorView() { return specialisation->doCreateEditorView(); }

void DocumentController::destroyDocumentController()
{
    // Instance roles must have been destroyed first, as a host releases its plug-in instances
    // before their document.
    jassert (playbackRenderers.empty() && editorRenderers.empty() && editorViews.empty());

    // Teardown runs in one edit cycle and in dependency order: regions, then modifications, then
    // sources, then sequences. Each destroy asserts that its object has no children left.
    beginEditing();
    while (! ownedRegions.empty())
        destroyPlaybackRegion (ownedRegions.back().get());
    while (! ownedModifications.empty())
        destroyAudioModification (ownedModifications.back().get());
    while (! ownedSources.empty())
        destroyAudioSource (ownedSources.back().get());
    while (! ownedSequences.empty())
        destroyRegionSequence (ownedSequences.back().get());
    endEditing();

    // willDestroyDocument is sent once the model is empty. After that the config destroys this
    // controller, so no member may be used after this call.
    notifyListeners (&juce::ARADocument::Listener::willDestroyDocument, document.get());
    entry->factoryConfig.destroyDocumentController (this);
}
} // namespace ARA::PlugIn

namespace juce
{
//==============================================================================
int ARAInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // Reads are clamped to the stream size: with size 10 and position 8, asking for 5 bytes reads
    // 2. At or past the end the count is zero or negative, the host is not asked and 0 is
    // returned.
    const auto bytesToRead = std::min ((int64) maxBytesToRead, size - position);
    if (bytesToRead > 0 && ! archiveReader->readBytesFromArchive ((std::uint64_t) position, (std::uint64_t) bytesToRead, static_cast<std::uint8_t*> (destBuffer)))
    {
        // A failed host read sets the failure flag and returns 0 without moving the position.
        failure = true;
        return 0;
    }
    position += std::max ((int64) 0, bytesToRead);
    return (int) std::max ((int64) 0, bytesToRead);
}

bool ARAInputStream::setPosition (int64 newPosition)
{
    // Positions are clamped into 0..size, and the call always reports success.
    position = jlimit ((int64) 0, size, newPosition);
    return true;
}

bool ARAOutputStream::write (const void* dataToWrite, size_t numberOfBytes)
{
    // After a failed write the position stays where it was, and the stream reports false.
    if (! archiveWriter->writeBytesToArchive ((std::uint64_t) position, numberOfBytes, static_cast<const std::uint8_t*> (dataToWrite)))
        return false;
    position += (int64) numberOfBytes;
    return true;
}

//==============================================================================
ARADocumentControllerSpecialisation::ARADocumentControllerSpecialisation (const ARA::PlugIn::PlugInEntry* entry,
                                                                          const ARA::ARADocumentControllerHostInstance* instance)
    : documentController (std::make_unique<ARA::PlugIn::DocumentController> (entry, instance, this))
{
}

ARADocumentControllerSpecialisation::~ARADocumentControllerSpecialisation() = default;

// Returns a new plain renderer bound to this controller; the caller takes the raw pointer.
ARAPlaybackRenderer* ARADocumentControllerSpecialisation::doCreatePlaybackRenderer()
{
    return new ARAPlaybackRenderer (getDocumentController());
}

ARAEditorRenderer* ARADocumentControllerSpecialisation::doCreateEditorRenderer() { return new ARAEditorRenderer (getDocumentController()); }

ARAEditorView* ARADocumentControllerSpecialisation::doCreateEditorView() { return new ARAEditorView (getDocumentController()); }
} // namespace juce
