#pragma once

#include "platform/reaper/ReaperApi.h"
#include "platform/reaper/ReaperHostInterface.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wek::reaper
{
/** A stand-in for REAPER where it is absent: a VST3 host-application object that answers the
    query for IReaperHostApplication, a table of the REAPER API functions the bridge calls (each one
    removable), and a project of tracks, items, takes and sources with samples, read as REAPER's
    peaks, plus the project change counter.

    The scenario is plain data the test edits between polls (call touch() after an edit, as REAPER
    bumps its counter). REAPER's functions are plain C functions, so one fake is active per process
    at a time. Thread: the API functions may be called from any thread; the scenario is edited by
    the test while no poll runs. */
class FakeReaperHost : public Steinberg::FUnknown
{
public:
    struct Source
    {
        juce::String fileName;
        double sampleRate = 48000.0;
        /** channels[c][n]: sample n of channel c. */
        std::vector<std::vector<float>> channels;
        bool lengthInQuarterNotes = false;
        /** When set, peak reads write at most this many frames. */
        int peakFramesLimit = -1;
        /** How a peak read turns its start time into a sample: truncated (the worst case for a time
            that lies on a sample, which may come out a hair below it) unless this is set, then
            rounded to the nearest sample. */
        bool peakStartRounds = false;

        /** Length in seconds as REAPER reports it. */
        double lengthSeconds() const { return channels.empty() ? 0.0 : (double) channels.front().size() / sampleRate; }
    };

    struct Take
    {
        juce::String guid;
        std::shared_ptr<Source> source;
        double playRate = 1.0, volume = 1.0, startOffset = 0.0;
    };

    struct Item
    {
        juce::String guid;
        double position = 0.0, length = 1.0, volume = 1.0;
        std::vector<std::unique_ptr<Take>> takes;
        int activeTake = 0;
        /** When set, GetMediaItemNumTakes answers this instead of the real count. */
        int reportedTakeCount = -1000;

        Take& addTake (const juce::String& takeGuid, std::shared_ptr<Source> source);
    };

    struct Track
    {
        juce::String guid, name;
        double number = 1.0;
        std::vector<std::unique_ptr<Item>> items;

        Item& addItem (const juce::String& itemGuid, double position, double length);
    };

    FakeReaperHost();
    virtual ~FakeReaperHost();

    // FUnknown of the host-application object. Answers FUnknown and IReaperHostApplication.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    /** References held on the REAPER interface by others than the fake itself. */
    int interfaceReferences() const { return extension.references.load() - 1; }

    /** Project. */
    std::vector<std::unique_ptr<Track>> tracks;
    Track master;
    /** The track the plug-in sits on (selector 1); may be null. */
    Track* ownTrack = nullptr;
    /** The first selected track; may be null. */
    Track* selectedTrack = nullptr;
    /** Selected items in selection order. */
    std::vector<Item*> selectedItems;
    /** GetProjectStateChangeCount's answer. */
    std::atomic<int> changeCount { 1 };
    /** Bumps the change counter, as REAPER does on every edit. */
    void touch() { ++changeCount; }

    Track& addTrack (const juce::String& guid, const juce::String& name, double number);

    /** Removes a REAPER function from the table (getReaperApi then answers null). */
    void removeFunction (const std::string& name);
    /** Every function the fake offers, by name. */
    static std::vector<std::string> functionNames();

    /** How often a function was looked up by name (the bridge looks up on every use). */
    int lookups (const std::string& name) const;
    /** Every text getter writes a full buffer without terminator. */
    std::atomic<bool> unterminatedTexts { false };
    /** One call of screenset_registerNew. */
    struct ScreensetRegistration
    {
        std::string id;
        wek::reaper::api::screensetNewCallbackFunc callback = nullptr;
        void* param = nullptr;
    };
    /** Calls of screenset_registerNew, in call order. */
    std::vector<ScreensetRegistration> registeredScreensets;
    /** Owners passed to screenset_unregisterByParam, in call order. */
    std::vector<void*> unregisteredScreensetOwners;
    /** Called on every API lookup with the function's name (for tests that act during a poll). */
    std::function<void (const std::string&)> onLookup;

    /** The active fake (REAPER's functions are plain C functions). */
    static FakeReaperHost* current();

private:
    class Extension : public IReaperHostApplication
    {
    public:
        explicit Extension (FakeReaperHost& o) : owner (o) {}
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }
        void* PLUGIN_API getReaperApi (Steinberg::FIDString functionName) override;
        void* PLUGIN_API getReaperParent (Steinberg::uint32 selector) override;

        FakeReaperHost& owner;
        std::atomic<int> references { 1 };
    };

    Extension extension { *this };
    std::atomic<int> hostReferences { 1 };
    std::map<std::string, void*> functions;
    mutable std::mutex lookupMutex;
    std::map<std::string, int> lookupCounts;
};

/** True when two interface IDs are the same 16 bytes. */
bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b) noexcept;
} // namespace wek::reaper
