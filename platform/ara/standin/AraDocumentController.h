#pragma once

#include "platform/ara/standin/AraModelObjects.h"

#include <map>
#include <memory>
#include <optional>

// The document controller side of JUCE's ARA plug-in classes (juce_ARADocumentController.h and the
// ARA library parts it relies on), for builds without the ARA SDK: the specialisation base, the
// archive streams and filters, the view selection, and ARA::PlugIn::DocumentController, through
// which a host (the test host) builds and edits the document.
namespace juce
{
class ARAPlaybackRenderer;
class ARAEditorRenderer;
class ARAEditorView;
class ARAInputStream;
class ARAOutputStream;
class ARADocumentControllerSpecialisation;

/** The host's view selection: regions, region sequences and an optional time range. */
class ARAViewSelection
{
public:
    ARAViewSelection() = default;
    ARAViewSelection (std::vector<ARAPlaybackRegion*> regions, std::vector<ARARegionSequence*> sequences,
                      std::optional<ARA::ARAContentTimeRange> range = std::nullopt)
        : playbackRegions (std::move (regions)), regionSequences (std::move (sequences)), timeRange (range)
    {
    }

    template <typename PlaybackRegion_t = ARAPlaybackRegion>
    const std::vector<PlaybackRegion_t*>& getPlaybackRegions() const noexcept { return araVectorCast<PlaybackRegion_t*> (playbackRegions); }

    template <typename RegionSequence_t = ARARegionSequence>
    const std::vector<RegionSequence_t*>& getRegionSequences() const noexcept { return araVectorCast<RegionSequence_t*> (regionSequences); }

    /** The selected time range, or null when the host gave none. */
    const ARA::ARAContentTimeRange* getTimeRange() const noexcept { return timeRange ? &*timeRange : nullptr; }

private:
    std::vector<ARAPlaybackRegion*> playbackRegions;
    std::vector<ARARegionSequence*> regionSequences;
    std::optional<ARA::ARAContentTimeRange> timeRange;
};

/** Which audio modifications the host wants stored in an archive. */
class ARAStoreObjectsFilter
{
public:
    explicit ARAStoreObjectsFilter (std::vector<const ARAAudioModification*> modifications) : modificationsToStore (std::move (modifications)) {}

    template <typename AudioModification_t = ARAAudioModification>
    const std::vector<const AudioModification_t*>& getAudioModificationsToStore() const noexcept
    {
        return araVectorCast<const AudioModification_t*> (modificationsToStore);
    }

private:
    std::vector<const ARAAudioModification*> modificationsToStore;
};

/** Maps the persistent IDs stored in an archive to the document's current audio modifications. */
class ARARestoreObjectsFilter
{
public:
    /** archived ID -> current modification; a null target restores nothing for that ID. */
    explicit ARARestoreObjectsFilter (std::map<std::string, ARAAudioModification*> mapping) : modificationsByArchivedId (std::move (mapping)) {}

    template <typename AudioModification_t = ARAAudioModification>
    AudioModification_t* getAudioModificationToRestoreStateWithID (ARA::ARAPersistentID archivedAudioModificationID) const noexcept
    {
        if (archivedAudioModificationID == nullptr)
            return nullptr;
        const auto found = modificationsByArchivedId.find (archivedAudioModificationID);
        return found != modificationsByArchivedId.end() ? static_cast<AudioModification_t*> (found->second) : nullptr;
    }

private:
    std::map<std::string, ARAAudioModification*> modificationsByArchivedId;
};
} // namespace juce

namespace ARA
{
/** The host's side of one document controller (the C API's host instance, as an interface). */
struct ARADocumentControllerHostInstance
{
    virtual ~ARADocumentControllerHostInstance() = default;

    /** [any thread] Reads samples of one channel of an audio source as 32-bit floats; false when
        the host cannot (sample access off, outside the source, host failure). */
    virtual bool readAudioSamples (const juce::ARAAudioSource& source, int channel, ARASamplePosition position,
                                   ARASampleCount samplesPerChannel, float* destination) const noexcept = 0;

    /** Whether the host accepts model update notifications from the plug-in. */
    virtual bool providesModelUpdateController() const noexcept = 0;
    /** [message thread] A content change of an audio modification the plug-in reports. */
    virtual void notifyAudioModificationContentChanged (const juce::ARAAudioModification& modification, ARAContentUpdateFlags flags) noexcept = 0;
};

namespace PlugIn
{
using ViewSelection = juce::ARAViewSelection;
using StoreObjectsFilter = juce::ARAStoreObjectsFilter;
using RestoreObjectsFilter = juce::ARARestoreObjectsFilter;

/** The host's archive as the plug-in reads it. */
class HostArchiveReader
{
public:
    /** failAtOrAfter: reads touching bytes from this offset on fail (to model a host failure). */
    explicit HostArchiveReader (const juce::MemoryBlock& archiveData, std::uint64_t failAtOrAfter = ~std::uint64_t()) noexcept
        : data (archiveData), failurePosition (failAtOrAfter)
    {
    }

