/*
 * Tests scrolling text from drawLoopingText by rendering it white on black and comparing ink
 * column by column. It also checks marqueeOffset's timing and scheduleMarqueeRepaint's single
 * pending call. render draws into the area (10, 5, width, 22) and can report whether
 * drawLoopingText scrolled. columnsEqual allows brightness differences up to 0.02, so antialiased
 * edges of equal frames still match.
 */
#include "ui/Font.h"
#include "ui/Marquee.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::isInk;

constexpr int imageWidth = 300, imageHeight = 40;

/** Draws a text white on black into (10, 5, width, 22) at a time; returns the image. */
juce::Image render (const juce::String& text, int width, double time, bool leadIn, bool* marquee = nullptr,
                    juce::Justification justification = juce::Justification::centredLeft)
{
    auto image = wek::test::filledImage (imageWidth, imageHeight, juce::Colours::black);
    juce::Graphics g (image);
    const auto font = wek::ui::makeFont();
    g.setFont (font);
    g.setColour (juce::Colours::white);
    const auto result = wek::ui::drawLoopingText (g, text, { 10, 5, width, 22 }, font, justification, time, leadIn);
    // drawLoopingText's result, true when the text scrolls, is stored only when a flag pointer is
    // given.
    if (marquee != nullptr)
        *marquee = result;
    return image;
}

/** The first column with ink, or -1. */
int firstInkColumn (const juce::Image& image)
{
    // Scans columns left to right, each one top to bottom, so the leftmost column with any ink is
    // returned.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (isInk (image, x, y, juce::Colours::black))
                return x;
    return -1;
}

bool columnsEqual (const juce::Image& a, int xa, const juce::Image& b, int xb)
{
    for (int y = 0; y < imageHeight; ++y)
        if (std::abs (a.getPixelAt (xa, y).getBrightness() - b.getPixelAt (xb, y).getBrightness()) > 0.02f)
            return false;
    return true;
}

