#include "ui/SettingsSearch.h"

#include "ui/Palette.h"

namespace wek::ui
{
SettingsSearch::SettingsSearch()
{
    input.setName ("settings-search-input");
    input.onReturnKey = [this] { finishEdit(); };
    input.onEscapeKey = [this] { finishEdit(); };
    input.onFocusLost = [this] { finishEdit(); };
    input.onTextChange = [this]
    {
        if (! editing)
        {
            editing = true;
            if (onEditingChanged)
                onEditingChanged (true);
        }
    };
    addAndMakeVisible (input);
}

SettingsSearch::~SettingsSearch() = default;

void SettingsSearch::finishEdit()
{
    const auto hadResults = ! results.empty();
    results.clear();
    input.setText ({}, juce::dontSendNotification);
    if (editing)
    {
        editing = false;
        if (onEditingChanged)
            onEditingChanged (false);
    }
    if (hadResults && onLayoutChanged)
        onLayoutChanged();
    repaint();
}

void SettingsSearch::paint (juce::Graphics&) {}

void SettingsSearch::paintOverChildren (juce::Graphics& g)
{
    if (editing || input.getText().isNotEmpty())
        return;
    g.setColour (light);
    g.drawText (idleText, input.getBounds().reduced (6, 0), juce::Justification::centredLeft, true);
}

void SettingsSearch::resized()
{
    input.setBounds (getLocalBounds().removeFromTop (juce::jmin (24, getHeight())));
}
} // namespace wek::ui