    std::uint64_t getArchiveSize() const noexcept { return data.getSize(); }
    bool readBytesFromArchive (std::uint64_t position, std::uint64_t length, std::uint8_t buffer[]) const noexcept;

private:
    const juce::MemoryBlock& data;
    std::uint64_t failurePosition;
};

/** The host's archive as the plug-in writes it. */
class HostArchiveWriter
{
public:
    explicit HostArchiveWriter (juce::MemoryBlock& destination, std::uint64_t failAtOrAfter = ~std::uint64_t()) noexcept
        : data (destination), failurePosition (failAtOrAfter)
    {
    }

    bool writeBytesToArchive (std::uint64_t position, std::uint64_t length, const std::uint8_t buffer[]) noexcept;

private:
    juce::MemoryBlock& data;
    std::uint64_t failurePosition;
};

/** What a factory configuration answers (the ARA library's FactoryConfig). */
class FactoryConfig
{
public:
    virtual ~FactoryConfig() = default;
    virtual ARAAPIGeneration getLowestSupportedApiGeneration() const noexcept { return kARAAPIGeneration_2_0_Draft; }
    virtual ARAAPIGeneration getHighestSupportedApiGeneration() const noexcept { return kARAAPIGeneration_2_0_Final; }
    virtual DocumentController* createDocumentController (const PlugInEntry* entry, const ARADocumentControllerHostInstance* instance) const noexcept = 0;
    virtual void destroyDocumentController (DocumentController* controller) const noexcept = 0;
    virtual const char* getFactoryID() const noexcept = 0;
    virtual const char* getPlugInName() const noexcept = 0;
    virtual const char* getManufacturerName() const noexcept = 0;
    virtual const char* getInformationURL() const noexcept = 0;
    virtual const char* getVersion() const noexcept = 0;
    virtual const char* getDocumentArchiveID() const noexcept = 0;
    virtual std::uint64_t getCompatibleDocumentArchiveIDsCount() const noexcept { return 0; }
    virtual std::uint64_t getAnalyzeableContentTypesCount() const noexcept { return 0; }
    virtual ARAPlaybackTransformationFlags getSupportedPlaybackTransformationFlags() const noexcept { return kARAPlaybackTransformationNoChanges; }
    virtual bool supportsStoringAudioFileChunks() const noexcept { return false; }
};

/** The module's entry into ARA for one document controller class: the factory and its three
    dispatch functions. One per configuration class, built on first use, destroyed at exit. */
class PlugInEntry
{
public:
    template <typename FactoryConfigClass>
    static PlugInEntry* getPlugInEntry() noexcept
    {
        static const FactoryConfigClass config;
        static PlugInEntry entry (config);
        return &entry;
    }

    const ARAFactory* getFactory() const noexcept { return &factory; }

    /** The dispatch functions a host calls through the factory. */
    void initializeARAWithConfiguration (ARAAPIGeneration desiredApiGeneration) noexcept;
    void uninitializeARA() noexcept;
    DocumentController* createDocumentControllerWithDocument (const ARADocumentControllerHostInstance* hostInstance) const noexcept;

    ARAAPIGeneration getUsedApiGeneration() const noexcept { return usedApiGeneration; }
    int getNumInitialisations() const noexcept { return initialisations; }

private:
    explicit PlugInEntry (const FactoryConfig& config) noexcept;
    friend class DocumentController;

    const FactoryConfig& factoryConfig;
    ARAFactory factory;
    ARAAPIGeneration usedApiGeneration = 0;
    int initialisations = 0;
};

/** The document controller as the host sees it: it owns the document graph and forwards every
    change to the specialisation and to the objects' listeners, as JUCE's implementation does. */
class DocumentController
{
public:
    DocumentController (const PlugInEntry* entry, const ARADocumentControllerHostInstance* hostInstance,
                        juce::ARADocumentControllerSpecialisation* specialisation);
    ~DocumentController();

    template <typename Document_t = Document>
    Document_t* getDocument() const noexcept { return static_cast<Document_t*> (document.get()); }

    juce::ARADocumentControllerSpecialisation* getSpecialisation() const noexcept { return specialisation; }
    const ARADocumentControllerHostInstance* getHostInstance() const noexcept { return hostInstance; }
    const PlugInEntry* getPlugInEntry() const noexcept { return entry; }

