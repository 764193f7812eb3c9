/*
 * Polls REAPER through its host-extension interface and turns the takes on the watched track, or
 * on the selected items, into a SourceChoice catalogue for the owner. updateCatalogue reads the
 * project change count, the watched track and the selection, each under its own hold of
 * interfaceLock. It compares them with the stored ones under catalogueLock and rebuilds only when
 * something changed. It then calls deliver, which offers a copy to onCatalogue until one is
 * accepted. pollLock serialises whole polls against applySwitch and the destructor, so a clear
 * never interleaves with storing a freshly built catalogue.
 */
#include "remote/ReaperHostBridge.h"

#include "offline/ContentFingerprint.h"
#include "platform/reaper/ReaperApi.h"
#include "platform/reaper/ReaperHostInterface.h"
#include "platform/window/ForegroundWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace api = wek::reaper::api;
using wek::offline::SourceChoice;

namespace
{
/** Counts from REAPER beyond this are treated as this many: a corrupt answer must not keep the
    message thread looping. */
constexpr int maximumCount = 100000;

// Gives lowercase hexadecimal without leading zeros, used for fallback IDs: 0x1a2b gives "1a2b"
// and null gives "0". A 64-bit value needs at most 16 digits, so digits[16] always stays the
// terminating NUL.
juce::String hexOf (const void* handle)
{
    auto value = (std::uint64_t) reinterpret_cast<std::uintptr_t> (handle);
    if (value == 0)
        return "0";

    char digits[17] = {};
    int position = 16;
    while (value != 0 && position > 0)
    {
        digits[--position] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    }
    return juce::String (digits + position);
}

/** A text from a REAPER buffer: at most its size minus one bytes, up to the first NUL. Text that is
    not UTF-8 is kept byte for byte as Latin-1, so no answer can make it fail. */
juce::String textOf (const std::array<char, api::textBufferSize>& buffer)
{
    // The scan stops at size minus one, so a buffer REAPER filled without a terminator still gives
    // a bounded text.
    const auto length = (int) strnlen (buffer.data(), buffer.size() - 1);
    if (juce::CharPointer_UTF8::isValidString (buffer.data(), length))
        return juce::String::fromUTF8 (buffer.data(), length);

    // Each byte becomes the code point of the same value, so 0xE9 becomes "é".
    juce::String text;
    for (int i = 0; i < length; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) buffer[(size_t) i]);
    return text;
}

/** Calls a REAPER getter that writes into a zeroed 4096-byte buffer; empty when it answers false. */
template <typename Call>
juce::String readText (Call&& call)
{
    // The buffer is zeroed, so a getter that answers true without writing anything yields an empty
    // text.
    std::array<char, api::textBufferSize> buffer {};
    if (! call (buffer.data()))
        return {};
    return textOf (buffer);
}

/** Where in its first sample a peak read starts, in samples. p / rate can come out a hair below
    sample p, which a REAPER that truncates times to samples reads as p - 1; a quarter of a sample
    in is sample p whether the time is truncated or rounded to the nearest sample. */
constexpr double peakStartOffsetInSamples = 0.25;

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

/** REAPER's API while interfaceLock is held: functions looked up by name on every use. */
struct ReaperHostBridge::Reaper
{
    wek::reaper::IReaperHostApplication& host;

    template <typename Function>
    Function find (const char* name) const
    {
        // A null result means the function is not available; every caller checks for null before
        // calling through the pointer.
        return reinterpret_cast<Function> (host.getReaperApi (name));
    }
};

bool ReaperHostBridge::TrackTarget::operator== (const TrackTarget& other) const noexcept
{
    // All four fields are compared, so a renamed or renumbered track counts as a change and makes
    // the next poll rebuild.
    return handle == other.handle && guid == other.guid && name == other.name && number == other.number;
}

ReaperHostBridge::ReaperHostBridge (CatalogueCallback onCatalogueToUse, bool followSelectionToUse, std::function<bool()> shouldPollToUse)
    : onCatalogue (std::move (onCatalogueToUse)), shouldPoll (std::move (shouldPollToUse)), followSelection (followSelectionToUse)
{
}

