/*
 * Exercises ParameterControl, a captioned value tile that binds to one copy of a parameter, chosen
 * from a base ID and the processor's view or mode settings. Each test builds a Tile, whose
 * simulated environment runs timers through advance(). It then works the value box callbacks,
 * pointer presses or processor values and checks the bound ID, the shown text and the gestures
 * HostRecorder saw. A rebind after a view or mode change is expected once 100 ms have been
 * advanced. Later tests destroy tiles and a button attachment mid-interaction, and the last one
 * reads the caption's pixels.
 */
#include "ControlsTestSupport.h"
#include "ui/GestureTestSupport.h"
#include "ui/ParameterControl.h"
#include "ui/SubmoduleButtonAttachment.h"
#include "ui/ParameterRig.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::HostRecorder;
using wek::test::real;
using wek::test::setReal;

/** A type-in editor stand-in installed through the value box's editor factory. */
struct EditorScope
{
    // Makes a click on a NumericValueBox open a plain juce::TextEditor, so getEditor() returns
    // something the tests can type into. The factory is reached through a static call, so the
    // destructor resets it to keep it out of later tests.
    EditorScope()
    {
        wek::ui::NumericValueBox::editorFactory() = [] (wek::ui::NumericValueBox&) { return std::make_unique<juce::TextEditor>(); };
    }
    ~EditorScope() { wek::ui::NumericValueBox::editorFactory() = nullptr; }
};

// Members are built in declaration order. The window needs the environment, and the control reads
// processor.parameters in its constructor, so processor must stay above control. Destruction runs
// the other way, so the control goes before its processor.
struct Tile
{
    // The formatter prints two decimals, which is why a value of 3 reads "3.00" and 1.5 reads
    // "1.50". Bounds default to 200 x 24, the width that the layout and long-press tests assume.
    explicit Tile (const char* baseId, juce::String caption = "Caption", juce::Rectangle<int> bounds = { 0, 0, 200, 24 })
        : control (processor.parameters, baseId, caption, [] (double v) { return juce::String (v, 2); })
    {
        window.add (control, bounds);
    }

    // The text the value box currently displays, whichever copy is bound.
    juce::String shown() { return control.getValueBox().valueText(); }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    PluginProcessor processor;
    ParameterControl control;
};