    /** Non-null when the host accepts model update notifications. */
    const ARADocumentControllerHostInstance* getHostModelUpdateController() const noexcept;

    template <typename PlaybackRenderer_t = juce::ARAPlaybackRenderer>
    const std::vector<PlaybackRenderer_t*>& getPlaybackRenderers() const noexcept { return juce::araVectorCast<PlaybackRenderer_t*> (playbackRenderers); }
    template <typename EditorRenderer_t = juce::ARAEditorRenderer>
    const std::vector<EditorRenderer_t*>& getEditorRenderers() const noexcept { return juce::araVectorCast<EditorRenderer_t*> (editorRenderers); }
    template <typename EditorView_t = juce::ARAEditorView>
    const std::vector<EditorView_t*>& getEditorViews() const noexcept { return juce::araVectorCast<EditorView_t*> (editorViews); }

    //==============================================================================
    // The host's calls.
    void beginEditing();
    void endEditing();
    bool isEditing() const noexcept { return editing; }

    juce::ARARegionSequence* createRegionSequence (const std::string& name, ARAInt32 orderIndex);
    void destroyRegionSequence (juce::ARARegionSequence* sequence);

    juce::ARAAudioSource* createAudioSource (const std::string& persistentID, const std::string& name, ARASampleRate sampleRate,
                                            ARASampleCount sampleCount, ARAChannelCount channelCount);
    void destroyAudioSource (juce::ARAAudioSource* source);
    void enableAudioSourceSamplesAccess (juce::ARAAudioSource* source, bool enable);
    void updateAudioSourceContent (juce::ARAAudioSource* source, ContentUpdateScopes scopes);

    juce::ARAAudioModification* createAudioModification (juce::ARAAudioSource* source, const std::string& persistentID);
    void destroyAudioModification (juce::ARAAudioModification* modification);

    juce::ARAPlaybackRegion* createPlaybackRegion (juce::ARAAudioModification* modification, juce::ARARegionSequence* sequence,
                                                   ARATimePosition startInModificationTime, ARATimeDuration durationInModificationTime,
                                                   ARATimePosition startInPlaybackTime, ARATimeDuration durationInPlaybackTime);
    /** name: the region's new name; null keeps it. */
    void updatePlaybackRegionProperties (juce::ARAPlaybackRegion* region, juce::ARARegionSequence* sequence,
                                         ARATimePosition startInModificationTime, ARATimeDuration durationInModificationTime,
                                         ARATimePosition startInPlaybackTime, ARATimeDuration durationInPlaybackTime,
                                         const std::string* name = nullptr);
    void destroyPlaybackRegion (juce::ARAPlaybackRegion* region);

    bool storeObjectsToArchive (HostArchiveWriter* archiveWriter, const StoreObjectsFilter* filter);
    bool restoreObjectsFromArchive (HostArchiveReader* archiveReader, const RestoreObjectsFilter* filter);

    /** New instance roles, owned by the caller (the plug-in extension that binds them). */
    juce::ARAPlaybackRenderer* createPlaybackRenderer();
    juce::ARAEditorRenderer* createEditorRenderer();
    juce::ARAEditorView* createEditorView();

    /** Tears the graph down and destroys the controller and its specialisation. */
    void destroyDocumentController();

private:
    friend class juce::ARAPlaybackRenderer;
    friend class juce::ARAEditorRenderer;
    friend class juce::ARAEditorView;

    template <typename ModelObject, typename Function, typename... Ts>
    void notifyListeners (Function ModelObject::Listener::*function, ModelObject* modelObject, Ts... ts);

    void removeRegionFromSequence (juce::ARAPlaybackRegion* region);

    const PlugInEntry* entry;
    const ARADocumentControllerHostInstance* hostInstance;
    juce::ARADocumentControllerSpecialisation* specialisation;
    std::unique_ptr<juce::ARADocument> document;
    std::vector<std::unique_ptr<juce::ARAAudioSource>> ownedSources;
    std::vector<std::unique_ptr<juce::ARAAudioModification>> ownedModifications;
    std::vector<std::unique_ptr<juce::ARAPlaybackRegion>> ownedRegions;
    std::vector<std::unique_ptr<juce::ARARegionSequence>> ownedSequences;
    std::vector<juce::ARAPlaybackRenderer*> playbackRenderers;
    std::vector<juce::ARAEditorRenderer*> editorRenderers;
    std::vector<juce::ARAEditorView*> editorViews;
    bool editing = false;
};
} // namespace PlugIn
} // namespace ARA

namespace juce
{
/** Reads an archive the host hands over. */
class ARAInputStream : public InputStream
{
public:
    explicit ARAInputStream (ARA::PlugIn::HostArchiveReader* reader) : archiveReader (reader), size ((int64) reader->getArchiveSize()) {}

