/*
 * Shared fixtures for gesture tests on NumericValueBox tiles. Pointer drives a component by
 * calling its mouse handlers directly, moving the simulated environment's mouse to the same global
 * point first so the environment's pointer state agrees with each event. TileFixture attaches a
 * slider to the rig's gain parameter, wraps it in a square-style box placed in a simulated window,
 * and counts each callback the box fires. ChoiceTile puts a second tile beside it in the same
 * window.
 */
#pragma once

#include "ui/NumericValueBox.h"
#include "ui/Palette.h"
#include "ui/ValueRange.h"

#include "ParameterRig.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace wek::test
{
using Mods = juce::ModifierKeys;

/** Presses, drags and releases on a component as the framework would deliver them. */
struct Pointer
{
    Pointer (wek::ui::SimulatedUiEnvironment& env, juce::Component& c) : environment (env), component (c) {}

    void press (juce::Point<float> at, int mods = Mods::leftButtonModifier)
    {
        // press records the origin and buttons and clears moved, so every later drag and release
        // event of the gesture carries that origin.
        down = at;
        buttons = mods;
        moved = false;
        environment.moveMouse (component.localPointToGlobal (at));
        environment.setButtonDown (true);
        component.mouseDown (event (at));
    }
    void dragTo (juce::Point<float> at)
    {
        // Once true, moved stays true until the next press, even if the drag returns within 1 px
        // of the origin.
        moved = moved || at.getDistanceFrom (down) >= 1.0f;   // beyond the framework's drag threshold
        environment.moveMouse (component.localPointToGlobal (at));
        component.mouseDrag (event (at));
    }
    void release (juce::Point<float> at)
    {
        environment.moveMouse (component.localPointToGlobal (at));
        // The environment reports the button up before mouseUp is called.
        environment.setButtonDown (false);
        component.mouseUp (event (at));
    }
    void click (juce::Point<float> at, int mods = Mods::leftButtonModifier)
    {
        press (at, mods);
        release (at);
    }
    juce::MouseEvent event (juce::Point<float> at) const
    {
        // Every event carries the press's buttons, a click count of 1, the moved flag and the
        // press point as origin.
        return mouseEventAt (component, at, Mods (buttons), 1, moved, down);
    }

    wek::ui::SimulatedUiEnvironment& environment;
    juce::Component& component;
    juce::Point<float> down;
    // Kept through release, so mouseUp gets the same buttons as mouseDown.
    int buttons = 0;
    bool moved = false;
};

/** A square tile at (20, 20) of a simulated window over the rig's "gain" parameter. */
struct TileFixture : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::ParameterRig rig;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    wek::test::SimulatedWindow screen { environment };
    std::unique_ptr<wek::ui::NumericValueBox> box;
    int resets = 0, clicks = 0, marks = 0;
    std::vector<int> steps;

    TileFixture()
    {
        attachment = std::make_unique<juce::SliderParameterAttachment> (rig.parameter ("gain"), slider);
        box = std::make_unique<wek::ui::NumericValueBox> (slider);
        box->setSquareStyle ([] { return juce::String ("GAIN"); });
        box->onReset = [this] { ++resets; };
        box->onClick = [this] { ++clicks; };
        box->onToggleMark = [this] { ++marks; };
        box->onStep = [this] (int step) { steps.push_back (step); };
        screen.add (*box, { 20, 20, 80, 80 });
        // The rig's counts are cleared after setup, so what setup did is not counted against a
        // test.
        rig.resetCounts();
    }
    ~TileFixture() override
    {
        // The box goes first so the hidden-drag check sees the count after the box is gone; the
        // counter is then zeroed so a failure does not spill into the next test.
        box.reset();
        EXPECT_EQ (wek::ui::hiddenValueDrags, 0);
        wek::ui::hiddenValueDrags = 0;
    }

    double proportion() { return wek::ui::ValueRange::rangePosition (slider); }
    void expectOneGesture()
    {
        EXPECT_EQ (rig.gestureBegins, 1);
        EXPECT_EQ (rig.gestureEnds, 1);
        EXPECT_FALSE (rig.changeOutsideGesture);
    }
};

/** An 11-step tile over the rig's "choice" parameter beside the fixture's tile. */
struct ChoiceTile
{
    // Members are built in declaration order, slider first, so the attachment and the tile both
    // receive a constructed slider.
    explicit ChoiceTile (TileFixture& fixture) : attachment (fixture.rig.parameter ("choice"), slider), tile (slider)
    {
        tile.setSquareStyle ([] { return juce::String ("CHOICE"); });
        tile.setStepCount (11);
        fixture.screen.add (tile, { 120, 20, 80, 80 });
    }
    juce::Slider slider;
    juce::SliderParameterAttachment attachment;
    wek::ui::NumericValueBox tile;
};

} // namespace wek::test
