/*
 * Tests that the curve layer reproduces the direct drawSpec output and keeps a cached render
 * between paints. The layer re-renders only when the curves, their colours or the settings change.
 * The tests compare whole images by the largest per-channel RGB difference, both at scale 1 and
 * under a 2x transform.
 */
#include "views/CurveLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace display = wek::spec::display;

// Gives 1025 decibel values, one per bin of a 2048-point FFT (2048 / 2 + 1), swinging between -70
// and -30 dB. The phase shifts the sine so two curves differ.
std::vector<float> wave (float phase)
{
    std::vector<float> db (1025);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = -50.0f + 20.0f * std::sin ((float) k / 40.0f + phase);
    return db;
}

juce::Image blank() { return juce::Image (juce::Image::ARGB, 160, 90, true, juce::SoftwareImageType()); }

juce::Image blankBlack()
{
    auto image = blank();
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

// Alpha is ignored and only the worst single colour channel counts, so a difference of 2 allows
// small anti-aliasing drift.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

TEST (CurveLayer, PaintsWhatDrawSpecPaintsAndRedrawsOnlyOnChange)
{
    display::CurveSettings settings;
    settings.filled = true; // never applies to layer curves
    const auto a = wave (0.0f), b = wave (2.0f);
    const juce::Rectangle<float> area { 5.0f, 5.0f, 150.0f, 80.0f };
    // Each entry points at its decibel data without copying it, so a and b must outlive the
    // curves. The second entry carries a -6 dB gain.
    std::vector<display::LayerCurve> curves { { &a, 2048, 48000.0, juce::Colour (0xffff9999), 0.0f },
                                              { &b, 2048, 48000.0, juce::Colour (0xff99ffff), -6.0f } };

    auto direct = blank();
    {
        juce::Graphics g (direct);
        g.fillAll (juce::Colours::black);
        for (const auto& c : curves)
            display::drawSpec (settings, g, *c.decibels, c.fftSize, c.sampleRate, area, c.colour, juce::Colours::green,
                               false, c.gainDb);
    }

    display::CurveLayer layer;
    const auto paint = [&] {
        auto image = blank();
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        layer.paint (g, settings, area, curves);
        return image;
    };

    // Guards against a vacuous pass: if nothing were drawn, every comparison below would trivially
    // succeed.
    ASSERT_GT (largestDifference (direct, blankBlack()), 200); // the curves are there to compare
    const auto first = paint();
    EXPECT_LE (largestDifference (first, direct), 2);
    // getRenderCount counts renders of the cache. It stays at 1 on an identical repaint, and each
    // later change to colour, range or curve count adds exactly one.
    EXPECT_EQ (layer.getRenderCount(), 1);

    // A repaint with unchanged inputs reuses the cached image, so its pixels match the first paint
    // exactly.
    const auto again = paint();
    EXPECT_EQ (largestDifference (again, first), 0);
    EXPECT_EQ (layer.getRenderCount(), 1);

    curves[1].colour = juce::Colour (0xffffff99);
    paint();
    EXPECT_EQ (layer.getRenderCount(), 2);

    settings.rangeLow = -70.0f;
    paint();
    EXPECT_EQ (layer.getRenderCount(), 3);

    // Dropping a curve must re-render. The result is compared against a direct draw of the
    // remaining curve alone.
    curves.pop_back();
    const auto one = paint();
    EXPECT_EQ (layer.getRenderCount(), 4);
    auto single = blank();
    {
        juce::Graphics g (single);
        g.fillAll (juce::Colours::black);
        display::drawSpec (settings, g, a, 2048, 48000.0, area, curves[0].colour, {}, false, 0.0f);
    }
    EXPECT_LE (largestDifference (one, single), 2);
}

// Both images are 160 x 90 while the area is 80 x 45, so the 2x transform fills the whole image. A
// layer cached at logical size and scaled up would drift past the tolerance.
TEST (CurveLayer, FollowsTheDisplayScale)
{
    display::CurveSettings settings;
    const auto a = wave (1.0f);
    const std::vector<display::LayerCurve> curves { { &a, 2048, 48000.0, juce::Colours::white, 0.0f } };
    const juce::Rectangle<float> area { 0.0f, 0.0f, 80.0f, 45.0f };

    // At twice the scale the layer is drawn at physical resolution, like a direct draw.
    auto direct = blank(), layered = blank();
    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        display::drawSpec (settings, g, a, 2048, 48000.0, area, juce::Colours::white, {}, false, 0.0f);
    }
    display::CurveLayer layer;
    {
        juce::Graphics g (layered);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        layer.paint (g, settings, area, curves);
    }
    ASSERT_GT (largestDifference (direct, blank()), 200);
    EXPECT_LE (largestDifference (layered, direct), 2);
}
} // namespace
