#include "views/CurveRaster.h"
#include "views/CurveRasterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

/** A random outline in logical coordinates over a w x h area: one to three runs of points whose x
    never goes back (steps of a whole pixel, the usual case, and of fractions, none and several),
    with level stretches, gentle and steep slopes, spikes and points outside the area. */
display::CurveShape randomShape (juce::Random& random, float w, float h)
{
    display::CurveShape shape;
    const auto runs = 1 + random.nextInt (3);
    auto x = random.nextFloat() * 8.0f - 4.0f;
    for (int run = 0; run < runs; ++run)
    {
        auto y = random.nextFloat() * h;
        const auto points = 2 + random.nextInt (60);
        for (int i = 0; i < points; ++i)
        {
            shape.outline.push_back ({ x, y });
            const auto step = random.nextInt (10);
            x += step == 0 ? 0.0f : step < 6 ? 1.0f : step < 8 ? random.nextFloat() : 1.0f + 4.0f * random.nextFloat();
            const auto move = random.nextInt (8);
            y += move == 0 ? 0.0f : move < 4 ? random.nextFloat() * 2.0f - 1.0f
                                 : move < 7 ? (random.nextFloat() * 2.0f - 1.0f) * 0.4f * h
                                            : (random.nextFloat() * 2.0f - 1.0f) * 1.2f * h;
        }
        shape.runEnds.push_back (shape.outline.size());
        x += random.nextFloat() * 3.0f;
    }
    return shape;
}

/** An image of random premultiplied pixels, so every blend shows. */
juce::Image randomImage (juce::Random& random, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)));
    return image;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (std::size_t) a.getWidth() * 4) != 0)
            return false;
    return true;
}

TEST (CurveRaster, GivesThePlainDrawingsBytesForRandomCurves)
{
    // The raster, single curves and batches, against the plain drawing over many random curves at
    // display scales 1, 1.5 and 2, in clips inside, across and outside the image, over random
    // pixels in translucent and opaque colours.
    juce::Random random (11);
    constexpr int w = 83, h = 61;
    for (int trial = 0; trial < 600; ++trial)
    {
        SCOPED_TRACE (trial);
        const auto scale = std::array { 1.0f, 1.5f, 2.0f }[(std::size_t) (trial % 3)];
        const auto curves = trial % 4 == 0 ? 1 + random.nextInt (6) : 1;
        std::vector<display::CurveShape> shapes;
        std::vector<display::CurveRaster::Curve> batch;
        shapes.reserve ((std::size_t) curves);
        for (int i = 0; i < curves; ++i)
        {
            shapes.push_back (randomShape (random, (float) w / scale, (float) h / scale));
            const juce::Point<float> origin (random.nextFloat() * 6.0f - 3.0f, random.nextFloat() * 6.0f - 3.0f);
            const auto clip = random.nextInt (5) == 0 ? juce::Rectangle<int> (-5, -5, w + 10, h + 10)
                                                      : juce::Rectangle<int> (random.nextInt (w) - 10, random.nextInt (h) - 10,
                                                                              random.nextInt (w + 10), random.nextInt (h + 10));
            const auto colour = juce::Colour ((juce::uint32) random.nextInt())
                                    .withAlpha (random.nextBool() ? (juce::uint8) 255 : (juce::uint8) random.nextInt (256));
            batch.push_back ({ { scale, origin, clip }, &shapes.back(), colour });
        }
        const auto stripWidth = random.nextInt (3) * 8;

        auto expected = randomImage (random, w, h);
        auto actual = expected.createCopy();
        std::vector<juce::Range<int>> expectedRows;
        {
            juce::Image::BitmapData pixels (expected, juce::Image::BitmapData::readWrite);
            for (const auto& curve : batch)
                expectedRows = wek::test::referenceCurveRaster (pixels, curve.placement, *curve.shape, curve.stroke, stripWidth);
        }
        display::CurveRaster raster;
        {
            juce::Image::BitmapData pixels (actual, juce::Image::BitmapData::readWrite);
            if (curves == 1)
                raster.draw (pixels, batch[0].placement, *batch[0].shape, batch[0].stroke, stripWidth);
            else
                raster.drawAll (pixels, batch);
        }
        ASSERT_TRUE (sameBytes (expected, actual));
        if (curves == 1)
        {
            ASSERT_EQ (raster.getStrips().size(), expectedRows.size());
            for (std::size_t i = 0; i < expectedRows.size(); ++i)
                EXPECT_EQ (raster.getStrips()[i].written, expectedRows[i]) << i;
        }
    }
}
} // namespace
