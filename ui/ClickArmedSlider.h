#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** A slider whose mouse wheel changes the value only after a left-button press inside it, so that
    scrolling a view past it does not change it; the wheel is handed on to the parent otherwise.
    Leaving the slider disarms it again. Message thread only. */
class ClickArmedSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~ClickArmedSlider() override;

    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** [message thread] Whether the wheel moves the value now. */
    bool isWheelArmed() const noexcept { return wheelArmed; }

    /** Wheel notches per full range (a tenth of a notch's step with Shift). */
    static constexpr double notchesPerRange = 10.0;

private:
    bool wheelArmed = false;
    /** What the interval snapping kept back of the last wheel step, as a proportion of the range. */
    double wheelResidual = 0.0;
    /** The value after the last wheel step; another value since drops the residual. */
    double lastWheelValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickArmedSlider)
};
} // namespace wek::ui
