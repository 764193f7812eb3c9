#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wek::ui
{
/** [message thread] Closes a slider drag notification (the slider's drag end); when the slider is
    already gone its destructor, which would call into the slider, is skipped and only its storage
    is freed. */
void closeDragNotification (std::unique_ptr<juce::Slider::ScopedDragNotification>& notification, bool sliderAlive);

/** Value-to-position mapping, wheel arithmetic and the range-marker drag of a slider, shared by the
    value box, the value editor and the sliders. Any positive skewed range counts as logarithmic.
    Message thread only. */
class ValueRange
{
public:
    /** [message thread] The slider value's position 0..1 (0 for an empty range). */
    static double rangePosition (juce::Slider& slider);
    ValueRange() = default;
    /** Ends a live gesture (closing its drag notification). */
    ~ValueRange() { end(); }

    /** [message thread] The value at a position 0..1 (clamped). */
    static double valueAt (juce::Slider& slider, double position);
    /** [message thread] One wheel event: moves the slider by notchesPerRange-ths of its range per
        notch (a tenth of that with Shift), carrying what the slider's interval snapping kept back
        in residual; a value changed elsewhere since lastValue drops the residual. */
    static void applyWheel (juce::Slider& slider, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel,
                            double& residual, double& lastValue, double notchesPerRange);

    /** [message thread] The range marker's grab zone for a box's bounds: 12 px square on an 80 px
        tile, else 4 px wide reaching 4 px above the top edge; empty below 4 px width or for an
        empty range. */
    static juce::Rectangle<int> markerZone (juce::Rectangle<int> bounds, juce::Slider& slider);

    /** [message thread] Starts the marker gesture when the left button presses in the marker zone
        of bounds; no drag notification yet. */
    bool begin (const juce::MouseEvent& event, juce::Rectangle<int> bounds, juce::Slider& slider);
    /** [message thread] Moves the marker: the travel covers the whole range, Shift ten times finer.
        The first call opens the slider's drag notification. */
    void drag (const juce::MouseEvent& event);
    /** [message thread] Ends the gesture: closes the drag notification and clears the target. */
    void end();
    /** Whether the gesture is live (its slider still exists). */
    bool isLive() const { return target != nullptr; }

    juce::WeakReference<juce::Component> target;
    std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
    double proportion = 0.0;
    int lastScreenX = 0;
    int travel = 1;

private:
    JUCE_DECLARE_NON_COPYABLE (ValueRange)
};
} // namespace wek::ui
