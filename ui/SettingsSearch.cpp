/*
 * Wraps a text field whose edit state is reported through onEditingChanged. Typing or beginEdit()
 * starts an edit, and return, escape or focus loss end it through finishEdit(), which empties the
 * query and the hits. appendControls() walks a component tree depth first and collects titled
 * controls as hits.
 */
#include "ui/SettingsSearch.h"

#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/Text.h"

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
        // Only the first change of an edit reports, so a run of typing fires
        // onEditingChanged(true) once.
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
    // This is read before the clear, so only a list that shrinks from non-empty makes the owner
    // lay out again.
    const auto hadResults = ! results.empty();
    results.clear();
    // With dontSendNotification, clearing the text does not reach onTextChange, which would start
    // a new edit.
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

void SettingsSearch::beginEdit()
{
    if (editing)
        return;
    editing = true;
    input.setWantsKeyboardFocus (true);
    repaint();
    if (onEditingChanged)
        onEditingChanged (true);
}

void SettingsSearch::appendControls (std::vector<Result>& results, juce::Component& root, const juce::String& prefix, Page page)
{
    if (! root.isVisible())
        return;

    auto title = root.getProperties()["searchTitle"].toString();
    if (title.isEmpty())
    {
        if (auto* box = dynamic_cast<NumericValueBox*> (&root))
            title = box->getCaptionText();
        else if (auto* button = dynamic_cast<juce::Button*> (&root))
            title = button->getButtonText();
    }

    if (title.isNotEmpty())
    {
        // Line breaks and hyphens become spaces, so "MID-\nSIDE" becomes "MID  SIDE" before
        // uppercaseText.
        const auto text = uppercaseText (title.replaceCharacters ("\n\r-", "   ").trim());
        results.push_back ({ text, prefix + " / " + text, &root, page, false });
        return;
    }

    for (auto* child : root.getChildren())
        appendControls (results, *child, prefix, page);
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
    // The field takes the top 24 px, or the whole height when the component is shorter.
    input.setBounds (getLocalBounds().removeFromTop (juce::jmin (24, getHeight())));
}
} // namespace wek::ui
