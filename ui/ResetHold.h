#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wek::ui::square
{
/** The hold timer behind every hold-to-reset: started with 500 ms at a press, it arms when it runs
    out while its owner is showing and enabled. Message thread only. */
class ResetHold : private juce::Timer
{
public:
    /** Time a press must be held to arm a reset, in ms. */
    static constexpr int holdMs = 500;

    explicit ResetHold (juce::Component& owner);
    ~ResetHold() override;

    /** [message thread] Starts the hold (one shot after holdMs). */
    void start();
    /** [message thread] Stops the timer; an armed hold is cleared and the owner repainted. */
    void disarm();
    /** [message thread] Whether the timer is still running. */
    bool isPending() const;
    /** [message thread] Whether the hold keeps a drag event from acting: always while armed; while
        pending, a drag that stays under 4 px (rounded) from its press; a longer one disarms the
        hold and acts. */
    bool holdsBackDrag (const juce::MouseEvent& event);

    juce::Component& owner;
    /** The hold ran out: a release in the hold zone resets. */
    bool armed = false;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (ResetHold)
};
} // namespace wek::ui::square
