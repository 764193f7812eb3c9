/*
 * Implements the renderer and editor-view roles and the processor and editor extensions declared
 * in the header. Each role object adds itself to its document controller's list for its kind when
 * constructed and erases itself when destroyed, so the controller must outlive every role. Region
 * and sequence assignments go through add and remove methods that ignore null and duplicates and
 * run the subclass hooks around the list change. AudioProcessorARAExtension creates the assigned
 * roles in bindToARA, owns them, and forwards the processor's tail, prepare, release and process
 * calls to the renderers. The editor extension marks the bound editor view open for as long as the
 * editor exists.
 */
#include "platform/ara/standin/AraPlugInInstanceRoles.h"

#include <algorithm>

namespace
{
template <typename T>
bool contains (const std::vector<T*>& v, const T* value)
{
    return std::find (v.begin(), v.end(), value) != v.end();
}

// Uses erase-remove, so it drops every entry equal to value, keeps the order of the rest and does
// nothing when none matches.
template <typename T>
void eraseValue (std::vector<T*>& v, const T* value)
{
    v.erase (std::remove (v.begin(), v.end(), value), v.end());
}
} // namespace

namespace juce
{
// The base ignores the sample rate, block size, channel count, precision and realtime flag; a
// renderer that needs them overrides it.
void ARARenderer::prepareToPlay (double, int, int, AudioProcessor::ProcessingPrecision, AlwaysNonRealtime) {}

//==============================================================================
ARAPlaybackRenderer::ARAPlaybackRenderer (ARA::PlugIn::DocumentController* controller) : documentController (controller)
{
    // This pairs with the erase in the destructor, which dereferences the same unowned controller
    // pointer.
    documentController->playbackRenderers.push_back (this);
}

ARAPlaybackRenderer::~ARAPlaybackRenderer() { eraseValue (documentController->playbackRenderers, this); }

// The playback base renders nothing: it leaves the buffer as it came and reports false.
bool ARAPlaybackRenderer::processBlock (AudioBuffer<float>&, AudioProcessor::Realtime, const AudioPlayHead::PositionInfo&) noexcept
{
    return false;
}

void ARAPlaybackRenderer::addPlaybackRegion (ARAPlaybackRegion* region) noexcept
{
    // Null and an already assigned region are ignored, so neither hook fires twice for one region.
    if (region == nullptr || contains (playbackRegions, region))
        return;
    // willAddPlaybackRegion sees the list without the region, and didAddPlaybackRegion sees it
    // appended at the end.
    willAddPlaybackRegion (region);
    playbackRegions.push_back (region);
    didAddPlaybackRegion (region);
}

void ARAPlaybackRenderer::removePlaybackRegion (ARAPlaybackRegion* region) noexcept
{
    // This also covers null, which add never stores.
    if (! contains (playbackRegions, region))
        return;
    willRemovePlaybackRegion (region);
    eraseValue (playbackRegions, region);
    didRemovePlaybackRegion (region);
}

//==============================================================================
ARAEditorRenderer::ARAEditorRenderer (ARA::PlugIn::DocumentController* controller) : documentController (controller)
{
    documentController->editorRenderers.push_back (this);
}

ARAEditorRenderer::~ARAEditorRenderer() { eraseValue (documentController->editorRenderers, this); }

bool ARAEditorRenderer::processBlock (AudioBuffer<float>&, AudioProcessor::Realtime, const AudioPlayHead::PositionInfo&) noexcept
{
    return true;
}

void ARAEditorRenderer::addPlaybackRegion (ARAPlaybackRegion* region) noexcept
{
    if (region == nullptr || contains (playbackRegions, region))
        return;
    // Unlike the playback role, only the did-hook runs, after the region is appended.
    playbackRegions.push_back (region);
    didAddPlaybackRegion (region);
}

void ARAEditorRenderer::removePlaybackRegion (ARAPlaybackRegion* region) noexcept
{
    if (! contains (playbackRegions, region))
        return;
    eraseValue (playbackRegions, region);
    didRemovePlaybackRegion (region);
}

void ARAEditorRenderer::addRegionSequence (ARARegionSequence* sequence) noexcept
{
    if (sequence == nullptr)
        return;
    // The ARA library tells about every assignment, also a repeated one; subclasses keep it idempotent.
    if (! contains (regionSequences, sequence))
        regionSequences.push_back (sequence);
    didAddRegionSequence (sequence);
}

void ARAEditorRenderer::removeRegionSequence (ARARegionSequence* sequence) noexcept
{
    if (! contains (regionSequences, sequence))
        return;
    // Sequences have only a will-hook, which runs while the sequence is still in the list.
    willRemoveRegionSequence (sequence);
    eraseValue (regionSequences, sequence);
}

//==============================================================================
ARAEditorView::ARAEditorView (ARA::PlugIn::DocumentController* controller) : documentController (controller)
{
    documentController->editorViews.push_back (this);
}

ARAEditorView::~ARAEditorView() { eraseValue (documentController->editorViews, this); }

void ARAEditorView::notifySelection (const ARAViewSelection& selection) noexcept
{
    // The selection is copied into the member first, so listeners and overrides of
    // doNotifySelection get an object that outlives the caller's argument, and getViewSelection
    // returns that same copy afterwards.
    viewSelection = selection;
    doNotifySelection (&viewSelection);
}

void ARAEditorView::doNotifySelection (const ARA::PlugIn::ViewSelection* currentSelection) noexcept
{
    // Each registered listener gets the selection by reference; currentSelection must not be null.
    listeners.call ([&] (Listener& l) { l.onNewSelection (*currentSelection); });
}

void ARAEditorView::forgetObject (const void* object) noexcept
{
    // A selection naming a destroyed object is cleared; the host sends a new one afterwards.
    const auto& regions = viewSelection.getPlaybackRegions();
    const auto& sequences = viewSelection.getRegionSequences();
    // Compares the address with every selected playback region and region sequence. A match in
    // either list resets the whole selection; an object that is not selected leaves it as it is.
    const bool named = std::any_of (regions.begin(), regions.end(), [object] (auto* r) { return r == object; })
                       || std::any_of (sequences.begin(), sequences.end(), [object] (auto* s) { return s == object; });
    if (named)
        viewSelection = ARAViewSelection();
}

//==============================================================================
AudioProcessorARAExtension::~AudioProcessorARAExtension()
{
    // Destroys the roles in the reverse of bindToARA's creation order. Each role's destructor
    // unregisters it from the document controller, which must still exist here.
    editorView.reset();
    editorRenderer.reset();
    playbackRenderer.reset();
}

void AudioProcessorARAExtension::bindToARA (ARA::PlugIn::DocumentController* controller, ARA::ARAPlugInInstanceRoleFlags knownRoles,
                                            ARA::ARAPlugInInstanceRoleFlags assignedRoles) noexcept
{
    // This is a debug-only check of the precondition: one bind per instance, with a non-null
    // controller.
    jassert (documentController == nullptr && controller != nullptr);
    documentController = controller;
    // Only roles that are both known and assigned are created. Example: known 0b101 (playback
    // renderer, editor view) and assigned 0b011 give 0b001, so only the playback renderer is made.
    const auto roles = knownRoles & assignedRoles;
    if ((roles & ARA::kARAPlaybackRendererRole) != 0)
        playbackRenderer.reset (controller->createPlaybackRenderer());
    if ((roles & ARA::kARAEditorRendererRole) != 0)
        editorRenderer.reset (controller->createEditorRenderer());
    if ((roles & ARA::kARAEditorViewRole) != 0)
        editorView.reset (controller->createEditorView());
    // Runs after every assigned role exists, so an override can reach them through the getters.
    didBindToARA();
}

bool AudioProcessorARAExtension::getTailLengthSecondsForARA (double& tailLength) const
{
    if (! isBoundToARA())
        return false;

    // A bound instance reports the longest region tail. Example: tails of 0.5 s and 1.2 s give
    // 1.2. No playback renderer, or no regions, gives 0.0, still with true; when unbound,
    // tailLength is left untouched.
    tailLength = 0.0;
    if (auto* renderer = getPlaybackRenderer())
        for (const auto* region : renderer->getPlaybackRegions())
            tailLength = jmax (tailLength, region->getTailTime());
    return true;
}

bool AudioProcessorARAExtension::prepareToPlayForARA (double sampleRate, int samplesPerBlock, int numChannels,
                                                      AudioProcessor::ProcessingPrecision precision)
{
    if (! isBoundToARA())
        return false;
    // Both renderers get the same settings; the editor renderer is prepared as well because
    // processBlockForARA runs it too.
    if (auto* renderer = getPlaybackRenderer())
        renderer->prepareToPlay (sampleRate, samplesPerBlock, numChannels, precision);
    if (auto* renderer = getEditorRenderer())
        renderer->prepareToPlay (sampleRate, samplesPerBlock, numChannels, precision);
    return true;
}

bool AudioProcessorARAExtension::releaseResourcesForARA()
{
    if (! isBoundToARA())
        return false;
    if (auto* renderer = getPlaybackRenderer())
        renderer->releaseResources();
    if (auto* renderer = getEditorRenderer())
        renderer->releaseResources();
    return true;
}

bool AudioProcessorARAExtension::processBlockForARA (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime,
                                                     const AudioPlayHead::PositionInfo& positionInfo)
{
    if (! isBoundToARA())
        return false;
    // The playback renderer runs first, then the editor renderer works on the same buffer. Their
    // return values are not passed on, and the method reports true whenever it is bound.
    if (auto* renderer = getPlaybackRenderer())
        renderer->processBlock (buffer, realtime, positionInfo);
    if (auto* renderer = getEditorRenderer())
        renderer->processBlock (buffer, realtime, positionInfo);
    return true;
}

bool AudioProcessorARAExtension::processBlockForARA (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime, AudioPlayHead* playhead)
{
    // A null playhead, or a position the playhead cannot report, yields a default-constructed
    // PositionInfo.
    return processBlockForARA (buffer, realtime,
                               playhead != nullptr ? playhead->getPosition().orFallback (AudioPlayHead::PositionInfo {})
                                                   : AudioPlayHead::PositionInfo {});
}

//==============================================================================
AudioProcessorEditorARAExtension::AudioProcessorEditorARAExtension (AudioProcessor* audioProcessor)
    : araProcessorExtension (dynamic_cast<AudioProcessorARAExtension*> (audioProcessor))
{
    // dynamic_cast leaves the pointer null when the processor does not derive from
    // AudioProcessorARAExtension. Then, or when no editor view role was assigned, nothing is
    // marked.
    if (isARAEditorView())
        getARAEditorView()->setEditorOpen (true);
}

AudioProcessorEditorARAExtension::~AudioProcessorEditorARAExtension()
{
    // Mirrors the constructor, so isEditorOpen is false once the editor is gone.
    if (isARAEditorView())
        getARAEditorView()->setEditorOpen (false);
}
} // namespace juce
