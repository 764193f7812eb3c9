/*
 * Holds the ARA model graph: a document lists its audio sources and region sequences, each source
 * lists its audio modifications, each modification lists its playback regions, and each region
 * points back to its modification and to at most one region sequence. Every object keeps only raw,
 * non-owning pointers and exposes read-only getters, while ARA::PlugIn::DocumentController, a
 * friend of each class, fills and edits the fields. Each class also carries a listener list, and
 * changes are announced through the per-class listener interfaces, whose hooks all default to
 * doing nothing. The templated getters use araVectorCast or static_cast so that plug-in subclasses
 * can read the graph as their own types.
 */
#pragma once

#include "platform/ara/standin/AraTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

// The ARA model graph as JUCE's ARA classes present it (class, member and listener names and call
// shapes of juce_ARAModelObjects.h), for builds without the ARA SDK. The host side that creates
// and edits the graph is ARA::PlugIn::DocumentController (AraDocumentController.h).
namespace ARA::PlugIn
{
/** The ARA library's document class, the base of juce::ARADocument. It offers nothing here, so
    code that reaches the document through the library's document controller must name the JUCE
    type it needs (getDocument<juce::ARADocument>()), exactly as it must with the SDK. */
class Document
{
public:
    // Virtual, so a juce::ARADocument is destroyed completely even when deleted through this base.
    virtual ~Document() = default;

protected:
    // Protected, so this base can only exist as part of a subclass such as juce::ARADocument.
    Document() = default;
};
} // namespace ARA::PlugIn

namespace juce
{
// Declared ahead because the model classes refer to one another through pointers.
class ARADocument;
class ARAMusicalContext;
class ARARegionSequence;
class ARAAudioSource;
class ARAAudioModification;
class ARAPlaybackRegion;

using ARAContentUpdateScopes = ARA::ContentUpdateScopes;

/** Casts a vector of model-object pointers to a vector of a subclass's pointers, as the ARA
    library's vector_cast does (the objects are that subclass). */
template <typename To, typename From>
const std::vector<To>& araVectorCast (const std::vector<From>& v) noexcept
{
    // The vector itself is reinterpreted, not copied, so the returned reference stays tied to v
    // and shows its later changes; it is only meaningful when every element really is a To.
    return reinterpret_cast<const std::vector<To>&> (v);
}

// Wraps the UTF-8 bytes in a JUCE String; str must not be null, which convertOptionalARAString
// checks first.
inline String convertARAString (ARA::ARAUtf8String str) { return String (CharPointer_UTF8 (str)); }
inline String convertOptionalARAString (ARA::ARAUtf8String str, const String& fallback = String())
{
    // A null string yields the fallback, so with fallback "Untitled" a host that sends no name
    // gives "Untitled"; an empty but non-null string stays empty.
    return str != nullptr ? convertARAString (str) : fallback;
}

/** Base of the listenable model objects. */
template <class ListenerType>
class ARAListenableModelClass
{
public:
    ARAListenableModelClass() = default;
    virtual ~ARAListenableModelClass() = default;

    void addListener (ListenerType* l) { listeners.add (l); }
    void removeListener (ListenerType* l) { listeners.remove (l); }

    template <typename Callback>
    void notifyListeners (Callback&& callback)
    {
        // JUCE's ListenerList calls the callback once for each registered listener, with the
        // listener passed by reference.
        listeners.call (callback);
    }

private:
    ListenerList<ListenerType> listeners;
    JUCE_DECLARE_NON_COPYABLE (ARAListenableModelClass)
};

//==============================================================================
class ARADocumentListener
{
public:
    virtual ~ARADocumentListener() = default;
    // Every hook has an empty default, so a listener overrides only the events it needs.
    virtual void willBeginEditing (ARADocument*) {}
    virtual void didEndEditing (ARADocument*) {}
    virtual void didAddRegionSequenceToDocument (ARADocument*, ARARegionSequence*) {}
    virtual void willRemoveRegionSequenceFromDocument (ARADocument*, ARARegionSequence*) {}
    virtual void didAddAudioSourceToDocument (ARADocument*, ARAAudioSource*) {}
    virtual void willRemoveAudioSourceFromDocument (ARADocument*, ARAAudioSource*) {}
    virtual void willDestroyDocument (ARADocument*) {}
};

class ARADocument : public ARA::PlugIn::Document,
                    public ARAListenableModelClass<ARADocumentListener>
{
public:
    using Listener = ARADocumentListener;

    // The controller pointer is fixed for the document's lifetime and is what sources and regions
    // reach when they look up their controller.
    explicit ARADocument (ARA::PlugIn::DocumentController* controller) noexcept : documentController (controller) {}

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return static_cast<DocumentController_t*> (documentController); }