// Each width is laid out as caption, then an 8 px gap, then value. The caption takes half of the
// remainder rounded down and the value takes the rest. For 101: 93 is left, the caption gets 46
// and the value starts at 54 with width 47. At width 4 nothing is left, so both areas are empty
// and the value sits at x 4.
TEST (ParameterControl, LaysOutCaptionGapAndValue)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> captionArea, valueArea;
    };
    const Case cases[] = {
        { 200, { 0, 0, 96, 24 }, { 104, 0, 96, 24 } },
        { 101, { 0, 0, 46, 24 }, { 54, 0, 47, 24 } },
        { 10, { 0, 0, 1, 24 }, { 9, 0, 1, 24 } },
        { 4, { 0, 0, 0, 24 }, { 4, 0, 0, 24 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        Tile tile ("spec/freq/slope", "Slope", { 0, 0, c.width, 24 });
        EXPECT_EQ (tile.control.getCaptionBounds(), c.captionArea);
        EXPECT_EQ (tile.control.getValueBox().getBounds(), c.valueArea);
    }
    // With an empty caption no caption area is reserved, and the value box takes the whole 200 x
    // 24.
    Tile uncaptioned ("spec/freq/slope", "");
    EXPECT_TRUE (uncaptioned.control.getCaptionBounds().isEmpty());
    EXPECT_EQ (uncaptioned.control.getValueBox().getBounds(), juce::Rectangle<int> (0, 0, 200, 24));
    // Square style also drops the caption and leaves the full 80 x 80 to the value box. It is
    // applied after the Tile has placed the control, so the layout is expected to follow the style
    // change.
    Tile square ("spec/freq/slope", "Slope", { 0, 0, 80, 80 });
    square.control.setSquareStyle (true);
    EXPECT_TRUE (square.control.getCaptionBounds().isEmpty());
    EXPECT_EQ (square.control.getValueBox().getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
}

TEST (ParameterControl, ViewChangeRebindsWithin100msDiscardingTypedText)
{
    EditorScope editors;
    Tile tile ("spec/freq/slope");
    // The two copies get different values, so the shown text proves which one is bound. Freq is in
    // force at first, hence 3.00.
    setReal (tile.processor, "spec/freq/slope", 3.0f);
    setReal (tile.processor, "spec/map/slope", -6.0f);
    std::vector<bool> editorShown;
    int valueChanges = 0;
    // Records every editor open and close in order, so the test can check that rebinding closes
    // the editor and reports it.
    tile.control.onEditorVisibilityChanged = [&] (bool shown) { editorShown.push_back (shown); };
    tile.control.onValueChange = [&] { ++valueChanges; };
    ASSERT_EQ (tile.control.getBoundParameterId(), "spec/freq/slope");
    EXPECT_EQ (tile.shown(), "3.00");

    tile.control.getValueBox().onClick();
    ASSERT_NE (tile.control.getValueBox().getEditor(), nullptr);
    // Text that is typed but never committed; the later checks show it reaches neither copy.
    static_cast<juce::TextEditor*> (tile.control.getValueBox().getEditor())->setText ("9");

    // A view of 1 selects the map copy. The rebind is not immediate; it happens when advancing 100
    // ms lets the control's timer run.
    setReal (tile.processor, "spec/view", 1.0f);
    tile.environment.advance (100.0);
    EXPECT_EQ (tile.control.getBoundParameterId(), "spec/map/slope");
    EXPECT_EQ (tile.control.getValueBox().getEditor(), nullptr);
    EXPECT_EQ (editorShown, (std::vector<bool> { true, false }));
    EXPECT_EQ (tile.shown(), "-6.00");
    // Both copies keep their values, so closing the editor on rebinding discards the typed 9
    // instead of committing it.
    EXPECT_EQ (real (tile.processor, "spec/freq/slope"), 3.0f);
    EXPECT_EQ (real (tile.processor, "spec/map/slope"), -6.0f);
    // The slider took the new copy's value without reporting it as a change.
    EXPECT_EQ (valueChanges, 0);
    // getParameter follows the rebind and returns the map copy's object.
    EXPECT_EQ (tile.control.getParameter(), tile.processor.parameters.getParameter ("spec/map/slope"));

    // Host automation of the bound copy shows; of the other copy does not.
    setReal (tile.processor, "spec/map/slope", 1.5f);
    EXPECT_EQ (tile.shown(), "1.50");
    // Only now does onValueChange fire, once, for the host change on the bound copy.
    EXPECT_EQ (valueChanges, 1);
    // A change on the unbound freq copy leaves the text at 1.50.
    setReal (tile.processor, "spec/freq/slope", -1.0f);
    EXPECT_EQ (tile.shown(), "1.50");
}

TEST (ParameterControl, GestureInFlightEndsOnItsOwnCopyWhenModeChanges)
{
    Tile tile ("corr/phase/avg-time", "Avg", { 0, 0, 80, 80 });
    // Square style makes the whole tile the value box, so the pointer below drags the value.
    tile.control.setSquareStyle (true);
    auto& box = tile.control.getValueBox();
    HostRecorder host (tile.processor);
    wek::test::Pointer pointer (tile.environment, box);

    // Dragging upward from the centre changes the value and opens a gesture, which the recorder
    // shows as a leading b.
    pointer.press ({ 40.0f, 40.0f });
    pointer.dragTo ({ 40.0f, 20.0f });
    pointer.dragTo ({ 40.0f, 10.0f });
    ASSERT_TRUE (host.kindsFor ("corr/phase/avg-time").startsWith ("b"));
    // Keeps the value the drag gave the phase copy, to prove that later drags stop writing to it.
    const auto phaseValue = real (tile.processor, "corr/phase/avg-time");
    EXPECT_NE (phaseValue, 500.0f);

    // Mode 2 selects the signed copy. The advance lets the rebinding timer run while the pointer
    // is still down.
    setReal (tile.processor, "corr/mode", 2.0f);
    tile.environment.advance (100.0);
    EXPECT_EQ (tile.control.getBoundParameterId(), "corr/signed/avg-time");
    // The drag closed its gesture on the copy it started on and moves nothing further.
    EXPECT_TRUE (host.kindsFor ("corr/phase/avg-time").endsWith ("e"));
    // The pointer keeps moving and is released after the rebind. Neither the old copy nor the new
    // one may change, and the signed and freq copies see no host events at all.
    pointer.dragTo ({ 40.0f, 0.0f });
    pointer.release ({ 40.0f, 0.0f });
    EXPECT_EQ (real (tile.processor, "corr/phase/avg-time"), phaseValue);
    EXPECT_EQ (real (tile.processor, "corr/signed/avg-time"), 500.0f);
    EXPECT_EQ (host.kindsFor ("corr/signed/avg-time"), "");
    EXPECT_EQ (host.kindsFor ("corr/freq/avg-time"), "");

    // Begins and ends balance on every copy.
    for (auto* id : { "corr/phase/avg-time", "corr/signed/avg-time" })
    {
        // Counts each letter as the length lost when it is removed, so equal counts mean every b
        // has a matching e.
        const auto kinds = host.kindsFor (id);
        EXPECT_EQ (kinds.length() - kinds.removeCharacters ("b").length(), kinds.length() - kinds.removeCharacters ("e").length()) << id;
    }
}

TEST (ParameterControl, SlotStripNamesTheBoundCopy)
{
    // The slot strip shares the processor's hostSlots object and reports the parameter the control
    // resolves, which is the base ID under the default view.
    Tile tile ("spec/freq/range-low", "Low", { 0, 0, 80, 80 });
    tile.control.setSquareStyle (true);
    auto& strip = tile.control.getValueBox().slotIndicator;
    EXPECT_EQ (strip.hostSlots, tile.processor.hostSlots.get());
    EXPECT_EQ (strip.currentParameterId(), "spec/freq/range-low");
    // The strip asks before it acts, so it names the copy in force even before the timer runs.
    setReal (tile.processor, "spec/view", 1.0f);
    EXPECT_EQ (strip.currentParameterId(), "spec/map/range-low");
    EXPECT_EQ (tile.control.getBoundParameterId(), "spec/map/range-low");
}

TEST (ParameterControl, BooleanAndChoiceTilesToggleAndWrap)
{
    Tile boolean ("spec/freq/clear-on-play");
    HostRecorder host (boolean.processor);
    int discrete = 0;
    boolean.control.onDiscreteChange = [&] { ++discrete; };
    auto& box = boolean.control.getValueBox();
    // A boolean parameter gives two steps and hides the range display.
    EXPECT_EQ (box.stepCount, 2);
    EXPECT_FALSE (box.rangeVisible);
    // Each click toggles: 0 to 1, back to 0, then to 1 again. The step of +1 that follows wraps
    // from 1 to 0.
    box.onClick();
    EXPECT_EQ (real (boolean.processor, "spec/freq/clear-on-play"), 1.0f);
    box.onClick();
    EXPECT_EQ (real (boolean.processor, "spec/freq/clear-on-play"), 0.0f);
    box.onClick();
    box.onStep (1);
    EXPECT_EQ (real (boolean.processor, "spec/freq/clear-on-play"), 0.0f);
    // Three clicks and one step leave onDiscreteChange counted once, so the clicks are expected
    // not to raise it.
    EXPECT_EQ (discrete, 1);
    // Each of the four actions records its own b, v, e group on the host.
    EXPECT_EQ (host.kindsFor ("spec/freq/clear-on-play"), "bvebvebvebve");

    Tile choice ("spec/freq/fft-size");
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (choice.processor.parameters.getParameter ("spec/freq/fft-size"));
    ASSERT_NE (parameter, nullptr);
    // The choice count n is read from the parameter. At least 3 are needed so that the stops n -
    // 1, 0 and n - 2 are distinct.
    const int n = parameter->choices.size();
    ASSERT_GE (n, 3);
    EXPECT_EQ (choice.control.getValueBox().stepCount, n);
    int choiceClicks = 0;
    // A click on a choice tile hands the control itself to onChoiceClick instead of changing the
    // index. The counter grows only when the control passed is this one.
    choice.control.onChoiceClick = [&] (ParameterControl& c) { choiceClicks += &c == &choice.control; };
    choice.control.getValueBox().onClick();
    EXPECT_EQ (choiceClicks, 1);
    // Starting at the last choice: +1 wraps to 0, -1 wraps back to n - 1, and a further -1 moves
    // plainly to n - 2.
    setReal (choice.processor, "spec/freq/fft-size", (float) (n - 1));
    choice.control.getValueBox().onStep (1);
    EXPECT_EQ (parameter->getIndex(), 0);
    choice.control.getValueBox().onStep (-1);
    EXPECT_EQ (parameter->getIndex(), n - 1);
    choice.control.getValueBox().onStep (-1);
    EXPECT_EQ (parameter->getIndex(), n - 2);
    // Without onChoiceClick a click does nothing.
    choice.control.onChoiceClick = nullptr;
    choice.control.getValueBox().onClick();
    EXPECT_EQ (parameter->getIndex(), n - 2);
}

TEST (ParameterControl, ConfiguredStepsWrapAContinuousTile)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::ParameterRig rig;
    // Not the plug-in's processor: the base ID is bound as it is.
    ParameterControl control (rig.state, "gain", "Gain", nullptr);
    // Six configured steps make this continuous parameter steppable. refreshBinding is called once
    // configuredSteps is set.
    control.configuredSteps = 6;
    control.refreshBinding();
    EXPECT_EQ (control.getBoundParameterId(), "gain");
    EXPECT_TRUE (control.getValueBox().rangeVisible);
    // setValueNotifyingHost takes a 0..1 value, hence convertTo0to1 for -55. A step up is expected
    // to land on -60 and a step down to return to -55; the rig's range places these points.
    rig.parameter ("gain").setValueNotifyingHost (rig.parameter ("gain").convertTo0to1 (-55.0f));
    control.getValueBox().onStep (1);
    EXPECT_FLOAT_EQ (rig.state.getRawParameterValue ("gain")->load(), -60.0f);
    control.getValueBox().onStep (-1);
    EXPECT_FLOAT_EQ (rig.state.getRawParameterValue ("gain")->load(), -55.0f);
    // No formatter: the slider's own text of the value.
    EXPECT_EQ (control.getValueBox().valueText(), control.getSlider().getTextFromValue (-55.0));
}

TEST (ParameterControl, DisabledTileShowsOffAndIgnoresActions)
{
    Tile tile ("spec/freq/clear-on-play");
    HostRecorder host (tile.processor);
    // The value is set before the record is wiped, so only events caused by the disabled tile's
    // actions could remain.
    setReal (tile.processor, "spec/freq/clear-on-play", 1.0f);
    host.events.clear();
    // With both flags off, the box reads OFF and is marked non-interactive. The click, step and
    // reset that follow must then send nothing to the host.
    tile.control.setInteractionEnabled (false, false);
    EXPECT_EQ (tile.shown(), "OFF");
    EXPECT_FALSE (tile.control.getValueBox().interactionEnabled);
    tile.control.getValueBox().onClick();
    tile.control.getValueBox().onStep (1);
    tile.control.resetToDefault();
    EXPECT_TRUE (host.events.empty());
    // Still disabled, but with the second flag on, the real value 1.00 shows again.
    tile.control.setInteractionEnabled (false, true);
    EXPECT_EQ (tile.shown(), "1.00");

    // Once re-enabled, reset returns to the default 0 as a single b, v, e gesture.
    tile.control.setInteractionEnabled (true, false);
    tile.control.resetToDefault();
    EXPECT_EQ (real (tile.processor, "spec/freq/clear-on-play"), 0.0f);
    EXPECT_EQ (host.kindsFor ("spec/freq/clear-on-play"), "bve");
}

TEST (ParameterControl, CaptionLongPress)
{
    Tile tile ("spec/freq/slope");
    int longPresses = 0;
    tile.control.onLongPress = [&] (ParameterControl&) { ++longPresses; };
    wek::test::Pointer pointer (tile.environment, tile.control);

    // The press at x 20 falls in the caption (0..96). The long press fires at exactly 500 ms held,
    // not at 499, and holding on to 1500 ms does not repeat it.
    pointer.press ({ 20.0f, 12.0f });
    tile.environment.advance (499.0);
    EXPECT_EQ (longPresses, 0);
    tile.environment.advance (1.0);
    EXPECT_EQ (longPresses, 1);
    tile.environment.advance (1000.0);
    pointer.release ({ 20.0f, 12.0f });
    EXPECT_EQ (longPresses, 1);

    // A 10 px move at 200 ms cancels the pending long press, so holding past 500 ms afterwards
    // fires nothing.
    pointer.press ({ 20.0f, 12.0f });
    tile.environment.advance (200.0);
    pointer.dragTo ({ 30.0f, 12.0f });
    tile.environment.advance (1000.0);
    pointer.release ({ 30.0f, 12.0f });
    EXPECT_EQ (longPresses, 1);

    // Leaving the control cancels the timer, but pressed stays true until the button is released.
    pointer.press ({ 20.0f, 12.0f });
    tile.control.mouseExit (pointer.event ({ 300.0f, 12.0f }));
    tile.environment.advance (1000.0);
    EXPECT_EQ (longPresses, 1);
    EXPECT_TRUE (tile.control.getLongPress().pressed);
    pointer.release ({ 20.0f, 12.0f });
    EXPECT_FALSE (tile.control.getLongPress().pressed);

    // A press on the value side of the control is no caption press.
    pointer.press ({ 150.0f, 12.0f });
    // x 150 lies in the value area (104..200), so holding for a second fires nothing.
    tile.environment.advance (1000.0);
    pointer.release ({ 150.0f, 12.0f });
    EXPECT_EQ (longPresses, 1);
}

TEST (ParameterControl, UnresolvableIdLeavesTileUnbound)
{
    Tile tile ("spec/freq/no-such-setting");
    int longPresses = 0;
    tile.control.onLongPress = [&] (ParameterControl&) { ++longPresses; };
    // No parameter matches this ID, so the control has nothing to bind and shows no range.
    EXPECT_EQ (tile.control.getParameter(), nullptr);
    EXPECT_FALSE (tile.control.getValueBox().rangeVisible);
    // Reset is called with no parameter bound. The caption long press below is expected to stay
    // silent, while the strip still names the base ID.
    tile.control.resetToDefault();
    wek::test::Pointer pointer (tile.environment, tile.control);
    pointer.press ({ 20.0f, 12.0f });
    tile.environment.advance (1000.0);
    pointer.release ({ 20.0f, 12.0f });
    EXPECT_EQ (longPresses, 0);
    EXPECT_EQ (tile.control.getValueBox().slotIndicator.currentParameterId(), "spec/freq/no-such-setting");
}

TEST (ParameterControl, FixedBindingStaysOnBaseId)
{
    Tile tile ("corr/phase/low");
    // A fixed binding ignores the mode: neither the timer over 500 ms nor an explicit
    // refreshBinding moves the control off its base ID.
    tile.control.setFixedBinding();
    setReal (tile.processor, "corr/mode", 1.0f);
    tile.environment.advance (500.0);
    tile.control.refreshBinding();
    EXPECT_EQ (tile.control.getBoundParameterId(), "corr/phase/low");
    EXPECT_TRUE (tile.control.isFixedBinding());
}
} // namespace

