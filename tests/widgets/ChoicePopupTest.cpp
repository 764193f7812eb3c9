/*
 * Google Test checks for ChoicePopup, a window-sized component that lays out a panel of selectable
 * rows around an anchor rectangle, fades in and out, and reports a choice or a dismissal through
 * callbacks. Each test builds the popup under a SimulatedUiEnvironment, whose advance() moves time
 * forward so the fades progress step by step. Results posted through the message queue only show
 * up after deliverMessages(). Recorder keeps the order of the callbacks, so a test can check that
 * dismiss comes before choose. The pixel tests put the popup over an opaque Backdrop and compare
 * snapshot colours with the palette.
 */
#include "ui/ChoicePopup.h"
#include "ui/Palette.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::mouseEventAt;

// Builds the labels "ITEM 0" up to "ITEM count-1"; a count of zero or less gives an empty array.
juce::StringArray numberedItems (int count)
{
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
        items.add ("ITEM " + juce::String (i));
    return items;
}

/** Delivers pending asynchronous messages (the pop-up posts its result through the message queue). */
void deliverMessages()
{
    // Runs the dispatch loop for up to 20 ms, so callbacks the popup has already posted are
    // invoked on this thread before the next assertion.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** The window under a pop-up: an opaque background of its own colour. */
struct Backdrop : juce::Component
{
    // Filling with the palette background gives every snapshot pixel outside the panel a known
    // colour to compare against.
    void paint (juce::Graphics& g) override { g.fillAll (wek::ui::background); }
};

// Both factories capture this, so the Recorder must outlive every popup that holds its functions;
// each invocation appends one string, keeping the order of the calls.
struct Recorder
{
    std::vector<juce::String> calls;
    std::function<void (int)> choose() { return [this] (int i) { calls.push_back ("choose " + juce::String (i)); }; }
    std::function<void()> dismiss() { return [this] { calls.push_back ("dismiss"); }; }
};
} // namespace

TEST (ChoicePopup, LayoutPutsTheCurrentRowOnTheAnchor)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> anchor;
        int items, current, height;
        juce::Rectangle<int> expectedPanel;
    };
    // Rows are 24 px high. First case: 5 rows give a height of 120, and current row 2 sits on
    // anchor y 200, so the top is 200 - 2 * 24 = 152. Second case: 10 - 48 would be -38, but the
    // panel stops at y 8. Fourth case: x 500 + 300 overruns the 600 px width, so x becomes 600 -
    // 300 - 8 = 292. With no current row the panel top stays at the anchor top. With a height of
    // 30 the panel shrinks to 1 px.
    const Case cases[] = {
        { "centred on the anchor", { 100, 200, 120, 24 }, 5, 2, 600, { 100, 152, 120, 120 } },
        { "pushed down from the top", { 100, 10, 120, 24 }, 5, 2, 600, { 100, 8, 120, 120 } },
        { "no current row", { 100, 200, 120, 24 }, 5, -1, 600, { 100, 200, 120, 120 } },
        { "pushed left from the right edge", { 500, 300, 300, 24 }, 3, 0, 400, { 292, 300, 300, 72 } },
        { "no room for rows", { 10, 10, 50, 24 }, 4, 0, 30, { 10, 10, 50, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wek::ui::SimulatedUiEnvironment environment;
        // No enabled flags and no callbacks are passed; only the layout computed by setBounds is
        // checked.
        ChoicePopup popup (c.anchor, numberedItems (c.items), {}, c.current, {}, {});
        popup.setBounds (0, 0, 600, c.height);
        EXPECT_EQ (popup.getPanelBounds(), c.expectedPanel);
    }

    wek::ui::SimulatedUiEnvironment environment;
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (5), {}, 2, {}, {});
    popup.setBounds (0, 0, 600, 600);
    // getLocalArea converts row 2's bounds into popup coordinates; it must cover y 200 to 224,
    // exactly the anchor.
    const auto row2 = popup.getLocalArea (popup.getRows()[2].get(), popup.getRows()[2]->getLocalBounds());
    EXPECT_EQ (row2.getY(), 200);
    EXPECT_EQ (row2.getBottom(), 224);
    // Only the current row is toggled on.
    EXPECT_TRUE (popup.getRows()[2]->getToggleState());
    EXPECT_FALSE (popup.getRows()[1]->getToggleState());
}

