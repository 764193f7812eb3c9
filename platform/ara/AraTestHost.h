#pragma once

#include "platform/ara/AraLayer.h"

#include <map>
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace wek::ara
{
/** An ARA host in memory, for tests: it creates a document controller through the module's
    factory, builds the document (audio sources holding samples, modifications, playback regions,
    region sequences), runs edit cycles, switches sample access, binds plug-in instances and
    assigns regions to their renderers, sends view selections, and stores and restores archives.
    Everything runs on the calling thread, which plays the host's message thread. */
class TestHost : public ARA::ARADocumentControllerHostInstance
{
public:
    /** One audio source of the scenario: its samples (channels x samples), rate and IDs. */
    struct AudioSourceSpec
    {
        std::string persistentId;
        std::string name;
        double sampleRate = 48000.0;
        juce::AudioBuffer<float> samples;
        bool sampleAccess = true;
    };

    /** A content change the plug-in reported for a modification. */
    struct ContentNotice
    {
        const juce::ARAAudioModification* modification;
        ARA::ARAContentUpdateFlags flags;
    };

    /** Initialises ARA through the factory and creates a document controller for a new document. */
    explicit TestHost (const ARA::ARAFactory* factory);
    /** Destroys the document controller (bound instances must be gone) and uninitialises ARA. */
    ~TestHost() override;

    ARA::PlugIn::DocumentController& getDocumentController() const noexcept { return *controller; }
    juce::ARADocument& getDocument() const noexcept { return *controller->getDocument<juce::ARADocument>(); }

    template <typename Specialisation>
    Specialisation* getSpecialisation() const noexcept
    {
        return juce::ARADocumentControllerSpecialisation::getSpecialisedDocumentController<Specialisation> (controller);
    }

    //==============================================================================
    /** Opens and closes an edit cycle around its lifetime. */
    class ScopedEditCycle
    {
    public:
        explicit ScopedEditCycle (TestHost& h) : host (h) { host.controller->beginEditing(); }
        ~ScopedEditCycle() { host.controller->endEditing(); }

    private:
        TestHost& host;
        JUCE_DECLARE_NON_COPYABLE (ScopedEditCycle)
    };

    /** Model edits; each runs in its own edit cycle unless one is open. */
    juce::ARAAudioSource* addAudioSource (AudioSourceSpec spec);
    juce::ARAAudioModification* addAudioModification (juce::ARAAudioSource* source, const std::string& persistentId);
    juce::ARARegionSequence* addRegionSequence (const std::string& name, int orderIndex);
    juce::ARAPlaybackRegion* addPlaybackRegion (juce::ARAAudioModification* modification, juce::ARARegionSequence* sequence,
                                                double startInPlaybackTime, double durationInPlaybackTime,
                                                double startInModificationTime = 0.0, double durationInModificationTime = -1.0);
    void movePlaybackRegion (juce::ARAPlaybackRegion* region, juce::ARARegionSequence* sequence, double startInPlaybackTime,
                             double durationInPlaybackTime);
    /** Sets both ranges of a region (a trim or slip edit); its sequence stays. */
    void trimPlaybackRegion (juce::ARAPlaybackRegion* region, double startInModificationTime, double durationInModificationTime,
                             double startInPlaybackTime, double durationInPlaybackTime);
    void renamePlaybackRegion (juce::ARAPlaybackRegion* region, const std::string& name);
    void removePlaybackRegion (juce::ARAPlaybackRegion* region);
    void removeAudioModification (juce::ARAAudioModification* modification);
    void removeAudioSource (juce::ARAAudioSource* source);
    /** Replaces a source's samples and tells the plug-in that its signal changed. */
    void replaceSamples (juce::ARAAudioSource* source, const juce::AudioBuffer<float>& samples);

    /** Enables or disables sample access of a source (outside edit cycles, as hosts do). */
    void setSampleAccess (juce::ARAAudioSource* source, bool enabled);
    /** Makes every host read fail (a host that cannot deliver samples). */
    void setReadsFail (bool shouldFail) noexcept { readsFail = shouldFail; }

    //==============================================================================
    /** Binds a plug-in instance to the document with the given roles. */
    void bind (juce::AudioProcessorARAExtension& instance, ARA::ARAPlugInInstanceRoleFlags roles);

    /** Sends a view selection to an editor view. */
    void select (juce::ARAEditorView& view, std::vector<juce::ARAPlaybackRegion*> regions,
                 std::vector<juce::ARARegionSequence*> sequences = {},
                 std::optional<ARA::ARAContentTimeRange> timeRange = std::nullopt);

    //==============================================================================
    /** Stores the states of the given modifications; the host's writer fails from byte failAt on. */
    bool storeArchive (std::vector<const juce::ARAAudioModification*> modifications, juce::MemoryBlock& archive,
                       std::uint64_t failAt = ~std::uint64_t());
    /** Restores an archive; mapping: archived persistent ID -> current modification (may be null).
        The host's reader fails from byte failAt on. */
    bool restoreArchive (const juce::MemoryBlock& archive, std::map<std::string, juce::ARAAudioModification*> mapping,
                         std::uint64_t failAt = ~std::uint64_t());

    //==============================================================================
    void setProvidesModelUpdateController (bool provides) noexcept { modelUpdates = provides; }
    const std::vector<ContentNotice>& getContentNotices() const noexcept { return contentNotices; }

    // ARADocumentControllerHostInstance
    bool readAudioSamples (const juce::ARAAudioSource& source, int channel, ARA::ARASamplePosition position,
                           ARA::ARASampleCount samplesPerChannel, float* destination) const noexcept override;
    bool providesModelUpdateController() const noexcept override { return modelUpdates; }
    void notifyAudioModificationContentChanged (const juce::ARAAudioModification& modification, ARA::ARAContentUpdateFlags flags) noexcept override;

private:
    template <typename Fn>
    auto edit (Fn&& fn);

    const ARA::ARAFactory* factory;
    ARA::PlugIn::DocumentController* controller = nullptr;
    // Plug-in reader threads read samples while the host thread adds, replaces and removes them.
    mutable std::shared_mutex sampleLock;
    std::map<const juce::ARAAudioSource*, juce::AudioBuffer<float>> sampleData;
    std::vector<ContentNotice> contentNotices;
    std::atomic<bool> readsFail { false };
    bool modelUpdates = true;

    JUCE_DECLARE_NON_COPYABLE (TestHost)
};
} // namespace wek::ara
