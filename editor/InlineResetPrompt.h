#pragma once

#include "ui/ControlButton.h"
#include "ui/DesktopMouseListening.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small button laid exactly over the caption of a parameter control after a long press on that
    caption: clicking it resets the parameter to its default, any other mouse press on a component
    of the plug-in dismisses it. The prompt covers its owner's whole content but takes no clicks
    itself; it hears every press as a global mouse listener of the desktop. It never destroys
    itself: it asks its owner to, through a posted call that does nothing once the prompt is gone.
    Message thread only. */
class InlineResetPrompt : public juce::Component
{
public:
    /** area: where the button goes, in the prompt's coordinates. The flag is kept for the caller
        and changes nothing (the button starts untoggled). onReset runs on a click of the button;
        onDismiss asks the owner to remove the prompt. */
    InlineResetPrompt (juce::Rectangle<int> area, bool flag, std::function<void()> onReset,
                       std::function<void()> onDismiss);
    ~InlineResetPrompt() override;

    void resized() override;
    /** Sees every press of the plug-in's components; one that misses the button dismisses. */
    void mouseDown (const juce::MouseEvent& event) override;

    ControlButton& getButton() noexcept { return button; }

private:
    /** Posts the dismissal: a later call that runs a copy of onDismiss while the prompt exists. */
    void postDismiss();

    juce::Rectangle<int> area;
    ControlButton button { "refr" };
    std::function<void()> onDismiss;
    /** Hears every press; rests while the host hides the editor. */
    wek::ui::DesktopMouseListening desktopListening { *this, *this, true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineResetPrompt)
};
