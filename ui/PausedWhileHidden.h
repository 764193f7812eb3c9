#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace wek::ui
{
/** Registers a recurring timer of a component (the views' polls, the tiles' rebinding, the settings
    window's watch), so that the editor that built the component can stop it while a host keeps the
    editor's window hidden and start it again once the window shows. A host may unmap its window
    around the plug-in's and tell it nothing: the framework still counts every component as showing,
    and a timer that only finds nothing to do would keep waking the timer thread all the while.

    Hold one as a member of the class that owns the timer, declared after the timer's owner and the
    timer themselves: it registers on construction and drops out before either is destroyed. The
    owner starts and stops the timer as before; only pauseWithin and resumeWithin act on it. The
    timer is a framework timer (juce::Timer), running or not. Message thread only. */
class PausedWhileHidden
{
public:
    /** [message thread] Registers the timer; owner is the component it works for, whose place in
        the component tree decides which editor pauses it. */
    PausedWhileHidden (juce::Component& owner, juce::Timer& timer);
    /** [message thread] Drops the registration (a paused timer is left stopped). */
    ~PausedWhileHidden();

    /** [message thread] Stops every registered running timer whose owner is one of the roots or
        inside one, remembering its interval under the key (the pausing editor), and the blink of
        every text caret inside the roots (the framework's, which blinks for good once a text field
        has shown it), and takes their desktop mouse listeners off the desktop
        (DesktopMouseListening::restWithin). Harmless to call again: a timer started meanwhile is
        stopped too. */
    static void pauseWithin (const void* key, std::initializer_list<const juce::Component*> roots);
    /** [message thread] Starts every timer the key paused again at its interval and calls each once
        at once, so that its owner catches up with what happened meanwhile without waiting for its
        first interval; the carets it paused blink again and the desktop mouse listeners it rested
        listen again. */
    static void resumeWithin (const void* key);
    /** [message thread] How many registered timers are running whose owner is one of the roots or
        inside one. */
    static int runningWithin (std::initializer_list<const juce::Component*> roots);
    /** [message thread] How many registered timers are running, in every editor of this module. */
    static int runningAnywhere();

private:
    juce::Component::SafePointer<juce::Component> owner;
    juce::Timer& timer;
    int pausedIntervalMs = 0;
    const void* pausedBy = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PausedWhileHidden)
};

/** [message thread] Whether the component is one of the roots or inside one (false for null). */
bool isInsideAny (const juce::Component* component, std::initializer_list<const juce::Component*> roots);

/** [message thread] How many framework timers (juce::Timer) are running in this module, whoever
    owns them: the registered ones and any other, the framework's own included (each window's frame
    timer). A timer that was never registered is counted too, so comparing this count with the
    editor hidden against the count before the editor existed shows a timer that forgot to
    register. Starts and stops one timer of its own to count: the framework keeps its running
    timers in one queue in the order they are due, and this one, due last, takes the place after
    all the others. */
int runningFrameworkTimers();
} // namespace wek::ui