TEST (ChoicePopup, LongListsOpenScrolledToTheCurrentRow)
{
    wek::ui::SimulatedUiEnvironment environment;
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (40), {}, 30, {}, {});
    popup.setBounds (0, 0, 600, 400);
    // 40 rows would need 960 px, more than the 400 px height allows, so the panel is capped at 16
    // rows (384 px) and scrolls.
    EXPECT_EQ (popup.getPanelBounds().getHeight(), 16 * 24);
    // Row 30 is the 8th visible row.
    EXPECT_EQ (popup.getViewY(), (30 - 7) * 24);
}

TEST (ChoicePopup, EnabledFlags)
{
    wek::ui::SimulatedUiEnvironment environment;
    ChoicePopup all ({ 0, 0, 100, 24 }, numberedItems (3), {}, 0, {}, {});
    for (auto& row : all.getRows())
        EXPECT_TRUE (row->isEnabled());

    // The flags cover rows 0 and 1 only; rows 2 and 3 lie past the end of the vector and come out
    // disabled. The empty vector above leaves every row enabled.
    ChoicePopup some ({ 0, 0, 100, 24 }, numberedItems (4), { true, false }, 0, {}, {});
    EXPECT_TRUE (some.getRows()[0]->isEnabled());
    EXPECT_FALSE (some.getRows()[1]->isEnabled());
    EXPECT_FALSE (some.getRows()[2]->isEnabled());
    EXPECT_FALSE (some.getRows()[3]->isEnabled());
}

