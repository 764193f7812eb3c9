#include "settings/SlotsPanel.h"

#include "ui/Palette.h"

namespace wek::settings
{
SlotsPanel::SlotsPanel (HostSlots& slots) : hostSlots (&slots)
{
    setWantsKeyboardFocus (true);
    for (int i = 0; i < numRows; ++i)
    {
        auto& row = rows[(size_t) i];
        row = std::make_unique<juce::Component> ("host-slot-" + juce::String (i + 1));
        row->getProperties().set ("searchTitle", "SLOT " + juce::String (i + 1).paddedLeft ('0', 2) + " " + HostSlots::letter (i));
        addAndMakeVisible (*row);
    }
    setSize (0, panelHeight);
}

SlotsPanel::~SlotsPanel() = default;

void SlotsPanel::cancelDrag()
{
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
    dragSource = dropTarget = -1;
    repaint();
}

void SlotsPanel::paint (juce::Graphics& g) { g.fillAll (wek::ui::square::panelBackground); }

void SlotsPanel::resized()
{
    for (int i = 0; i < numRows; ++i)
        rows[(size_t) i]->setBounds (0, i * rowPitch, getWidth(), rowPitch - 8);
}
} // namespace wek::settings
