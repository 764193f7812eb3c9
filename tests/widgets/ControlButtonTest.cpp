/*
 * Google Test checks for ControlButton's press handling and painting, and for the LongPressGesture
 * and ControlAppearance helpers it is tested with. TileFixture places an 80 x 80 square-style
 * button in a simulated window and counts onClick and onReset calls. Its press, drag and release
 * send synthetic mouse events that carry the original press point. environment.advance moves time
 * so that the hold timer and the click flash run step by step. A held left press on the caption
 * arms a reset that replaces the click. A right press triggers onToggleMark. The painting tests
 * read snapshot pixels against palette colours, with alpha masked off.
 */
#include "ui/ControlAppearance.h"
#include "ui/ControlButton.h"
#include "ui/LongPressGesture.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

/** A square tile of 80 x 80 px in a simulated window, with counters on its callbacks. */
struct TileFixture
{
    // withReset decides whether onReset is set, which the hold gesture needs before it can arm;
    // toggles makes each click flip the toggle state.
    explicit TileFixture (bool withReset = true, bool toggles = false)
    {
        button.setClickingTogglesState (toggles);
        button.setSquareStyle (true);
        screen.add (button, { 10, 10, 80, 80 });
        button.onClick = [this] { ++clicks; };
        if (withReset)
            button.onReset = [this] { ++resets; };
    }

    // The press point is stored so that later drag and release events report the same mouse-down
    // position.
    void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton)
    {
        pressPoint = at;
        button.mouseDown (mouseEventAt (button, at, mods, 1, false, at));
    }
    void drag (juce::Point<float> to) { button.mouseDrag (mouseEventAt (button, to, leftButton, 1, true, pressPoint)); }
    void release (juce::Point<float> at) { button.mouseUp (mouseEventAt (button, at, {}, 1, false, pressPoint)); }

    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen { environment };
    ControlButton button { "GAIN" };
    juce::Point<float> pressPoint;
    int clicks = 0, resets = 0;
};

// Paints the component alone into an image at scale 1, sized to its local bounds.
juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f);
}
} // namespace