TEST (ChoicePopup, RowClickDeliversDismissThenChooseAfterTheFade)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen { environment, { 0, 0, 600, 600 } };
    Recorder recorder;
    auto popup = std::make_unique<ChoicePopup> (juce::Rectangle<int> { 100, 200, 120, 24 }, numberedItems (5), std::vector<bool> {}, 2,
                                                recorder.choose(), recorder.dismiss());
    screen.add (*popup, { 0, 0, 600, 600 });
    // After 100 ms the fade-in is complete and the opacity is 1.
    environment.advance (100);
    EXPECT_NEAR (popup->getOpacity(), 1.0, 1e-9);

    auto& row = *popup->getRows()[3];
    // A left press followed by a release on row 3 starts the fade-out instead of reporting at
    // once.
    row.mouseDown (mouseEventAt (row, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    row.mouseUp (mouseEventAt (row, { 10, 10 }));
    EXPECT_TRUE (popup->isClosing());

    // A second click while the panel fades out is ignored.
    auto& other = *popup->getRows()[1];
    other.mouseDown (mouseEventAt (other, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    other.mouseUp (mouseEventAt (other, { 10, 10 }));

    // The message loop runs mid-fade to show that nothing has been posted yet.
    deliverMessages();
    EXPECT_TRUE (recorder.calls.empty()) << "nothing is delivered before the fade-out ends";
    // When the fade ends, dismiss and then choose are delivered; the row 1 click made during the
    // fade adds nothing.
    environment.advance (100);
    deliverMessages();
    ASSERT_EQ (recorder.calls.size(), 2u);
    EXPECT_EQ (recorder.calls[0], "dismiss");
    EXPECT_EQ (recorder.calls[1], "choose 3");
}

TEST (ChoicePopup, RightPressOnARowChoosesNothing)
{
    wek::ui::SimulatedUiEnvironment environment;
    Recorder recorder;
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (5), {}, 2, recorder.choose(), recorder.dismiss());
    popup.setBounds (0, 0, 600, 600);
    environment.advance (100);
    auto& row = *popup.getRows()[3];
    // A press with the right button neither closes the popup nor toggles the row, and no callback
    // ever fires.
    row.mouseDown (mouseEventAt (row, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    row.mouseUp (mouseEventAt (row, { 10, 10 }));
    EXPECT_FALSE (popup.isClosing());
    EXPECT_FALSE (row.getToggleState());
    environment.advance (100);
    deliverMessages();
    EXPECT_TRUE (recorder.calls.empty());
}

TEST (ChoicePopup, OutsideClickDismissesOnlyAndInsideIsIgnored)
{
    wek::ui::SimulatedUiEnvironment environment;
    Recorder recorder;
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (5), {}, 2, recorder.choose(), recorder.dismiss());
    popup.setBounds (0, 0, 600, 600);
    environment.advance (100);

    // (150, 180) lies inside the panel (100, 152, 120, 120), so the press is ignored; (20, 20)
    // lies outside and starts the close.
    popup.mouseDown (mouseEventAt (popup, { 150, 180 }));
    EXPECT_FALSE (popup.isClosing());
    popup.mouseDown (mouseEventAt (popup, { 20, 20 }));
    EXPECT_TRUE (popup.isClosing());
    // A further outside press during the fade-out produces no second dismiss.
    popup.mouseDown (mouseEventAt (popup, { 30, 30 }));
    environment.advance (100);
    deliverMessages();
    ASSERT_EQ (recorder.calls.size(), 1u);
    EXPECT_EQ (recorder.calls[0], "dismiss");
}

TEST (ChoicePopupLifetime, OwnerDeletesThePopupFromItsDismissCallback)
{
    wek::ui::SimulatedUiEnvironment environment;
    int chosen = -1;
    ChoicePopup* popup = nullptr;
    popup = new ChoicePopup ({ 100, 200, 120, 24 }, numberedItems (5), {}, 0, [&] (int i) { chosen = i; },
                             [&] { delete popup; popup = nullptr; });
    popup->setBounds (0, 0, 600, 600);
    environment.advance (100);
    auto& row = *popup->getRows()[4];
    row.mouseDown (mouseEventAt (row, { 10, 10 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    row.mouseUp (mouseEventAt (row, { 10, 10 }));
    environment.advance (100);
    deliverMessages();
    EXPECT_EQ (popup, nullptr);
    EXPECT_EQ (chosen, 4);

    // A pop-up deleted while it fades out posts nothing.
    bool called = false;
    {
        // The popup is destroyed when this scope ends, 20 ms into its fade-out; later time steps
        // and message delivery must not call either callback.
        ChoicePopup doomed ({ 0, 0, 100, 24 }, numberedItems (2), {}, 0, [&] (int) { called = true; }, [&] { called = true; });
        doomed.setBounds (0, 0, 300, 300);
        environment.advance (100);
        doomed.mouseDown (mouseEventAt (doomed, { 250, 250 }));
        EXPECT_TRUE (doomed.isClosing());
        environment.advance (20);
    }
    environment.advance (200);
    deliverMessages();
    EXPECT_FALSE (called);
}

TEST (ChoicePopup, WheelScrollsWholeRowsAndKeepsTheRemainder)
{
    wek::ui::SimulatedUiEnvironment environment;
    // Current row 20 opens with a view offset that sits on the 24 px row grid.
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (40), {}, 20, {}, {});
    popup.setBounds (0, 0, 600, 400);
    const auto startY = popup.getViewY();
    ASSERT_EQ (startY % 24, 0);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    const auto inside = popup.getPanelBounds().getCentre().toFloat();

    // One 0.25 step alone does not move the view, but two of them move it up by one row, so the
    // fractional part is kept between events.
    popup.mouseWheelMove (mouseEventAt (popup, inside), wheel);
    EXPECT_EQ (popup.getViewY(), startY);
    popup.mouseWheelMove (mouseEventAt (popup, inside), wheel);
    EXPECT_EQ (popup.getViewY(), startY - 24);

    // Outside the panel nothing moves.
    popup.mouseWheelMove (mouseEventAt (popup, { 5, 5 }), wheel);
    popup.mouseWheelMove (mouseEventAt (popup, { 5, 5 }), wheel);
    EXPECT_EQ (popup.getViewY(), startY - 24);

    // Far past the end the view clamps and stays on the row grid.
    wheel.deltaY = -50.0f;
    popup.mouseWheelMove (mouseEventAt (popup, inside), wheel);
    EXPECT_EQ (popup.getViewY(), 40 * 24 - popup.getPanelBounds().getHeight());
    EXPECT_EQ (popup.getViewY() % 24, 0);
}

TEST (ChoicePopupPainting, FrameAndRowSeparatorsFadeInWithThePanel)
{
    // Five items, current 2, anchor (100, 200, 120, 24): panel (100, 152, 120, 120), rows 24 px
    // high from y 152; the current row 2 (200..223) is filled white.
    wek::ui::SimulatedUiEnvironment environment;
    Backdrop window;
    window.setBounds (0, 0, 600, 600);
    ChoicePopup popup ({ 100, 200, 120, 24 }, numberedItems (5), {}, 2, {}, {});
    window.addAndMakeVisible (popup);
    popup.setBounds (window.getLocalBounds());
    ASSERT_EQ (popup.getPanelBounds(), juce::Rectangle<int> (100, 152, 120, 120));
    // Masking off the alpha byte means only RGB values are compared with rgbAt.
    const auto back = wek::ui::background.getARGB() & 0x00ffffffu, white = 0x00ffffffu, rowFill = wek::ui::dark.getARGB() & 0x00ffffffu;
    auto render = [&] { return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f); };
    using wek::test::rgbAt;

    // Before the fade-in has moved, nothing shows.
    {
        // Until time advances the opacity is still 0, so even the frame corners show the backdrop.
        const auto image = render();
        for (const auto point : { juce::Point<int> (100, 152), juce::Point<int> (105, 160), juce::Point<int> (219, 271) })
            EXPECT_EQ (rgbAt (image, point.x, point.y), back) << point.toString();
    }

    environment.advance (100);
    ASSERT_NEAR (popup.getOpacity(), 1.0, 1.0e-9);
    {
        const auto image = render();
        // The 1 px frame along the inside of the panel, and nothing outside it.
        for (const auto point : { juce::Point<int> (100, 152), juce::Point<int> (160, 152), juce::Point<int> (219, 152), juce::Point<int> (100, 190),
                                  juce::Point<int> (219, 190), juce::Point<int> (100, 271), juce::Point<int> (160, 271), juce::Point<int> (219, 271) })
            EXPECT_EQ (rgbAt (image, point.x, point.y), white) << point.toString();
        // One pixel beyond each edge must still be the backdrop.
        for (const auto point : { juce::Point<int> (99, 190), juce::Point<int> (220, 190), juce::Point<int> (160, 151), juce::Point<int> (160, 272) })
            EXPECT_EQ (rgbAt (image, point.x, point.y), back) << point.toString();
        // A separator just above every row but the first, across the panel; the rows between.
        for (const int y : { 175, 199, 247 })
        {
            EXPECT_EQ (rgbAt (image, 105, y), white) << y;
            EXPECT_EQ (rgbAt (image, 105, y + 1), y + 1 == 200 ? white : rowFill) << y + 1;
            EXPECT_EQ (rgbAt (image, 105, y - 1), rowFill) << y - 1;
        }
        EXPECT_EQ (rgbAt (image, 105, 153), rowFill) << "no separator above the first row";
    }

    // Half-way through the fade-out the rows and, over them, the frame are equally transparent.
    popup.mouseDown (mouseEventAt (popup, { 20, 20 }));
    // After 40 ms of fade-out the opacity is somewhere between 0.2 and 0.8, so blending at this
    // opacity can be told apart from both ends of the fade.
    environment.advance (40);
    const auto opacity = (float) popup.getOpacity();
    ASSERT_GT (opacity, 0.2f);
    ASSERT_LT (opacity, 0.8f);
    const auto image = render();
    // The row is the dark fill over the background at this opacity, and the frame is white at the
    // same opacity over that blended row. The red and blue channels must match within 3; green is
    // not checked.
    const auto expectedRow = wek::ui::background.interpolatedWith (wek::ui::dark, opacity);
    const auto expectedFrame = expectedRow.interpolatedWith (juce::Colours::white, opacity);
    for (const auto& [point, expected] : { std::pair { juce::Point<int> (105, 160), expectedRow },
                                           std::pair { juce::Point<int> (160, 152), expectedFrame },
                                           std::pair { juce::Point<int> (100, 160), expectedFrame },
                                           std::pair { juce::Point<int> (105, 175), expectedFrame } })
    {
        const auto pixel = image.getPixelAt (point.x, point.y);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 3) << point.toString();
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 3) << point.toString();
    }
}
