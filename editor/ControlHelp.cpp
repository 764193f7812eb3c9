#include "editor/ControlHelp.h"

namespace wek::ui
{
void ControlHelp::update (juce::Component& owner, bool enabled)
{
    juce::String found;
    if (enabled)
    {
        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        for (auto* c = under; c != nullptr && (c == &owner || owner.isParentOf (c)); c = c->getParentComponent())
        {
            if (auto help = c->getProperties()["controlHelp"].toString(); help.isNotEmpty())
            {
                found = help;
                break;
            }
            if (auto* client = dynamic_cast<juce::TooltipClient*> (c); client != nullptr && client->getTooltip().isNotEmpty())
            {
                found = client->getTooltip();
                break;
            }
        }
    }
    if (found != text)
    {
        text = found;
        owner.repaint();
    }
}

void ControlHelp::paint (juce::Graphics&, juce::Component&) const {}
} // namespace wek::ui
