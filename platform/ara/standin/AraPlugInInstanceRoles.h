/*
 * Declares the three roles a host can assign to a plug-in instance (playback renderer, editor
 * renderer and editor view) and the processor and editor extensions that hold them. Each role
 * keeps an unowned pointer to its document controller and is registered with it for its own
 * lifetime; the controller is a friend of each role. The two renderers share ARARenderer's
 * prepare, release, reset and process interface. The processor extension owns at most one of each
 * role and hands the processor's audio calls to the renderers; the editor extension only reaches
 * the editor view.
 */
#pragma once

#include "platform/ara/standin/AraDocumentController.h"

// The plug-in instance roles and the processor and editor extensions of JUCE's ARA classes
// (juce_ARAPlugInInstanceRoles.h, juce_AudioProcessor_ARAExtensions.h), for builds without the
// ARA SDK. A host binds an AudioProcessorARAExtension with bindToARA, which creates the roles it
// assigns through the document controller.
namespace juce
{
class AudioProcessorARAExtension;

// The common interface of both renderer roles; every member except processBlock has an empty
// default.
class ARARenderer
{
public:
    // Passed as the last argument of prepareToPlay; the base implementation ignores it.
    enum class AlwaysNonRealtime { no, yes };

    virtual ~ARARenderer() = default;

    // Default arguments bind to the static type of the call, so a call through ARARenderer gets
    // AlwaysNonRealtime::no whatever an override declares.
    virtual void prepareToPlay (double sampleRate, int maximumSamplesPerBlock, int numChannels,
                                AudioProcessor::ProcessingPrecision precision, AlwaysNonRealtime alwaysNonRealtime = AlwaysNonRealtime::no);
    virtual void releaseResources() {}
    virtual void reset() {}
    // Each derived role fixes the return value of its base version: false for playback, true for
    // the editor renderer.
    virtual bool processBlock (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime,
                               const AudioPlayHead::PositionInfo& positionInfo) noexcept = 0;
};

// Holds the regions the host assigned to this instance for playback, and is registered in the
// controller's playbackRenderers list while it exists.
class ARAPlaybackRenderer : public ARARenderer
{
public:
    explicit ARAPlaybackRenderer (ARA::PlugIn::DocumentController* controller);
    ~ARAPlaybackRenderer() override;

    // This is an unchecked static_cast, so the caller must name the controller's actual type.
    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return static_cast<DocumentController_t*> (documentController); }

    // Returns the regions in assignment order, passed through araVectorCast as PlaybackRegion_t
    // pointers.
    template <typename PlaybackRegion_t = ARAPlaybackRegion>
    const std::vector<PlaybackRegion_t*>& getPlaybackRegions() const noexcept { return araVectorCast<PlaybackRegion_t*> (playbackRegions); }

    // Renders nothing and reports false; an override supplies the rendering.
    bool processBlock (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime,
                       const AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** [host, outside rendering] Assigns or withdraws a region. */
    void addPlaybackRegion (ARAPlaybackRegion* region) noexcept;
    // A region that is not assigned, null included, is ignored.
    void removePlaybackRegion (ARAPlaybackRegion* region) noexcept;

protected:
    // The will-hooks run before the list changes and the did-hooks after. Each runs once per
    // actual change, never for an ignored call.
    virtual void willAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}
    virtual void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}
    virtual void willRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}
    virtual void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}

private:
    // Gives the document controller access to the private members below.
    friend class ARA::PlugIn::DocumentController;
    // Not owned; it must outlive the renderer, whose destructor dereferences it.
    ARA::PlugIn::DocumentController* documentController;
    // Never holds null or the same region twice.
    std::vector<ARAPlaybackRegion*> playbackRegions;
    JUCE_DECLARE_NON_COPYABLE (ARAPlaybackRenderer)
};