    template <typename AudioSource_t = ARAAudioSource>
    const std::vector<AudioSource_t*>& getAudioSources() const noexcept { return araVectorCast<AudioSource_t*> (audioSources); }

    /** The region sequences, sorted by their order index. */
    template <typename RegionSequence_t = ARARegionSequence>
    const std::vector<RegionSequence_t*>& getRegionSequences() const noexcept { return araVectorCast<RegionSequence_t*> (regionSequences); }

private:
    friend class ARA::PlugIn::DocumentController;
    ARA::PlugIn::DocumentController* const documentController;
    // Non-owning: the controller owns the sources and keeps this list in step as it creates and
    // destroys them.
    std::vector<ARAAudioSource*> audioSources;
    // Non-owning; the controller inserts and removes entries, keeping the order described at
    // getRegionSequences.
    std::vector<ARARegionSequence*> regionSequences;
    JUCE_DECLARE_NON_COPYABLE (ARADocument)
};

//==============================================================================
class ARARegionSequenceListener
{
public:
    virtual ~ARARegionSequenceListener() = default;
    virtual void didUpdateRegionSequenceProperties (ARARegionSequence*) {}
    virtual void willRemovePlaybackRegionFromRegionSequence (ARARegionSequence*, ARAPlaybackRegion*) {}
    virtual void didAddPlaybackRegionToRegionSequence (ARARegionSequence*, ARAPlaybackRegion*) {}
    virtual void willDestroyRegionSequence (ARARegionSequence*) {}
};

class ARARegionSequence : public ARAListenableModelClass<ARARegionSequenceListener>
{
public:
    using Listener = ARARegionSequenceListener;

    // The name is copied, so the caller's string need not outlive the sequence.
    ARARegionSequence (ARADocument* doc, const std::string& sequenceName, ARA::ARAInt32 order) noexcept
        : document (doc), name (sequenceName), orderIndex (order)
    {
    }

    /** The sequence's (track's) name as the host gave it. */
    ARA::ARAUtf8String getName() const noexcept { return name.c_str(); }
    ARA::ARAInt32 getOrderIndex() const noexcept { return orderIndex; }

    template <typename Document_t = ARADocument>
    Document_t* getDocument() const noexcept { return static_cast<Document_t*> (document); }

    template <typename PlaybackRegion_t = ARAPlaybackRegion>
    const std::vector<PlaybackRegion_t*>& getPlaybackRegions() const noexcept { return araVectorCast<PlaybackRegion_t*> (playbackRegions); }

private:
    friend class ARA::PlugIn::DocumentController;
    ARADocument* const document;
    std::string name;
    ARA::ARAInt32 orderIndex;
    // Non-owning list of the regions currently placed in this sequence, maintained by the
    // controller.
    std::vector<ARAPlaybackRegion*> playbackRegions;
    JUCE_DECLARE_NON_COPYABLE (ARARegionSequence)
};

//==============================================================================
class ARAAudioSourceListener
{
public:
    virtual ~ARAAudioSourceListener() = default;
    virtual void doUpdateAudioSourceContent (ARAAudioSource*, ARAContentUpdateScopes) {}
    virtual void willEnableAudioSourceSamplesAccess (ARAAudioSource*, bool) {}
    virtual void didEnableAudioSourceSamplesAccess (ARAAudioSource*, bool) {}
    virtual void didAddAudioModificationToAudioSource (ARAAudioSource*, ARAAudioModification*) {}
    virtual void willRemoveAudioModificationFromAudioSource (ARAAudioSource*, ARAAudioModification*) {}
    virtual void willDestroyAudioSource (ARAAudioSource*) {}
};

