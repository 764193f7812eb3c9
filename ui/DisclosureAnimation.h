#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace wek::ui
{
/** A smoothstep transition of a value between 0 and 1, ticked at 120 Hz. A transition that
    reverses half way takes only the time proportional to the distance left. Message thread only. */
class DisclosureAnimation : public juce::Timer
{
public:
    DisclosureAnimation() = default;
    ~DisclosureAnimation() override;

    /** [message thread] Moves towards 1 (expanded) or 0; now is the high-resolution millisecond
        counter in ms. A transition towards the end it already heads for is never restarted. */
    void setExpanded (bool expanded, double now);

    /** [message thread] Sets value, start and target at once and stops any transition. */
    void jumpTo (double newValue);

    /** [message thread] Called after every tick, also the last one. */
    std::function<void()> onChange;
    /** Milliseconds for a change over the whole range 0..1. */
    double fullTransitionMs = 80.0;
    /** The current value, 0..1. */
    double value = 0.0;
    double startValue = 0.0;
    /** 0 or 1. */
    double target = 0.0;
    /** High-resolution ms at the start of the running transition. */
    double startTime = 0.0;
    /** Length of the running transition in ms. */
    double duration = 80.0;
    bool running = false;

    /** [message thread] Advances the value to the given time. */
    void timerCallback() override;

private:
    void advanceTo (double now);

    JUCE_DECLARE_NON_COPYABLE (DisclosureAnimation)
};
} // namespace wek::ui
