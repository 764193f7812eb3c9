#pragma once

#include "offline/SourceChoice.h"
#include "platform/reaper/ReaperApi.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace Steinberg { class FUnknown; }
namespace wek::reaper { class IReaperHostApplication; }

/** One watcher of REAPER's project: the track the plug-in sits on (own track), or the selected
    track and selected media items (follow selection). Polled at 10 Hz on the message thread, it
    keeps a take catalogue, one wek::offline::SourceChoice per take for the first two takes of each
    item, and offers every new catalogue to its owner until the owner accepts it.

    REAPER is reached through its VST3 host-extension interface; every answer from it is outside
    input and is checked (null handles skipped, counts bounded, texts bounded and terminated,
    numbers sanitised). interfaceLock is held around every call into REAPER, catalogueLock around
    the catalogue, the selection and the watched track; the two are never held together, and
    onCatalogue is called with neither held. */
class ReaperHostBridge : private juce::Timer,
                         private juce::AsyncUpdater
{
public:
    /** Receives a catalogue; answers true when the owner took it over. */
    using CatalogueCallback = std::function<bool (const std::vector<wek::offline::SourceChoice>&)>;

    /** The watched track's identity. */
    struct TrackTarget
    {
        /** REAPER's track handle; null when no track is watched. */
        void* handle = nullptr;
        /** The track's GUID text, or "TRACK-" + the handle in hexadecimal. */
        juce::String guid;
        /** Display name: the track's name, "MASTER" or "Track " + number when unnamed. */
        juce::String name;
        /** REAPER's track number; negative for the master track. */
        std::int32_t number = 0;

        bool operator== (const TrackTarget& other) const noexcept;
    };

    /** Poll rate, in Hz: of the owner's calls of updateCatalogue (false), or of the bridge's own
        timer when the owner starts it with startTimerHz (pollRateHz). */
    static constexpr int pollRateHz = 10;

    /** [message thread] Stores the callbacks; no interface, empty catalogue, enabled, timer stopped. */
    ReaperHostBridge (CatalogueCallback onCatalogue, bool followSelection, std::function<bool()> shouldPoll);

    /** [message thread] Stops the timer, releases REAPER's interface and frees the catalogue. */
    ~ReaperHostBridge() override;

    using juce::Timer::startTimerHz;
    using juce::Timer::stopTimer;
    using juce::Timer::isTimerRunning;

    /** [message thread] Looks for REAPER's interface on the host-application object (may be null).
        A new interface makes the next poll rebuild the catalogue. */
    void setHostApplication (Steinberg::FUnknown* hostApplication);

    /** [any thread] Switches polling on or off. From then on a disabled bridge neither polls nor
        hands out a catalogue. A change clears the catalogue, the watched track and the selection
        and, when switched on, polls at once; called from another thread (the state restore), that
        part is handed to the message thread, where it cannot interleave with a poll. */
    void setEnabled (bool on);

    /** [message thread] One poll of REAPER. force skips the foreground, poll-condition and
        unchanged-project tests and the debounce of empty catalogues. */
    void updateCatalogue (bool force);

    /** [any thread] A copy of the take catalogue; empty until one has been built. */
    std::vector<wek::offline::SourceChoice> getTakeChoices() const;

    /** [any thread] A copy of the watched track's identity (null handle when none). */
    TrackTarget getWatchedTrack() const;

    /** [message thread] Registers a window with REAPER's screensets under name, with the callback
        REAPER calls and owner as its parameter; false when REAPER's interface is not held or does
        not offer the function. */
    bool registerScreensetWindow (const char* name, wek::reaper::api::screensetNewCallbackFunc callback, void* owner);

    /** [message thread] Unregisters owner's window from REAPER's screensets, when REAPER offers it. */
    void unregisterScreensetWindow (void* owner);

    /** Called with every catalogue not yet accepted. */
    const CatalogueCallback onCatalogue;
    /** An unforced poll is skipped when this is set and answers false. */
    const std::function<bool()> shouldPoll;

    /** Held around every access to the interface and every call into REAPER. */
    juce::CriticalSection interfaceLock;
    /** Guards catalogue, selectedItems and track. */
    juce::CriticalSection catalogueLock;

    /** REAPER's interface is held (read by the processor from any thread). */
    std::atomic<bool> hasInterface { false };
    /** A catalogue has been built since construction, enabling or a new interface. */
    std::atomic<bool> haveCatalogue { false };

    /** Bridge 1 (selected track and items) rather than bridge 0 (own track). */
    const bool followSelection;

private:
    struct Reaper;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    /** [message thread] Clears what the last switch invalidated and, when on, polls at once. */
    void applySwitch();
    void releaseInterfaceLocked();
    bool readWatchedTrack (TrackTarget& watched);
    bool readSelection (std::vector<void*>& selection);
    bool buildCatalogue (const TrackTarget& watched, const std::vector<void*>& selection, std::vector<wek::offline::SourceChoice>& list);
    void deliver();

    /** Held for a whole poll, so that teardown waits for a poll running on another thread. */
    juce::CriticalSection pollLock;
    wek::reaper::IReaperHostApplication* reaperInterface = nullptr; // holds one reference
    std::vector<wek::offline::SourceChoice> catalogue;
    std::vector<void*> selectedItems;
    TrackTarget track;
    std::atomic<bool> enabled { true };
    /** A switch made off the message thread waits for applySwitch. */
    std::atomic<bool> switchPending { false };
    std::atomic<std::int32_t> lastChangeCount { -1 };
    std::atomic<bool> accepted { false };
    std::atomic<std::int32_t> emptyStreak { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReaperHostBridge)
};