ReaperHostBridge::~ReaperHostBridge()
{
    // The timer is stopped and the pending switch cancelled first, so no new poll or switch starts
    // on the message thread. With enabled false, any poll that takes pollLock afterwards returns
    // at once.
    stopTimer();
    cancelPendingUpdate();
    enabled = false;

    // A poll running on another thread finishes before anything it uses goes away.
    const juce::ScopedLock pl (pollLock);
    {
        const juce::ScopedLock sl (interfaceLock);
        releaseInterfaceLocked();
    }
    const juce::ScopedLock sl (catalogueLock);
    catalogue.clear();
    selectedItems.clear();
    track = {};
}

void ReaperHostBridge::releaseInterfaceLocked()
{
    // Callers hold interfaceLock. Resetting lastChangeCount to -1 can never match a real count
    // (negative counts end the poll), so the next poll with an interface rebuilds.
    if (reaperInterface != nullptr)
        reaperInterface->release();
    reaperInterface = nullptr;
    hasInterface = false;
    lastChangeCount = -1;
    emptyStreak = 0;
}

void ReaperHostBridge::setHostApplication (Steinberg::FUnknown* hostApplication)
{
    wek::reaper::IReaperHostApplication* found = nullptr;
    if (hostApplication != nullptr)
    {
        void* object = nullptr;
        // On success the query's reference becomes the one reference the bridge holds in
        // reaperInterface.
        if (hostApplication->queryInterface (wek::reaper::reaperHostApplicationIid, &object) == Steinberg::kResultOk)
            found = static_cast<wek::reaper::IReaperHostApplication*> (object);
    }

    const juce::ScopedLock sl (interfaceLock);
    // The same interface again keeps the catalogue state and change count. Only a different
    // interface, or null, releases the old one and forces a rebuild.
    if (found == reaperInterface)
    {
        if (found != nullptr)
            found->release(); // the extra reference of the query
        return;
    }

    releaseInterfaceLocked();
    reaperInterface = found;
    hasInterface = found != nullptr;
}

void ReaperHostBridge::setEnabled (bool on)
{
    // Setting the state it already has does nothing, so only a real change clears the catalogue.
    if (enabled.exchange (on) == on)
        return;

    // Clearing from another thread could land in the middle of a poll, which would then store the
    // catalogue it built after the clear; on the message thread the two cannot interleave.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Clearing the flag means an async update queued by an earlier off-thread switch finds
        // nothing left to apply.
        switchPending = false;
        applySwitch();
        return;
    }
    // Several off-thread switches before the update runs collapse into one applySwitch, which
    // reads the latest enabled.
    switchPending = true;
    triggerAsyncUpdate();
}

void ReaperHostBridge::handleAsyncUpdate()
{
    if (switchPending.exchange (false))
        applySwitch();
}

void ReaperHostBridge::applySwitch()
{
    {
        // Holding pollLock lets a poll running on another thread finish first. catalogueLock is
        // taken inside it only for the shared containers.
        const juce::ScopedLock pl (pollLock);
        {
            const juce::ScopedLock sl (catalogueLock);
            catalogue.clear();
            selectedItems.clear();
            track = {};
        }
        // With haveCatalogue false, getTakeChoices hands out nothing and the next poll must
        // rebuild. With accepted false, deliver offers the next catalogue.
        haveCatalogue = false;
        accepted = false;
        lastChangeCount = -1;
        emptyStreak = 0;
    }

    if (enabled.load())
        updateCatalogue (false);
}

std::vector<SourceChoice> ReaperHostBridge::getTakeChoices() const
{
    const juce::ScopedLock sl (catalogueLock);
    // While disabled, or before the first build, the result is empty even if entries remain
    // stored.
    return haveCatalogue.load() && enabled.load() ? catalogue : std::vector<SourceChoice>();
}

ReaperHostBridge::TrackTarget ReaperHostBridge::getWatchedTrack() const
{
    const juce::ScopedLock sl (catalogueLock);
    return track;
}

