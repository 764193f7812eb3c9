/*
 * Keeps the per-clip plug-in state of one ARA document, the readers that analyses use for each
 * audio source, and counters that tell renderers when to re-analyse. The host's editing brackets
 * and sample-access callbacks take the processing write lock, so reader maps change only while no
 * analysis holds the read side. Analyses run through one process-wide entry point that can be
 * replaced at run time. Clip states are written to and read from the host archive as little-endian
 * 32-bit length-prefixed records. Restored states flag the editor views showing those clips so
 * they reload.
 */
#include "offline/DocumentController.h"

#include "offline/EditorRenderer.h"
#include "offline/EditorView.h"
#include "offline/PlaybackRegionAnalysis.h"
#include "offline/PlaybackRenderer.h"

#include <mutex>

namespace wek::offline
{
namespace
{
/** The analysis installed in place of the real one. Workers of other processors may be running an
    analysis while it is swapped, so each takes its own reference under the lock and calls that. */
struct InstalledAnalysis
{
    // Guards only the swap and copy of the pointer, never the call itself.
    std::mutex lock;
    // Null means the real analysis is used.
    std::shared_ptr<const RegionAnalysis> analysis;
};

// A function-local static, so it is built on first use by any thread and shared by all controllers
// in the process.
InstalledAnalysis& installedAnalysis()
{
    static InstalledAnalysis installed;
    return installed;
}

// Returns a copy of the shared pointer, so the caller keeps the analysis alive after the lock is
// released.
std::shared_ptr<const RegionAnalysis> currentInstalledAnalysis()
{
    auto& installed = installedAnalysis();
    const std::scoped_lock scope (installed.lock);
    return installed.analysis;
}

bool writeUint32 (juce::OutputStream& output, std::uint32_t value)
{
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    const std::uint8_t bytes[4] { (std::uint8_t) value, (std::uint8_t) (value >> 8), (std::uint8_t) (value >> 16), (std::uint8_t) (value >> 24) };
    return output.write (bytes, sizeof (bytes));
}

bool readUint32 (juce::InputStream& input, std::uint32_t& value)
{
    std::uint8_t bytes[4] {};
    // A short read, such as a truncated archive, fails without touching value.
    if (input.read (bytes, 4) != 4)
        return false;
    value = (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24);
    return true;
}
} // namespace

bool DocumentController::ClipReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                                  juce::int64 startSampleInFile, int numSamples)
{
    // Each reader has its own lock, so reads of different sources still run in parallel.
    const juce::ScopedLock scope (readLock);
    return juce::ARAAudioSourceReader::readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}

// Drops every clip reader at the start of destruction, while the rest of the controller is still
// intact.
DocumentController::~DocumentController() { clipReaders.clear(); }

DocumentController::ClipReader* DocumentController::getClipReader (const juce::ARAAudioSource* source) const noexcept
{
    const auto found = clipReaders.find (source);
    // A reader can stay in the map after the host revokes it or turns sample access off, so both
    // are checked on every lookup.
    if (found == clipReaders.end() || ! found->second->isValid() || ! source->isSampleAccessEnabled())
        return nullptr;
    return found->second.get();
}

std::shared_ptr<AnalysisResult> DocumentController::analyse (juce::ARADocumentControllerSpecialisation* controller,
                                                             const std::vector<juce::ARAPlaybackRegion*>& regions, const AnalysisRequest& request,
                                                             std::uint64_t generation, const std::function<bool()>& cancelled,
                                                             const std::function<void (float)>& progress,
                                                             const std::function<std::unique_ptr<juce::AudioFormatReader> (juce::ARAAudioSource*)>& readers)
{
    // Uses its own reference, so a concurrent setRegionAnalysis cannot destroy the function during
    // this call.
    if (const auto analysis = currentInstalledAnalysis())
        return (*analysis) (controller, regions, request, generation, cancelled, progress, readers);
    return analysePlaybackRegions (controller, regions, request, generation, cancelled, progress, readers);
}

void DocumentController::setRegionAnalysis (RegionAnalysis analysis)
{
    std::shared_ptr<const RegionAnalysis> next;
    // An empty function leaves next null, which makes analyse fall back to analysePlaybackRegions.
    if (analysis)
        next = std::make_shared<const RegionAnalysis> (std::move (analysis));
    auto& installed = installedAnalysis();
    const std::scoped_lock scope (installed.lock);
    installed.analysis.swap (next);
} // the one replaced goes here, outside the lock, unless a running analysis still holds it

Worker::AnalysisFunction DocumentController::makeRendererAnalysis (ProcessingLock& lock, std::function<ARA::PlugIn::DocumentController*()> araController,
                                                                   std::function<std::vector<juce::ARAPlaybackRegion*>()> collectRegions,
                                                                   std::uint64_t originBits)
{
    // The lock is captured by reference, so the returned function must not outlive it; the
    // controller and region lambdas run at analysis time, not now.
    return [&lock, araController = std::move (araController), collectRegions = std::move (collectRegions),
            originBits] (const AnalysisRequest& request, const auto& cancelled, const auto& progress)
    {
        return runWithReadLock (lock.getProcessingReadWriteLock(), cancelled, [&] (const std::function<bool()>& stop)
                                {
                                    auto* controller = getSpecialisedDocumentController (araController());
                                    // The origin bits are ORed into the generation so results can
                                    // be told apart by where they came from; the empty reader
                                    // factory leaves reading to the analysis itself.
                                    return analyse (controller, collectRegions(), request, request.generation | originBits, stop, progress, {});
                                });
    };
}

