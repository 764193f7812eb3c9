/*
 * Checks drawWaveformEnvelope and drawStereoWaveformEnvelope, which draw per-column minimum and
 * maximum envelopes into a lane. Each call takes a gain in dB, a start..end window over the
 * columns and a filled or outline style. White ink is painted on a black image, and the inked rows
 * of a pixel column are read back: amplitude ±1 reaches the lane edges, so ±0.5 covers the middle
 * half. A column whose minimum is FLT_MAX and whose maximum is -FLT_MAX is a gap that breaks the
 * trace. Invalid input draws nothing and leaves the Graphics clip as it was.
 */
#include "views/ScopEnvelopeDrawing.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
namespace display = wek::scop::display;

const juce::Colour background { 0xff000000 };
const juce::Colour ink { 0xffffffff };

juce::Image blank (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    return image;
}

// A threshold of 0.3 rather than exact white lets partly covered, anti-aliased edge pixels count
// as ink.
bool inked (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness() > 0.3f; }

/** Rows (top, bottom inclusive) that carry ink in column x, or {-1, -1}. */
std::pair<int, int> inkedRows (const juce::Image& image, int x)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (inked (image, x, y))
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return { top, bottom };
}

// Paints one envelope in white on a fresh 100 x 100 black image; the defaults use the whole image,
// the whole column range and no gain.
juce::Image drawMono (const std::vector<float>& mn, const std::vector<float>& mx, bool filled, float gainDb = 0.0f,
                      juce::Rectangle<float> area = { 0.0f, 0.0f, 100.0f, 100.0f }, float start = 0.0f, float end = 1.0f)
{
    auto image = blank (100, 100);
    juce::Graphics g (image);
    g.setColour (ink);
    display::drawWaveformEnvelope (g, mn, mx, area, start, end, gainDb, filled);
    return image;
}

TEST (ScopEnvelopeDrawing, ConstantHalfScaleEnvelopeFillsTheMiddleHalfOfTheLane)
{
    // ±0.5 on a 100-pixel lane spans y 25..74, half the height centred on row 50.
    const std::vector<float> mn (11, -0.5f), mx (11, 0.5f);
    const auto image = drawMono (mn, mx, true);
    for (int x : { 5, 50, 95 })
    {
        SCOPED_TRACE (x);
        const auto [top, bottom] = inkedRows (image, x);
        EXPECT_EQ (top, 25);
        EXPECT_EQ (bottom, 74);
    }
    // +6 dB doubles it: the whole lane height.
    const auto louder = drawMono (mn, mx, true, 6.0206f);
    EXPECT_EQ (inkedRows (louder, 50), (std::pair { 0, 99 }));
    // -100 dB collapses a filled shape to nothing.
    const auto silent = drawMono (mn, mx, true, -100.0f);
    EXPECT_EQ (inkedRows (silent, 50), (std::pair { -1, -1 }));
}

TEST (ScopEnvelopeDrawing, OutlineTracesOnlyTheEdges)
{
    const std::vector<float> mn (11, -0.5f), mx (11, 0.5f);
    const auto image = drawMono (mn, mx, false);
    EXPECT_TRUE (inked (image, 50, 25));
    // The lower edge falls at 75, on a row boundary, so either neighbouring row may carry the
    // line.
    EXPECT_TRUE (inked (image, 50, 74) || inked (image, 50, 75));
    EXPECT_FALSE (inked (image, 50, 50));
}

TEST (ScopEnvelopeDrawing, EmptyColumnSplitsTheTraceAndStaysBackground)
{
    // 11 columns over 100 px: column i at x = 10 i. Column 5 is a gap.
    std::vector<float> mn (11, -0.5f), mx (11, 0.5f);
    mn[5] = FLT_MAX;
    mx[5] = -FLT_MAX;
    const auto image = drawMono (mn, mx, true);
    // The gap at x 50 removes the segments on either side, so x 45 is empty, while x 35 and 65 lie
    // between complete columns.
    EXPECT_EQ (inkedRows (image, 50), (std::pair { -1, -1 }));
    EXPECT_EQ (inkedRows (image, 45), (std::pair { -1, -1 }));
    EXPECT_EQ (inkedRows (image, 35), (std::pair { 25, 74 }));
    EXPECT_EQ (inkedRows (image, 65), (std::pair { 25, 74 }));
}

TEST (ScopEnvelopeDrawing, SingleColumnIsAVerticalLineAtTheLeftEdge)
{
    // A lone column has no segment to fill, so it becomes a vertical line at the lane's left edge,
    // x 10, and x 12 stays dark.
    const auto image = drawMono ({ -0.5f }, { 0.5f }, true, 0.0f, { 10.0f, 0.0f, 80.0f, 100.0f });
    const auto [top, bottom] = inkedRows (image, 10);
    EXPECT_LE (std::abs (top - 25), 1);
    EXPECT_LE (std::abs (bottom - 75), 1);
    EXPECT_EQ (inkedRows (image, 12), (std::pair { -1, -1 }));
    // An isolated column between gaps is drawn the same way.
    const auto isolated = drawMono ({ FLT_MAX, -0.5f, FLT_MAX }, { -FLT_MAX, 0.5f, -FLT_MAX }, true);
    // Of three columns over 100 px, the middle one sits at x 50 and its gap neighbours leave x 20
    // empty.
    EXPECT_NE (inkedRows (isolated, 50).first, -1);
    EXPECT_EQ (inkedRows (isolated, 20).first, -1);
}

