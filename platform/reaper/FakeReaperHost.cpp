/*
 * Implements a fake REAPER for tests. A process-wide pointer to the one live FakeReaperHost lets
 * plain C functions reach the scenario the test built. The bridge gets those functions through the
 * extension's getReaperApi, which counts each lookup, calls onLookup and returns an address from a
 * table the test can prune. Each function casts its opaque handle back to a Track, Item, Take or
 * Source and answers from that plain data; a null handle or an unknown property name gives null,
 * zero or false. Every API call needs a live fake, because host() dereferences the active pointer
 * without checking it.
 */
#include "platform/reaper/FakeReaperHost.h"

#include "platform/reaper/ReaperApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wek::reaper
{
namespace
{
// Set only by a constructor that finds it null, and cleared only by the destructor of that same
// fake.
std::atomic<FakeReaperHost*> activeHost { nullptr };

using Track = FakeReaperHost::Track;
using Item = FakeReaperHost::Item;
using Take = FakeReaperHost::Take;
using Source = FakeReaperHost::Source;

FakeReaperHost& host() { return *activeHost.load(); }

// False for a null buffer or a size below 1. Otherwise copies the text, truncated to fit size
// bytes including its terminator. When unterminatedTexts is set it instead fills all size bytes
// with 'A' and writes no terminator, so callers must bound their own reads.
bool writeText (const juce::String& text, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return false;
    if (host().unterminatedTexts.load())
    {
        std::memset (buffer, 'A', (size_t) size);
        return true;
    }
    text.copyToUTF8 (buffer, (size_t) size);
    return true;
}

// Each handle is an address the fake handed out; every cast assumes the handle came from the
// getter of the matching kind.
Track* trackOf (void* handle) { return static_cast<Track*> (handle); }
Item* itemOf (void* handle) { return static_cast<Item*> (handle); }
Take* takeOf (void* handle) { return static_cast<Take*> (handle); }
Source* sourceOf (void* handle) { return static_cast<Source*> (handle); }

// The REAPER API, as far as the bridge uses it.
int GetProjectStateChangeCount (void*) { return host().changeCount.load(); }

void* GetSelectedTrack2 (void*, int index, bool includeMaster)
{
    auto* track = host().selectedTrack;
    // Only index 0 exists, since the fake models at most one selected track; the master is hidden
    // unless includeMaster is true.
    if (index != 0 || track == nullptr || (track == &host().master && ! includeMaster))
        return nullptr;
    return track;
}

// The older getter never returns the master.
void* GetSelectedTrack (void* project, int index) { return GetSelectedTrack2 (project, index, false); }

bool GetSetMediaTrackInfo_String (void* track, const char* name, char* buffer, bool set)
{
    // Read-only: any set fails. An empty track GUID fails, as does any name other than GUID and
    // P_NAME. The buffer is assumed to hold api::textBufferSize bytes.
    if (set || track == nullptr)
        return false;
    if (std::strcmp (name, "GUID") == 0)
        return trackOf (track)->guid.isNotEmpty() && writeText (trackOf (track)->guid, buffer, api::textBufferSize);
    if (std::strcmp (name, "P_NAME") == 0)
        return writeText (trackOf (track)->name, buffer, api::textBufferSize);
    return false;
}

double GetMediaTrackInfo_Value (void* track, const char* name)
{
    // Only IP_TRACKNUMBER is known; the master answers -1, as the constructor sets it.
    return track != nullptr && std::strcmp (name, "IP_TRACKNUMBER") == 0 ? trackOf (track)->number : 0.0;
}

int CountSelectedMediaItems (void*) { return (int) host().selectedItems.size(); }

void* GetSelectedMediaItem (void*, int index)
{
    const auto& selected = host().selectedItems;
    return index >= 0 && index < (int) selected.size() ? selected[(size_t) index] : nullptr;
}

int CountTrackMediaItems (void* track) { return track != nullptr ? (int) trackOf (track)->items.size() : 0; }

void* GetTrackMediaItem (void* track, int index)
{
    if (track == nullptr || index < 0 || index >= (int) trackOf (track)->items.size())
        return nullptr;
    return trackOf (track)->items[(size_t) index].get();
}

int GetMediaItemNumTakes (void* item)
{
    if (item == nullptr)
        return 0;
    // -1000 means no override, so a test can report any count. For example, reportedTakeCount 3
    // with one real take makes GetMediaItemTake return null for indexes 1 and 2.
    return itemOf (item)->reportedTakeCount != -1000 ? itemOf (item)->reportedTakeCount : (int) itemOf (item)->takes.size();
}

void* GetMediaItemTake (void* item, int index)
{
    if (item == nullptr || index < 0 || index >= (int) itemOf (item)->takes.size())
        return nullptr;
    return itemOf (item)->takes[(size_t) index].get();
}

// An activeTake outside the takes gives null through GetMediaItemTake's bounds check.
void* GetActiveTake (void* item) { return item != nullptr ? GetMediaItemTake (item, itemOf (item)->activeTake) : nullptr; }

void* GetMediaItemTake_Source (void* take) { return take != nullptr ? takeOf (take)->source.get() : nullptr; }

void GetMediaSourceFileName (void* source, char* buffer, int size)
{
    if (source != nullptr)
        writeText (sourceOf (source)->fileName, buffer, size);
}

double GetMediaSourceLength (void* source, bool* inQuarterNotes)
{
    // The flag is written even for a null source, as false.
    if (inQuarterNotes != nullptr)
        *inQuarterNotes = source != nullptr && sourceOf (source)->lengthInQuarterNotes;
    // For example, 96000 samples at 48000 Hz give 2.0 seconds.
    return source != nullptr ? sourceOf (source)->lengthSeconds() : 0.0;
}

int GetMediaSourceSampleRate (void* source) { return source != nullptr ? (int) sourceOf (source)->sampleRate : 0; }

int GetMediaSourceNumChannels (void* source) { return source != nullptr ? (int) sourceOf (source)->channels.size() : 0; }

int PCM_Source_GetPeaks (void* source, double peakRate, double startTime, int channels, int frames, int, double* buffer)
{
    // Nothing is written for bad arguments, and the result is 0 without the high flag.
    if (source == nullptr || buffer == nullptr || channels < 1 || frames < 1 || peakRate <= 0.0)
        return 0;

    const auto& s = *sourceOf (source);
    const auto length = s.channels.empty() ? std::int64_t { 0 } : (std::int64_t) s.channels.front().size();
    // For example, 48000 Hz read at a peak rate of 1000 gives 48 samples per peak frame.
    const auto samplesPerPeak = s.sampleRate / peakRate;
    const auto position = startTime * s.sampleRate;
    // A start of 0.5 s at 48000 Hz is sample 24000; truncation models a time that lands a hair
    // below its sample.
    const auto first = (std::int64_t) (s.peakStartRounds ? std::round (position) : std::floor (position));
    auto limit = s.peakFramesLimit >= 0 ? std::min (frames, s.peakFramesLimit) : frames;

    int written = 0;
    for (; written < limit; ++written)
    {
        const auto begin = first + (std::int64_t) std::floor (written * samplesPerPeak);
        // Frame w covers samples from first + floor(w × spp) up to first + floor((w + 1) × spp),
        // and always at least one. With spp 2.5, frame 0 reads samples 0 and 1, and frame 1 reads
        // samples 2 to 4.
        const auto end = std::max (begin + 1, first + (std::int64_t) std::floor ((written + 1) * samplesPerPeak));
        // Stops at the first frame that starts outside the samples, so a read past the end returns
        // fewer frames than were asked for.
        if (begin < 0 || begin >= length)
            break;

        for (int c = 0; c < channels; ++c)
        {
            // A channel beyond the source's own repeats its last channel: asking two channels of a
            // mono source gives the same peaks twice. An empty source never gets here, because its
            // length of 0 ends the loop first.
            const auto& samples = s.channels[(size_t) std::min (c, (int) s.channels.size() - 1)];
            auto high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity();
            // The frame is cut at the source's end. Because begin is below length, at least one
            // sample is read and neither extreme stays infinite.
            for (auto n = begin; n < std::min (end, length); ++n)
            {
                high = std::max (high, (double) samples[(size_t) n]);
                low = std::min (low, (double) samples[(size_t) n]);
            }
            // Maxima first, frame by frame with channels interleaved, then the minima.
            buffer[written * channels + c] = high;
            // The minima block starts after frames × channels values, placed by the frames
            // requested, not the frames written.
            buffer[frames * channels + written * channels + c] = low;
        }
    }
    // REAPER reports extra information above the low 20 bits; the frame count is below them.
    return written | (1 << 24);
}

double GetMediaItemInfo_Value (void* item, const char* name)
{
    if (item == nullptr)
        return 0.0;
    if (std::strcmp (name, "D_POSITION") == 0) return itemOf (item)->position;
    if (std::strcmp (name, "D_LENGTH") == 0) return itemOf (item)->length;
    if (std::strcmp (name, "D_VOL") == 0) return itemOf (item)->volume;
    // Any other name answers 0.0, as a null item does.
    return 0.0;
}

double GetMediaItemTakeInfo_Value (void* take, const char* name)
{
    if (take == nullptr)
        return 0.0;
    if (std::strcmp (name, "D_PLAYRATE") == 0) return takeOf (take)->playRate;
    if (std::strcmp (name, "D_VOL") == 0) return takeOf (take)->volume;
    if (std::strcmp (name, "D_STARTOFFS") == 0) return takeOf (take)->startOffset;
    return 0.0;
}

bool GetSetMediaItemInfo_String (void* item, const char* name, char* buffer, bool set)
{
    // Only GUID can be read, and only when it is not empty.
    if (set || item == nullptr || std::strcmp (name, "GUID") != 0 || itemOf (item)->guid.isEmpty())
        return false;
    return writeText (itemOf (item)->guid, buffer, api::textBufferSize);
}

bool GetSetMediaItemTakeInfo_String (void* take, const char* name, char* buffer, bool set)
{
    if (set || take == nullptr || std::strcmp (name, "GUID") != 0 || takeOf (take)->guid.isEmpty())
        return false;
    return writeText (takeOf (take)->guid, buffer, api::textBufferSize);
}

void screenset_registerNew (char* id, api::screensetNewCallbackFunc callback, void* param)
{
    // Records the call for the test to inspect, storing a null id as an empty string; the callback
    // is never invoked.
    host().registeredScreensets.push_back ({ id != nullptr ? std::string (id) : std::string(), callback, param });
}

void screenset_unregisterByParam (void* param) { host().unregisteredScreensetOwners.push_back (param); }

// Turns a function pointer into the untyped address that getReaperApi returns.
template <typename Function>
void* address (Function function) { return reinterpret_cast<void*> (function); }

// Built fresh on every call, so removeFunction on one fake edits only that fake's copy, and
// functionNames lists the full set.
std::map<std::string, void*> allFunctions()
{
    return {
        { "GetProjectStateChangeCount", address (&GetProjectStateChangeCount) },
        { "GetSelectedTrack2", address (&GetSelectedTrack2) },
        { "GetSelectedTrack", address (&GetSelectedTrack) },
        { "GetSetMediaTrackInfo_String", address (&GetSetMediaTrackInfo_String) },
        { "GetMediaTrackInfo_Value", address (&GetMediaTrackInfo_Value) },
        { "CountSelectedMediaItems", address (&CountSelectedMediaItems) },
        { "GetSelectedMediaItem", address (&GetSelectedMediaItem) },
        { "CountTrackMediaItems", address (&CountTrackMediaItems) },
        { "GetTrackMediaItem", address (&GetTrackMediaItem) },
        { "GetMediaItemNumTakes", address (&GetMediaItemNumTakes) },
        { "GetMediaItemTake", address (&GetMediaItemTake) },
        { "GetActiveTake", address (&GetActiveTake) },
        { "GetMediaItemTake_Source", address (&GetMediaItemTake_Source) },
        { "GetMediaSourceFileName", address (&GetMediaSourceFileName) },
        { "GetMediaSourceLength", address (&GetMediaSourceLength) },
        { "GetMediaSourceSampleRate", address (&GetMediaSourceSampleRate) },
        { "GetMediaSourceNumChannels", address (&GetMediaSourceNumChannels) },
        { "PCM_Source_GetPeaks", address (&PCM_Source_GetPeaks) },
        { "GetMediaItemInfo_Value", address (&GetMediaItemInfo_Value) },
        { "GetMediaItemTakeInfo_Value", address (&GetMediaItemTakeInfo_Value) },
        { "GetSetMediaItemInfo_String", address (&GetSetMediaItemInfo_String) },
        { "GetSetMediaItemTakeInfo_String", address (&GetSetMediaItemTakeInfo_String) },
        { "screenset_registerNew", address (&screenset_registerNew) },
        { "screenset_unregisterByParam", address (&screenset_unregisterByParam) },
    };
}
} // namespace

bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b) noexcept
{
    return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
}

