#include "settings/SettingsPanel.h"

#include "editor/Animation.h"

namespace wek::settings
{
SettingsPanel::SettingsPanel (PluginProcessor& processorToUse)
    : compensationControl (processorToUse.parameters, "unit/compensation", "COMPEN\nSATION", {}),
      scopSection (processorToUse),
      processor (processorToUse)
{
    freezeButton.setClickingTogglesState (true);
    freezeButton.onClick = [this] {
        if (onFreezeChanged)
            onFreezeChanged (freezeButton.getToggleState());
    };
    takeSlider.setRange (1.0, 2.0, 1.0);
    overallFullSlider.setRange (0.0, 1.0, 1.0);
    clearSlider.setRange (0.0, 1.0, 1.0);
    for (auto* tile : std::initializer_list<juce::Component*> { &freezeButton, &overallFullBox, &clearBox, &compensationControl, &takeBox })
        addAndMakeVisible (tile);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::attachMainControl (ControlButton& button, int slot, bool dockable)
{
    if (slot < 0 || slot >= (int) mainSlots.size())
        return;
    mainSlots[(size_t) slot] = &button;
    if (dockable)
        configureControl (button);
    else
        button.setSquareStyle (true);
    button.setVisible (true);
    addAndMakeVisible (button);
}

void SettingsPanel::configureControl (juce::Component& control)
{
    if (auto* button = dynamic_cast<ControlButton*> (&control))
        button->setSquareStyle (true);
}

void SettingsPanel::setExtraControls (const juce::Array<juce::Component*>& controls)
{
    extraControls = controls;
    for (auto* control : extraControls)
        if (control != nullptr)
            configureControl (*control);
}

void SettingsPanel::attachAnimationContent (AnimationSettingsPanel* content)
{
    if (animationContent != nullptr)
        if (auto* parent = animationContent->getParentComponent())
            parent->removeChildComponent (animationContent);
    animationContent = content;
    if (content != nullptr)
    {
        content->onChoiceRequested = [this] (ParameterControl& control) {
            if (onChoiceRequest)
                onChoiceRequest (control);
        };
        content->onResetRequested = [this] (ParameterControl& control) {
            if (onResetRequest)
                onResetRequest (control);
        };
        addAndMakeVisible (content);
    }
    resized();
}

bool SettingsPanel::setAnalyzerContext (wek::AnalyzerPage newPage, const juce::String& viewName)
{
    const auto title = viewName.trim().toUpperCase();
    if (newPage == page && title == contextTitle)
        return false;
    page = newPage;
    contextTitle = title;
    refreshExternalState();
    resized();
    return true;
}

void SettingsPanel::refreshExternalState()
{
    freezeButton.repaint();
}

bool SettingsPanel::isAlwaysOnTopRequested() const
{
    return (bool) processor.parameters.state.getProperty ("wek.settings.alwaysOnTop", false);
}

void SettingsPanel::setTrackInfo (int number, const juce::String& name)
{
    trackInfo = number < 1 ? name : juce::String (number).paddedLeft ('0', 3) + ": " + name;
}

void SettingsPanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    for (auto* tile : std::initializer_list<juce::Component*> { &freezeButton, &overallFullBox, &clearBox, &compensationControl, &takeBox })
        tile->setBounds (area.removeFromTop (80).removeFromLeft (80));
    for (auto& slot : mainSlots)
        if (slot != nullptr)
            slot->setBounds (area.removeFromTop (80).removeFromLeft (80));
    if (animationContent != nullptr)
        animationContent->setBounds (area);
}
} // namespace wek::settings
