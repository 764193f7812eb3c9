#pragma once

#include <pluginterfaces/base/funknown.h>

namespace wek::reaper
{
/** REAPER's VST3 host-extension interface, found by querying the host-application object.
    Reference counted through FUnknown. */
class IReaperHostApplication : public Steinberg::FUnknown
{
public:
    /** The address of the named REAPER API function, or null when REAPER does not offer it. */
    virtual void* PLUGIN_API getReaperApi (Steinberg::FIDString functionName) = 0;

    /** A host object for a selector; selectorOwnTrack gives the media track the plug-in sits on. */
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 selector) = 0;
};

/** getReaperParent selector of the plug-in's own media track. */
constexpr Steinberg::uint32 selectorOwnTrack = 1;

/** The interface ID of IReaperHostApplication, {79655E36-77EE-4267-A573-FEF74912C27C}. It is built
    from its four 32-bit words with the SDK's own macro, so its bytes follow the SDK's layout on each
    platform (COM order on Windows, word order elsewhere), which is what hosts compare in
    queryInterface. */
inline constexpr Steinberg::TUID reaperHostApplicationIid = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);
} // namespace wek::reaper
