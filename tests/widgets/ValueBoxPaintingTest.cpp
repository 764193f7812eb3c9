#include "EditorTestSupport.h"

#include "ui/Palette.h"

namespace
{
using namespace wek::test;
using wek::ui::NumericValueBox;

juce::uint32 rgb (juce::Colour c)
{
    return c.getARGB() & 0xffffffu;
}

/** Whether two colours differ by at most 2 per channel (edge strokes round either way). */
bool closeTo (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** Paints a component (and its children) at a display scale into an image over black. */
juce::Image renderAt (juce::Component& component, float scale = 1.0f)
{
    auto image = filledImage (juce::roundToInt (component.getWidth() * scale), juce::roundToInt (component.getHeight() * scale),
                              juce::Colours::black);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** Where the rows' ink coverage (the brightest pixel of the row between body and ink, 0..1)
    crosses one half, as the centre of the ink: an oracle independent of the readout's code. */
float inkCentre (const juce::Image& image, int x0, int x1, juce::Colour body, juce::Colour ink)
{
    const auto span = static_cast<float> (ink.getRed() - body.getRed());
    std::vector<float> m;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        float row = 0.0f;
        for (int x = x0; x < x1; ++x)
            row = std::max (row, static_cast<float> (image.getPixelAt (x, y).getRed() - body.getRed()) / span);
        m.push_back (juce::jlimit (0.0f, 1.0f, row));
    }
    // Skip the frame rows at the top and bottom.
    m.front() = m.back() = 0.0f;
    int top = -1, bottom = -1;
    for (int r = 0; r < (int) m.size(); ++r)
        if (m[(size_t) r] >= 0.5f)
        {
            top = top < 0 ? r : top;
            bottom = r;
        }
    if (top < 0)
        return -1.0f;
    const auto topEdge = top + 0.5f - (m[(size_t) top] - 0.5f) / (m[(size_t) top] - m[(size_t) top - 1]);
    const auto bottomEdge = bottom + 0.5f + (m[(size_t) bottom] - 0.5f) / (m[(size_t) bottom] - m[(size_t) bottom + 1]);
    return (topEdge + bottomEdge) / 2.0f;
}

/** A plain box of 80 x 30 over a 0..1 slider reading "0.25", in a simulated window. */
struct PlainBoxPainting : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    juce::Slider slider;
    std::unique_ptr<NumericValueBox> box;

    PlainBoxPainting()
    {
        slider.setRange (0.0, 1.0);
        slider.setNumDecimalPlacesToDisplay (2);
        slider.setValue (0.25);
        box = std::make_unique<NumericValueBox> (slider);
        screen.add (*box, { 20, 40, 80, 30 });
    }

    const void* cachedPixels() const { return box->readoutImage.getPixelData(); }
};

TEST_F (PlainBoxPainting, BodyFrameAndReadoutWhoseDigitsSitOnTheMiddleAtAnyScale)
{
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = renderAt (*box, scale);
        EXPECT_EQ (box->readoutScale, scale);
        if (scale == 1.0f)
        {
            EXPECT_TRUE (closeTo (image.getPixelAt (0, 15), wek::ui::light));   // 1 px frame
            EXPECT_TRUE (closeTo (image.getPixelAt (79, 15), wek::ui::light));
            EXPECT_EQ (rgbAt (image, 1, 15), rgb (wek::ui::dark));    // body
            EXPECT_EQ (rgbAt (image, 4, 15), rgb (wek::ui::dark));
        }
        // The ink of the digits is centred on the box's middle within a fifth of a device pixel
        // (the font's own line box leaves it 0.43 px off at scale 1).
        const auto centre = inkCentre (image, 2, image.getWidth() - 2, wek::ui::dark, wek::ui::white);
        EXPECT_NEAR (centre, 15.0f * scale, 0.2f);
    }
}

TEST_F (PlainBoxPainting, RepaintsFromTheCacheAndHoverRecoloursWithoutRendering)
{
    renderAt (*box);
    const auto* first = cachedPixels();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (box->readoutText, "0.25");
    renderAt (*box);
    EXPECT_EQ (cachedPixels(), first);

    // Hovered: the body blends to 0xbbbbbb and the readout turns dark, from the same mask.
    environment.moveMouse (box->localPointToGlobal (juce::Point<float> (40, 15)));
    renderAt (*box);
    environment.advance (60);
    const auto hovered = renderAt (*box);
    EXPECT_EQ (rgbAt (hovered, 4, 15), 0xbbbbbbu);
    EXPECT_GT (inkCentre (hovered, 2, 78, juce::Colour (0xffbbbbbb), juce::Colour (0xff222222)), 0.0f);
    EXPECT_EQ (cachedPixels(), first);

    // A new value, size or scale renders afresh.
    slider.setValue (0.5);
    renderAt (*box);
    EXPECT_NE (cachedPixels(), first);
    EXPECT_EQ (box->readoutText, "0.50");
    const auto* second = cachedPixels();
    renderAt (*box, 1.5f);
    EXPECT_NE (cachedPixels(), second);
}

