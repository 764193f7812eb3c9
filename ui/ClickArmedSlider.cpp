#include "ui/ClickArmedSlider.h"

#include "ui/ValueRange.h"

namespace wek::ui
{
ClickArmedSlider::~ClickArmedSlider() = default;

void ClickArmedSlider::mouseExit (const juce::MouseEvent& event)
{
    wheelArmed = false;
    juce::Slider::mouseExit (event);
}

void ClickArmedSlider::mouseDown (const juce::MouseEvent& event)
{
    wheelArmed = event.mods.isLeftButtonDown();
    juce::Slider::mouseDown (event);
}

void ClickArmedSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! wheelArmed)
    {
        // The component's own handling passes the wheel on to the parent.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    const auto larger = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    if (wheel.isInertial || std::abs (larger) < 1.0e-6f)
        return;

    // One gesture per wheel step, as the host sees it.
    const juce::Slider::ScopedDragNotification gesture (*this);
    ValueRange::applyWheel (*this, event, wheel, wheelResidual, lastWheelValue, notchesPerRange);
}
} // namespace wek::ui