//==============================================================================
FakeReaperHost::Take& FakeReaperHost::Item::addTake (const juce::String& takeGuid, std::shared_ptr<Source> source)
{
    // Takes are held by unique_ptr, so the returned reference stays valid when later takes make
    // the vector grow.
    takes.push_back (std::make_unique<Take>());
    takes.back()->guid = takeGuid;
    takes.back()->source = std::move (source);
    return *takes.back();
}

FakeReaperHost::Item& FakeReaperHost::Track::addItem (const juce::String& itemGuid, double position, double itemLength)
{
    items.push_back (std::make_unique<Item>());
    items.back()->guid = itemGuid;
    items.back()->position = position;
    items.back()->length = itemLength;
    return *items.back();
}

// The master gets a fixed GUID and number -1. The install succeeds only when no fake is active; if
// it fails, the first fake stays active, and debug builds assert.
FakeReaperHost::FakeReaperHost() : functions (allFunctions())
{
    master.guid = "{MASTER}";
    master.number = -1.0;
    FakeReaperHost* expected = nullptr;
    const auto installed = activeHost.compare_exchange_strong (expected, this);
    jassert (installed); // one fake at a time
    juce::ignoreUnused (installed);
}

FakeReaperHost::~FakeReaperHost()
{
    // Clears the pointer only if it still names this fake, so destroying a fake that never became
    // active leaves the active one in place.
    FakeReaperHost* expected = this;
    activeHost.compare_exchange_strong (expected, nullptr);
}

