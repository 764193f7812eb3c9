/*
 * Checks the two scope switch tiles, OVERALL FULL and CLEAR, by clicking them through a simulated
 * pointer on a full SectionRig. Each test builds a fresh rig, looks up the switch's parameter by
 * id and attaches a GestureCounter before any click, so each gesture begin, end and value write is
 * counted. The checks then read back the parameter value, the tile's text and the processor state.
 * The last test checks only static setup: component names and the 0..1 range with a step of 1.
 */
#include "SectionRig.h"

#include "ui/GestureTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::GestureCounter;
using wek::test::Pointer;
using wek::test::SectionRig;

juce::RangedAudioParameter& parameter (SectionRig& rig, const char* id)
{
    // Looks the parameter up by its id string, for example "scop/clear", in the processor's
    // parameter tree.
    return *rig.processor.parameters.getParameter (id);
}

void tap (SectionRig& rig, juce::Component& tile)
{
    // The click is a full press and release at one point, sent through the rig's simulated
    // environment, so it takes the same mouse path a user's click would.
    Pointer pointer (rig.environment, tile);
    pointer.click ({ 40.0f, 40.0f });
}

// Each tap flips the switch as one host gesture, and switching the whole-source view on drops the
// band shown alone.
TEST (ScopeSwitchTiles, OverallFullTapIsOneGestureAndShowsTheWholeSource)
{
    SectionRig rig;
    auto& overallFull = parameter (rig, "scop/overall-full");
    // Selects band 2 first so the click has a single-band view to drop; switching OVERALL FULL on
    // must leave -1.
    rig.processor.setScopSingleViewBand (2);
    // The counter is attached after the band is set, so only the clicks' changes are counted.
    GestureCounter gestures (overallFull);

    tap (rig, rig.switches.overallFullBox);
    EXPECT_EQ (overallFull.getValue(), 1.0f);
    EXPECT_EQ (rig.switches.overallFullBox.valueText(), "ON");
    EXPECT_EQ (rig.processor.getScopSingleViewBand(), -1);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // Uses EXPECT_GE because a click may write the value more than once inside its gesture; the
    // rule is only that no write lands outside.
    EXPECT_GE (gestures.valuesInside, 1);
    EXPECT_EQ (gestures.valuesOutside, 0);

    // A second click toggles back to 0, and begins and ends both reach 2, so each click is its own
    // gesture.
    tap (rig, rig.switches.overallFullBox);
    EXPECT_EQ (overallFull.getValue(), 0.0f);
    EXPECT_EQ (rig.switches.overallFullBox.valueText(), "OFF");
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_EQ (gestures.valuesOutside, 0);
}

// CLEAR is momentary: every tap writes 1 in one gesture, also when the processor has not yet
// reset the previous one; a drag leaves the switch at rest; the tile always reads CLEAR.
TEST (ScopeSwitchTiles, ClearTapIsOneGestureAndADragReturnsToRest)
{
    SectionRig rig;
    auto& clear = parameter (rig, "scop/clear");
    GestureCounter gestures (clear);

    // Two rounds: before the second click the parameter already reads 1, and the click must still
    // open a gesture and write once more (valuesInside equals round).
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        tap (rig, rig.switches.clearBox);
        EXPECT_EQ (clear.getValue(), 1.0f);
        EXPECT_EQ (gestures.begins, round);
        EXPECT_EQ (gestures.ends, round);
        EXPECT_EQ (gestures.valuesInside, round);
        EXPECT_EQ (gestures.valuesOutside, 0);
    }
    EXPECT_EQ (rig.switches.clearBox.valueText(), "CLEAR");

    // Sets the parameter back to 0 so the drag starts from rest.
    clear.setValueNotifyingHost (0.0f);
    Pointer pointer (rig.environment, rig.switches.clearBox);
    pointer.press ({ 40.0f, 40.0f });
    pointer.dragTo ({ 50.0f, 40.0f });
    pointer.dragTo ({ 120.0f, 40.0f });
    EXPECT_EQ (rig.switches.clearSlider.getValue(), 1.0);
    pointer.release ({ 120.0f, 40.0f });
    EXPECT_EQ (rig.switches.clearSlider.getValue(), 0.0);
    EXPECT_EQ (rig.switches.clearBox.valueText(), "CLEAR");
}

TEST (ScopeSwitchTiles, SwitchesAreNamedAndSteppedOnTwoPositions)
{
    SectionRig rig;
    // Component names use a dot where the parameter ids use a slash.
    EXPECT_EQ (rig.switches.overallFullBox.getName(), "scop.overall-full");
    EXPECT_EQ (rig.switches.clearBox.getName(), "scop.clear");
    for (auto* slider : { &rig.switches.overallFullSlider, &rig.switches.clearSlider })
    {
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 1.0);
        EXPECT_EQ (slider->getInterval(), 1.0);
    }
    EXPECT_TRUE (rig.switches.overallFullBox.isStepped());
    EXPECT_TRUE (rig.switches.clearBox.isStepped());
}
} // namespace
