/*
 * Moves a value between 0 and 1 along a smoothstep curve, driven by the UI environment's timer and
 * clock. setExpanded records the start value, the start time and a duration proportional to the
 * distance. Each tick advances the value and calls onChange. jumpTo stops the timer and sets
 * everything at once.
 */
#include "ui/DisclosureAnimation.h"

#include "ui/UiEnvironment.h"

#include <cmath>

namespace wek::ui
{
DisclosureAnimation::~DisclosureAnimation()
{
    uiEnvironment().stopTimer (*this);
}

void DisclosureAnimation::advanceTo (double now)
{
    const auto t = duration > 0.0 ? juce::jlimit (0.0, 1.0, (now - startTime) / duration) : 1.0;
    // Smoothstep 3t² − 2t³: going from 0 to 1, t = 0.25 gives 0.15625 and t = 0.5 gives 0.5.
    value = startValue + (target - startValue) * t * t * (3.0 - 2.0 * t);
    if (t >= 1.0)
    {
        value = target;
        running = false;
        uiEnvironment().stopTimer (*this);
    }
}

void DisclosureAnimation::setExpanded (bool expanded, double now)
{
    if (expanded == (target > 0.0))
        return;

    // A reversal starts from the value reached by now, so with fullTransitionMs 80, reversing at
    // 0.5 takes 40 ms.
    if (running)
        advanceTo (now);

    startValue = value;
    target = expanded ? 1.0 : 0.0;
    startTime = now;
    duration = std::abs (target - value) * fullTransitionMs;
    running = duration > 0.0;

    if (running)
        uiEnvironment().startTimer (*this, 1000 / 120);
    else
        uiEnvironment().stopTimer (*this);
}

void DisclosureAnimation::jumpTo (double newValue)
{
    uiEnvironment().stopTimer (*this);
    value = startValue = target = newValue;
    running = false;
}

void DisclosureAnimation::timerCallback()
{
    const auto now = uiEnvironment().nowMs();
    if (! running)
        return;

    advanceTo (now);

    if (onChange)
        onChange();
}
} // namespace wek::ui
