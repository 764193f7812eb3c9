#include "settings/SlotsPanel.h"

#include "processor/HostSlots.h"
#include "ui/Palette.h"

SlotsPanel::SlotsPanel (HostSlots* slots) : hostSlots (slots)
{
    setWantsKeyboardFocus (true);
    for (int i = 0; i < numRows; ++i)
    {
        auto row = std::make_unique<juce::Component> ("host-slot-" + juce::String (i + 1));
        row->getProperties().set ("searchTitle", "SLOT " + juce::String (i + 1).paddedLeft ('0', 2) + " " + HostSlots::letter (i));
        addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }
    setSize (0, numRows * pitch - 8);
}

SlotsPanel::~SlotsPanel() = default;

void SlotsPanel::paint (juce::Graphics& g) { g.fillAll (wek::ui::square::panelBackground); }

void SlotsPanel::resized()
{
    for (int i = 0; i < (int) rows.size(); ++i)
        rows[(size_t) i]->setBounds (0, i * pitch, getWidth(), pitch - 8);
}
