#pragma once

#include "settings/ControlDock.h"

namespace wek::settings
{
/** Lies over the dock's strip while S is on and takes the mouse for drag sorting. */
class ControlDock::Overlay : public juce::Component
{
public:
    explicit Overlay (ControlDock& owner);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    ControlDock& dock;

    JUCE_DECLARE_NON_COPYABLE (Overlay)
};
} // namespace wek::settings
