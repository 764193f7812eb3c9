/*
 * Defines the ARA API's scalar aliases, flag constants, a few structs and forward declarations.
 * The role and content-update constants are bit flags that are combined with bitwise OR.
 * ContentUpdateScopes wraps a content-update mask whose set bits mark the scopes that remain
 * unchanged. ARAFactory pairs descriptive data with the function pointers a host calls to
 * initialise ARA and create a document controller.
 */
#pragma once

#include <cstdint>

// The few plain types and constants of the ARA API that WEK's code names, for builds without the
// ARA SDK. Names and values are the API's.
namespace ARA
{
using ARATimePosition = double;
using ARATimeDuration = double;
using ARASampleRate = double;
using ARASamplePosition = std::int64_t;
using ARASampleCount = std::int64_t;
using ARAChannelCount = std::int32_t;
using ARAInt32 = std::int32_t;
using ARAPersistentID = const char*;
using ARAUtf8String = const char*;
using ARAAPIGeneration = std::int32_t;
using ARAPlugInInstanceRoleFlags = std::uint32_t;
using ARAContentUpdateFlags = std::uint32_t;
using ARAPlaybackTransformationFlags = std::int32_t;

/** A time range in seconds. */
struct ARAContentTimeRange
{
    ARATimePosition start;
    ARATimeDuration duration;
};

// ARAFactory's lowest and highest supported generation fields hold values of this type.
enum : ARAAPIGeneration
{
    kARAAPIGeneration_2_0_Draft = 3,
    kARAAPIGeneration_2_0_Final = 4
};

// One bit per role, combined with OR: all three give 0b111 = 7, and bindToARA tests each bit
// separately.
enum : ARAPlugInInstanceRoleFlags
{
    kARAPlaybackRendererRole = 1u << 0,
    kARAEditorRendererRole = 1u << 1,
    kARAEditorViewRole = 1u << 2
};

// A set bit says that scope did not change, so zero means every scope changed.
enum : ARAContentUpdateFlags
{
    kARAContentUpdateEverythingChanged = 0,
    kARAContentUpdateSignalScopeRemainsUnchanged = 1u << 0,
    kARAContentUpdateNoteScopeRemainsUnchanged = 1u << 1,
    kARAContentUpdateTimingScopeRemainsUnchanged = 1u << 2,
    kARAContentUpdateTuningScopeRemainsUnchanged = 1u << 3,
    kARAContentUpdateHarmonicScopeRemainsUnchanged = 1u << 4
};

enum : ARAPlaybackTransformationFlags
{
    kARAPlaybackTransformationNoChanges = 0
};

/** Which parts of a content update touch what (the API's ContentUpdateScopes). */
class ContentUpdateScopes
{
public:
    // The default flags are zero, so a default-constructed scope affects everything.
    constexpr ContentUpdateScopes() noexcept = default;
    constexpr explicit ContentUpdateScopes (ARAContentUpdateFlags unchangedFlags) noexcept : flags (unchangedFlags) {}

    static constexpr ContentUpdateScopes everythingIsAffected() noexcept { return ContentUpdateScopes (kARAContentUpdateEverythingChanged); }
    // Sets all five unchanged bits, 0b11111 = 31, so every affect query returns false.
    static constexpr ContentUpdateScopes nothingIsAffected() noexcept
    {
        return ContentUpdateScopes (kARAContentUpdateSignalScopeRemainsUnchanged | kARAContentUpdateNoteScopeRemainsUnchanged
                                    | kARAContentUpdateTimingScopeRemainsUnchanged | kARAContentUpdateTuningScopeRemainsUnchanged
                                    | kARAContentUpdateHarmonicScopeRemainsUnchanged);
    }
    static constexpr ContentUpdateScopes samplesAreAffected() noexcept
    {
        // Clears only the signal bit, so 31 becomes 30: affectSamples is then true and affectNotes
        // false.
        return ContentUpdateScopes (nothingIsAffected().flags & ~kARAContentUpdateSignalScopeRemainsUnchanged);
    }

    // A query is true when its unchanged bit is clear.
    constexpr bool affectSamples() const noexcept { return (flags & kARAContentUpdateSignalScopeRemainsUnchanged) == 0; }
    constexpr bool affectNotes() const noexcept { return (flags & kARAContentUpdateNoteScopeRemainsUnchanged) == 0; }
    constexpr ARAContentUpdateFlags getFlags() const noexcept { return flags; }

private:
    ARAContentUpdateFlags flags = kARAContentUpdateEverythingChanged;
};

namespace PlugIn
{
class DocumentController;
class HostArchiveReader;
class HostArchiveWriter;
class PlugInEntry;
} // namespace PlugIn

/** The host's side of one document controller: the stand-in's hosts implement it. */
struct ARADocumentControllerHostInstance;

/** What the factory tells a host about the plug-in's document controller, and its entry points. */
struct ARAFactory
{
    ARAAPIGeneration lowestSupportedApiGeneration;
    ARAAPIGeneration highestSupportedApiGeneration;
    const char* factoryID;
    const char* plugInName;
    const char* manufacturerName;
    const char* informationURL;
    const char* version;
    const char* documentArchiveID;
    std::uint64_t compatibleDocumentArchiveIDsCount;
    std::uint64_t analyzeableContentTypesCount;
    ARAPlaybackTransformationFlags supportedPlaybackTransformationFlags;
    bool supportsStoringAudioFileChunks;

    // Each entry point below takes the factory itself as its first argument.
    PlugIn::PlugInEntry* entry;
    void (*initializeARAWithConfiguration) (const ARAFactory* factory, ARAAPIGeneration desiredApiGeneration);
    void (*uninitializeARA) (const ARAFactory* factory);
    PlugIn::DocumentController* (*createDocumentControllerWithDocument) (const ARAFactory* factory,
                                                                         const ARADocumentControllerHostInstance* hostInstance);
};

} // namespace ARA