//==============================================================================
void DocumentController::refreshClipReader (juce::ARAAudioSource* source)
{
    // Without sample access no map entry is made, so getClipReader finds nothing for this source.
    if (! source->isSampleAccessEnabled())
        return;
    auto& reader = clipReaders[source];
    // A valid reader is kept, so readers already handed out stay in use; only a missing or
    // invalidated one is replaced.
    if (reader == nullptr || ! reader->isValid())
        reader = std::make_unique<ClipReader> (source);
}

// The write lock is held for the whole host edit, until didEndEditing releases it, so analyses
// wait for a consistent model.
void DocumentController::willBeginEditing (juce::ARADocument*) { processingLock.enterWrite(); }

void DocumentController::didEndEditing (juce::ARADocument* document)
{
    // Readers are refreshed while the write lock is still held, before analyses can resume.
    for (auto* source : document->getAudioSources())
        refreshClipReader (source);
    processingLock.exitWrite();
}

void DocumentController::willRemoveAudioSourceFromDocument (juce::ARADocument*, juce::ARAAudioSource* source)
{
    countEdit();
    // The reader refers to the source, so it goes before the source does.
    clipReaders.erase (source);
}

void DocumentController::willEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable)
{
    countEdit(); // which regions can be read changes
    if (enable)
        return;
    // The reader is destroyed under the write lock before access is withdrawn, so no analysis
    // holding the read side is reading through it at that moment.
    const ScopedProcessingWriteLock scope (processingLock);
    clipReaders.erase (source);
}

void DocumentController::didEnableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable)
{
    countEdit();
    // A new reader is made only once access is on, after the host has finished enabling it.
    if (! enable)
        return;
    const ScopedProcessingWriteLock scope (processingLock);
    refreshClipReader (source);
}

juce::MemoryBlock DocumentController::getClipState (const juce::String& clipKey) const
{
    const juce::ScopedLock scope (clipStateLock);
    const auto found = clipStates.find (clipKey);
    // A missing key gives an empty block, the same as no stored state.
    return found != clipStates.end() ? found->second : juce::MemoryBlock();
}

void DocumentController::setClipState (const juce::String& clipKey, juce::MemoryBlock state)
{
    const juce::ScopedLock scope (clipStateLock);
    clipStates[clipKey] = std::move (state);
}

std::vector<juce::String> DocumentController::getClipStateKeys() const
{
    const juce::ScopedLock scope (clipStateLock);
    std::vector<juce::String> keys;
    for (const auto& entry : clipStates)
        keys.push_back (entry.first);
    return keys;
}

void DocumentController::willDestroyAudioModification (juce::ARAAudioModification* modification)
{
    countEdit();
    const auto key = juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str()));
    // The views are gathered before the clip-state lock is taken, so nothing is called out while
    // it is held.
    const auto views = getEditorViews();
    const juce::ScopedLock scope (clipStateLock);
    for (auto* view : views)
        if (view->currentClipKey == key)
        {
            // With the key cleared, the view's next flush writes nothing for the destroyed clip.
            view->currentClipKey = {};
            view->reloadRequested = false;
        }
    clipStates.erase (key);
}

std::uint64_t DocumentController::contentRevision (ARA::PlugIn::DocumentController* araController, std::uint64_t ownChanges) noexcept
{
    // Each term only grows, so the sum changes whenever any of them does.
    const auto* controller = getSpecialisedDocumentController<DocumentController> (araController);
    // For example, with ownChanges 3, 10 document edits and 2 sample changes the revision is 15,
    // and any further change gives at least 16. Without a controller of this type only ownChanges
    // counts.
    return ownChanges + (controller != nullptr ? controller->getDocumentEditCounter() + controller->getContentCounter() : 0);
}

void DocumentController::doUpdateAudioSourceContent (juce::ARAAudioSource*, juce::ARAContentUpdateScopes scopeFlags)
{
    // Updates that leave the samples alone do not count, so they trigger no re-analysis.
    if (scopeFlags.affectSamples())
        contentCounter.fetch_add (1);
}

std::vector<EditorView*> DocumentController::getEditorViews()
{
    std::vector<EditorView*> views;
    // Views of other types are skipped.
    for (auto* view : getDocumentController()->getEditorViews())
        if (auto* ours = dynamic_cast<EditorView*> (view))
            views.push_back (ours);
    return views;
}