namespace
{
TEST (ControlsLifetime, TileDestroyedMidGestureLeavesNoTimerOrListenerBehind)
{
    EditorScope editors;
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    PluginProcessor processor;
    HostRecorder host (processor);
    {
        // Each control lives in its own block, so it is destroyed with work still pending.
        ParameterControl control (processor.parameters, "spec/freq/slope", "Slope", nullptr);
        window.add (control, { 0, 0, 200, 24 });
        wek::test::Pointer caption (environment, control);
        caption.press ({ 20.0f, 12.0f });   // long press pending
        control.getValueBox().onClick();    // editor open
        ASSERT_NE (control.getValueBox().getEditor(), nullptr);
    }
    {
        ParameterControl square (processor.parameters, "corr/phase/avg-time", "Avg", nullptr);
        window.add (square, { 0, 0, 80, 80 });
        square.setSquareStyle (true);
        wek::test::Pointer pointer (environment, square.getValueBox());
        pointer.press ({ 40.0f, 40.0f });
        pointer.dragTo ({ 40.0f, 10.0f });   // gesture open on the parameter
    }
    // Timers of the destroyed tiles must not fire, and the parameter keeps working.
    environment.advance (2000.0);
    // These view and mode changes would make a live control rebind, so any timer or listener left
    // behind by the destroyed tiles would run now.
    setReal (processor, "spec/view", 1.0f);
    setReal (processor, "corr/mode", 2.0f);
    environment.advance (200.0);
    const auto kinds = host.kindsFor ("corr/phase/avg-time");
    // Gesture begins and ends on the phase copy must still balance after the square tile was
    // destroyed mid-drag.
    EXPECT_EQ (kinds.length() - kinds.removeCharacters ("b").length(), kinds.length() - kinds.removeCharacters ("e").length());
}

TEST (ControlsLifetime, ButtonOutlivesItsAttachment)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow window { environment };
    PluginProcessor processor;
    // The button outlives the attachment because it is declared outside the attachment's block.
    juce::ToggleButton button ("b");
    window.add (button, { 0, 0, 40, 20 });
    // Toggling on click lets the later mouse events flip the button by themselves.
    button.setClickingTogglesState (true);
    {
        SubmoduleButtonAttachment attachment (processor.parameters, "spec/freq/clear-on-play", button, false);
        // Advancing while attached lets any timer the attachment started run before the attachment
        // is destroyed.
        environment.advance (300.0);
    }
    setReal (processor, "spec/freq/clear-on-play", 1.0f);
    EXPECT_FALSE (button.getToggleState());   // no longer driven
    auto& component = static_cast<juce::Component&> (button);
    // A click through the Component base flips the button. The parameter is expected to keep the 1
    // set above instead of following the button.
    component.mouseDown (wek::test::mouseEventAt (button, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    component.mouseUp (wek::test::mouseEventAt (button, { 5.0f, 5.0f }));
    environment.advance (300.0);
    EXPECT_EQ (real (processor, "spec/freq/clear-on-play"), 1.0f);
}
} // namespace

TEST (ParameterControlPainting, CaptionIsAFramedBoxWithLeftAlignedTextThatBlendsOnHoverAndGreysWhenDisabled)
{
    // A 200 x 24 control: caption box (0, 0, 96, 24), text from x 8, vertically centred.
    struct Case
    {
        const char* name;
        bool hovered, enabled;
        juce::Colour fill, text;
    };
    const Case cases[] = {
        { "at rest", false, true, wek::ui::dark, wek::ui::white },
        { "hovered", true, true, wek::ui::light, wek::ui::background },
        { "disabled", false, false, wek::ui::dark, wek::ui::light },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Tile tile ("spec/freq/slope", "SLOPE");
        auto& control = tile.control;
        // setInteractionEnabled (false, true) disables the control but still shows its value.
        if (! c.enabled)
            control.setInteractionEnabled (false, true);
        if (c.hovered)
        {
            // Both the environment's pointer position and mouseEnter are set. Hover then takes
            // effect once the entry delay has passed.
            tile.environment.moveMouse (control.localPointToGlobal (juce::Point<float> (40, 12)));
            control.mouseEnter (wek::test::mouseEventAt (control, { 40, 12 }));
            tile.environment.advance (200);   // past the 50 ms entry delay
            ASSERT_TRUE (control.isHovered());
        }
        // Only the caption box is captured, at scale 1, so image pixels match control pixels.
        const auto image = control.createComponentSnapshot ({ 0, 0, 96, 24 }, false, 1.0f);
        using wek::test::rgbAt;
        // Colours are compared without alpha.
        const auto rgb = [] (juce::Colour colour) { return colour.getARGB() & 0x00ffffffu; };

        // The 1 px light frame (the state colour of an off box) inside the caption's bounds; its
        // mitred corners may be antialiased by a step.
        for (const auto point : { juce::Point<int> (0, 0), juce::Point<int> (95, 0), juce::Point<int> (0, 23), juce::Point<int> (95, 23),
                                  juce::Point<int> (48, 0), juce::Point<int> (48, 23), juce::Point<int> (0, 12), juce::Point<int> (95, 12) })
            EXPECT_FALSE (wek::test::isInk (image, point.x, point.y, wek::ui::light)) << point.toString();
        // A mid-edge pixel away from the corners must be exactly light, and pixels just inside the
        // frame exactly the case's fill.
        EXPECT_EQ (rgbAt (image, 48, 0), rgb (wek::ui::light));
        EXPECT_EQ (rgbAt (image, 1, 1), rgb (c.fill));
        EXPECT_EQ (rgbAt (image, 94, 22), rgb (c.fill));

        // The text: ink left-aligned at x 8, centred in the height, reaching its full colour.
        int left = -1, top = -1, bottom = -1;
        bool fullColour = false;
        // Scans inside the frame for any pixel that differs from the fill. left is the smallest
        // such x, top the first such row and bottom the last.
        for (int y = 1; y < 23; ++y)
            for (int x = 1; x < 95; ++x)
                if (wek::test::isInk (image, x, y, c.fill))
                {
                    left = left < 0 ? x : std::min (left, x);
                    top = top < 0 ? y : top;
                    bottom = y;
                    fullColour = fullColour || rgbAt (image, x, y) == rgb (c.text);
                }
        // Ink may start up to 2 px right of the x 8 text origin.
        EXPECT_GE (left, 8);
        EXPECT_LE (left, 10);
        EXPECT_TRUE (fullColour);
        // The mid-point of the inked rows must fall within 2.5 px of 11.5, the centre of rows
        // 0..23.
        EXPECT_NEAR ((top + bottom) * 0.5f, 11.5f, 2.5f);
    }
}