TEST (Marquee, OffsetRunsAt32PxPerSecondAndWrapsAfterTheLeadIn)
{
    struct Case
    {
        double time;
        float lead, loop, offset;
    };
    // Past the lead, the offset is time times 32 px minus the lead, wrapped into the loop width;
    // before that it is negative. With lead 20 at 4.0 s, 128 - 20 = 108 wraps to 8; at 0.5 s, 16 -
    // 20 = -4.
    const std::array<Case, 7> cases { {
        { 0.0, 0.0f, 100.0f, 0.0f },
        { 1.0, 0.0f, 100.0f, 32.0f },
        { 3.5, 0.0f, 100.0f, 12.0f },    // 112 wraps to 12
        { 0.0, 20.0f, 100.0f, -20.0f },  // lead-in stands still, shifted right
        { 0.5, 20.0f, 100.0f, -4.0f },
        { 0.625, 20.0f, 100.0f, 0.0f },  // starts moving after lead / 32 s
        { 4.0, 20.0f, 100.0f, 8.0f },
    } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (wek::ui::marqueeOffset (c.time, c.lead, c.loop), c.offset) << c.time;
}

TEST (Marquee, ATextAsWideAsItsAreaStandsStillOnePixelLessScrolls)
{
    const juce::String text ("WIDE LABEL");
    const auto width = wek::ui::measuredTextWidth (text, wek::ui::makeFont());
    bool marquee = true;
    // At exactly its measured width the text fits and stands still; right-justified, its ink still
    // starts at or after the area's left edge at x 10.
    const auto still = render (text, width, 0.0, false, &marquee, juce::Justification::centredRight);
    EXPECT_FALSE (marquee);
    EXPECT_GE (firstInkColumn (still), 10);
    bool scrolls = false;
    render (text, width - 1, 0.0, false, &scrolls);
    EXPECT_TRUE (scrolls);
    // An empty text draws nothing and does not scroll.
    EXPECT_FALSE (render ({}, 100, 0.0, false, &marquee).getPixelAt (0, 0).getBrightness() > 0.0f);
    EXPECT_FALSE (marquee);
}

TEST (Marquee, FramesAreTheTextShiftedLeftAndRepeatWithTheSeparator)
{
    const juce::String text ("A LONG CAPTION");
    const auto font = wek::ui::makeFont();
    // One text copy plus the separator: the distance after which a frame repeats.
    const auto loop = wek::ui::measuredTextWidth (text + " :: ", font);
    const int width = 120;

    const auto t0 = render (text, width, 0.0, false);
    const auto t1 = render (text, width, 0.25, false);          // 8 px further
    // At loop / 32 s the offset wraps back to 0, so this frame equals t0.
    const auto period = render (text, width, loop / 32.0, false);

    // Inside the area, frame t1 at x equals frame t0 at x + 8; nothing is drawn outside the area.
    for (int x = 10; x < 10 + width - 8; ++x)
        EXPECT_TRUE (columnsEqual (t1, x, t0, x + 8)) << x;
    for (int x = 10; x < 10 + width; ++x)
        EXPECT_TRUE (columnsEqual (period, x, t0, x)) << x;
    for (int y = 0; y < imageHeight; ++y)
    {
        // Columns 9 and 10 + width lie just outside the area on either side and stay unlit.
        EXPECT_FALSE (isInk (t0, 9, y, juce::Colours::black));
        EXPECT_FALSE (isInk (t0, 10 + width, y, juce::Colours::black));
    }

    // The seam: when the end of the text reaches the left edge, the separator follows at the
    // text's natural advance and the text begins again one loop width after the first copy.
    const auto textWidth = wek::ui::measuredTextWidth (text, font);
    // At textWidth / 32 s the offset equals the text's width, so the first copy ends exactly at
    // the area's left edge.
    const auto seam = render (text, width, textWidth / 32.0, false);
    const auto start = 10.0f - static_cast<float> (textWidth);
    auto expected = wek::test::filledImage (imageWidth, imageHeight, juce::Colours::black);
    {
        juce::Graphics g (expected);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        const auto advance = font.getStringWidthFloat ("0");
        // The separator starts after the character count times the single-character advance. The
        // second copy starts one loop width after the first.
        g.drawText (" :: ", juce::Rectangle<float> (start + advance * static_cast<float> (text.length()), 5.0f, 200.0f, 22.0f),
                    juce::Justification::centredLeft, false);
        g.drawText (text, juce::Rectangle<float> (start + static_cast<float> (loop), 5.0f, 400.0f, 22.0f),
                    juce::Justification::centredLeft, false);
    }
    for (int x = 10; x < 10 + width; ++x)
        EXPECT_TRUE (columnsEqual (seam, x, expected, x)) << x;
}

TEST (Marquee, LeadInStartsAQuarterOfTheAreaToTheRight)
{
    const juce::String text ("A LONG CAPTION");
    const int width = 120;
    const auto plain = render (text, width, 0.0, false);
    const auto led = render (text, width, 0.0, true);
    // The lead-in moves the first ink right by a quarter of the area: 120 / 4 = 30 px.
    EXPECT_EQ (firstInkColumn (led) - firstInkColumn (plain), width / 4);
    // Still until lead / 32 s have passed.
    const auto later = render (text, width, (width * 0.25) / 32.0, true);
    EXPECT_EQ (firstInkColumn (later), firstInkColumn (plain));
}

TEST (Marquee, RepaintIsScheduledOnceAndNeverOutlivesItsComponent)
{
    wek::ui::SimulatedUiEnvironment environment;
    wek::test::SimulatedWindow screen (environment);
    auto component = std::make_unique<juce::Component>();
    screen.add (*component, { 0, 0, 50, 20 });

    bool pending = false;
    wek::ui::scheduleMarqueeRepaint (*component, pending);
    // Calling again while pending is true queues nothing more, so one call is pending.
    wek::ui::scheduleMarqueeRepaint (*component, pending);
    EXPECT_TRUE (pending);
    EXPECT_EQ (environment.pendingCalls(), 1);
    // The call runs after 16 ms: still pending at 15 ms, cleared at 16 ms.
    environment.advance (15);
    EXPECT_TRUE (pending);
    environment.advance (1);
    EXPECT_FALSE (pending);
    EXPECT_EQ (environment.pendingCalls(), 0);

    // Hidden: nothing scheduled.
    component->setVisible (false);
    wek::ui::scheduleMarqueeRepaint (*component, pending);
    EXPECT_FALSE (pending);
    component->setVisible (true);

    // Deleted before the call runs: the call does nothing (the flag is left alone).
    wek::ui::scheduleMarqueeRepaint (*component, pending);
    component.reset();
    environment.advance (20);
    EXPECT_TRUE (pending);
    EXPECT_EQ (environment.pendingCalls(), 0);
}
} // namespace
