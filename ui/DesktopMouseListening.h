#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace wek::ui
{
/** A global mouse listener of the desktop (juce::Desktop::addGlobalMouseListener) that a component
    keeps, registered so that the editor that built the component can take it off the desktop while
    a host keeps the editor's window hidden. While any listener is on the desktop, the framework
    polls the pointer's position on the message thread, ten times a second and fifty after a move,
    however hidden every window is.

    Hold one as a member of the class that owns the listener, declared after the listener: it puts
    the listener on the desktop while listening is wanted and the listener does not rest, and takes
    it off before the listener is destroyed. The framework's text fields each keep a listener of
    their own for their whole life; restWithin finds them in the component tree and rests them too.
    Message thread only. */
class DesktopMouseListening
{
public:
    /** [message thread] Registers the listener; owner is the component it works for, whose place in
        the component tree decides which editor rests it. listen: whether it is wanted at once. */
    DesktopMouseListening (juce::Component& owner, juce::MouseListener& listener, bool listen);
    /** [message thread] Takes the listener off the desktop and drops the registration. */
    ~DesktopMouseListening();

    /** [message thread] Whether the listener is wanted; it is on the desktop while wanted and not
        resting. */
    void setListening (bool listen);
    bool isListening() const noexcept { return wanted; }
    /** [message thread] Whether the listener is on the desktop now. */
    bool isOnDesktop() const noexcept { return onDesktop; }

    /** [message thread] Takes off the desktop, under the key (the resting editor), every registered
        listener whose owner is one of the roots or inside one, and the listener of every framework
        text field inside the roots. Harmless to call again: a listener added meanwhile rests too. */
    static void restWithin (const void* key, std::initializer_list<const juce::Component*> roots);
    /** [message thread] Puts back on the desktop every listener the key rested that is still
        wanted and whose owner still exists. */
    static void resumeWithin (const void* key);

private:
    void apply();

    juce::Component::SafePointer<juce::Component> owner;
    juce::MouseListener& listener;
    bool wanted = false;
    bool onDesktop = false;
    const void* restingFor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DesktopMouseListening)
};

/** [message thread] Whether the framework polls the pointer's position for the desktop's mouse
    listeners now (it does exactly while any is registered). */
bool desktopMousePollRuns();
} // namespace wek::ui