class ARAAudioSource : public ARAListenableModelClass<ARAAudioSourceListener>
{
public:
    using Listener = ARAAudioSourceListener;

    // All properties are copied in at creation; only the controller can change them afterwards.
    ARAAudioSource (ARADocument* doc, const std::string& id, const std::string& sourceName, ARA::ARASampleRate rate,
                    ARA::ARASampleCount samples, ARA::ARAChannelCount channels) noexcept
        : document (doc), persistentID (id), name (sourceName), sampleRate (rate), sampleCount (samples), channelCount (channels)
    {
    }

    ARA::ARAUtf8String getName() const noexcept { return name.c_str(); }
    const std::string& getPersistentID() const noexcept { return persistentID; }
    ARA::ARASampleRate getSampleRate() const noexcept { return sampleRate; }
    ARA::ARASampleCount getSampleCount() const noexcept { return sampleCount; }
    ARA::ARAChannelCount getChannelCount() const noexcept { return channelCount; }
    // Seconds as sample count over sample rate: 96000 samples at 48000 Hz gives 2.0; a rate of
    // zero or less gives 0.0 instead of dividing by it.
    ARA::ARATimeDuration getDuration() const noexcept { return sampleRate > 0.0 ? (double) sampleCount / sampleRate : 0.0; }
    bool isSampleAccessEnabled() const noexcept { return sampleAccessEnabled; }

    template <typename Document_t = ARADocument>
    Document_t* getDocument() const noexcept { return static_cast<Document_t*> (document); }

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept { return document->getDocumentController<DocumentController_t>(); }

    template <typename AudioModification_t = ARAAudioModification>
    const std::vector<AudioModification_t*>& getAudioModifications() const noexcept { return araVectorCast<AudioModification_t*> (modifications); }

private:
    friend class ARA::PlugIn::DocumentController;
    ARADocument* const document;
    std::string persistentID, name;
    ARA::ARASampleRate sampleRate;
    ARA::ARASampleCount sampleCount;
    ARA::ARAChannelCount channelCount;
    // Starts off; only the controller, as a friend, can change it.
    bool sampleAccessEnabled = false;
    // Non-owning list of the modifications made on this source.
    std::vector<ARAAudioModification*> modifications;
    JUCE_DECLARE_NON_COPYABLE (ARAAudioSource)
};

//==============================================================================
class ARAAudioModificationListener
{
public:
    virtual ~ARAAudioModificationListener() = default;
    virtual void didUpdateAudioModificationContent (ARAAudioModification*, ARAContentUpdateScopes) {}
    virtual void didAddPlaybackRegionToAudioModification (ARAAudioModification*, ARAPlaybackRegion*) {}
    virtual void willRemovePlaybackRegionFromAudioModification (ARAAudioModification*, ARAPlaybackRegion*) {}
    virtual void willDestroyAudioModification (ARAAudioModification*) {}
};

class ARAAudioModification : public ARAListenableModelClass<ARAAudioModificationListener>
{
public:
    using Listener = ARAAudioModificationListener;

    // The source is fixed at creation; the persistent ID is copied and is what archive filters
    // match against.
    ARAAudioModification (ARAAudioSource* source, const std::string& id) noexcept : audioSource (source), persistentID (id) {}

    const std::string& getPersistentID() const noexcept { return persistentID; }

    template <typename AudioSource_t = ARAAudioSource>
    AudioSource_t* getAudioSource() const noexcept { return static_cast<AudioSource_t*> (audioSource); }

    template <typename PlaybackRegion_t = ARAPlaybackRegion>
    const std::vector<PlaybackRegion_t*>& getPlaybackRegions() const noexcept { return araVectorCast<PlaybackRegion_t*> (playbackRegions); }

