#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace wek::test
{
/** Lets the message loop run for a while: window mapping, focus, timers and posted calls. */
inline void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Runs the loop until a condition holds or twenty seconds have passed (a deadline a busy machine
    meets); returns the condition. */
template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
        pump (20);
    return condition();
}

/** A real top-level window on the X display, brought to the front with the keyboard focus. */
struct DesktopWindow
{
    DesktopWindow()
    {
        window.setBounds (100, 100, 400, 300);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        window.toFront (true);
        pumpUntil ([this] { return window.isShowing(); });
    }
    ~DesktopWindow() { window.removeFromDesktop(); }

    /** Gives a component the keyboard focus and waits until the window really has it. */
    bool focus (juce::Component& component)
    {
        return pumpUntil ([&] {
            if (! component.hasKeyboardFocus (false))
                component.grabKeyboardFocus();
            return component.hasKeyboardFocus (false);
        });
    }

    /** Puts the mouse over a point of the window. */
    void moveMouseTo (juce::Point<int> windowPoint)
    {
        juce::Desktop::setMousePosition (window.localPointToGlobal (windowPoint));
        pumpUntil ([&] { return juce::Desktop::getMousePosition() == window.localPointToGlobal (windowPoint); });
    }

    juce::Component window;
};
} // namespace wek::test

/** Skips a test only where no X display can be opened; ctest always runs these under Xvfb. */
#define WEK_REQUIRE_DISPLAY()                                   \
    do                                                          \
    {                                                           \
        if (std::getenv ("DISPLAY") == nullptr)                 \
            GTEST_SKIP() << "no X display (run through ctest)"; \
    } while (false)