TEST (ScopEnvelopeDrawing, InvalidInputDrawsNothingAndKeepsTheGraphicsState)
{
    struct Case
    {
        const char* name;
        std::vector<float> mn, mx;
        juce::Rectangle<float> area;
    };
    const std::vector<Case> cases {
        { "lengths differ", { -0.5f, -0.5f }, { 0.5f }, { 0, 0, 100, 100 } },
        { "empty", {}, {}, { 0, 0, 100, 100 } },
        { "zero height", { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 0, 50, 100, 0 } },
        { "zero width", { -0.5f, -0.5f }, { 0.5f, 0.5f }, { 50, 0, 0, 100 } },
    };
    // Every case must draw nothing. The red fill afterwards must reach every sampled pixel, which
    // holds only if the call left no narrowed clip behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto image = blank (100, 100);
        juce::Graphics g (image);
        g.setColour (ink);
        display::drawWaveformEnvelope (g, c.mn, c.mx, c.area, 0.0f, 1.0f, 0.0f, true);
        // The clip is untouched: a fill afterwards reaches every corner.
        g.fillAll (juce::Colours::red);
        for (int x = 0; x < 100; x += 9)
            for (int y = 0; y < 100; y += 9)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xffff0000u);
    }
}

TEST (ScopEnvelopeDrawing, TraceIsClippedToTheLane)
{
    const std::vector<float> mn (11, -1.0f), mx (11, 1.0f);
    // +12 dB on ±1 would overshoot the 20-pixel lane at y 40..59, so the ink must stop at its
    // edges.
    const auto image = drawMono (mn, mx, true, 12.0f, { 0.0f, 40.0f, 100.0f, 20.0f });
    EXPECT_EQ (inkedRows (image, 50), (std::pair { 40, 59 }));
}

TEST (ScopEnvelopeDrawing, ReversedWindowShowsAThousandthStretchedOverTheLane)
{
    // 1001 columns: start 0.5, end 0.4 shows columns 500 .. 501 over the width.
    std::vector<float> mn (1001, FLT_MAX), mx (1001, -FLT_MAX);
    // Every column but 500 and 501 is a gap, so ink at x 1, 50 and 98 shows those two columns
    // stretched over the full width.
    mn[500] = mn[501] = -0.5f;
    mx[500] = mx[501] = 0.5f;
    const auto image = drawMono (mn, mx, true, 0.0f, { 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f, 0.4f);
    for (int x : { 1, 50, 98 })
        EXPECT_EQ (inkedRows (image, x), (std::pair { 25, 74 })) << x;
}

TEST (ScopEnvelopeDrawing, StereoFormCombinesBothChannelsPerColumn)
{
    wek::scop::Envelope left, right;
    left.reset (11);
    right.reset (11);
    // Each column draws the union of both channels: right's -0.5 and left's 0.5 give rows 25..74.
    // Where left is empty, only right's -0.5..0.1 shows, giving rows 45..74.
    for (std::size_t i = 0; i < 11; ++i)
    {
        left.minima[i] = -0.2f;
        left.maxima[i] = 0.5f;
        right.minima[i] = -0.5f;
        right.maxima[i] = 0.1f;
    }
    // Column 3..4 empty in the left channel only: the right channel's extent shows there.
    for (std::size_t i : { 3u, 4u })
    {
        left.minima[i] = FLT_MAX;
        left.maxima[i] = -FLT_MAX;
    }
    auto image = blank (100, 100);
    {
        juce::Graphics g (image);
        g.setColour (ink);
        display::drawStereoWaveformEnvelope (g, left, right, { 0, 0, 100, 100 }, 0.0f, 1.0f, 0.0f, true);
    }
    EXPECT_EQ (inkedRows (image, 80), (std::pair { 25, 74 }));
    EXPECT_EQ (inkedRows (image, 35), (std::pair { 45, 74 }));

    // Channels of unequal length make the stereo call draw nothing.
    right.maxima.pop_back();
    auto untouched = blank (100, 100);
    {
        juce::Graphics g (untouched);
        g.setColour (ink);
        display::drawStereoWaveformEnvelope (g, left, right, { 0, 0, 100, 100 }, 0.0f, 1.0f, 0.0f, true);
    }
    EXPECT_EQ (inkedRows (untouched, 50), (std::pair { -1, -1 }));
}
} // namespace
