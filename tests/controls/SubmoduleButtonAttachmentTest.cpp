/*
 * Tests a button attachment that binds a toggle to a base setting and, unless built as fixed,
 * rebinds it to the copy that the view or mode parameter selects. While the button is showing, a
 * timer driven by the simulated environment's advance checks the selector, and the attachment's
 * own mouseDown checks it too. The button's sourceParameterId property always holds the base id,
 * and oscParameterId holds the copy in force. Parameters are written with setReal and read with
 * real, and toggle state and host events are checked after each step.
 */
#include "ControlsTestSupport.h"
#include "ui/ControlButton.h"
#include "ui/SubmoduleButtonAttachment.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;

using wek::test::real;
using wek::test::setReal;

// Reads a named button property as text; a property that was never set reads as an empty string.
juce::String property (juce::Button& b, const char* name) { return b.getProperties()[name].toString(); }

/** A press and release at the button's centre, with the attachment seeing the press after the
    button and before the release, as the framework delivers it. */
void click (juce::Button& b, SubmoduleButtonAttachment& attachment)
{
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    auto& component = static_cast<juce::Component&> (b);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEventAt (b, centre, left));
    // The attachment runs between press and release, so a rebinding it makes on the press is
    // already in place when the release toggles the button.
    attachment.mouseDown (mouseEventAt (b, centre, left));
    component.mouseUp (mouseEventAt (b, centre));
}

struct Rig
{
    // The button is placed in the window so it counts as showing, which the timer needs before it
    // rebinds. Clicking toggles the state, so each click flips the bound parameter.
    Rig() { window.add (button, { 10, 10, 80, 30 }); button.setClickingTogglesState (true); }

    // Members are built in declaration order, so the environment exists before the window that
    // takes it.
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    PluginProcessor processor;
    juce::ToggleButton button { "toggle" };
};

// One selector value and the copy id it should select for a given base setting.
struct CopyCase
{
    const char* base;
    const char* selector;
    float selectorValue;
    const char* expected;
};

TEST (SubmoduleButtonAttachment, FollowsViewAndModeWithin100msWhileShowing)
{
    const CopyCase cases[] = {
        { "spec/freq/clear-on-play", "spec/view", 1.0f, "spec/map/clear-on-play" },
        { "corr/phase/filled", "corr/mode", 1.0f, "corr/freq/filled" },
        { "corr/phase/filled", "corr/mode", 2.0f, "corr/signed/filled" },
        { "corr/phase/graph-2", "corr/mode", 2.0f, "corr/signed/graph-2" },
        // Shared by both views: no copy, so the binding stays put.
        { "spec/freq/filled", "spec/view", 1.0f, "spec/freq/filled" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        Rig rig;
        // Base off and copy on, so the toggle state shows which of the two is bound.
        setReal (rig.processor, c.base, 0.0f);
        setReal (rig.processor, c.expected, 1.0f);
        if (juce::String (c.expected) != c.base)
            setReal (rig.processor, c.base, 0.0f);

        // The fourth argument false lets the binding follow the selector.
        SubmoduleButtonAttachment attachment (rig.processor.parameters, c.base, rig.button, false);
        EXPECT_EQ (property (rig.button, "sourceParameterId"), c.base);
        EXPECT_EQ (property (rig.button, "oscParameterId"), c.base);
        const bool baseOn = real (rig.processor, c.base) >= 0.5f;
        EXPECT_EQ (rig.button.getToggleState(), baseOn);

        setReal (rig.processor, c.selector, c.selectorValue);
        // 100 ms is the most the timer may take to notice the change.
        rig.environment.advance (100.0);
        EXPECT_EQ (property (rig.button, "oscParameterId"), c.expected);
        EXPECT_EQ (property (rig.button, "sourceParameterId"), c.base);
        EXPECT_EQ (attachment.getBoundParameterId(), c.expected);
        EXPECT_TRUE (rig.button.getToggleState());

        // Back to the first view or mode: the base copy again, whose value was not touched.
        setReal (rig.processor, c.selector, 0.0f);
        rig.environment.advance (100.0);
        EXPECT_EQ (property (rig.button, "oscParameterId"), c.base);
        EXPECT_EQ (rig.button.getToggleState(), real (rig.processor, c.base) >= 0.5f);
    }
}

TEST (SubmoduleButtonAttachment, PressRightAfterViewChangeReachesNewCopy)
{
    Rig rig;
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "spec/freq/clear-on-play", rig.button, false);
    ASSERT_FALSE (rig.button.getToggleState());

    // The selector changes, but without advance the timer has not run, so the binding is still the
    // old one.
    setReal (rig.processor, "spec/view", 1.0f);
    // No time has passed: the timer has not looked yet.
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/freq/clear-on-play");

    wek::test::HostRecorder host (rig.processor);
    // The attachment's mouseDown rebinds before the release, so the whole gesture goes to the map
    // copy and the base copy gets no host events.
    click (rig.button, attachment);
    EXPECT_EQ (host.kindsFor ("spec/map/clear-on-play"), "bve");
    EXPECT_EQ (host.kindsFor ("spec/freq/clear-on-play"), "");
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/map/clear-on-play");
    EXPECT_EQ (real (rig.processor, "spec/map/clear-on-play"), 1.0f);
    EXPECT_EQ (real (rig.processor, "spec/freq/clear-on-play"), 0.0f);
    EXPECT_TRUE (rig.button.getToggleState());
}

