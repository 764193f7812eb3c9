#include "remote/OscPanel.h"

#include "ui/Palette.h"

OscPanel::OscPanel (PluginProcessor& p) : processor (p)
{
    setName ("osc");
}

void OscPanel::finishEdit (bool)
{
    // No inline editor in this form: nothing can be open.
}

void OscPanel::paint (juce::Graphics& g)
{
    g.setColour (wek::ui::light);
    for (int x = 0; x + 80 <= getWidth(); x += 88)
        g.drawRect (x, 0, 80, juce::jmin (80, getHeight()), 1);
}