// Holds the regions and region sequences assigned to the editor role, and is registered in the
// controller's editorRenderers list while it exists.
class ARAEditorRenderer : public ARARenderer
{
public:
    explicit ARAEditorRenderer (ARA::PlugIn::DocumentController* controller);
    ~ARAEditorRenderer() override;

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return static_cast<DocumentController_t*> (documentController); }

    template <typename PlaybackRegion_t = ARAPlaybackRegion>
    const std::vector<PlaybackRegion_t*>& getPlaybackRegions() const noexcept { return araVectorCast<PlaybackRegion_t*> (playbackRegions); }

    // Returns the sequences in assignment order, passed through araVectorCast like the regions.
    template <typename RegionSequence_t = ARARegionSequence>
    const std::vector<RegionSequence_t*>& getRegionSequences() const noexcept { return araVectorCast<RegionSequence_t*> (regionSequences); }

    /** Lets the signal pass unaltered. */
    bool processBlock (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime,
                       const AudioPlayHead::PositionInfo& positionInfo) noexcept override;

    /** [host] Assigns or withdraws a region or a whole region sequence. */
    void addPlaybackRegion (ARAPlaybackRegion* region) noexcept;
    void removePlaybackRegion (ARAPlaybackRegion* region) noexcept;
    // Ignores null. A repeated sequence is stored once, yet its did-hook runs again.
    void addRegionSequence (ARARegionSequence* sequence) noexcept;
    // Ignores a sequence that is not stored, and calls only the will-hook before erasing.
    void removeRegionSequence (ARARegionSequence* sequence) noexcept;

protected:
    // For regions there are only did-hooks; for sequences there is a did-add and a will-remove
    // hook.
    virtual void didAddPlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}
    virtual void didRemovePlaybackRegion (ARA::PlugIn::PlaybackRegion*) noexcept {}
    virtual void didAddRegionSequence (ARA::PlugIn::RegionSequence*) noexcept {}
    virtual void willRemoveRegionSequence (ARA::PlugIn::RegionSequence*) noexcept {}

private:
    friend class ARA::PlugIn::DocumentController;
    ARA::PlugIn::DocumentController* documentController;
    std::vector<ARAPlaybackRegion*> playbackRegions;
    // Never holds null, and holds each sequence once even when it is reported more than once.
    std::vector<ARARegionSequence*> regionSequences;
    JUCE_DECLARE_NON_COPYABLE (ARAEditorRenderer)
};

// Keeps the host's latest selection, passes each new one to listeners and records whether the
// plug-in's editor is open. It is registered in the controller's editorViews list while it exists.
class ARAEditorView
{
public:
    explicit ARAEditorView (ARA::PlugIn::DocumentController* controller);
    // Virtual so that the processor extension's unique_ptr can destroy a derived view.
    virtual ~ARAEditorView();

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return static_cast<DocumentController_t*> (documentController); }

    /** The last selection the host sent. */
    const ARAViewSelection& getViewSelection() const noexcept { return viewSelection; }

    /** Called by the editor extension when the plug-in's editor opens or closes. */
    void setEditorOpen (bool isOpen) noexcept { editorOpen = isOpen; }
    bool isEditorOpen() const noexcept { return editorOpen; }

    /** [host] A new selection. */
    void notifySelection (const ARAViewSelection& selection) noexcept;

    // Receives each selection after the view has stored it; the default does nothing.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onNewSelection (const ARAViewSelection&) {}
    };

    // Listeners are not owned and must be removed before they are destroyed.
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

protected:
    /** Base class implementation must be called if overridden. */
    virtual void doNotifySelection (const ARA::PlugIn::ViewSelection* currentSelection) noexcept;

private:
    friend class ARA::PlugIn::DocumentController;
    // Only the document controller calls this; it clears the stored selection when the selection
    // names the object at this address.
    void forgetObject (const void* object) noexcept;

    ARA::PlugIn::DocumentController* documentController;
    // A copy owned by the view. It starts default-constructed, is replaced by each notifySelection
    // and is cleared by forgetObject.
    ARAViewSelection viewSelection;
    // False until the editor extension opens it.
    bool editorOpen = false;
    ListenerList<Listener> listeners;
    JUCE_DECLARE_NON_COPYABLE (ARAEditorView)
};