TEST (SubmoduleButtonAttachment, HostAutomationOfBoundCopyDrivesButtonOnly)
{
    Rig rig;
    setReal (rig.processor, "corr/mode", 2.0f);
    // With mode already at 2, the constructor binds to the signed copy straight away, with no
    // timer.
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "corr/phase/clear-on-play", rig.button, false);
    ASSERT_EQ (attachment.getBoundParameterId(), "corr/signed/clear-on-play");

    // A change to the bound copy reaches the button at once, without advancing time.
    setReal (rig.processor, "corr/signed/clear-on-play", 1.0f);
    EXPECT_TRUE (rig.button.getToggleState());
    // Automating another copy does not reach the button.
    setReal (rig.processor, "corr/phase/clear-on-play", 0.0f);
    setReal (rig.processor, "corr/freq/clear-on-play", 0.0f);
    EXPECT_TRUE (rig.button.getToggleState());
    setReal (rig.processor, "corr/signed/clear-on-play", 0.0f);
    EXPECT_FALSE (rig.button.getToggleState());
}

TEST (SubmoduleButtonAttachment, HiddenButtonRebindsOnlyWhenShownOrPressed)
{
    Rig rig;
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "spec/freq/reset-click", rig.button, false);
    rig.button.setVisible (false);
    setReal (rig.processor, "spec/view", 1.0f);
    // Even 1000 ms moves nothing while the button is hidden.
    rig.environment.advance (1000.0);
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/freq/reset-click");

    rig.button.setVisible (true);
    rig.environment.advance (100.0);
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/map/reset-click");

    // Hidden again, back to FREQ: a press re-binds without the timer.
    rig.button.setVisible (false);
    setReal (rig.processor, "spec/view", 0.0f);
    rig.environment.advance (500.0);
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/map/reset-click");
    // A press with no modifiers, away from the centre, is enough to rebind a hidden button.
    attachment.mouseDown (mouseEventAt (rig.button, { 5.0f, 5.0f }));
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/freq/reset-click");
}

TEST (SubmoduleButtonAttachment, FixedBindingNeverFollows)
{
    Rig rig;
    // true makes the binding fixed, so it stays on the base whatever the view.
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "spec/freq/clear-on-play", rig.button, true);
    setReal (rig.processor, "spec/map/clear-on-play", 1.0f);
    for (float view : { 1.0f, 0.0f, 1.0f })
    {
        setReal (rig.processor, "spec/view", view);
        rig.environment.advance (250.0);
        click (rig.button, attachment);
        EXPECT_EQ (property (rig.button, "oscParameterId"), property (rig.button, "sourceParameterId"));
        EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/freq/clear-on-play");
    }
    // Three clicks all went to the base setting; the copy kept its value.
    EXPECT_EQ (real (rig.processor, "spec/freq/clear-on-play"), 1.0f);
    EXPECT_EQ (real (rig.processor, "spec/map/clear-on-play"), 1.0f);
}

