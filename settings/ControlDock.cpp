#include "settings/ControlDock.h"

#include "settings/SettingsPanel.h"
#include "ui/Palette.h"

namespace wek::settings
{
WekDockToggle::WekDockToggle (const juce::String& componentName) : juce::Button (componentName)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void WekDockToggle::paintButton (juce::Graphics& g, bool, bool down)
{
    g.fillAll (down || getToggleState() ? wek::ui::white : wek::ui::light);
    g.setColour (wek::ui::background);
    g.drawFittedText (getButtonText(), getLocalBounds(), juce::Justification::centred, 1);
}

ControlDock::ControlDock (PluginProcessor& p, SettingsPanel& settingsPanel) : processor (p), panel (settingsPanel)
{
    getProperties().set ("emptyEditorBackground", true);
}

ControlDock::~ControlDock() = default;

bool ControlDock::dockOnly() const { return (bool) processor.parameters.state.getProperty ("wek.dock.only", false); }

bool ControlDock::vertical() const
{
    return dockOnly() && (bool) processor.parameters.state.getProperty ("wek.dock.vertical", false);
}

void ControlDock::syncInvertShow()
{
    const bool state = (bool) processor.parameters.state.getProperty (wek::ui::square::invertShowProperty, false);
    const bool changed = (bool) panel.getProperties()[wek::ui::square::invertShowProperty] != state
                         || (bool) getProperties()[wek::ui::square::invertShowProperty] != state;
    getProperties().set (wek::ui::square::invertShowProperty, state);
    panel.getProperties().set (wek::ui::square::invertShowProperty, state);
    if (changed && onInvertShowChanged)
        onInvertShowChanged (state);
}

void ControlDock::paint (juce::Graphics& g) { g.fillAll (wek::ui::windowBackground); }

void ControlDock::resized() {}
} // namespace wek::settings
