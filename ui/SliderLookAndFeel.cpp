/*
 * Draws sliders and scrollbars as flat rectangles in the palette colours. drawLinearSlider sends
 * vertical bars and horizontal or bar styles to their own painters and leaves every other style to
 * the base look. Each painter fills a dark background, draws a band between the value 0 and the
 * position, an 8 px thumb and a one-pixel frame. A disabled slider or ancestor dims or drops the
 * band.
 */
#include "ui/SliderLookAndFeel.h"

#include "ui/Font.h"
#include "ui/Palette.h"

namespace wek::ui
{
namespace
{
/** The slider and every ancestor are enabled. */
bool isEnabledAllTheWay (const juce::Component& component)
{
    // One disabled component anywhere up to the top-level is enough to draw the slider disabled.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (light);
    g.drawRect (area, 1.0f);
}

/** Start of an 8 px thumb centred on pos, kept inside lo..hi - 8; the lower bound wins. */
float thumbStart (float pos, float lo, float hi)
{
    // With pos 50 on a 0 to 100 span, the thumb starts at 46; at pos 98 it is held at 92. If the
    // span is under 8 px, lo wins.
    return juce::jmax (lo, juce::jmin (pos - SliderLookAndFeel::thumbLength * 0.5f, hi - SliderLookAndFeel::thumbLength));
}
} // namespace

SliderLookAndFeel::SliderLookAndFeel()
{
    setColour (juce::Slider::textBoxOutlineColourId, light);
}

void SliderLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (white);
    // The track is left unpainted; only the thumb is filled, across the whole breadth of the bar.
    if (isScrollbarVertical)
        g.fillRect (x, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, y, thumbSize, height);
}

void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const juce::Rectangle<float> area ((float) x, (float) y, (float) width, (float) height);
    if (style == juce::Slider::LinearBarVertical)
        drawVerticalBar (g, area, sliderPos, slider);
    else if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar)
        drawHorizontal (g, area, sliderPos, style, slider);
    else
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SliderLookAndFeel::drawVerticalBar (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos,
                                         juce::Slider& slider)
{
    const auto enabled = isEnabledAllTheWay (slider);
    g.setColour (dark);
    g.fillRect (area);

    // The position is held inside the bar, so the thumb never leaves it.
    const auto pos = juce::jlimit (area.getY(), area.getBottom(), sliderPos);
    // Not clamped: a range above or below 0 grows its band from the edge nearest to 0.
    const auto zero = area.getBottom() - area.getHeight() * (float) slider.valueToProportionOfLength (0.0);

    g.setColour (enabled ? light : dark);
    // The band runs from the smaller of pos and zero for their distance and is cut to the bar. A
    // disabled slider paints it dark, so it vanishes into the background.
    g.fillRect (juce::Rectangle<float> (area.getX(), juce::jmin (pos, zero), area.getWidth(), std::abs (pos - zero))
                    .getIntersection (area));

    g.setColour (light);
    // A one-pixel line centred on zero marks the origin, even while disabled.
    g.fillRect (area.getX(), zero - 0.5f, area.getWidth(), 1.0f);

    g.setColour (enabled ? white : light);
    g.fillRect (area.getX(), thumbStart (pos, area.getY(), area.getBottom()), area.getWidth(), thumbLength);

    drawFrame (g, area);
}

void SliderLookAndFeel::drawHorizontal (juce::Graphics& g, juce::Rectangle<float> area, float sliderPos,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.setColour (dark);
    g.fillRect (area);
    if (! isEnabledAllTheWay (slider))
    {
        drawFrame (g, area);
        return;
    }

    const auto pos = juce::jlimit (area.getX(), area.getRight(), sliderPos);
    // Unlike the vertical bar, 0 is first clamped into the range, so a range of 20 to 100 grows
    // its band from the left edge.
    const auto zeroValue = juce::jlimit (slider.getMinimum(), slider.getMaximum(), 0.0);
    const auto zero = area.getX() + area.getWidth() * (float) slider.valueToProportionOfLength (zeroValue);

    g.setColour (light);
    g.fillRect (juce::jmin (pos, zero), area.getY(), std::abs (pos - zero), area.getHeight());

    g.setColour (white);
    g.fillRect (thumbStart (pos, area.getX(), area.getRight()), area.getY(), thumbLength, area.getHeight());

    drawFrame (g, area);

    // Only LinearBar prints its value text, inset 8 px at the sides and 1 px at the top and
    // bottom, and shrunk to fit.
    if (style == juce::Slider::LinearBar)
    {
        g.setColour (white);
        g.setFont (makeFont());
        const juce::Rectangle<float> textArea (area.getX() + 8.0f, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 16.0f),
                                               juce::jmax (0.0f, area.getHeight() - 2.0f));
        g.drawText (slider.getTextFromValue (slider.getValue()), textArea, juce::Justification::centred, true);
    }
}

int SliderLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 0;
}

juce::Label* SliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Only the font, justification and colours of the label built by the base class are changed.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeFont());
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::backgroundColourId, dark);
    label->setColour (juce::Label::outlineColourId, light);
    label->setColour (juce::Label::textColourId, white);
    label->setColour (juce::Label::textWhenEditingColourId, white);
    return label;
}

juce::Slider::SliderLayout SliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    if (slider.getSliderStyle() == juce::Slider::LinearBarVertical)
    {
        juce::Slider::SliderLayout layout;
        // The vertical bar gets the whole component and no text-box area, while other styles keep
        // the V2 layout.
        layout.sliderBounds = slider.getLocalBounds();
        return layout;
    }
    return LookAndFeel_V2::getSliderLayout (slider);
}
} // namespace wek::ui
