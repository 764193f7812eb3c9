#include "views/CurveRaster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace display = wek::spec::display;

/** Draws a shape's outline in opaque white on a clear 40 x 40 image; the alpha of each pixel is its
    coverage level (0..255). */
juce::Image draw (const display::CurveShape& shape, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    display::CurveRaster raster;
    raster.draw (pixels, { scale, {}, { 0, 0, 40, 40 } }, shape, juce::Colours::white);
    return image;
}

int alpha (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

display::CurveShape line (juce::Point<float> a, juce::Point<float> b)
{
    display::CurveShape shape;
    shape.outline = { a, b };
    shape.runEnds = { 2 };
    return shape;
}

TEST (CurveRaster, CoverageIsTheCoveredAreaOfEachPixel)
{
    // A level line on a row boundary covers the rows beside it half each, and nothing else.
    const auto level = draw (line ({ 0.0f, 20.0f }, { 40.0f, 20.0f }));
    for (int x = 0; x < 40; ++x)
    {
        ASSERT_NEAR (alpha (level, x, 19), 128, 1) << x;
        ASSERT_NEAR (alpha (level, x, 20), 128, 1) << x;
        ASSERT_EQ (alpha (level, x, 18), 0) << x;
        ASSERT_EQ (alpha (level, x, 21), 0) << x;
    }

    // A line 1 px thick puts sqrt (1 + slope^2) pixels of ink in each column away from its ends
    // (a 45 degree line drawn as one span per column, a steeper one as its exact band), and its
    // ends stop half a pixel beyond the segment in y: no whiskers above or below.
    struct Sloped
    {
        juce::Point<float> from, to;
        int firstColumn, lastColumn;
    };
    for (const auto& c : { Sloped { { 5.0f, 5.0f }, { 35.0f, 35.0f }, 10, 30 },
                           Sloped { { 10.0f, 5.0f }, { 20.0f, 35.0f }, 12, 18 } })
    {
        SCOPED_TRACE (testing::Message() << "slope " << (c.to.y - c.from.y) / (c.to.x - c.from.x));
        const auto slope = (double) (c.to.y - c.from.y) / (c.to.x - c.from.x);
        const auto image = draw (line (c.from, c.to));
        for (int x = c.firstColumn; x < c.lastColumn; ++x)
        {
            double ink = 0.0;
            for (int y = 0; y < 40; ++y)
                ink += alpha (image, x, y) / 255.0;
            EXPECT_NEAR (ink, std::sqrt (1.0 + slope * slope), 0.03) << x;
        }
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_EQ (alpha (image, x, 3), 0) << x;
            EXPECT_EQ (alpha (image, x, 36), 0) << x;
        }
    }


    // At twice the scale every figure is in physical pixels: the level line 2 px thick on the
    // boundary of physical rows 39 and 40 covers them fully and their neighbours not at all.
    const auto doubled = draw (line ({ 0.0f, 10.0f }, { 20.0f, 10.0f }), 2.0f);
    for (int x = 0; x < 40; ++x)
    {
        ASSERT_EQ (alpha (doubled, x, 18), 0) << x;
        ASSERT_EQ (alpha (doubled, x, 19), 255) << x;
        ASSERT_EQ (alpha (doubled, x, 20), 255) << x;
        ASSERT_EQ (alpha (doubled, x, 21), 0) << x;
    }
}

TEST (CurveRaster, DrawsNothingOutsideTheClip)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    // A steep line across the whole image, drawn into a 20 x 20 clip.
    const auto shape = line ({ 0.0f, 0.0f }, { 40.0f, 40.0f });
    display::CurveRaster raster;
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        raster.draw (pixels, { 1.0f, {}, { 10, 10, 20, 20 } }, shape, juce::Colours::white, 8);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            ASSERT_EQ (alpha (image, x, y) > 0, inside && std::abs (x - y) <= 1) << x << "," << y;
        }
    // Strips of 8 columns over the clip, each with the rows written in it.
    ASSERT_EQ (raster.getStrips().size(), 3u);
    EXPECT_EQ (raster.getStrips()[0].left, 10);
    EXPECT_EQ (raster.getStrips()[2].right, 30);
    EXPECT_EQ (raster.getStrips()[1].written.getStart(), 17);
    EXPECT_EQ (raster.getStrips()[1].written.getEnd(), 27);
}
} // namespace
