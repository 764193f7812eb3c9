#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wek::settings
{
class SettingsPanel;

/** A small square toggle of the dock and the settings pages: toggles on every click and never
    takes the keyboard focus. [message thread] */
class WekDockToggle : public juce::Button
{
public:
    explicit WekDockToggle (const juce::String& componentName);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The strip of pinned controls of the settings window (reduced form: the mode state, the INVERT
    SHOW sync and the callbacks the settings window uses; the clones, scroll tiles and toggles come
    with the full dock). [message thread] */
class ControlDock : public juce::Component
{
public:
    ControlDock (PluginProcessor& processor, SettingsPanel& panel);
    ~ControlDock() override;

    /** The dock mode, orientation or slot count changed. */
    std::function<void()> onModeChanged;
    /** The INVERT SHOW state was pushed to the panel. */
    std::function<void (bool)> onInvertShowChanged;

    /** "wek.dock.only". */
    bool dockOnly() const;
    /** "wek.dock.vertical" in dock-only mode; false otherwise. */
    bool vertical() const;
    /** Pushes the INVERT SHOW state to the panel and the dock. */
    void syncInvertShow();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    PluginProcessor& processor;
    SettingsPanel& panel;
};
} // namespace wek::settings

using wek::settings::ControlDock;