TEST_F (PlainBoxPainting, ReadoutTooWideScrollsWithoutTheCache)
{
    box->valueText = [] { return juce::String ("a readout much too wide"); };
    const auto first = renderAt (*box);
    EXPECT_TRUE (box->marqueeRepaintPending);
    EXPECT_EQ (environment.pendingCalls(), 1);
    const auto* pixels = cachedPixels();
    environment.advance (300);
    const auto later = renderAt (*box);
    EXPECT_NE (cachedPixels(), pixels);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            differing += first.getPixelAt (x, y) != later.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
    // The text is never drawn outside its area (8 px on each side).
    for (int y = 1; y < 29; ++y)
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ (rgbAt (later, x, y), rgb (wek::ui::dark));
}

TEST_F (PlainBoxPainting, DisabledReadsLightAndAnOpenEditorFramesWhite)
{
    box->setInteractionEnabled (false);
    const auto disabled = renderAt (*box);
    bool light = false, white = false;
    for (int y = 2; y < 28; ++y)
        for (int x = 8; x < 72; ++x)
        {
            light = light || disabled.getPixelAt (x, y) == wek::ui::light;
            white = white || disabled.getPixelAt (x, y) == wek::ui::white;
        }
    EXPECT_TRUE (light);
    EXPECT_FALSE (white);

    box->setInteractionEnabled (true);
    box->showEditor();
    ASSERT_NE (box->getValueEditor(), nullptr);
    const auto editing = renderAt (*box);
    EXPECT_EQ (rgbAt (editing, 0, 15), 0xffffffu);
    EXPECT_EQ (rgbAt (editing, 1, 15), rgb (wek::ui::dark));   // no hover while editing
}

/** A square tile of 80 x 80 over a 0..1 slider in a simulated window. */
struct TilePainting : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment };
    juce::Component panel;
    juce::Slider slider;
    NumericValueBox tile { slider };

    TilePainting()
    {
        slider.setRange (0.0, 1.0, 0.01);
        slider.setValue (0.5);
        tile.setSquareStyle ([] { return juce::String ("CAPTION"); });
        tile.setSlotIndicatorVisible (false);
        screen.add (panel, { 0, 0, 300, 200 });
        panel.addAndMakeVisible (tile);
        tile.setBounds (20, 20, 80, 80);
    }
    void hover (juce::Point<float> local)
    {
        environment.moveMouse (tile.localPointToGlobal (local));
        renderAt (tile);
        environment.advance (60);
    }
};

TEST_F (TilePainting, CaptionAtRestValueWhileHoveredAndInvertedUnderTheProperty)
{
    renderAt (tile);
    EXPECT_EQ (tile.shownCaption, "CAPTION");
    const auto atRest = renderAt (tile);
    EXPECT_EQ (rgbAt (atRest, 4, 74), rgb (wek::ui::light));   // caption area fill, beside the text

    hover ({ 40, 50 });
    const auto hovered = renderAt (tile);
    EXPECT_EQ (tile.shownCaption, slider.getTextFromValue (0.5));
    EXPECT_EQ (rgbAt (hovered, 4, 70), rgb (wek::ui::square::panelBackground));

    // An inverting ancestor swaps the two.
    environment.moveMouse ({ -100, -100 });
    renderAt (tile);
    environment.advance (100);
    panel.getProperties().set (wek::ui::square::invertShowProperty, true);
    renderAt (tile);
    EXPECT_EQ (tile.shownCaption, slider.getTextFromValue (0.5));
    hover ({ 40, 50 });
    renderAt (tile);
    EXPECT_EQ (tile.shownCaption, "CAPTION");

    // A two-state ON/OFF tile always shows its caption, even hovered under the inverting panel.
    tile.setStepCount (2);
    tile.valueText = [] { return juce::String ("off"); };
    renderAt (tile);
    EXPECT_EQ (tile.shownCaption, "CAPTION");
}

TEST_F (TilePainting, PressedTwoStateTilePreviewsTheToggleAndAHoldPromptsReset)
{
    slider.setRange (0.0, 1.0, 1.0);
    slider.setValue (0.0);
    tile.setStepCount (2);
    tile.onReset = [] {};
    Pointer pointer (environment, tile);
    pointer.press ({ 40, 50 });
    const auto pressed = renderAt (tile);
    // The thumb stands at the far end (x 3 + 61 .. 77), white while active.
    EXPECT_EQ (rgbAt (pressed, 70, 9), 0xffffffu);
    EXPECT_NE (rgbAt (pressed, 9, 9), 0xffffffu);
    EXPECT_EQ (rgbAt (pressed, 4, 74), 0xffffffu);   // the caption area while pressed

    environment.advance (500);
    ASSERT_TRUE (tile.holdTimer.armed);
    const auto prompt = renderAt (tile);
    EXPECT_EQ (rgbAt (prompt, 4, 70), rgb (wek::ui::square::panelBackground));
    EXPECT_NE (rgbAt (prompt, 70, 9), 0xffffffu);   // the thumb is back at the value
    pointer.release ({ 40, 50 });
}