/** The plug-in instance's ARA side: the roles the host bound to it. */
class AudioProcessorARAExtension
{
public:
    // Starts unbound, with no roles.
    AudioProcessorARAExtension() = default;
    virtual ~AudioProcessorARAExtension();

    /** [host] Binds the instance to a document controller and creates the assigned roles. */
    void bindToARA (ARA::PlugIn::DocumentController* controller, ARA::ARAPlugInInstanceRoleFlags knownRoles,
                    ARA::ARAPlugInInstanceRoleFlags assignedRoles) noexcept;

    // Binding is judged only by the controller pointer, which bindToARA sets.
    bool isBoundToARA() const noexcept { return documentController != nullptr; }

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return static_cast<DocumentController_t*> (documentController); }

    // Null when the role was not assigned; otherwise this is an unchecked static_cast to the
    // caller's type.
    template <typename PlaybackRenderer_t = ARAPlaybackRenderer>
    PlaybackRenderer_t* getPlaybackRenderer() const noexcept { return static_cast<PlaybackRenderer_t*> (playbackRenderer.get()); }

    template <typename EditorRenderer_t = ARAEditorRenderer>
    EditorRenderer_t* getEditorRenderer() const noexcept { return static_cast<EditorRenderer_t*> (editorRenderer.get()); }

    template <typename EditorView_t = ARAEditorView>
    EditorView_t* getEditorView() const noexcept { return static_cast<EditorView_t*> (editorView.get()); }

    // Each tests its own role on its own, since any subset of roles can be present.
    bool isPlaybackRenderer() const noexcept { return playbackRenderer != nullptr; }
    bool isEditorRenderer() const noexcept { return editorRenderer != nullptr; }
    bool isEditorView() const noexcept { return editorView != nullptr; }

protected:
    // When unbound, each returns false and does nothing else, leaving the caller's outputs
    // untouched.
    bool getTailLengthSecondsForARA (double& tailLength) const;
    bool prepareToPlayForARA (double sampleRate, int samplesPerBlock, int numChannels, AudioProcessor::ProcessingPrecision precision);
    bool releaseResourcesForARA();
    bool processBlockForARA (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime, const AudioPlayHead::PositionInfo& positionInfo);
    // Reads the position from the playhead, then processes as the overload above does.
    bool processBlockForARA (AudioBuffer<float>& buffer, AudioProcessor::Realtime realtime, AudioPlayHead* playhead);

    /** Optional hook; overrides must call the base. */
    virtual void didBindToARA() noexcept {}

private:
    ARA::PlugIn::DocumentController* documentController = nullptr;
    // At most one of each role, owned here and destroyed by the destructor in the reverse of
    // creation order.
    std::unique_ptr<ARAPlaybackRenderer> playbackRenderer;
    std::unique_ptr<ARAEditorRenderer> editorRenderer;
    std::unique_ptr<ARAEditorView> editorView;
    JUCE_DECLARE_NON_COPYABLE (AudioProcessorARAExtension)
};

/** The editor's ARA side: opens and closes the bound editor view with the editor. */
class AudioProcessorEditorARAExtension
{
public:
    // Marks the bound editor view open when there is one.
    explicit AudioProcessorEditorARAExtension (AudioProcessor* audioProcessor);

    template <typename EditorView_t = ARAEditorView>
    EditorView_t* getARAEditorView() const noexcept
    {
        // Null when the processor is not an ARA extension or has no editor view role.
        return araProcessorExtension != nullptr ? araProcessorExtension->getEditorView<EditorView_t>() : nullptr;
    }

    bool isARAEditorView() const noexcept { return getARAEditorView() != nullptr; }

protected:
    // Protected and non-virtual, so the extension is never deleted through a pointer to it.
    ~AudioProcessorEditorARAExtension();

private:
    // The result of the dynamic_cast in the constructor; it may be null and is never owned.
    AudioProcessorARAExtension* araProcessorExtension;
    JUCE_DECLARE_NON_COPYABLE (AudioProcessorEditorARAExtension)
};
} // namespace juce