bool ReaperHostBridge::registerScreensetWindow (const char* name, api::screensetNewCallbackFunc callback, void* owner)
{
    const juce::ScopedLock sl (interfaceLock);
    if (reaperInterface == nullptr)
        return false;
    // The looked-up pointer is used only while interfaceLock is still held.
    auto registerNew = Reaper { *reaperInterface }.find<api::screenset_registerNew> ("screenset_registerNew");
    if (registerNew == nullptr)
        return false;
    // REAPER's declaration takes a mutable text; it copies it.
    std::string id (name);
    registerNew (id.data(), callback, owner);
    return true;
}

void ReaperHostBridge::unregisterScreensetWindow (void* owner)
{
    const juce::ScopedLock sl (interfaceLock);
    if (reaperInterface == nullptr)
        return;
    if (auto unregister = Reaper { *reaperInterface }.find<api::screenset_unregisterByParam> ("screenset_unregisterByParam"))
        unregister (owner);
}

void ReaperHostBridge::timerCallback()
{
    updateCatalogue (false);
}

//==============================================================================
bool ReaperHostBridge::readWatchedTrack (TrackTarget& watched)
{
    // Each REAPER read takes interfaceLock on its own, so the interface can change between this,
    // readSelection and buildCatalogue. Each one rechecks it for null.
    const juce::ScopedLock sl (interfaceLock);
    if (reaperInterface == nullptr)
        return false;

    const Reaper reaper { *reaperInterface };
    void* handle = nullptr;
    // The own-track bridge asks for the plug-in's parent track. Follow selection asks for selected
    // track index 0, using GetSelectedTrack2 when REAPER offers it and GetSelectedTrack otherwise.
    if (! followSelection)
        handle = reaperInterface->getReaperParent (wek::reaper::selectorOwnTrack);
    else if (auto selected2 = reaper.find<api::GetSelectedTrack2> ("GetSelectedTrack2"))
        handle = selected2 (nullptr, 0, true);
    else if (auto selected = reaper.find<api::GetSelectedTrack> ("GetSelectedTrack"))
        handle = selected (nullptr, 0);

    // With no track, the poll ends and the stored catalogue is kept.
    if (handle == nullptr)
        return false;

    watched.handle = handle;
    if (auto trackString = reaper.find<api::GetSetMediaTrackInfo_String> ("GetSetMediaTrackInfo_String"))
    {
        watched.guid = readText ([&] (char* buffer) { return trackString (handle, "GUID", buffer, false); });
        watched.name = readText ([&] (char* buffer) { return trackString (handle, "P_NAME", buffer, false); });
    }
    if (watched.guid.isEmpty())
        watched.guid = "TRACK-" + hexOf (handle);

    watched.number = 0;
    if (auto trackValue = reaper.find<api::GetMediaTrackInfo_Value> ("GetMediaTrackInfo_Value"))
    {
        const auto number = trackValue (handle, "IP_TRACKNUMBER");
        if (std::isfinite (number))
            watched.number = (std::int32_t) std::clamp (std::round (number), -1.0e9, 1.0e9);
    }
    if (watched.name.isEmpty())
        watched.name = watched.number < 0 ? juce::String ("MASTER") : "Track " + juce::String (watched.number);
    return true;
}

bool ReaperHostBridge::readSelection (std::vector<void*>& selection)
{
    selection.clear();
    // The own-track bridge always has an empty selection, which compares equal to the stored empty
    // one.
    if (! followSelection)
        return true;

    const juce::ScopedLock sl (interfaceLock);
    if (reaperInterface == nullptr)
        return false;

    const Reaper reaper { *reaperInterface };
    auto count = reaper.find<api::CountSelectedMediaItems> ("CountSelectedMediaItems");
    auto get = reaper.find<api::GetSelectedMediaItem> ("GetSelectedMediaItem");
    // Missing functions give an empty selection rather than a failure, so buildCatalogue falls
    // back to the watched track's items.
    if (count == nullptr || get == nullptr)
        return true;

    // A negative count becomes 0. Null items are skipped, so the selection holds only non-null
    // handles.
    const auto items = std::clamp (count (nullptr), 0, maximumCount);
    for (int i = 0; i < items; ++i)
        if (auto* item = get (nullptr, i))
            selection.push_back (item);
    return true;
}