TEST_F (TilePainting, MarkedTileKeepsItsWhiteFrameDisabledOrPrompting)
{
    tile.isMarked = [] { return true; };
    EXPECT_EQ (rgbAt (renderAt (tile), 0, 40), 0xffffffu);
    tile.setInteractionEnabled (false);
    const auto disabled = renderAt (tile);
    EXPECT_EQ (rgbAt (disabled, 0, 40), 0xffffffu);
    EXPECT_EQ (rgbAt (disabled, 4, 74), rgb (wek::ui::square::disabled));
    tile.isMarked = [] { return false; };
    EXPECT_EQ (rgbAt (renderAt (tile), 0, 40), rgb (wek::ui::light));

    // The dock's drag highlights the caption area white without hover.
    tile.setInteractionEnabled (true);
    tile.getProperties().set ("arrangementDragging", true);
    EXPECT_EQ (rgbAt (renderAt (tile), 4, 74), 0xffffffu);
}

/** Plain boxes in a window whose range markers the window paints. */
struct RangeMarkers : ::testing::Test
{
    wek::ui::SimulatedUiEnvironment environment;
    SimulatedWindow screen { environment, { 0, 0, 300, 200 } };
    juce::Slider slider;

    RangeMarkers()
    {
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5);
    }

    juce::Image markers()
    {
        auto image = filledImage (300, 200, juce::Colours::black);
        juce::Graphics g (image);
        NumericValueBox::paintRangeIndicators (g, screen.window);
        return image;
    }

    /** The bounding box of the pixels of a colour. */
    static juce::Rectangle<int> pixelsOf (const juce::Image& image, juce::Colour colour)
    {
        juce::Rectangle<int> found;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
        return found;
    }
};

TEST_F (RangeMarkers, BarStraddlesTheTopEdgeAndSquareSitsInsideAnEightyPixelBox)
{
    NumericValueBox wide (slider), square80 (slider);
    screen.add (wide, { 20, 40, 60, 24 });
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (48, 36, 4, 8));
    screen.window.removeChildComponent (&wide);

    screen.add (square80, { 100, 100, 80, 80 });
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (134, 104, 12, 12));

    square80.setInteractionEnabled (false);
    const auto disabled = markers();
    EXPECT_TRUE (pixelsOf (disabled, wek::ui::white).isEmpty());
    EXPECT_EQ (pixelsOf (disabled, wek::ui::light), juce::Rectangle<int> (134, 104, 12, 12));

    // No marker for tiles, hidden ranges, empty ranges or boxes narrower than 4 px.
    square80.setInteractionEnabled (true);
    square80.setRangeVisible (false);
    EXPECT_TRUE (pixelsOf (markers(), wek::ui::white).isEmpty());
    square80.setRangeVisible (true);
    square80.setSquareStyle ([] { return juce::String ("T"); });
    EXPECT_TRUE (pixelsOf (markers(), wek::ui::white).isEmpty());
    square80.setSquareStyle (nullptr);
    square80.setBounds (100, 100, 3, 20);
    EXPECT_TRUE (pixelsOf (markers(), wek::ui::white).isEmpty());
}

TEST_F (RangeMarkers, ScrolledOutOrOccludedBoxesShowNone)
{
    juce::Viewport viewport;
    juce::Component content;
    NumericValueBox inside (slider);
    content.setSize (200, 400);
    content.addAndMakeVisible (inside);
    inside.setBounds (20, 40, 60, 24);
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (false, false);
    screen.add (viewport, { 0, 50, 200, 100 });

    // In view: the bar reaches 4 px above the box, beyond the viewport's top when it must.
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (48, 86, 4, 8));
    viewport.setViewPosition (0, 40);   // the box's top on the viewport's: the bar still shows whole
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (48, 46, 4, 8));
    viewport.setViewPosition (0, 41);   // the top is scrolled out: no marker
    EXPECT_TRUE (pixelsOf (markers(), wek::ui::white).isEmpty());
    viewport.setViewPosition (0, 0);

    // A pop-up's panel carrying the occluder property hides what it covers.
    juce::Component popup, panel;
    panel.getProperties().set ("rangeIndicatorOccluder", true);
    popup.addAndMakeVisible (panel);
    panel.setBounds (40, 80, 10, 50);
    screen.add (popup, { 0, 0, 300, 200 });
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (50, 86, 2, 8));
    panel.setVisible (false);
    EXPECT_EQ (pixelsOf (markers(), wek::ui::white), juce::Rectangle<int> (48, 86, 4, 8));
}
} // namespace
