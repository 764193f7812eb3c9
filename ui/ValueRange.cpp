/*
 * Maps a slider's value to a position 0..1 and back, and builds wheel stepping and the
 * range-marker drag on that mapping. The static helpers rebuild a NormalisableRange from the
 * slider's getters on each call, so they follow its current range. A ValueRange object holds one
 * marker gesture: begin records the start position, screen x and travel, each drag adds horizontal
 * motion to proportion and sets the slider, and end closes the drag notification. The target is
 * weak, so a slider deleted mid-gesture ends the gesture without being called into.
 */
#include "ui/ValueRange.h"

#include "engines/ApproximatelyEqual.h"
#include "ui/Rounding.h"

#include <cmath>

namespace wek::ui
{
namespace
{
bool isLogarithmic (const juce::NormalisableRange<double>& range)
{
    // When this holds, positions use a plain log curve between start and end instead of the
    // slider's own skew curve.
    return range.start > 0.0 && range.skew < 1.0 && ! range.symmetricSkew;
}

/** The slider's normalisable range (this framework version has no getter for it). */
juce::NormalisableRange<double> rangeOf (const juce::Slider& slider)
{
    const auto range = slider.getRange();
    juce::NormalisableRange<double> result;
    result.start = range.getStart();
    result.end = range.getEnd();
    result.interval = slider.getInterval();
    result.skew = slider.getSkewFactor();
    result.symmetricSkew = slider.isSymmetricSkew();
    return result;
}

juce::Slider* sliderOf (const juce::WeakReference<juce::Component>& target)
{
    return dynamic_cast<juce::Slider*> (target.get());
}
} // namespace

void closeDragNotification (std::unique_ptr<juce::Slider::ScopedDragNotification>& notification, bool sliderAlive)
{
    // release empties the pointer first, so in that case the reset below has nothing left to
    // destroy.
    if (notification != nullptr && ! sliderAlive)
        ::operator delete (static_cast<void*> (notification.release()));
    notification.reset();
}

double ValueRange::rangePosition (juce::Slider& slider)
{
    const auto range = rangeOf (slider);
    // This also keeps the log and proportion maths off a zero-width range.
    if (range.start >= range.end)
        return 0.0;
    const auto v = juce::jlimit (range.start, range.end, slider.getValue());
    // On a log range 20..20000, a value of about 632 gives log(31.6) / log(1000) = 0.5.
    const auto p = isLogarithmic (range) ? std::log (v / range.start) / std::log (range.end / range.start)
                                         : slider.valueToProportionOfLength (v);
    return juce::jlimit (0.0, 1.0, p);
}

double ValueRange::valueAt (juce::Slider& slider, double position)
{
    const auto range = rangeOf (slider);
    const auto p = juce::jlimit (0.0, 1.0, position);
    if (isLogarithmic (range))
    {
        if (p <= 0.0)
            return range.start;
        if (p >= 1.0)
            return range.end;
        // The inverse of rangePosition: 20..20000 at 0.5 gives 20 * 1000^0.5, about 632.
        return range.start * std::exp (std::log (range.end / range.start) * p);
    }
    return slider.proportionOfLengthToValue (p);
}

void ValueRange::applyWheel (juce::Slider& slider, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel,
                             double& residual, double& lastValue, double notchesPerRange)
{
    if (wheel.isInertial)
        return;

    // The larger axis wins, and horizontal deltas are negated.
    auto delta = static_cast<double> (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY);
    if (std::abs (delta) < 1.0e-6)
        return;
    if (wheel.isReversed)
        delta = -delta;

    // A notched wheel counts each event as one notch whatever its size, while smooth deltas scale
    // the step.
    const auto step = wheel.isSmooth ? delta : (delta > 0.0 ? 1.0 : -1.0);

    const auto range = rangeOf (slider);
    if (range.start >= range.end)
        return;

    // The residual carries over only if nothing else moved the slider since the last wheel event.
    if (! wek::dsp::approximatelyEqual (lastValue, slider.getValue()))
        residual = 0.0;

    const auto factor = event.mods.isShiftDown() ? 0.1 : 1.0;
    // With notchesPerRange 100 and a notched wheel, each notch adds 0.01 of the range, or 0.001
    // with Shift.
    const auto p = juce::jlimit (0.0, 1.0, rangePosition (slider) + residual + step * factor / notchesPerRange);
    const juce::Component::SafePointer<juce::Slider> alive (&slider);
    slider.setValue (valueAt (slider, p), juce::sendNotificationSync);
    if (alive == nullptr)
        return;   // a listener deleted the slider (and perhaps the owner of residual and lastValue)
    // If interval snapping kept the value short of p, the shortfall is added on the next event, so
    // small steps build up instead of snapping back.
    residual = p - rangePosition (slider);
    lastValue = slider.getValue();
}

juce::Rectangle<int> ValueRange::markerZone (juce::Rectangle<int> bounds, juce::Slider& slider)
{
    const auto range = rangeOf (slider);
    if (bounds.getWidth() < 4 || range.start >= range.end)
        return {};
    const auto p = rangePosition (slider);
    if (bounds.getWidth() == 80 && bounds.getHeight() == 80)
        return { bounds.getX() + 4 + roundHalfToEven (p * 60.0), bounds.getY() + 4, 12, 12 };
    return { bounds.getX() + roundHalfToEven (p * (bounds.getWidth() - 4)), bounds.getY() - 4, 4, 8 };
}

bool ValueRange::begin (const juce::MouseEvent& event, juce::Rectangle<int> bounds, juce::Slider& slider)
{
    if (! event.mods.isLeftButtonDown() || ! markerZone (bounds, slider).contains (event.getPosition()))
        return false;

    // Any earlier gesture is closed first, so its notification ends before the target changes.
    end();
    target = &slider;
    proportion = rangePosition (slider);
    lastScreenX = event.getScreenPosition().x;
    // The travel is at least 1, so drag never divides by zero. A width of 104 gives 100.
    travel = (bounds.getWidth() >= 6 ? bounds.getWidth() : 5) - 4;
    return true;
}

void ValueRange::drag (const juce::MouseEvent& event)
{
    auto* slider = sliderOf (target);
    // A press without movement opens no drag notification.
    if (slider == nullptr || ! event.mouseWasDraggedSinceMouseDown())
        return;

    if (dragNotification == nullptr)
        dragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*slider);

    const auto x = event.getScreenPosition().x;
    const auto fineness = event.mods.isShiftDown() ? 0.005 : 0.05;
    // With travel 100, moving 100 px adds 100 * 20 / 100 * 0.05 = 1.0, the whole range. With Shift
    // the same move adds 0.1.
    proportion = juce::jlimit (0.0, 1.0, proportion + (x - lastScreenX) * 20.0 / travel * fineness);
    lastScreenX = x;
    slider->setValue (valueAt (*slider, proportion), juce::sendNotificationSync);
}

void ValueRange::end()
{
    closeDragNotification (dragNotification, target != nullptr);
    target = nullptr;
}
} // namespace wek::ui