bool ReaperHostBridge::buildCatalogue (const TrackTarget& watched, const std::vector<void*>& selection, std::vector<SourceChoice>& list)
{
    const juce::ScopedLock sl (interfaceLock);
    if (reaperInterface == nullptr)
        return false;

    const Reaper reaper { *reaperInterface };
    const auto countItems = reaper.find<api::CountTrackMediaItems> ("CountTrackMediaItems");
    const auto trackItem = reaper.find<api::GetTrackMediaItem> ("GetTrackMediaItem");
    const auto numTakes = reaper.find<api::GetMediaItemNumTakes> ("GetMediaItemNumTakes");
    const auto itemTake = reaper.find<api::GetMediaItemTake> ("GetMediaItemTake");
    const auto activeTake = reaper.find<api::GetActiveTake> ("GetActiveTake");
    const auto takeSource = reaper.find<api::GetMediaItemTake_Source> ("GetMediaItemTake_Source");
    const auto sourceFileName = reaper.find<api::GetMediaSourceFileName> ("GetMediaSourceFileName");
    const auto itemValue = reaper.find<api::GetMediaItemInfo_Value> ("GetMediaItemInfo_Value");
    const auto takeValue = reaper.find<api::GetMediaItemTakeInfo_Value> ("GetMediaItemTakeInfo_Value");
    const auto itemString = reaper.find<api::GetSetMediaItemInfo_String> ("GetSetMediaItemInfo_String");
    const auto takeString = reaper.find<api::GetSetMediaItemTakeInfo_String> ("GetSetMediaItemTakeInfo_String");

    // Any missing function fails the rebuild, so the previous catalogue stays.
    if (countItems == nullptr || trackItem == nullptr || numTakes == nullptr || itemTake == nullptr || activeTake == nullptr
        || takeSource == nullptr || sourceFileName == nullptr || itemValue == nullptr || takeValue == nullptr
        || itemString == nullptr || takeString == nullptr)
        return false;

    // Only the own-track bridge fingerprints its takes, and only when REAPER offers the peak reads.
    const auto sourceLength = followSelection ? nullptr : reaper.find<api::GetMediaSourceLength> ("GetMediaSourceLength");
    const auto sourceRate = followSelection ? nullptr : reaper.find<api::GetMediaSourceSampleRate> ("GetMediaSourceSampleRate");
    const auto sourceChannels = followSelection ? nullptr : reaper.find<api::GetMediaSourceNumChannels> ("GetMediaSourceNumChannels");
    const auto sourcePeaks = followSelection ? nullptr : reaper.find<api::PCM_Source_GetPeaks> ("PCM_Source_GetPeaks");
    // This is false for the follow-selection bridge, whose four pointers are all null.
    const bool canFingerprint = sourceLength != nullptr && sourceRate != nullptr && sourceChannels != nullptr && sourcePeaks != nullptr;

    auto fingerprintOf = [&] (void* source) -> std::optional<std::uint64_t>
    {
        bool inQuarterNotes = false;
        const auto length = sourceLength (source, &inQuarterNotes);
        const auto rate = sourceRate (source);
        // A mono source is read as one channel; any source with two or more channels is read as
        // two.
        const auto channels = sourceChannels (source) < 2 ? 1 : 2;
        // A length in quarter notes, a length that is not finite or positive, or a rate below 1
        // gives no fingerprint. The take is then listed without one.
        if (inQuarterNotes || ! std::isfinite (length) || length <= 0.0 || rate < 1)
            return {};

        // The windows sit on the samples the ARA side reads for the same audio: the source's length
        // in samples, each window at its rounded sample position, sources shorter than a window
        // padded with silence. The peak rate equals the sample rate, so each peak is one sample.
        const auto samples = std::llround (length * (double) rate);
        return wek::offline::contentFingerprint (samples, channels, [&] (const auto& placement, auto& window)
        {
            std::array<double, (size_t) api::peakBufferBytes / sizeof (double)> peaks {};
            // startSample 48000 at 48000 Hz gives (48000 + 0.25) / 48000 = 1.0000052 s, which
            // falls inside sample 48000.
            const auto start = ((double) placement.startSample + peakStartOffsetInSamples) / (double) rate;
            // The answer is masked with api::peakFramesMask before it is taken as frames written.
            // Fewer frames than the placement needs, or more than were asked for, fails the
            // fingerprint.
            const auto written = sourcePeaks (source, (double) rate, start, channels, wek::offline::ContentFingerprint::windowFrames, 0, peaks.data())
                               & api::peakFramesMask;
            if (written < placement.frames || written > wek::offline::ContentFingerprint::windowFrames)
                return false;

            for (int frame = 0; frame < placement.frames; ++frame)
                for (int channel = 0; channel < channels; ++channel)
                    window[(size_t) (frame * 2 + channel)] = peaks[(size_t) (frame * channels + channel)];
            return true;
        });
    };

    std::vector<void*> items;
    // Only the follow-selection bridge with items selected uses them. Otherwise every item on the
    // watched track is read, and null entries are skipped below.
    if (followSelection && ! selection.empty())
    {
        items = selection;
    }
    else
    {
        const auto count = std::clamp (countItems (watched.handle), 0, maximumCount);
        for (int i = 0; i < count; ++i)
            items.push_back (trackItem (watched.handle, i));
    }

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        // Only the first two takes are listed; an item with five takes contributes takes 1 and 2.
        const auto takes = std::clamp (numTakes (item), 0, 2);
        if (takes == 0)
            continue;

        const auto itemGuid = readText ([&] (char* buffer) { return itemString (item, "GUID", buffer, false); });
        // An item without a GUID text is keyed by its handle, for example "REAPER:ITEM-7f3a".
        const auto itemKey = "REAPER:" + (itemGuid.isNotEmpty() ? itemGuid : "ITEM-" + hexOf (item));
        const auto position = finiteOr (itemValue (item, "D_POSITION"), 0.0);
        const auto length = std::max (0.0, finiteOr (itemValue (item, "D_LENGTH"), 0.0));
        const auto itemVolume = finiteOr (itemValue (item, "D_VOL"), 1.0);
        auto* const active = activeTake (item);

        for (int index = 0; index < takes; ++index)
        {
            auto* const take = itemTake (item, index);
            if (take == nullptr)
                continue;

            SourceChoice entry;
            const auto takeGuid = readText ([&] (char* buffer) { return takeString (take, "GUID", buffer, false); });
            entry.itemKey = itemKey;
            entry.takeId = "REAPER:" + (takeGuid.isNotEmpty() ? takeGuid : "TAKE-" + hexOf (take));
            entry.occurrence = index + 1;
            entry.persistentId = takeGuid;
            entry.start = position;
            entry.length = length;
            entry.sourceOffset = finiteOr (takeValue (take, "D_STARTOFFS"), 0.0);
            const auto rate = takeValue (take, "D_PLAYRATE");
            // A playrate of zero, a negative one or one that is not finite never reaches
            // consumers: the floor is 1e-6.
            entry.rate = std::isfinite (rate) ? std::max (1.0e-6, rate) : 1.0e-6;
            // A take volume of 0.5 on an item volume of 2.0 gives a gain of 1.0.
            entry.gain = finiteOr (takeValue (take, "D_VOL"), 1.0) * itemVolume;
            entry.hostTake = true;
            // Both takes are listed, but only the active one is marked usable.
            entry.usable = take == active;

            if (auto* source = takeSource (take))
            {
                // GetMediaSourceFileName reports no result, so the lambda answers true. If nothing
                // is written, the zeroed buffer gives an empty path.
                entry.filePath = readText ([&] (char* buffer) { sourceFileName (source, buffer, api::textBufferSize); return true; });
                if (canFingerprint)
                {
                    if (const auto fingerprint = fingerprintOf (source))
                    {
                        entry.fingerprint = *fingerprint;
                        entry.matchByFingerprint = true;
                    }
                }
            }
            list.push_back (std::move (entry));
        }
    }
    return true;
}