FakeReaperHost* FakeReaperHost::current() { return activeHost.load(); }

FakeReaperHost::Track& FakeReaperHost::addTrack (const juce::String& guid, const juce::String& name, double number)
{
    tracks.push_back (std::make_unique<Track>());
    tracks.back()->guid = guid;
    tracks.back()->name = name;
    tracks.back()->number = number;
    return *tracks.back();
}

void FakeReaperHost::removeFunction (const std::string& name) { functions.erase (name); }

std::vector<std::string> FakeReaperHost::functionNames()
{
    std::vector<std::string> names;
    for (const auto& [name, function] : allFunctions())
        names.push_back (name);
    return names;
}

int FakeReaperHost::lookups (const std::string& name) const
{
    // Locked because getReaperApi may count lookups from any thread.
    const std::lock_guard<std::mutex> l (lookupMutex);
    const auto found = lookupCounts.find (name);
    return found != lookupCounts.end() ? found->second : 0;
}

Steinberg::tresult PLUGIN_API FakeReaperHost::queryInterface (const Steinberg::TUID iid, void** object)
{
    if (object == nullptr)
        return Steinberg::kInvalidArgument;
    // Hands out the REAPER interface with a reference counted on the extension, apart from the
    // host object's count; interfaceReferences reads that extension count.
    if (sameIid (iid, reaperHostApplicationIid))
    {
        extension.addRef();
        *object = static_cast<IReaperHostApplication*> (&extension);
        return Steinberg::kResultOk;
    }
    if (sameIid (iid, Steinberg::FUnknown_iid))
    {
        addRef();
        *object = static_cast<Steinberg::FUnknown*> (this);
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

// Both counters only count; nothing is deleted when a count reaches zero, and the test owns the
// object.
Steinberg::uint32 PLUGIN_API FakeReaperHost::addRef() { return (Steinberg::uint32) ++hostReferences; }
Steinberg::uint32 PLUGIN_API FakeReaperHost::release() { return (Steinberg::uint32) --hostReferences; }

Steinberg::tresult PLUGIN_API FakeReaperHost::Extension::queryInterface (const Steinberg::TUID iid, void** object)
{
    // Delegates to the owner, so the extension and the host object answer the same two interfaces.
    return owner.queryInterface (iid, object);
}

void* PLUGIN_API FakeReaperHost::Extension::getReaperApi (Steinberg::FIDString functionName)
{
    if (functionName == nullptr)
        return nullptr;
    const std::string name (functionName);
    {
        const std::lock_guard<std::mutex> l (owner.lookupMutex);
        // Counted before the table lookup, so lookups of removed or unknown names are counted too.
        ++owner.lookupCounts[name];
    }
    // Runs after the lock is released, so onLookup may call lookups() or edit the scenario without
    // deadlocking.
    if (owner.onLookup != nullptr)
        owner.onLookup (name);
    // Null for a name that removeFunction took out or that the fake never offered.
    const auto found = owner.functions.find (name);
    return found != owner.functions.end() ? found->second : nullptr;
}

void* PLUGIN_API FakeReaperHost::Extension::getReaperParent (Steinberg::uint32 selector)
{
    // Only selectorOwnTrack is answered, with ownTrack, which may itself be null.
    return selector == selectorOwnTrack ? owner.ownTrack : nullptr;
}
} // namespace wek::reaper
