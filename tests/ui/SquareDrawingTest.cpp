#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/SquareDrawing.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using wek::test::isInk;
using wek::test::rgbAt;

const juce::Rectangle<int> twoLineArea { 0, 0, 80, 44 };

TEST (SquareCaption, BreaksHyphensAndLongTextsAtTheMostEvenGap)
{
    struct Case
    {
        const char* caption;
        juce::Rectangle<int> area;
        const char* laidOut;
    };
    const std::array<Case, 12> cases { {
        { "low-cut", twoLineArea, "LOW\nCUT" },                 // hyphenated: always two lines when room
        { "GAIN -12", twoLineArea, "GAIN\n-12" },               // minus sign kept, still broken
        { "-HI", twoLineArea, "-HI" },                          // leading hyphen: not hyphenated
        { "10-20", twoLineArea, "10-20" },                      // no letters: hyphens kept, one word
        { "L TO R", { 0, 0, 40, 44 }, "L TO R" },               // never broken
        { "LOW-CUT", { 0, 0, 80, 22 }, "LOW CUT" },             // one line only
        { "FFT SIZE", twoLineArea, "FFT SIZE" },                // fits: one line
        { "SPECTRUM SLOPE DB", twoLineArea, "SPECTRUM\nSLOPE DB" },
        { "A VERY LONGWORD", twoLineArea, "A VERY\nLONGWORD" },   // first k with the smallest wider half
        { "  padded\r\rcap  ", { 0, 0, 120, 44 }, "PADDED  CAP" },
        { "one\ntwo\nthree", twoLineArea, "ONE\nTWO\nTHREE" },   // explicit lines kept (two drawn)
        { "\xd1\x81\xd1\x80\xd0\xb5\xd0\xb7-\xd1\x8f", twoLineArea, "\xd0\xa1\xd0\xa0\xd0\x95\xd0\x97\n\xd0\xaf" },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        EXPECT_EQ (wek::ui::square::layOutCaption (juce::String::fromUTF8 (c.caption), c.area), juce::String::fromUTF8 (c.laidOut));
    }
}

/** Rows of an image that hold ink inside an area. */
std::vector<int> inkRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    std::vector<int> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isInk (image, x, y, background))
            {
                rows.push_back (y);
                break;
            }
    return rows;
}

TEST (SquareCaption, TwoLinesAreCentredInTheirAreaAndClippedToIt)
{
    auto image = wek::test::filledImage (120, 100, wek::ui::dark);
    const juce::Rectangle<int> area { 20, 20, 80, 60 };
    {
        juce::Graphics g (image);
        g.setColour (wek::ui::white);
        EXPECT_FALSE (wek::ui::square::drawCaption (g, "low-cut", area, 0.0));
    }
    const auto rows = inkRows (image, image.getBounds(), wek::ui::dark);
    ASSERT_FALSE (rows.empty());
    // The block of two 22 px lines starts at 20 + 30 - 22 = 28 and ends at 72.
    EXPECT_GE (rows.front(), 28);
    EXPECT_LE (rows.back(), 72);
    // A gap of rows without ink separates the lines.
    bool gap = false;
    for (size_t i = 1; i < rows.size(); ++i)
        gap = gap || rows[i] - rows[i - 1] > 1;
    EXPECT_TRUE (gap);
    // The text colour reaches full white somewhere.
    bool white = false;
    for (int y = 0; y < 100 && ! white; ++y)
        for (int x = 0; x < 120 && ! white; ++x)
            white = rgbAt (image, x, y) == 0xffffffu;
    EXPECT_TRUE (white);
    // Nothing outside the area.
    for (int x = 0; x < 120; ++x)
        for (int y : { 19, 80 })
            EXPECT_FALSE (isInk (image, x, y, wek::ui::dark));

    juce::Graphics g (image);
    EXPECT_FALSE (wek::ui::square::drawCaption (g, "X", { 0, 0, 0, 10 }, 0.0));
    EXPECT_TRUE (wek::ui::square::drawCaption (g, "AN UNBREAKABLECAPTIONWORD", area, 0.0));
}

struct RailCase
{
    double value;
    bool enabled, active, hovered, marked;
    juce::Colour thumb;
    int thumbX;   // relative to the tile
};