void ReaperHostBridge::updateCatalogue (bool force)
{
    // Held for the whole poll, so applySwitch and the destructor wait for it.
    const juce::ScopedLock pl (pollLock);

    // Outside REAPER every poll ends here, before the owner's poll condition is asked.
    if (! enabled.load() || ! hasInterface.load())
        return;

    if (! force)
    {
        // A poll is skipped while a window of another process is in front.
        if (wek::platform::ForegroundWindow::isOwnedByAnotherProcess())
            return;
        if (shouldPoll != nullptr && ! shouldPoll())
            return;
    }

    int count = -1;
    {
        const juce::ScopedLock sl (interfaceLock);
        if (reaperInterface == nullptr)
            return;
        const auto changeCount = Reaper { *reaperInterface }.find<api::GetProjectStateChangeCount> ("GetProjectStateChangeCount");
        if (changeCount == nullptr)
            return;
        count = changeCount (nullptr);
    }
    // A negative count counts as no answer. This also keeps -1 free as the "never read" value.
    if (count < 0)
        return;

    TrackTarget watched;
    std::vector<void*> selection;
    if (! readWatchedTrack (watched) || ! readSelection (selection))
        return;

    bool sameTrack = false, sameSelection = false;
    {
        const juce::ScopedLock sl (catalogueLock);
        // The comparison is made under catalogueLock, which is released before the rebuild takes
        // interfaceLock, so the two locks never nest.
        sameTrack = watched == track;
        sameSelection = selection == selectedItems;
    }

    // The catalogue is rebuilt unless one exists, the poll is unforced, and the track, selection
    // and change count all match. A count going from 41 to 42 alone triggers a rebuild.
    if (! (haveCatalogue.load() && ! force && sameTrack && count == lastChangeCount.load() && sameSelection))
    {
        std::vector<SourceChoice> list;
        if (! buildCatalogue (watched, selection, list))
            return;

        {
            const juce::ScopedLock sl (catalogueLock);

            // An empty answer for an unchanged track and selection replaces a non-empty catalogue only
            // on the third rebuild in a row: REAPER briefly reports no items while it edits them.
            if (list.empty() && sameTrack && sameSelection && ! force && ! catalogue.empty())
            {
                // fetch_add returns the old streak. Values 0 and 1 return without storing; the
                // third empty rebuild (old value 2) replaces the catalogue. Because
                // lastChangeCount is not updated on those returns, the next poll rebuilds again.
                if (emptyStreak.fetch_add (1) <= 1)
                    return;
            }
            else
            {
                emptyStreak = 0;
            }

            for (auto& entry : list)
            {
                // A take that got no fingerprint this time keeps the fingerprint from its earlier
                // entry with the same itemKey and takeId.
                if (entry.matchByFingerprint)
                    continue;
                const auto earlier = std::find_if (catalogue.begin(), catalogue.end(), [&] (const SourceChoice& old)
                                                   { return old.itemKey == entry.itemKey && old.takeId == entry.takeId; });
                if (earlier != catalogue.end() && earlier->matchByFingerprint)
                {
                    entry.fingerprint = earlier->fingerprint;
                    entry.matchByFingerprint = true;
                }
            }

            // The comparison comes after fingerprints are carried forward, so an entry that only
            // regained its old fingerprint does not count as changed.
            const auto same = list == catalogue;
            track = watched;
            selectedItems = selection;
            if (! same)
            {
                catalogue = std::move (list);
                accepted = false;
            }
            else if (! (sameTrack && sameSelection))
            {
                accepted = false;
            }
        }
        // Both are set only after a stored rebuild; a failed build or a debounced empty result
        // leaves them unchanged.
        haveCatalogue = true;
        lastChangeCount = count;
    }

    // deliver runs on every poll that gets this far, so a catalogue the owner refused is offered
    // again until it is accepted.
    deliver();
}

void ReaperHostBridge::deliver()
{
    if (accepted.load())
        return;

    std::vector<SourceChoice> copy;
    {
        const juce::ScopedLock sl (catalogueLock);
        if (haveCatalogue.load())
            copy = catalogue;
    }
    // Without a callback nothing is ever accepted, and the catalogue is offered on every poll.
    accepted = onCatalogue != nullptr && onCatalogue (copy);
}
