/*
 * A one-shot hold timer: begin() resets the flags and may start the timer; the tick stops the
 * timer and fires onLongPress once if the press is still held and not cancelled.
 */
#include "ui/LongPressGesture.h"

#include "ui/UiEnvironment.h"

namespace wek::ui
{
LongPressGesture::~LongPressGesture() { uiEnvironment().stopTimer (*this); }

void LongPressGesture::begin (bool start)
{
    uiEnvironment().stopTimer (*this);
    pressed = true;
    cancelled = false;
    fired = false;
    if (start)
        uiEnvironment().startTimer (*this, delayMs);
}

void LongPressGesture::timerCallback()
{
    uiEnvironment().stopTimer (*this);
    if (pressed && ! cancelled)
    {
        fired = true;
        if (onLongPress)
            onLongPress();
    }
}
} // namespace wek::ui