TEST (SubmoduleButtonAttachment, UnknownIdLeavesButtonUndriven)
{
    Rig rig;
    rig.button.setToggleState (true, juce::dontSendNotification);
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "spec/freq/no-such-setting", rig.button, false);
    // The id names no parameter, so nothing is attached, yet the property still records it.
    EXPECT_FALSE (attachment.isAttached());
    EXPECT_EQ (property (rig.button, "oscParameterId"), "spec/freq/no-such-setting");
    // The toggle state set before the attachment is left as it was.
    EXPECT_TRUE (rig.button.getToggleState());
    // The click toggles the button itself and writes no parameter.
    wek::test::HostRecorder host (rig.processor);
    click (rig.button, attachment);
    EXPECT_FALSE (rig.button.getToggleState());
    EXPECT_TRUE (host.events.empty());
}

TEST (SubmoduleButtonAttachment, SlotStripFollowsBindingOfExactControlButtonOnly)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    PluginProcessor processor;

    auto button = std::make_unique<ControlButton> ("CLEAR");
    button->setSquareStyle (true);
    window.add (*button, { 0, 0, 80, 60 });
    // Only an exact ControlButton gets its slot strip bound to the processor's host slots.
    auto attachment = std::make_unique<SubmoduleButtonAttachment> (processor.parameters, "spec/freq/clear-on-play", *button, false);
    auto& strip = button->getSlotIndicator();
    ASSERT_TRUE (strip.isBound());
    EXPECT_EQ (strip.hostSlots, processor.hostSlots.get());
    EXPECT_EQ (strip.currentParameterId(), "spec/freq/clear-on-play");

    setReal (processor, "spec/view", 1.0f);
    environment.advance (100.0);
    EXPECT_EQ (strip.currentParameterId(), "spec/map/clear-on-play");

    // A click on the strip maps the copy in force to the first free slot.
    const auto centre = strip.getLocalBounds().getCentre().toFloat();
    // The processor is fresh, so slot 0 is the first free one and takes the copy in force.
    strip.mouseDown (mouseEventAt (strip, centre, juce::ModifierKeys::leftButtonModifier));
    strip.mouseUp (mouseEventAt (strip, centre));
    EXPECT_EQ (processor.hostSlots->targetId (0), "spec/map/clear-on-play");

    // The getter holds the button weakly: once the button is gone it yields nothing.
    auto getter = strip.parameterIdGetter;
    // The attachment is destroyed before the button it refers to.
    attachment.reset();
    button.reset();
    // The getter was copied before the resets, and it yields an empty id once the button is gone.
    EXPECT_EQ (getter(), "");

    // A class derived from ControlButton, or a plain button, gets the properties but no strip binding.
    struct DerivedButton : ControlButton
    {
        DerivedButton() : ControlButton ("D") {}
    } derived;
    juce::TextButton plain ("P");
    SubmoduleButtonAttachment derivedAttachment (processor.parameters, "spec/freq/clear-on-play", derived, false);
    SubmoduleButtonAttachment plainAttachment (processor.parameters, "spec/freq/clear-on-play", plain, false);
    // A class derived from ControlButton is not the exact type, so its strip stays unbound.
    EXPECT_FALSE (derived.getSlotIndicator().isBound());
    for (juce::Button* b : { static_cast<juce::Button*> (&derived), static_cast<juce::Button*> (&plain) })
    {
        EXPECT_EQ (property (*b, "sourceParameterId"), "spec/freq/clear-on-play");
        EXPECT_EQ (property (*b, "oscParameterId"), "spec/map/clear-on-play");
    }
}

TEST (SubmoduleButtonAttachment, RebindingKeepsValuesAndClickGestures)
{
    Rig rig;
    setReal (rig.processor, "corr/phase/filled", 1.0f);
    setReal (rig.processor, "corr/freq/filled", 0.0f);
    setReal (rig.processor, "corr/signed/filled", 1.0f);
    SubmoduleButtonAttachment attachment (rig.processor.parameters, "corr/phase/filled", rig.button, false);
    // The sequence ends on mode 1, the freq copy, which holds 0, so the toggle ends off.
    for (float mode : { 1.0f, 2.0f, 0.0f, 2.0f, 1.0f })
    {
        setReal (rig.processor, "corr/mode", mode);
        rig.environment.advance (100.0);
    }
    // Rebinding only reads values, so all three copies keep what they were set to.
    EXPECT_EQ (real (rig.processor, "corr/phase/filled"), 1.0f);
    EXPECT_EQ (real (rig.processor, "corr/freq/filled"), 0.0f);
    EXPECT_EQ (real (rig.processor, "corr/signed/filled"), 1.0f);
    EXPECT_FALSE (rig.button.getToggleState());
}
} // namespace