    int64 getPosition() override { return position; }
    int64 getTotalLength() override { return size; }
    int read (void* destBuffer, int maxBytesToRead) override;
    bool setPosition (int64 newPosition) override;
    bool isExhausted() override { return position >= size; }

    /** True after a read the host could not serve. */
    bool failed() const { return failure; }

private:
    ARA::PlugIn::HostArchiveReader* archiveReader;
    int64 position = 0;
    int64 size;
    bool failure = false;
};

/** Writes an archive for the host. */
class ARAOutputStream : public OutputStream
{
public:
    explicit ARAOutputStream (ARA::PlugIn::HostArchiveWriter* writer) : archiveWriter (writer) {}

    int64 getPosition() override { return position; }
    void flush() override {}
    bool write (const void* dataToWrite, size_t numberOfBytes) override;
    bool setPosition (int64 newPosition) override
    {
        position = newPosition;
        return true;
    }

private:
    ARA::PlugIn::HostArchiveWriter* archiveWriter;
    int64 position = 0;
};

/** The customisation points of the document controller (JUCE's class of the same name). */
class ARADocumentControllerSpecialisation : public ARADocument::Listener,
                                            public ARARegionSequence::Listener,
                                            public ARAAudioSource::Listener,
                                            public ARAAudioModification::Listener,
                                            public ARAPlaybackRegion::Listener
{
public:
    ARADocumentControllerSpecialisation (const ARA::PlugIn::PlugInEntry* entry, const ARA::ARADocumentControllerHostInstance* instance);
    virtual ~ARADocumentControllerSpecialisation();

    ARA::PlugIn::DocumentController* getDocumentController() noexcept { return documentController.get(); }

    template <typename SpecialisationType>
    static const ARA::ARAFactory* createARAFactory()
    {
        static_assert (std::is_base_of_v<ARADocumentControllerSpecialisation, SpecialisationType>,
                       "document controller types must inherit from ARADocumentControllerSpecialisation");
        return ARA::PlugIn::PlugInEntry::getPlugInEntry<FactoryConfig<SpecialisationType>>()->getFactory();
    }

    template <typename Specialisation = ARADocumentControllerSpecialisation>
    static Specialisation* getSpecialisedDocumentController (ARA::PlugIn::DocumentController* dc)
    {
        return dc != nullptr ? static_cast<Specialisation*> (dc->getSpecialisation()) : nullptr;
    }

    template <typename DocumentType = ARADocument>
    DocumentType* getDocument() { return documentController->getDocument<DocumentType>(); }

protected:
    virtual bool doRestoreObjectsFromStream (ARAInputStream& input, const ARARestoreObjectsFilter* filter) = 0;
    virtual bool doStoreObjectsToStream (ARAOutputStream& output, const ARAStoreObjectsFilter* filter) = 0;

    virtual ARAPlaybackRenderer* doCreatePlaybackRenderer();
    virtual ARAEditorRenderer* doCreateEditorRenderer();
    virtual ARAEditorView* doCreateEditorView();

private:
    friend class ARA::PlugIn::DocumentController;

    /** The factory values, from the plug-in's ARA settings (the same macros JUCE reads). */
    template <typename SpecialisationType>
    class FactoryConfig : public ARA::PlugIn::FactoryConfig
    {
    public:
        const char* getFactoryID() const noexcept override { return JucePlugin_ARAFactoryID; }
        const char* getPlugInName() const noexcept override { return JucePlugin_Name; }
        const char* getManufacturerName() const noexcept override { return JucePlugin_Manufacturer; }
        const char* getInformationURL() const noexcept override { return JucePlugin_ManufacturerWebsite; }
        const char* getVersion() const noexcept override { return JucePlugin_VersionString; }
        const char* getDocumentArchiveID() const noexcept override { return JucePlugin_ARADocumentArchiveID; }

        ARA::PlugIn::DocumentController* createDocumentController (const ARA::PlugIn::PlugInEntry* entry,
                                                                   const ARA::ARADocumentControllerHostInstance* instance) const noexcept override
        {
            auto* spec = new SpecialisationType (entry, instance);
            return spec->getDocumentController();
        }

        void destroyDocumentController (ARA::PlugIn::DocumentController* controller) const noexcept override
        {
            delete getSpecialisedDocumentController (controller);
        }
    };

    std::unique_ptr<ARA::PlugIn::DocumentController> documentController;
    JUCE_DECLARE_NON_COPYABLE (ARADocumentControllerSpecialisation)
};
} // namespace juce

/** The module's ARA factory (JUCE declares the same entry point when ARA is enabled). */
const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory();