    /** [message thread] Tells listeners, and with notifyARAHost the host at its next poll, that
        the modification's content changed. */
    void notifyContentChanged (ARAContentUpdateScopes scopeFlags, bool notifyARAHost);

private:
    friend class ARA::PlugIn::DocumentController;
    // Const, so a modification never moves to another source.
    ARAAudioSource* const audioSource;
    std::string persistentID;
    std::vector<ARAPlaybackRegion*> playbackRegions;
    JUCE_DECLARE_NON_COPYABLE (ARAAudioModification)
};

//==============================================================================
class ARAPlaybackRegionListener
{
public:
    virtual ~ARAPlaybackRegionListener() = default;
    virtual void didUpdatePlaybackRegionProperties (ARAPlaybackRegion*) {}
    virtual void willDestroyPlaybackRegion (ARAPlaybackRegion*) {}
};

class ARAPlaybackRegion : public ARAListenableModelClass<ARAPlaybackRegionListener>
{
public:
    using Listener = ARAPlaybackRegionListener;
    // Chooses whether getTimeRange widens the playback range by the head and tail times.
    enum class IncludeHeadAndTail { no, yes };

    // The region starts with no sequence, zero times and an empty name until the controller sets
    // its properties.
    explicit ARAPlaybackRegion (ARAAudioModification* modification) noexcept : audioModification (modification) {}

    ARA::ARATimePosition getStartInAudioModificationTime() const noexcept { return startInModificationTime; }
    ARA::ARATimeDuration getDurationInAudioModificationTime() const noexcept { return durationInModificationTime; }
    // End is start plus duration, so start 1.5 with duration 2.0 ends at 3.5; the playback-time
    // end below follows the same rule.
    ARA::ARATimePosition getEndInAudioModificationTime() const noexcept { return startInModificationTime + durationInModificationTime; }
    ARA::ARATimePosition getStartInPlaybackTime() const noexcept { return startInPlaybackTime; }
    ARA::ARATimeDuration getDurationInPlaybackTime() const noexcept { return durationInPlaybackTime; }
    ARA::ARATimePosition getEndInPlaybackTime() const noexcept { return startInPlaybackTime + durationInPlaybackTime; }

    /** The region's name as the host gave it (empty when none). */
    ARA::ARAUtf8String getName() const noexcept { return name.c_str(); }

    /** Head and tail times in seconds (this plug-in renders neither). */
    double getHeadTime() const { return 0.0; }
    double getTailTime() const { return 0.0; }
    // Defaults to the bare playback range without head and tail.
    Range<double> getTimeRange (IncludeHeadAndTail includeHeadAndTail = IncludeHeadAndTail::no) const;

    template <typename AudioModification_t = ARAAudioModification>
    AudioModification_t* getAudioModification() const noexcept { return static_cast<AudioModification_t*> (audioModification); }

    template <typename RegionSequence_t = ARARegionSequence>
    RegionSequence_t* getRegionSequence() const noexcept { return static_cast<RegionSequence_t*> (regionSequence); }

    template <typename DocumentController_t = ARA::PlugIn::DocumentController>
    DocumentController_t* getDocumentController() const noexcept
    {
        // Walks modification, source and document to the controller, so none of these pointers may
        // be null.
        return audioModification->getAudioSource()->getDocumentController<DocumentController_t>();
    }

private:
    friend class ARA::PlugIn::DocumentController;
    ARAAudioModification* const audioModification;
    // Null until the controller places the region in a sequence; getRegionSequence returns it as
    // is.
    ARARegionSequence* regionSequence = nullptr;
    double startInModificationTime = 0.0, durationInModificationTime = 0.0;
    double startInPlaybackTime = 0.0, durationInPlaybackTime = 0.0;
    // Empty until the host names the region, so getName then returns an empty string rather than
    // null.
    std::string name;
    JUCE_DECLARE_NON_COPYABLE (ARAPlaybackRegion)
};
} // namespace juce

// The ARA library's names of the model classes, so that overrides of the role hooks read the same
// with and without the SDK.
namespace ARA::PlugIn
{
using RegionSequence = juce::ARARegionSequence;
using AudioSource = juce::ARAAudioSource;
using AudioModification = juce::ARAAudioModification;
using PlaybackRegion = juce::ARAPlaybackRegion;
} // namespace ARA::PlugIn
