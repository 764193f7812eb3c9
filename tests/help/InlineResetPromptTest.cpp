/*
 * Tests InlineResetPrompt, a button laid over a given area that calls its reset callback when
 * clicked and its dismiss callback later through the message loop. PromptOwner keeps at most one
 * prompt, built over its content, and destroys it when dismissed. The tests show that the prompt
 * lets clicks outside the button fall through. They also show that a press elsewhere dismisses it
 * without a reset, and that a dismissal posted after the prompt is gone does nothing.
 */
#include "editor/InlineResetPrompt.h"

#include "processor/PluginProcessor.h"
#include "ui/ParameterControl.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Clicks a button the way the framework does it: the click is posted, then delivered. */
void click (juce::Button& button)
{
    button.triggerClick();
    // The click reaches onReset only once the loop has run, so assertions right after click see
    // its effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** An owner that keeps at most one prompt, as the settings window content does: it builds the
    prompt over its whole area and removes it when the prompt asks. */
struct PromptOwner
{
    PromptOwner() { window.add (content, { 0, 0, 400, 300 }); }

    void open (juce::Rectangle<int> area, std::function<void()> onReset)
    {
        // The dismiss callback only acts if content still exists, so a callback that outlives the
        // owner's component does nothing.
        juce::Component::SafePointer<juce::Component> self (&content);
        auto next = std::make_unique<InlineResetPrompt> (area, false, std::move (onReset), [this, self]
        {
            if (self != nullptr)
            {
                ++dismissals;
                prompt.reset();
            }
        });
        // Replacing the pointer destroys any earlier prompt, but only after the new one is built.
        prompt = std::move (next);
        content.addAndMakeVisible (*prompt);
        // The prompt covers all of content; the button alone sits at the given area, in content's
        // coordinates.
        prompt->setBounds (content.getLocalBounds());
    }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    juce::Component content, elsewhere;
    std::unique_ptr<InlineResetPrompt> prompt;
    int dismissals = 0;
};

TEST (InlineResetPrompt, PutsTheButtonOverTheAreaAndLetsClicksThrough)
{
    PromptOwner owner;
    owner.open ({ 10, 20, 96, 24 }, {});
    auto& prompt = *owner.prompt;
    EXPECT_EQ (prompt.getButton().getBounds(), juce::Rectangle<int> (10, 20, 96, 24));
    EXPECT_EQ (prompt.getButton().getButtonText(), "refr");
    EXPECT_FALSE (prompt.getButton().getToggleState());
    EXPECT_TRUE (prompt.getButton().isVisible());

    bool selfClicks = true, childClicks = false;
    // The prompt itself takes no clicks but its children do, so only the button catches the
    // pointer.
    prompt.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_TRUE (childClicks);
    // A point outside the button falls through the prompt.
    EXPECT_EQ (owner.content.getComponentAt (300, 200), &owner.content);
    EXPECT_EQ (owner.content.getComponentAt (20, 30), &prompt.getButton());
}

TEST (InlineResetPrompt, ClickingTheButtonResetsThenDismissesLater)
{
    PromptOwner owner;
    int resets = 0;
    owner.open ({ 10, 20, 96, 24 }, [&] { ++resets; });

    click (owner.prompt->getButton());
    EXPECT_EQ (resets, 1);
    // The prompt is never destroyed inside its own callback.
    ASSERT_NE (owner.prompt, nullptr);
    EXPECT_EQ (owner.dismissals, 0);

    owner.environment.advance (1.0);
    EXPECT_EQ (owner.dismissals, 1);
    EXPECT_EQ (owner.prompt, nullptr);
}

TEST (InlineResetPrompt, APressElsewhereDismissesWithoutResetButAPressOnTheButtonDoesNot)
{
    PromptOwner owner;
    owner.window.add (owner.elsewhere, { 300, 250, 50, 30 });
    int resets = 0;
    owner.open ({ 10, 20, 96, 24 }, [&] { ++resets; });

    // A press whose event targets the button is not a press elsewhere, so nothing is posted even
    // after the clock moves.
    owner.prompt->mouseDown (wek::test::mouseEventAt (owner.prompt->getButton(), { 5.0f, 5.0f }));
    owner.environment.advance (1.0);
    EXPECT_NE (owner.prompt, nullptr);
    EXPECT_EQ (owner.dismissals, 0);

    owner.prompt->mouseDown (wek::test::mouseEventAt (owner.elsewhere, { 5.0f, 5.0f }));
    EXPECT_NE (owner.prompt, nullptr);
    owner.environment.advance (1.0);
    EXPECT_EQ (owner.prompt, nullptr);
    EXPECT_EQ (owner.dismissals, 1);
    // A dismissal by a press elsewhere never calls onReset.
    EXPECT_EQ (resets, 0);
}

TEST (InlineResetPrompt, APendingDismissalOutlivingThePromptDoesNothing)
{
    int dismissals = 0;
    juce::Component elsewhere;
    wek::ui::SimulatedUiEnvironment environment;
    {
        InlineResetPrompt prompt ({ 0, 0, 10, 10 }, true, {}, [&] { ++dismissals; });
        prompt.mouseDown (wek::test::mouseEventAt (elsewhere, {}));
        // The dismissal is posted while the prompt exists; after the prompt's scope ends, running
        // that posted call does not reach the callback.
        EXPECT_EQ (environment.pendingCalls(), 1);
    }
    environment.advance (1.0);
    EXPECT_EQ (dismissals, 0);

    // Without a dismissal callback nothing is posted at all.
    InlineResetPrompt silent ({ 0, 0, 10, 10 }, false, {}, {});
    silent.mouseDown (wek::test::mouseEventAt (elsewhere, {}));
    EXPECT_EQ (environment.pendingCalls(), 0);
}

TEST (InlineResetPrompt, ResetsARealParameterAndSurvivesItsControlGoingFirst)
{
    PromptOwner owner;
    PluginProcessor processor;
    auto control = std::make_unique<ParameterControl> (processor.parameters, "spec/freq/fft-size", "FFT SIZE",
                                                       [] (double v) { return juce::String (v); });
    owner.content.addAndMakeVisible (*control);
    control->setBounds (0, 40, 200, 24);
    auto& parameter = *processor.parameters.getParameter ("spec/freq/fft-size");
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (5.0f));

    auto openFor = [&owner] (ParameterControl& c)
    {
        juce::Component::SafePointer<ParameterControl> weak (&c);
        // The caption area is mapped into content's coordinates: the control at y 40 gives (0, 40,
        // 96, 24).
        const auto area = owner.content.getLocalArea (&c, c.getCaptionBounds());
        // The weak pointer lets the reset skip a tile that is already gone.
        owner.open (area, [weak] { if (auto* tile = weak.getComponent()) tile->resetToDefault(); });
        return area;
    };

    EXPECT_EQ (openFor (*control), juce::Rectangle<int> (0, 40, 96, 24));
    click (owner.prompt->getButton());
    EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
    owner.environment.advance (1.0);
    EXPECT_EQ (owner.prompt, nullptr);

    parameter.setValueNotifyingHost (parameter.convertTo0to1 (5.0f));
    openFor (*control);
    // The control is destroyed before the click, so the reset is skipped and the value stays at 5,
    // yet the prompt is still dismissed.
    control.reset();
    click (owner.prompt->getButton());
    owner.environment.advance (1.0);
    EXPECT_EQ (owner.prompt, nullptr);
    EXPECT_FLOAT_EQ (parameter.convertFrom0to1 (parameter.getValue()), 5.0f);
}
} // namespace
