/*
 * A reset button over a control caption that dismisses itself through its owner: every desktop
 * press that misses the button posts an asynchronous dismissal, and a button click posts one
 * before running the reset.
 */
#include "editor/InlineResetPrompt.h"

#include "ui/UiEnvironment.h"

InlineResetPrompt::InlineResetPrompt (juce::Rectangle<int> areaToUse, bool, std::function<void()> onReset,
                                      std::function<void()> onDismissToUse)
    : area (areaToUse), onDismiss (std::move (onDismissToUse))
{
    // Clicks pass through the prompt itself but reach its children, so the button stays clickable.
    setInterceptsMouseClicks (false, true);
    button.setToggleState (false, juce::dontSendNotification);
    button.onClick = [this, reset = std::move (onReset)]
    {
        // The reset may reach code that closes the prompt; the dismissal is already queued.
        postDismiss();
        if (reset)
            reset();
    };
    addAndMakeVisible (button);
}

InlineResetPrompt::~InlineResetPrompt() = default;

void InlineResetPrompt::resized()
{
    button.setBounds (area);
}

void InlineResetPrompt::mouseDown (const juce::MouseEvent& event)
{
    const auto* target = event.originalComponent;
    const auto onButton = target == &button || button.isParentOf (target);
    if (! onButton)
        postDismiss();
}

void InlineResetPrompt::postDismiss()
{
    if (! onDismiss)
        return;

    // The SafePointer turns the posted call into a no-op once the prompt has been deleted.
    juce::Component::SafePointer<InlineResetPrompt> self (this);
    wek::ui::uiEnvironment().callAfterDelay (0, [self, dismiss = onDismiss]
    {
        if (self != nullptr)
            dismiss();
    });
}
