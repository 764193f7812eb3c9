#pragma once

#include "ui/ValueDragCursor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wek::ui::square
{
/** The thumb drag of a square tile: the axis locks after 3 px, up and right increase; stepped
    tiles wrap around past their last step; a positive value per pixel drags in value units. The
    cursor hides while it moves. The drag's begin/end are the slider's gesture. Message thread
    only. */
class Drag
{
public:
    /** Axis of a locked drag. */
    enum Axis
    {
        undecided = 0,
        horizontal = 1,
        vertical = 2
    };

    Drag();
    /** Ends without committing; the cursor then completes its restore. */
    ~Drag() { end (false); }

    /** [message thread] Starts a drag on the slider (no gesture yet: a press that never moves is
        none). */
    void begin (juce::Slider& slider, int steps, double valuePerPixel, double scale);
    /** [message thread] One drag event; travel is the rail's travel in px. */
    void drag (const juce::MouseEvent& event, int travel);
    /** [message thread] Ends the drag; with commit a moved stepped drag snaps to the step under its
        proportion before the gesture closes. */
    void end (bool commit);

    /** Whether the drag is live (its slider still exists). */
    bool isLive() const { return target != nullptr; }

    /** Run after a release that never reached the owner has ended the drag (committed, as a
        release would); the owner clears its pressed look here. */
    std::function<void()> onReleaseLost;

    juce::WeakReference<juce::Component> target;
    std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
    double proportion = 0.0;
    double lastAxisPosition = 0.0;
    double valuePerPixel = 0.0;
    double startValue = 0.0;
    double accumulatedPixels = 0.0;
    double scale = 1.0;
    int axis = undecided;
    int steps = 0;
    bool moved = false;
    ValueDragCursor cursor;

private:
    juce::Slider* slider() const;
    void writeStep (juce::Slider& slider, double position);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Drag)
    JUCE_DECLARE_NON_COPYABLE (Drag)
};
} // namespace wek::ui::square