TEST (ControlButton, HoldOnTheCaptionRunsResetInsteadOfAClick)
{
    struct Case
    {
        const char* name;
        juce::Point<float> releaseAt;
        int expectedResets;
    };
    const Case cases[] = {
        { "released inside the caption", { 40, 30 }, 1 },
        { "released outside the caption", { 40, 75 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TileFixture f;
        f.press ({ 40, 30 });
        // The hold arms between 499 and 501 ms after the press, not before.
        f.environment.advance (499);
        EXPECT_FALSE (f.button.isHoldArmed());
        f.environment.advance (2);
        EXPECT_TRUE (f.button.isHoldArmed());

        // While armed, drags are ignored and the caption shows the prompt.
        f.drag ({ 70, 30 });
        EXPECT_TRUE (f.button.isHoldArmed());

        // (40, 75) lies in the strip below the hold zone (y 18 to 61), so releasing there drops
        // the reset. Either way no click is delivered, and the armed state and flash are cleared.
        f.release (c.releaseAt);
        EXPECT_EQ (f.resets, c.expectedResets);
        EXPECT_EQ (f.clicks, 0);
        EXPECT_FALSE (f.button.isHoldArmed());
        EXPECT_FALSE (f.button.isFlashShown());
    }
}

TEST (ControlButton, SmallMovesKeepTheHoldAndLargerOnesCancelIt)
{
    for (const float distance : { 3.0f, 4.0f })
    {
        SCOPED_TRACE (distance);
        TileFixture f;
        f.press ({ 40, 30 });
        f.environment.advance (100);
        // The hold timer keeps running through the drag: 100 + 450 = 550 ms, past the 500 ms
        // delay. A 3 px move keeps the hold and a 4 px move cancels it.
        f.drag ({ 40 + distance, 30 });
        f.environment.advance (450);
        EXPECT_EQ (f.button.isHoldArmed(), distance < 4.0f);
        f.release ({ 40 + distance, 30 });
        EXPECT_EQ (f.resets, distance < 4.0f ? 1 : 0);
    }
}

TEST (ControlButton, NoHoldWithoutResetActionOrWithTheRightButton)
{
    {
        // Without onReset a long press never arms and the release still clicks.
        TileFixture f (false);
        f.press ({ 40, 30 });
        f.environment.advance (800);
        EXPECT_FALSE (f.button.isHoldArmed());
        f.release ({ 40, 30 });
        EXPECT_EQ (f.clicks, 1);
    }
    {
        TileFixture f;
        // Holding both buttons at once does not arm.
        f.press ({ 40, 30 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier));
        f.environment.advance (800);
        EXPECT_FALSE (f.button.isHoldArmed());
    }
    {
        // A press on the slot strip row, outside the caption, never arms either.
        TileFixture f;
        // y 70 falls in the strip (y 64 to 76), outside the hold zone.
        f.press ({ 40, 70 });
        f.environment.advance (800);
        EXPECT_FALSE (f.button.isHoldArmed());
    }
}

TEST (ControlButton, RightPressMarksTheTileAndNeverClicks)
{
    struct Case
    {
        const char* name;
        bool square, toggles, dragged;
        juce::Point<float> releaseAt;
        int expectedMarks;
    };
    const Case cases[] = {
        { "square tile", true, false, false, { 40, 30 }, 1 },
        { "toggling square tile", true, true, false, { 40, 30 }, 1 },
        { "released outside", true, true, false, { 40, 95 }, 0 },
        { "dragged before the release", true, false, true, { 44, 30 }, 0 },
        { "plain button: no alternate action", false, true, false, { 40, 30 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A right press on a square tile marks it only when released inside the tile without a
        // drag. A plain button with its slot indicator hidden never marks. In every case there is
        // no click, no toggle and the state returns to buttonNormal.
        TileFixture f (true, c.toggles);
        if (! c.square)
        {
            f.button.setSquareStyle (false);
            f.button.setSlotIndicatorVisible (false);
        }
        int marks = 0;
        f.button.onToggleMark = [&] { ++marks; };
        f.press ({ 40, 30 }, rightButton);
        EXPECT_FALSE (f.button.isFlashShown());
        f.environment.advance (600);   // no hold either
        EXPECT_FALSE (f.button.isHoldArmed());
        if (c.dragged)
            f.button.mouseDrag (mouseEventAt (f.button, c.releaseAt, rightButton, 1, true, f.pressPoint));
        f.button.mouseUp (mouseEventAt (f.button, c.releaseAt, {}, 1, c.dragged, f.pressPoint));
        EXPECT_EQ (f.clicks, 0);
        EXPECT_FALSE (f.button.getToggleState());
        EXPECT_EQ (f.button.getState(), juce::Button::buttonNormal);
        EXPECT_EQ (marks, c.expectedMarks);
    }

    // A tile that does not take interaction does not mark either.
    TileFixture f;
    int marks = 0;
    f.button.onToggleMark = [&] { ++marks; };
    // An inert tile ignores right presses as well.
    f.button.setInteractionEnabled (false);
    f.press ({ 40, 30 }, rightButton);
    f.release ({ 40, 30 });
    EXPECT_EQ (marks, 0);
}

TEST (ControlButton, FlashLastsAtLeast100msAndAsLongAsThePress)
{
    {
        TileFixture f (false);
        f.press ({ 40, 30 });
        EXPECT_TRUE (f.button.isFlashShown());
        // Released after 20 ms, the flash stays until 100 ms after the press: it is still shown at
        // 20 + 79 = 99 ms and gone by 101 ms.
        f.environment.advance (20);
        f.release ({ 40, 30 });
        EXPECT_EQ (f.clicks, 1);
        EXPECT_TRUE (f.button.isFlashShown());
        f.environment.advance (79);
        EXPECT_TRUE (f.button.isFlashShown());
        f.environment.advance (2);
        EXPECT_FALSE (f.button.isFlashShown());
    }
    {
        TileFixture f (false);
        f.press ({ 40, 30 });
        // A press longer than 100 ms keeps the flash until the release, then clears it at once.
        // There is no reset action, so no hold arms.
        f.environment.advance (2000);
        EXPECT_TRUE (f.button.isFlashShown());
        f.release ({ 40, 30 });
        EXPECT_FALSE (f.button.isFlashShown());
    }
}

TEST (ControlButton, ToggleAndClickDelivery)
{
    // Each click both flips the toggle state and calls onClick; onStateChange is only required to
    // fire at least once.
    TileFixture f (false, true);
    int stateChanges = 0;
    f.button.onStateChange = [&] { ++stateChanges; };
    EXPECT_FALSE (f.button.getToggleState());
    f.press ({ 40, 30 });
    f.release ({ 40, 30 });
    EXPECT_TRUE (f.button.getToggleState());
    EXPECT_EQ (f.clicks, 1);
    f.press ({ 40, 30 });
    f.release ({ 40, 30 });
    EXPECT_FALSE (f.button.getToggleState());
    EXPECT_EQ (f.clicks, 2);
    EXPECT_GT (stateChanges, 0);
}

TEST (ControlButton, InertButtonSwallowsPressesAndPaintsInactive)
{
    TileFixture f;
    f.button.setInteractionEnabled (false);
    f.press ({ 40, 30 });
    // Even 600 ms of holding with a reset action set produces no reset, no click and no flash.
    f.environment.advance (600);
    f.release ({ 40, 30 });
    EXPECT_EQ (f.clicks, 0);
    EXPECT_EQ (f.resets, 0);
    EXPECT_FALSE (f.button.isFlashShown());

    // Square caption in the disabled colour.
    const auto square = render (f.button);
    // The pixel at (6, 10) must use the disabled square colour.
    EXPECT_EQ (wek::test::rgbAt (square, 6, 10), wek::ui::square::disabled.getARGB() & 0xffffffu);

    // Plain mode draws the text in light grey: the brightest ink is light, not white.
    ControlButton plain ("WWWW");
    plain.setSize (120, 24);
    plain.setInteractionEnabled (false);
    const auto image = render (plain);
    int brightest = 0;
    // Columns 0, 1 and the last two are skipped, leaving out the frame at x 0. The brightest red
    // channel must equal light's, so no text pixel reaches white.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());
    EXPECT_EQ (brightest, (int) wek::ui::light.getRed());

    // Making it interactive again lets presses through.
    f.button.setInteractionEnabled (true);
    f.press ({ 40, 30 });
    f.release ({ 40, 30 });
    EXPECT_EQ (f.clicks, 1);
}

TEST (ControlButton, HoldArmedOrPendingIsCancelledWhenMadeInert)
{
    TileFixture f;
    f.press ({ 40, 30 });
    f.environment.advance (600);
    ASSERT_TRUE (f.button.isHoldArmed());
    // Making the button inert clears an armed hold together with the flash.
    f.button.setInteractionEnabled (false);
    EXPECT_FALSE (f.button.isHoldArmed());
    EXPECT_FALSE (f.button.isFlashShown());
}

TEST (ControlButton, SquareGeometryAndRail)
{
    TileFixture f (false, true);
    // The strip and the hold zone keep 3 px from each side (3 + 74 + 3 = 80). The strip covers y
    // 64 to 76. The hold zone covers y 18 to 61, below the 15 px rail.
    EXPECT_EQ (f.button.getStripBounds(), juce::Rectangle<int> (3, 64, 74, 13));
    EXPECT_EQ (f.button.getSlotIndicator().getBounds(), juce::Rectangle<int> (3, 64, 74, 13));
    EXPECT_EQ (f.button.getRailHeight(), 15);
    EXPECT_EQ (f.button.getHoldZone(), juce::Rectangle<int> (3, 18, 74, 44));

    // The thumb (13 px) sits at x 3 when off and x 64 when on: its middle row differs from the
    // track there.
    const auto off = render (f.button);
    // The 13 px thumb covers x 3 to 15 when off and x 64 to 76 (80 - 3 - 13) when on. Sampling x 9
    // and x 70 shows a light thumb on a dark rail, swapping sides with the state.
    f.button.setToggleState (true, juce::dontSendNotification);
    const auto on = render (f.button);
    // (the row y 5 lies above the 1 px track).
    EXPECT_EQ (wek::test::rgbAt (off, 9, 5), wek::ui::light.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (off, 70, 5), wek::ui::dark.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (on, 9, 5), wek::ui::dark.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (on, 70, 5), wek::ui::light.getARGB() & 0xffffffu);

    // Tiny tiles lay out without negative sizes.
    ControlButton tiny ("X");
    tiny.setSquareStyle (true);
    // On a 4 x 4 tile the hold zone width and the strip height bottom out at 0, and painting must
    // still succeed.
    tiny.setSize (4, 4);
    EXPECT_EQ (tiny.getHoldZone().getWidth(), 0);
    EXPECT_EQ (tiny.getStripBounds().getHeight(), 0);
    (void) render (tiny);
}

TEST (ControlButton, CaptionShowsValueUnderAnInvertingAncestor)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen { environment };
    juce::Component holder;
    screen.add (holder, { 0, 0, 200, 100 });

    ControlButton withValue ("ONE");
    // valueText supplies the string shown instead of the caption. The other two buttons render
    // "TWO" and "ONE" directly, so the pixel comparisons show which text was drawn.
    withValue.valueText = [] { return juce::String ("TWO"); };
    ControlButton showsTwo ("TWO");
    ControlButton showsOne ("ONE");
    for (auto* b : { &withValue, &showsTwo, &showsOne })
    {
        b->setSquareStyle (true);
        holder.addAndMakeVisible (*b);
        b->setBounds (0, 0, 80, 80);
    }

    // Compares every pixel using a's size; all three buttons are 80 x 80, so b is never read out
    // of range.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // At rest: the caption.
    EXPECT_TRUE (same (render (withValue), render (showsOne)));
    // Under an inverting ancestor: the value at rest.
    holder.getProperties().set (wek::ui::square::invertShowProperty, true);
    EXPECT_TRUE (same (render (withValue), render (showsTwo)));
    // A toggling button ignores the inversion.
    withValue.setClickingTogglesState (true);
    showsOne.setClickingTogglesState (true);
    EXPECT_TRUE (same (render (withValue), render (showsOne)));
}

TEST (ControlButton, PlainRowWithoutStateFrameHasNoFrame)
{
    ControlButton framed ("ROW"), unframed ("ROW");
    unframed.stateFrame = false;
    framed.setSize (100, 24);
    unframed.setSize (100, 24);
    // Only stateFrame differs: x 0 is the light frame when it is on and the dark fill when it is
    // off.
    EXPECT_EQ (wek::test::rgbAt (render (framed), 0, 12), wek::ui::light.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (render (unframed), 0, 12), wek::ui::dark.getARGB() & 0xffffffu);
}

TEST (ControlButton, StripAlternateActionTogglesTheDockMark)
{
    TileFixture f;
    int toggles = 0;
    f.button.onToggleMark = [&] { ++toggles; };
    ASSERT_TRUE (f.button.getSlotIndicator().alternateAction);
    // The slot indicator's alternateAction is forwarded to onToggleMark.
    f.button.getSlotIndicator().alternateAction();
    EXPECT_EQ (toggles, 1);

    bool marked = true;
    // The edge pixel (0, 40) turns white while isMarked returns true and light otherwise.
    f.button.isMarked = [&] { return marked; };
    EXPECT_EQ (wek::test::rgbAt (render (f.button), 0, 40), 0xffffffu);
    marked = false;
    EXPECT_EQ (wek::test::rgbAt (render (f.button), 0, 40), wek::ui::light.getARGB() & 0xffffffu);
}

TEST (ControlButtonLifetime, ButtonDeletedByItsOwnClick)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen { environment };
    auto* button = new ControlButton ("DELETE ME");
    screen.add (*button, { 0, 0, 80, 24 });
    bool clicked = false;
    // onClick deletes the button while its own mouseUp is running.
    button->onClick = [&] { clicked = true; delete button; };
    button->mouseDown (mouseEventAt (*button, { 10, 10 }, leftButton));
    button->mouseUp (mouseEventAt (*button, { 10, 10 }));
    EXPECT_TRUE (clicked);
    // Advancing past the flash period runs any timers the button started before it was deleted;
    // the test expects this to complete.
    environment.advance (200);
}

TEST (LongPressGesture, FiresOnceOnAHeldUncancelledPress)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::ui::LongPressGesture gesture;
    int fired = 0;
    gesture.onLongPress = [&] { ++fired; };
    // Fires once between 499 and 501 ms, sets fired, and never repeats for the same press.
    gesture.delayMs = 500;

    gesture.begin (true);
    environment.advance (499);
    EXPECT_EQ (fired, 0);
    environment.advance (2);
    EXPECT_EQ (fired, 1);
    EXPECT_TRUE (gesture.fired);
    environment.advance (2000);
    EXPECT_EQ (fired, 1);

    gesture.begin (true);
    // Setting cancelled after begin stops the pending fire, and begin(false) never schedules one.
    gesture.cancelled = true;
    environment.advance (600);
    EXPECT_EQ (fired, 1);

    gesture.begin (false);
    environment.advance (600);
    EXPECT_EQ (fired, 1);
}

TEST (ControlAppearance, FillBlendsByHoverAndFrameStaysInside)
{
    // A cleared 20 x 20 ARGB image; the second paint draws over the first.
    juce::Image image (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        wek::ui::ControlAppearance::forButton (false, 1.0f, true).paint (g, { 0, 0, 20, 20 });
    }
    // Off and fully hovered: the fill is light; the 1 px frame is light too.
    EXPECT_EQ (wek::test::rgbAt (image, 10, 10), wek::ui::light.getARGB() & 0xffffffu);

    {
        juce::Graphics g (image);
        wek::ui::ControlAppearance::forButton (true, 0.0f, true).paint (g, { 0, 0, 20, 20 });
    }
    // With the first argument true and hover 0 the centre is white. The outermost column is dark
    // and the column inside it is white.
    EXPECT_EQ (wek::test::rgbAt (image, 10, 10), 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (image, 0, 10), wek::ui::dark.getARGB() & 0xffffffu);
    EXPECT_EQ (wek::test::rgbAt (image, 1, 10), 0xffffffu);
}
