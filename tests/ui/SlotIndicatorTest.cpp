/*
 * Drives a SlotIndicator bound to the rig's HostSlots inside a simulated window. A left click maps
 * the bound parameter to the first free slot and a second click unmaps it, while drags, releases
 * outside, the right button and IDs that are unknown or belong to a host slot leave every slot
 * unchanged. The fill colour is read back from a rendered pixel. Time advanced on the simulated
 * environment lets hover and the strip's periodic check of the mapping take effect. boundId is
 * read through the lambda each time, so a test can change it between clicks.
 */
#include "ui/Palette.h"
#include "ui/SlotIndicator.h"

#include "ParameterRig.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;
using Mods = juce::ModifierKeys;

struct SlotStrip : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::ParameterRig rig;
    wek::test::SimulatedWindow screen { environment };
    wek::ui::SlotIndicator strip;
    juce::String boundId { "gain" };

    SlotStrip()
    {
        screen.add (strip, { 10, 10, 74, 13 });
        strip.bind (&rig.slots, [this] { return boundId; });
    }

    // The press is always at (20, 6). The release point, the drag flag and the modifiers vary, so
    // one helper covers a plain click, a drag, a release outside and the right button.
    void click (int mods = Mods::leftButtonModifier, bool dragged = false, juce::Point<float> at = { 20, 6 })
    {
        strip.mouseDown (mouseEventAt (strip, { 20, 6 }, Mods (mods)));
        strip.mouseUp (mouseEventAt (strip, at, Mods (mods), 1, dragged, { 20, 6 }));
    }

    // Paints the strip into a blank ARGB image and takes pixel (1, 1) as the fill colour.
    juce::uint32 fillColour()
    {
        juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
        return image.getPixelAt (1, 1).getARGB();
    }
};

TEST_F (SlotStrip, ClickMapsToTheFirstFreeSlotAndClickAgainUnmaps)
{
    rig.slots.assign (0, "other");
    rig.slots.assign (1, "choice");
    EXPECT_EQ (fillColour(), wek::ui::light.getARGB());

    click();
    EXPECT_EQ (rig.slots.targetId (2), "gain");
    EXPECT_TRUE (rig.slots.assigned ("gain"));
    // The mapping is also written to the state tree as a property under that slot's key.
    EXPECT_EQ (rig.state.state.getProperty (HostSlots::key (2)).toString(), "gain");
    EXPECT_EQ (fillColour(), wek::ui::white.getARGB());

    // Slots 0 and 1 keep their targets after the unmap, so only gain's own mapping is removed.
    click();
    EXPECT_FALSE (rig.slots.assigned ("gain"));
    EXPECT_EQ (rig.slots.targetId (0), "other");
    EXPECT_EQ (fillColour(), wek::ui::light.getARGB());
}

TEST_F (SlotStrip, InertCasesChangeNothing)
{
    // Dragged, released outside, right button, a host slot's own ID, an unknown ID.
    click (Mods::leftButtonModifier, true);
    // x = 80 lies past the strip's 74 px width, so this release is outside the strip.
    click (Mods::leftButtonModifier, false, { 80, 6 });
    click (Mods::rightButtonModifier);
    EXPECT_FALSE (rig.slots.assigned ("gain"));
    boundId = HostSlots::id (3);
    click();
    boundId = "no-such-parameter";
    click();
    for (int i = 0; i < HostSlots::numSlots; ++i)
        EXPECT_TRUE (rig.slots.targetId (i).isEmpty()) << i;

    // All 64 slots taken: nothing.
    boundId = "gain";
    // Writes the keys straight into the state tree, alternating other and choice over all 64
    // slots, so no slot is free.
    for (int i = 0; i < HostSlots::numSlots; ++i)
        rig.state.state.setProperty (HostSlots::key (i), i % 2 == 0 ? "other" : "choice", nullptr);
    click();
    EXPECT_FALSE (rig.slots.assigned ("gain"));

    // No parameter: grey, no press, no hover.
    boundId = {};
    strip.mouseDown (mouseEventAt (strip, { 20, 6 }, Mods (Mods::leftButtonModifier)));
    EXPECT_FALSE (strip.pressArmed);
    environment.moveMouse (strip.localPointToGlobal (juce::Point<float> (20, 6)));
    fillColour();
    environment.advance (100);
    EXPECT_EQ (fillColour(), wek::ui::square::disabled.getARGB());
    EXPECT_FALSE (strip.hover.hovered);
}

TEST_F (SlotStrip, PressedLookHoverAndPolling)
{
    strip.mouseDown (mouseEventAt (strip, { 20, 6 }, Mods (Mods::leftButtonModifier)));
    EXPECT_EQ (fillColour(), wek::ui::white.getARGB());
    strip.setVisible (false);   // hiding clears the pressed look
    EXPECT_FALSE (strip.pressArmed);
    strip.setVisible (true);

    environment.moveMouse (strip.localPointToGlobal (juce::Point<float> (20, 6)));
    fillColour();
    environment.advance (50);
    EXPECT_EQ (fillColour(), wek::ui::square::panelBackground.getARGB());

    // A mapping made elsewhere shows up within one poll.
    environment.advance (100);
    EXPECT_FALSE (strip.shownAssigned);
    // The mapping is made through HostSlots, not the strip, so shownAssigned changes only after
    // time advances.
    rig.slots.assign (5, "gain");
    environment.advance (100);
    EXPECT_TRUE (strip.shownAssigned);
    EXPECT_EQ (strip.shownParameterId, "gain");
}
} // namespace
