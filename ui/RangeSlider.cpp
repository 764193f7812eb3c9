/*
 * Maps mouse presses, drags and armed wheel steps along one axis onto the normalised start and end
 * of a span, writes each change through store (which repaints and fires onChange), and paints the
 * span as a light band with a white 8 px handle at each end. A press picks the drag mode, and each
 * drag recomputes both ends from the values saved at that press.
 */
#include "ui/RangeSlider.h"

#include "ui/Palette.h"

namespace wek::ui
{
RangeSlider::~RangeSlider() = default;

int RangeSlider::scale() const
{
    const auto length = vertical ? getHeight() : getWidth();
    // Dividing pixels by this maps the last pixel to 1.0: with a width of 201, scale is 200, so x
    // = 100 gives 0.5; the floor of 1 keeps divisions off zero.
    return length < 3 ? 1 : length - 1;
}

void RangeSlider::mouseExit (const juce::MouseEvent&)
{
    wheelArmed = false;
}

void RangeSlider::mouseDown (const juce::MouseEvent& event)
{
    wheelArmed = event.mods.isLeftButtonDown();
    const auto p = (float) (vertical ? event.getPosition().y : event.getPosition().x);
    const auto s = (float) scale();

    dragStartValues[0] = start;
    dragStartValues[1] = end;

    // The start handle is checked first, so when the two handles lie within grabDistance of each
    // other a press grabs the start; a press outside the span sets mode 0 and later drags do
    // nothing.
    if (std::abs (p - start * s) <= (float) grabDistance)
        dragMode = 1;
    else if (std::abs (p - end * s) <= (float) grabDistance)
        dragMode = 2;
    else if (start * s < p && p < end * s)
        dragMode = 3;
    else
        dragMode = 0;
}

void RangeSlider::mouseDrag (const juce::MouseEvent& event)
{
    // Travel is measured from the press and applied to the saved values, so rounding does not pile
    // up over many drag events.
    const auto travel = vertical ? event.getDistanceFromDragStartY() : event.getDistanceFromDragStartX();
    const auto d = (float) travel / (float) scale();
    const auto s0 = dragStartValues[0], e0 = dragStartValues[1];

    float newStart = start, newEnd = end;
    switch (dragMode)
    {
        case 1:
            // Keeps the start minimumSpan below the end: with s0 0.2, e0 0.5 and d 0.4, the start
            // stops at 0.49.
            newStart = juce::jlimit (0.0f, juce::jmax (0.0f, e0 - minimumSpan), s0 + d);
            newEnd = e0;
            break;
        case 2:
            newStart = s0;
            newEnd = juce::jlimit (juce::jmin (1.0f, s0 + minimumSpan), 1.0f, e0 + d);
            break;
        case 3:
        {
            const auto span = e0 - s0;
            newStart = juce::jlimit (0.0f, juce::jmax (0.0f, 1.0f - span), s0 + d);
            newEnd = newStart + span;
            break;
        }
        default:
            return;
    }

    // Leaves onChange silent when a drag does not move either end.
    if (std::abs (newStart - start) <= 1.0e-6f && std::abs (newEnd - end) <= 1.0e-6f)
        return;
    store (newStart, newEnd);
}

void RangeSlider::mouseUp (const juce::MouseEvent&)
{
    const auto grabbed = dragMode != 0;
    dragMode = 0;
    if (grabbed && onChangeEnd)
        onChangeEnd();
}

void RangeSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! wheelArmed || wheel.deltaY == 0.0f)
    {
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    const auto span = end - start;
    if (span >= 0.999999f)
        return;

    // Each wheel unit shifts the span by a tenth of its width, at least 0.002; for example, a span
    // of 0.3 moves by 0.015 for a deltaY of 0.5.
    const auto newStart = juce::jlimit (0.0f, 1.0f - span, start - wheel.deltaY * juce::jmax (0.1f * span, 0.002f));
    if (std::abs (newStart - start) <= 1.0e-6f)
        return;

    store (newStart, newStart + span);
    if (onChangeEnd)
        onChangeEnd();
}

void RangeSlider::store (float newStart, float newEnd)
{
    start = newStart;
    end = newEnd;
    repaint();
    if (onChange)
        onChange();
}

void RangeSlider::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w <= 2 || h <= 2)
        return;

    g.setColour (dark);
    g.fillRect (1, 1, w - 2, h - 2);

    const auto length = vertical ? h - 2 : w - 2;
    const auto a = juce::roundToInt (start * (float) length);
    const auto b = juce::roundToInt (end * (float) length);

    // A band across the inner width at a position along the axis.
    const auto band = [&] (int at, int size)
    {
        return vertical ? juce::Rectangle<int> (1, at, w - 2, size) : juce::Rectangle<int> (at, 1, size, h - 2);
    };

    g.setColour (light);
    g.fillRect (band (1 + juce::jmin (a, b), juce::jmax (0, b - a)));

    g.setColour (white);
    for (auto pixel : { a, b })
        g.fillRect (band (pixel < 4 ? 1 : juce::jmin (length - 7, pixel - 3), 8));

    g.setColour (light);
    g.drawRect (getLocalBounds(), 1);
}
} // namespace wek::ui
