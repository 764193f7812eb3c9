#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace wek::ui
{
/** A long-press timer: the owner starts it at a press and clears or sets the flags on drag and
    release; when it runs out on a press that is still held and not cancelled it fires once.
    Message thread only. */
class LongPressGesture : public juce::Timer
{
public:
    ~LongPressGesture() override;

    /** Called when the press has been held for delayMs. */
    std::function<void()> onLongPress;
    /** Hold time in ms. */
    int delayMs = 500;
    bool pressed = false;
    bool cancelled = false;
    bool fired = false;

    /** [message thread] Stops the timer, marks a new press and starts the timer when start is set. */
    void begin (bool start);

    void timerCallback() override;
};
} // namespace wek::ui
