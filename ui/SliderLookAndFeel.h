#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui
{
/** The flat look of slider bars, slider text boxes and scrollbars in the plug-in's palette. A bar
    grows from the value 0 towards the current value, so a bipolar range shows its sign at a glance.
    Message thread only. */
class SliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The framework frames a bar slider without a text box in the text-box outline colour; it is
        set to the frame colour so that frame matches the drawn one. */
    SliderLookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** Side of the thumb along the slider, in px. */
    static constexpr float thumbLength = 8.0f;

private:
    void drawVerticalBar (juce::Graphics&, juce::Rectangle<float> area, float sliderPos, juce::Slider&);
    void drawHorizontal (juce::Graphics&, juce::Rectangle<float> area, float sliderPos, juce::Slider::SliderStyle,
                         juce::Slider&);
};
} // namespace wek::ui