TEST (SquareRail, TrackAndThumbWhereAndInTheColourOfTheState)
{
    const juce::Rectangle<int> tile { 10, 20, 80, 80 };
    // inner width 74: the thumb runs from x + 3 to x + 3 + 61.
    const std::array<RailCase, 9> cases { {
        { 0.0, true, false, false, false, wek::ui::light, 3 },
        { 1.0, true, false, false, false, wek::ui::light, 64 },
        { 0.6, true, true, false, false, wek::ui::white, 40 },   // 36.6 rounds to 37
        { -2.0, true, false, true, false, wek::ui::square::panelBackground, 3 },
        { 7.0, true, true, true, false, wek::ui::white, 64 },
        { 0.25, false, false, false, false, wek::ui::square::disabled, 18 },
        { 0.25, false, true, true, true, wek::ui::white, 18 },   // marked shows white even disabled
        { 0.75, true, false, false, true, wek::ui::white, 49 },
        { 0.1, false, false, true, false, wek::ui::square::disabled, 9 },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.value << " e" << c.enabled << " a" << c.active << " h" << c.hovered << " m" << c.marked);
        auto image = wek::test::filledImage (100, 110, wek::ui::dark);
        {
            juce::Graphics g (image);
            wek::ui::square::paintRail (g, tile, c.value, c.enabled, c.active, c.hovered, c.marked);
        }
        const auto expectedX = tile.getX() + 3 + juce::roundToInt (juce::jlimit (0.0, 1.0, c.value) * 61.0);
        EXPECT_EQ (expectedX - tile.getX(), c.thumbX);
        const auto thumb = wek::ui::square::railThumbBounds (tile, c.value);
        EXPECT_EQ (thumb, juce::Rectangle<int> (expectedX, 23, 13, 13));
        // The thumb's corners and centre in its colour, the pixels beside it not.
        for (auto p : { thumb.getTopLeft(), thumb.getBottomRight() - juce::Point<int> (1, 1), thumb.getCentre() })
            EXPECT_EQ (rgbAt (image, p.x, p.y), c.thumb.getARGB() & 0xffffffu);
        EXPECT_NE (rgbAt (image, thumb.getX() - 1, thumb.getY()), c.thumb.getARGB() & 0xffffffu);
        EXPECT_NE (rgbAt (image, thumb.getRight(), thumb.getBottom() - 1), c.thumb.getARGB() & 0xffffffu);
        // The track away from the thumb.
        const int trackX = thumb.getX() > 40 ? 14 : 85;
        if (c.marked)
        {
            EXPECT_EQ (rgbAt (image, trackX, 28), 0xffffffu);
            EXPECT_EQ (rgbAt (image, trackX, 29), 0xffffffu);
        }
        else
        {
            EXPECT_EQ (rgbAt (image, trackX, 29), wek::ui::light.getARGB() & 0xffffffu);
            EXPECT_EQ (rgbAt (image, trackX, 28), wek::ui::dark.getARGB() & 0xffffffu);
        }
        EXPECT_EQ (rgbAt (image, trackX, 30), wek::ui::dark.getARGB() & 0xffffffu);
        EXPECT_EQ (rgbAt (image, 12, 29), wek::ui::dark.getARGB() & 0xffffffu);   // left of x + 3
        EXPECT_EQ (rgbAt (image, 87, 29), wek::ui::dark.getARGB() & 0xffffffu);   // right of the inner width
    }
}

/** Draws embedded button text and returns the image and the ink bounds. */
juce::Rectangle<int> embeddedInk (const juce::String& text, juce::Rectangle<int> area, bool fit, juce::Image* out = nullptr)
{
    auto image = wek::test::filledImage (120, 40, juce::Colours::black);
    {
        juce::Graphics g (image);
        wek::ui::square::drawEmbeddedButtonText (g, text, area, juce::Colours::white, fit);
    }
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (isInk (image, x, y, juce::Colours::black))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink = any ? ink.getUnion (pixel) : pixel;
                any = true;
            }
    if (out != nullptr)
        *out = image;
    return ink;
}

TEST (SquareEmbeddedText, CapitalsFillTheInnerHeight)
{
    wek::ui::SimulatedUiEnvironment environment;
    const juce::Rectangle<int> area { 10, 10, 30, 12 };
    const auto ink = embeddedInk ("SL", area, false);
    // Capitals span the inner height (10 px from y 11), give or take the antialiased edge.
    EXPECT_NEAR (ink.getY(), 11, 1);
    EXPECT_NEAR (ink.getBottom(), 21, 1);
    // Centred horizontally inside the inner area.
    EXPECT_NEAR ((ink.getX() + ink.getRight()) * 0.5, 25.0, 1.0);

    EXPECT_TRUE (embeddedInk ("SL", { 10, 10, 2, 12 }, false).isEmpty());
    EXPECT_TRUE (embeddedInk ("   ", area, false).isEmpty());
}

TEST (SquareEmbeddedText, FitShrinksToTheWidthWhileTooWideTextScrolls)
{
    wek::ui::SimulatedUiEnvironment environment;
    const juce::Rectangle<int> area { 10, 10, 30, 12 };
    juce::Image first, later;
    const auto fitted = embeddedInk ("SLOT 12", area, true, &first);
    EXPECT_GE (fitted.getX(), 11);
    EXPECT_LE (fitted.getRight(), 39);
    environment.advance (500);
    embeddedInk ("SLOT 12", area, true, &later);
    EXPECT_TRUE (first.getPixelAt (20, 16) == later.getPixelAt (20, 16));

    juce::Image a, b;
    const auto scrolling = embeddedInk ("SLOT 12", area, false, &a);
    EXPECT_GE (scrolling.getX(), 11);   // clipped to the inner area
    EXPECT_LE (scrolling.getRight(), 39);
    environment.advance (250);   // 6 px at 24 px per second
    embeddedInk ("SLOT 12", area, false, &b);
    int differing = 0;
    for (int y = 11; y < 21; ++y)
        for (int x = 11; x < 39; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10);
}
} // namespace
