/*
 * Keeps timers and delayed calls in one unsorted list that advance() drains in due order, with
 * ties broken by a counter stamped at scheduling. Screens are held through SafePointers. Showing,
 * hit testing and the pointer list are worked out from those screens and the mouse state the owner
 * sets. The cursor calls only update flags and counters.
 */
#include "ui/SimulatedUiEnvironment.h"

#include <algorithm>

namespace wek::ui
{
SimulatedUiEnvironment::SimulatedUiEnvironment (double startMs) : now (startMs)
{
    install();
}

SimulatedUiEnvironment::~SimulatedUiEnvironment()
{
    uninstall();
}

void SimulatedUiEnvironment::advance (double ms)
{
    // A negative step counts as zero, so the clock never moves back.
    const auto end = now + std::max (0.0, ms);

    for (;;)
    {
        // The list is searched again after each firing, because a callback may add, stop or
        // restart entries and invalidate iterators.
        auto next = std::min_element (scheduled.begin(), scheduled.end(), [] (const Scheduled& a, const Scheduled& b)
                                      { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        if (next == scheduled.end() || next->due > end)
            break;

        // The clock jumps to each due time in turn, so a callback reads its own firing time from
        // nowMs().
        now = std::max (now, next->due);

        if (next->timer != nullptr)
        {
            // Re-armed before the callback, like a framework timer, so that the callback may stop
            // or restart it.
            auto* timer = next->timer;
            // A 100 ms timer started at 1000 fires at 1100, 1200 and so on within one advance. An
            // interval of at least 1 ms makes every timer pass end eventually, so the loop
            // finishes.
            next->due += std::max (1, next->intervalMs);
            next->order = nextOrder++;
            timer->timerCallback();
        }
        else
        {
            // The function is moved out and its entry erased before the call, since the call may
            // schedule more and move the vector.
            auto call = std::move (next->call);
            scheduled.erase (next);
            if (call)
                call();
        }
    }

    now = end;
}

void SimulatedUiEnvironment::startTimer (juce::Timer& timer, int intervalMs)
{
    // Restarting drops the old entry, so a timer never has more than one.
    stopTimer (timer);
    scheduled.push_back ({ now + std::max (1, intervalMs), std::max (1, intervalMs), &timer, {}, nextOrder++ });
}

void SimulatedUiEnvironment::stopTimer (juce::Timer& timer)
{
    scheduled.erase (std::remove_if (scheduled.begin(), scheduled.end(),
                                     [&timer] (const Scheduled& s) { return s.timer == &timer; }),
                     scheduled.end());
}

bool SimulatedUiEnvironment::isTimerRunning (const juce::Timer& timer)
{
    return std::any_of (scheduled.begin(), scheduled.end(), [&timer] (const Scheduled& s) { return s.timer == &timer; });
}

void SimulatedUiEnvironment::callAfterDelay (int delayMs, std::function<void()> function)
{
    // A delay of 0 or less falls due now and fires at the next advance, even advance(0).
    scheduled.push_back ({ now + std::max (0, delayMs), 0, nullptr, std::move (function), nextOrder++ });
}

int SimulatedUiEnvironment::pendingCalls() const
{
    return static_cast<int> (std::count_if (scheduled.begin(), scheduled.end(), [] (const Scheduled& s) { return s.timer == nullptr; }));
}

void SimulatedUiEnvironment::addScreen (juce::Component& topLevel)
{
    removeScreen (topLevel);
    screens.emplace_back (&topLevel);
}

void SimulatedUiEnvironment::removeScreen (juce::Component& topLevel)
{
    screens.erase (std::remove_if (screens.begin(), screens.end(),
                                   [&topLevel] (const auto& s) { return s == nullptr || s.getComponent() == &topLevel; }),
                   screens.end());
}

void SimulatedUiEnvironment::moveMouse (juce::Point<float> screenPosition)
{
    mouse = screenPosition;
}

void SimulatedUiEnvironment::setButtonDown (bool down)
{
    buttonDown = down;
    if (! down)
        draggedBeyondThreshold = false;
}

void SimulatedUiEnvironment::setDraggedBeyondThreshold (bool dragged)
{
    draggedBeyondThreshold = dragged;
}

void SimulatedUiEnvironment::setExtraPointers (juce::Array<PointerState> extra)
{
    extraPointers = std::move (extra);
}

bool SimulatedUiEnvironment::hideCursorForDrag (juce::MouseInputSource)
{
    ++hideCount;
    cursorHidden = true;
    // This returns true only for the call that switches unbounded movement on.
    const auto switched = ! unbounded;
    unbounded = true;
    return switched;
}

void SimulatedUiEnvironment::revealCursor (juce::MouseInputSource)
{
    ++revealCount;
    cursorHidden = false;
}

juce::Component* SimulatedUiEnvironment::componentAt (juce::Point<float> screenPosition) const
{
    // The screen added last lies on top.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
    {
        auto* top = it->getComponent();
        if (top == nullptr || ! top->isVisible())
            continue;
        const auto local = screenPosition - top->getPosition().toFloat();
        // Component::contains asks the window's peer, which a simulated screen does not have.
        if (top->getLocalBounds().toFloat().contains (local))
            return top->getComponentAt (local);
    }
    return nullptr;
}

juce::Array<PointerState> SimulatedUiEnvironment::pointers()
{
    juce::Array<PointerState> result;
    PointerState main;
    main.screenPosition = mouse;
    main.isButtonDown = buttonDown;
    main.hasDraggedBeyondThreshold = buttonDown && draggedBeyondThreshold;
    main.componentUnderPointer = componentAt (mouse);
    result.add (main);
    for (auto extra : extraPointers)
    {
        // A component the caller set on an extra pointer is kept; only an unset one is hit-tested.
        if (extra.componentUnderPointer == nullptr)
            extra.componentUnderPointer = componentAt (extra.screenPosition);
        result.add (extra);
    }
    return result;
}

bool SimulatedUiEnvironment::isShowing (const juce::Component& component)
{
    const juce::Component* c = &component;
    // The walk fails at the first invisible component below the top-level, which must also be a
    // registered screen.
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return c->isVisible() && std::any_of (screens.begin(), screens.end(), [c] (const auto& s) { return s.getComponent() == c; });
}

juce::ModifierKeys SimulatedUiEnvironment::modifierKeys()
{
    // The left-button flag is added while the mouse is down, since setModifiers strips button
    // flags.
    return buttonDown ? modifiers.withFlags (juce::ModifierKeys::leftButtonModifier) : modifiers;
}

bool SimulatedUiEnvironment::openWithDefaultHandler (const juce::File& file)
{
    opened.push_back (file);
    return openerSucceeds;
}
} // namespace wek::ui
