#pragma once

#include "platform/reaper/ReaperApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

class PluginProcessor;

namespace wek::settings
{
/** What a screenset load drives of the settings window. */
class DockScreensetWindow
{
public:
    virtual ~DockScreensetWindow() = default;

    /** The window is on the desktop and visible. */
    virtual bool isWindowVisible() const = 0;
    /** The native handle of the window's top-level window (null when it has none). */
    virtual void* getTopLevelNativeHandle() const = 0;
    virtual juce::Rectangle<int> getWindowBounds() const = 0;
    virtual void setWindowBounds (juce::Rectangle<int>) = 0;
    /** Lays the window out for the stored dock mode and orientation. */
    virtual void applyDockMode() = 0;
    /** From now on the window's moves are stored. */
    virtual void setPositionInitialised() = 0;
    /** The dock is in dock-only mode. */
    virtual bool isDockOnly() const = 0;
    virtual void rememberExpandedHeight (int height) = 0;
    virtual void fitToContent() = 0;
    /** Makes the window visible and brings it to the front without taking the keyboard focus. */
    virtual void showWithoutFocus() = 0;
    /** Stores the window's position under the keys of its current mode. */
    virtual void rememberDockGeometry() = 0;
    virtual void scheduleDockMouseRegionSync() = 0;
};

/** What the dock screenset reads and drives of the editor. */
class DockScreensetOwner
{
public:
    virtual ~DockScreensetOwner() = default;

    /** Shows or hides the settings window (creating it when shown for the first time). */
    virtual void showAnalyzerSettings (bool show) = 0;
    /** The editor means the settings window to be shown. */
    virtual bool isAnalyzerSettingsShown() const = 0;
    /** The settings window, or null while it was never created. */
    virtual DockScreensetWindow* getDockScreensetWindow() = 0;
};

/** The record REAPER keeps for the settings window in a screenset: "1|visible|dockOnly|vertical|x|y|w|h". */
struct DockScreensetRecord
{
    int visible = 0, dockOnly = 0, vertical = 0, x = 0, y = 0, width = 0, height = 0;

    /** The record's text. */
    std::string format() const;
    /** A record read from text: exactly eight "|"-separated fields, the first "1"; each field a
        decimal integer (optional leading white space and sign, then digits; no digits reads 0),
        clamped to the int range. Nothing for any other text. */
    static std::optional<DockScreensetRecord> parse (const std::string& text);
};

/** One editor's registration of its settings window with REAPER's screensets, so that REAPER's
    screensets save and restore whether the window is shown, its dock mode and orientation and its
    position. Registers under "WEK_DOCK_" + an identifier kept in the plug-in state
    ("wek.settings.dock.screensetId"), unique among the editors of the process. Registration,
    loading and unregistration run on the message thread; REAPER calls the callback there too.
    A load is posted to the message thread holding only a weak reference, so one that arrives
    after the editor has gone is dropped. */
class DockScreenset
{
public:
    static constexpr int actionGetWindow = 0;
    static constexpr int actionLoad = 256;
    static constexpr int actionSave = 257;
    static constexpr int actionQuery = 258;
    /** Size of the text buffer the save formats into. */
    static constexpr int saveBufferSize = 160;
    /** Prefix of every screenset name. */
    static constexpr const char* namePrefix = "WEK_DOCK_";

    /** [message thread] */
    DockScreenset (PluginProcessor& processor, DockScreensetOwner& owner);
    /** [message thread] Unregisters. */
    ~DockScreenset();

    /** [message thread] Registers, or re-registers under a changed identifier; while wanted the
        editor calls this on every tick, so a registration REAPER refused is retried. */
    void registerDockScreenset();
    /** [message thread] Unregisters from REAPER's screensets when registered. */
    void unregister();

    /** [REAPER, message thread] REAPER's callback; param is the registered DockScreenset. */
    static std::intptr_t dockScreensetCallback (int action, const char* name, void* param, void* data, int dataSize);

    /** [message thread] Posts a loaded record's text to the message thread. */
    void handleDockScreenset (std::string record);
    /** [message thread] Applies a loaded record's text now. */
    void applyLoadedRecord (const std::string& record);
    /** [message thread] Writes the save record into data (dataSize bytes); its length + 1, or 0
        when it does not fit. */
    int writeSaveRecord (char* data, int dataSize) const;

    /** The registration is wanted (set by the editor after it restored its size). */
    bool dockScreensetWanted = false;
    /** The window is registered under dockScreensetName. */
    bool dockScreensetRegistered = false;
    /** The name last used for registration. */
    std::string dockScreensetName;

    /** [message thread] Screenset names registered by the open editors of the process. */
    static std::set<std::string>& registeredWekDockIds();

    /** A new identifier: a random version-4 UUID as 32 lower-case hexadecimal digits. */
    static std::string makeIdentifier();

private:
    PluginProcessor& processor;
    DockScreensetOwner& owner;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DockScreenset)
    JUCE_DECLARE_NON_COPYABLE (DockScreenset)
};
} // namespace wek::settings
