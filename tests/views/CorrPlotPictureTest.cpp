#include "views/CorrPlotPicture.h"

#include <gtest/gtest.h>

namespace
{
using wek::corr::display::CorrPlotPicture;

constexpr float plotWidth = 300.0f, plotHeight = 160.0f;

/** A plot of two filled curves as the correlation view lays them out: a point per column at its
    centre (the first at the left edge), wandering heights from a fixed seed. */
CorrPlotPicture::Scene wanderingScene (int seed)
{
    CorrPlotPicture::Scene scene;
    scene.width = plotWidth;
    scene.height = plotHeight;
    scene.background = juce::Colour (0xff202020);
    scene.filled = true;
    scene.curveCount = 2;
    scene.curves[0].stroke = juce::Colour (0xffe04040);
    scene.curves[0].fill = juce::Colour (0xff703030); // opaque: written
    scene.curves[1].stroke = juce::Colour (0xff40e040);
    scene.curves[1].fill = juce::Colour (0x8040e040); // translucent: blended
    juce::Random random (seed);
    for (auto& curve : scene.curves)
    {
        auto y = plotHeight * random.nextFloat();
        for (int j = 0; j < (int) plotWidth; ++j)
        {
            y = juce::jlimit (0.0f, plotHeight, y + (random.nextFloat() - 0.5f) * 24.0f);
            curve.points.push_back ({ j == 0 ? 0.0f : (float) j + 0.5f, y });
        }
    }
    return scene;
}

/** The scene with the heights of both curves replaced from one column to another. */
CorrPlotPicture::Scene movedBetween (CorrPlotPicture::Scene scene, int from, int to, int seed)
{
    const auto other = wanderingScene (seed);
    for (std::size_t k = 0; k < 2; ++k)
        for (auto i = from; i < to; ++i)
            scene.curves[k].points[(std::size_t) i].y = other.curves[k].points[(std::size_t) i].y;
    return scene;
}

std::vector<juce::Point<int>> differingPixels (const juce::Image& a, const juce::Image& b)
{
    std::vector<juce::Point<int>> found;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                found.push_back ({ x, y });
    return found;
}

/** An update after the curves moved draws only where they moved, in a small share of the picture,
    and leaves the same pixels as a picture drawn whole; an update with nothing changed draws
    nothing, and a changed colour draws everything. At the scales a display has. */
TEST (CorrPlotPicture, UpdatesDrawOnlyWhatMovedAndLeaveTheWholePicture)
{
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto first = wanderingScene (1);
        CorrPlotPicture picture;
        picture.update (first, scale);
        const auto all = (std::int64_t) picture.getImage().getWidth() * picture.getImage().getHeight();
        EXPECT_EQ (picture.getPixelsDrawnLastUpdate(), all);

        picture.update (first, scale);
        EXPECT_EQ (picture.getPixelsDrawnLastUpdate(), 0);

        auto later = movedBetween (first, 120, 150, 2);
        picture.update (later, scale);
        EXPECT_GT (picture.getPixelsDrawnLastUpdate(), 0);
        EXPECT_LT (picture.getPixelsDrawnLastUpdate(), all / 8) << "30 of 300 columns moved";
        CorrPlotPicture whole;
        whole.update (later, scale);
        EXPECT_TRUE (differingPixels (picture.getImage(), whole.getImage()).empty());

        later = movedBetween (later, 0, 300, 3); // everything moves
        picture.update (later, scale);
        whole.update (later, scale);
        EXPECT_TRUE (differingPixels (picture.getImage(), whole.getImage()).empty());

        later.curves[1].fill = later.curves[1].fill.withAlpha ((juce::uint8) 0x40);
        picture.update (later, scale);
        EXPECT_EQ (picture.getPixelsDrawnLastUpdate(), all);
        whole.update (later, scale);
        EXPECT_TRUE (differingPixels (picture.getImage(), whole.getImage()).empty());
    }
}

/** Every pixel in which the pictures of two frames differ lies inside the areas the view repaints
    for the change, at any scale. */
TEST (CorrPlotPicture, ChangedAreasHoldEveryChangedPixel)
{
    const auto before = wanderingScene (4);
    struct Case
    {
        const char* what;
        int from, to;
    };
    for (const auto& c : { Case { "a narrow band", 200, 204 }, Case { "the left edge", 0, 3 }, Case { "the right edge", 296, 300 },
                           Case { "everything", 0, 300 } })
    {
        SCOPED_TRACE (c.what);
        const auto after = movedBetween (before, c.from, c.to, 5);
        juce::RectangleList<int> areas;
        CorrPlotPicture::addChangedAreas (before, after, areas, 16);
        if (c.to - c.from < 10)
            EXPECT_LT (areas.getBounds().getWidth(), 40);
        for (const auto scale : { 1.0f, 1.5f, 2.0f })
        {
            CorrPlotPicture a, b;
            a.update (before, scale);
            b.update (after, scale);
            const auto changed = differingPixels (a.getImage(), b.getImage());
            EXPECT_FALSE (changed.empty());
            const auto inside = [&areas] (juce::Point<float> centre)
            {
                for (const auto& area : areas)
                    if (area.toFloat().contains (centre))
                        return true;
                return false;
            };
            for (const auto p : changed)
                ASSERT_TRUE (inside (juce::Point<float> ((float) p.x + 0.5f, (float) p.y + 0.5f) / scale))
                    << scale << ": " << p.x << "," << p.y;
        }
    }
}
} // namespace
