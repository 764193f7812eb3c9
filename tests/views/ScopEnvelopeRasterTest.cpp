#include "views/ScopEnvelopeRaster.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>

namespace
{
namespace display = wek::scop::display;

const juce::Colour background { 0xff666666 };
const juce::Colour ink { 0xffffffff };

/** Per-pixel comparison of two pictures of the same size. */
struct Difference
{
    int changed = 0, inked = 0, maximum = 0;
    double total = 0.0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto level = std::abs ((int) p.getRed() - (int) q.getRed());
            d.inked += q != background ? 1 : 0;
            if (level == 0)
                continue;
            ++d.changed;
            d.total += level;
            d.maximum = std::max (d.maximum, level);
        }
    return d;
}

/** A noisy envelope of `columns` columns with gaps now and then. */
wek::scop::Envelope noisyEnvelope (std::size_t columns, unsigned seed, float amplitude)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> noise (0.0f, amplitude);
    wek::scop::Envelope e;
    e.reset (columns);
    for (std::size_t i = 0; i < columns; ++i)
    {
        if (i % 97 == 41 || (i % 211 > 200 && i % 211 < 203))
            continue;
        const auto a = noise (random), b = noise (random);
        e.minima[i] = std::min (a, b);
        e.maxima[i] = std::max (a, b);
    }
    return e;
}

/** The same envelope through the general path filler and through the raster, at a scale, on an
    RGB image of the page's background. */
std::pair<juce::Image, juce::Image> drawBoth (const display::EnvelopeColumns& columns, const display::EnvelopeWindow& window,
                                              int width, int height, float scale)
{
    const auto w = (int) std::ceil ((float) width * scale), h = (int) std::ceil ((float) height * scale);
    juce::Image byPath (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    juce::Image byRaster (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    for (auto* image : { &byPath, &byRaster })
        juce::Graphics (*image).fillAll (background);
    {
        juce::Graphics g (byPath);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (ink);
        display::drawEnvelopeColumns (g, columns, window, true);
    }
    {
        juce::Image::BitmapData pixels (byRaster, juce::Image::BitmapData::readWrite);
        display::ScopEnvelopeRaster raster;
        const auto clip = window.area.toNearestInt().toFloat() * scale;
        raster.fill (pixels, columns, window, scale, clip.getSmallestIntegerContainer(), ink, background);
    }
    return { byPath, byRaster };
}

/** The raster draws what JUCE's path filler draws, up to the levels of anti-aliased edge pixels
    (the filler's edge table rounds crossings to 1/256 pixel and samples each row's crossing once,
    the raster measures exact areas): no pixel differs by more than a tenth of full scale and the
    mean difference stays below a level or two. */
TEST (ScopEnvelopeRaster, MatchesThePathFillerUpToEdgeLevels)
{
    struct Case
    {
        const char* name;
        std::size_t columns;
        float amplitude, start, end, gainDb, scale;
        juce::Rectangle<float> area;
    };
    const Case cases[] = {
        { "one column per pixel", 578, 0.3f, 0.0f, 1.0f, 0.0f, 1.0f, { 0.0f, 10.0f, 578.0f, 120.0f } },
        { "loud, clipped at the lane", 578, 0.9f, 0.0f, 1.0f, 6.0f, 1.0f, { 0.0f, 130.0f, 578.0f, 61.5f } },
        { "quiet, a few rows", 578, 0.02f, 0.0f, 1.0f, 0.0f, 1.0f, { 0.0f, 0.0f, 578.0f, 200.0f } },
        { "a window stretched", 2000, 0.4f, 0.3f, 0.42f, 0.0f, 1.0f, { 3.0f, 20.0f, 560.0f, 150.0f } },
        { "more columns than pixels", 3000, 0.4f, 0.0f, 1.0f, 0.0f, 1.0f, { 0.0f, 20.0f, 578.0f, 150.0f } },
        { "display scale 2", 300, 0.3f, 0.0f, 1.0f, 0.0f, 2.0f, { 0.0f, 5.0f, 300.0f, 90.0f } },
        { "display scale 1.25", 300, 0.3f, 0.0f, 1.0f, 0.0f, 1.25f, { 0.0f, 5.0f, 300.0f, 90.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto envelope = noisyEnvelope (c.columns, 7, c.amplitude);
        const auto [byPath, byRaster] = drawBoth (display::EnvelopeColumns::mono (envelope), { c.area, c.start, c.end, c.gainDb },
                                                  600, 220, c.scale);
        const auto d = compare (byRaster, byPath);
        EXPECT_GT (d.inked, 2000);
        EXPECT_LE (d.maximum, 24) << d.changed << " of " << d.inked << " pixels differ";
        EXPECT_LT (d.total / d.inked, 2.0) << "mean level difference per inked pixel";
    }
}
} // namespace

namespace
{
/** Filling the changing trace of a scrolling scope again and again over its own last picture (with
    the column memory) gives, at every step, exactly the picture of one fill on an empty image:
    old pixels the trace left are background again and kept pixels are the trace's. */
TEST (ScopEnvelopeRaster, ReplacingTheLastFillEqualsAFreshFill)
{
    constexpr int width = 300, height = 120;
    const juce::Rectangle<float> area { 0.0f, 10.0f, 300.0f, 100.0f };
    juce::Image kept (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics (kept).fillAll (background);
    display::ScopEnvelopeRaster raster, fresh;
    display::ScopEnvelopeRaster::ColumnMemory memory;

    std::mt19937 random (3);
    std::uniform_int_distribution<int> shift (0, 9);
    auto envelope = noisyEnvelope (300, 11, 0.4f);
    for (int step = 0; step < 40; ++step)
    {
        SCOPED_TRACE (step);
        // Scroll by a few columns; now and then the trace grows louder than the lane or falls
        // silent, and gaps come and go.
        const auto loud = step % 9 == 4 ? 2.5f : (step % 7 == 3 ? 0.01f : 0.4f);
        const auto next = noisyEnvelope (300, (unsigned) step + 100, loud);
        const auto k = (std::size_t) shift (random);
        std::rotate (envelope.minima.begin(), envelope.minima.begin() + (std::ptrdiff_t) k, envelope.minima.end());
        std::rotate (envelope.maxima.begin(), envelope.maxima.begin() + (std::ptrdiff_t) k, envelope.maxima.end());
        for (std::size_t i = 300 - k; i < 300; ++i)
        {
            envelope.minima[i] = next.minima[i];
            envelope.maxima[i] = next.maxima[i];
        }
        if (step == 20)
            envelope.reset (300); // a cleared lane

        const display::EnvelopeWindow window { area, 0.0f, 1.0f, step % 5 == 2 ? 6.0f : 0.0f };
        const auto columns = display::EnvelopeColumns::mono (envelope);
        {
            juce::Image::BitmapData pixels (kept, juce::Image::BitmapData::readWrite);
            raster.replace (pixels, memory, columns, window, 1.0f, area.toNearestInt(), ink, background);
        }
        juce::Image once (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        juce::Graphics (once).fillAll (background);
        {
            juce::Image::BitmapData pixels (once, juce::Image::BitmapData::readWrite);
            fresh.fill (pixels, columns, window, 1.0f, area.toNearestInt(), ink, background);
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (kept.getPixelAt (x, y).getARGB(), once.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}
} // namespace