//==============================================================================
bool DocumentController::doStoreObjectsToStream (juce::ARAOutputStream& output, const juce::ARAStoreObjectsFilter* filter)
{
    // Without a filter nothing is stored and the store fails.
    if (filter == nullptr)
        return false;

    // The editors' present settings belong in the archive too.
    for (auto* view : getEditorViews())
        view->flushClipState (false);

    // Copies, so that the host's writer is not called with the clip-state lock held.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
    {
        const juce::ScopedLock scope (clipStateLock);
        for (const auto* modification : filter->getAudioModificationsToStore())
        {
            const auto key = juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str()));
            if (const auto found = clipStates.find (key); found != clipStates.end())
                entries.emplace_back (key, found->second);
        }
    }
    // The same limit is checked on restore, so an archive that could not be read back is never
    // written.
    if (entries.size() > maximumEntries)
        return false;

    // Record layout: magic, entry count, then per entry key length, data length, key bytes and
    // data bytes. For example, key "ab" with 5 data bytes takes 8 + 2 + 5 = 15 bytes.
    if (! writeUint32 (output, archiveMagic) || ! writeUint32 (output, (std::uint32_t) entries.size()))
        return false;

    for (const auto& [key, data] : entries)
    {
        const auto keyBytes = key.getNumBytesAsUTF8();
        // An empty key or an empty state fails the whole store, as it would fail on restore.
        if (keyBytes < 1 || keyBytes > maximumKeyBytes || data.getSize() < 1 || data.getSize() > maximumDataBytes)
            return false;
        if (! writeUint32 (output, (std::uint32_t) keyBytes) || ! writeUint32 (output, (std::uint32_t) data.getSize())
            || ! output.write (key.toRawUTF8(), keyBytes) || ! output.write (data.getData(), data.getSize()))
            return false;
    }
    return true;
}

bool DocumentController::doRestoreObjectsFromStream (juce::ARAInputStream& input, const juce::ARARestoreObjectsFilter* filter)
{
    const auto length = input.getTotalLength();
    // An empty archive means nothing was stored, so existing clip states stay and the restore
    // succeeds.
    if (length == 0)
        return true;

    std::uint32_t magic = 0, count = 0;
    // 8 bytes is the smallest valid archive: magic plus count.
    if (length < 8 || filter == nullptr || ! readUint32 (input, magic) || ! readUint32 (input, count) || magic != archiveMagic
        || count > maximumEntries)
        return false;

    std::map<juce::String, juce::MemoryBlock> restored;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t keyBytes = 0, dataBytes = 0;
        if (input.getNumBytesRemaining() < 8 || ! readUint32 (input, keyBytes) || ! readUint32 (input, dataBytes))
            return false;
        // Both sizes are checked against the bytes left before any memory is allocated, so a
        // truncated archive fails first.
        if (keyBytes < 1 || keyBytes > maximumKeyBytes || dataBytes < 1 || dataBytes > maximumDataBytes
            || input.getNumBytesRemaining() < (juce::int64) keyBytes + (juce::int64) dataBytes)
            return false;

        juce::MemoryBlock keyData;
        juce::MemoryBlock data;
        try
        {
            // A failed allocation fails the restore instead of throwing into the host.
            keyData.setSize (keyBytes);
            data.setSize (dataBytes);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        if (input.read (keyData.getData(), (int) keyBytes) != (int) keyBytes || input.read (data.getData(), (int) dataBytes) != (int) dataBytes)
            return false;

        const auto* keyText = static_cast<const char*> (keyData.getData());
        // Archived keys carry no terminator, so the string is built from the stored length.
        const auto archivedKey = keyText[0] == 0 ? std::string() : std::string (keyText, keyBytes);
        auto* modification = filter->getAudioModificationToRestoreStateWithID (archivedKey.c_str());
        // Entries for modifications the host is not restoring are read past and dropped.
        if (modification == nullptr)
            continue;
        // Stored under the modification's current persistent ID, which may differ from the
        // archived one.
        restored[juce::String (juce::CharPointer_UTF8 (modification->getPersistentID().c_str()))] = std::move (data);
    }

    // States are applied only after every entry has been read, so a failing archive changes
    // nothing.
    if (input.failed())
        return false;

    const auto views = getEditorViews();
    const juce::ScopedLock scope (clipStateLock);
    for (auto& [key, data] : restored)
    {
        for (auto* view : views)
            if (view->currentClipKey == key)
                view->reloadRequested = true;
        clipStates[key] = std::move (data);
    }
    return true;
}

juce::ARAPlaybackRenderer* DocumentController::doCreatePlaybackRenderer()
{
    // Each renderer and view gets the controller's processing lock.
    return new PlaybackRenderer (getDocumentController(), getProcessingLock());
}

juce::ARAEditorRenderer* DocumentController::doCreateEditorRenderer()
{
    return new EditorRenderer (getDocumentController(), getProcessingLock());
}

juce::ARAEditorView* DocumentController::doCreateEditorView() { return new EditorView (getDocumentController(), getProcessingLock(), *this); }
} // namespace wek::offline

// The module's ARA entry: built once per process (thread-safely) on first use, the same factory
// afterwards; its configuration lives until the process exits.
const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory()
{
    // Built for this controller type only.
    return juce::ARADocumentControllerSpecialisation::createARAFactory<wek::offline::DocumentController>();
}
