#include "processor/PluginProcessor.h"
#include "ui/RangeSlider.h"
#include "views/SpecDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
namespace display = wek::spec::display;

const juce::Colour background { 0xff000000 };
const juce::Colour stroke { 0xffffffff };
const juce::Colour fill { 0xff00ff00 };

/** The real processor with the spectrum settings a test sets. */
class SpecDisplay : public testing::Test
{
protected:
    PluginProcessor processor;

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Pixel-exact drawing on a linear 20..20000 Hz axis, dB range -60..0, no tilt or smoothing. */
    void usePixelExactLinearAxis (bool filled)
    {
        set ("spec/freq/anti-alias", 0.0f);
        set ("spec/freq/filled", filled ? 1.0f : 0.0f);
        set ("spec/freq/smoothing", 0.0f);
        set ("spec/freq/slope", 0.0f);
        set ("spec/freq/freq-scale", 0.0f);
        set ("spec/freq/low", 20.0f);
        set ("spec/freq/high", 20000.0f);
        set ("spec/freq/range-low", -60.0f);
        set ("spec/freq/range-high", 0.0f);
    }

    juce::Image draw (const std::vector<float>& db, juce::Rectangle<int> imageSize, juce::Rectangle<float> area,
                      bool fillAllowed = true, float gain = 0.0f, int fftSize = 512)
    {
        juce::Image image (juce::Image::ARGB, imageSize.getWidth(), imageSize.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (background);
        display::drawSpec (processor, g, db, fftSize, 48000.0, area, stroke, fill, fillAllowed, gain);
        return image;
    }
};

/** Per-bin dB values at FFT 512 / 48 kHz (93.75 Hz bins) that put each of the 8 columns of a
    linear 20..20000 Hz axis (2497.5 Hz each) at -60 + 10 * steps[j] dB. */
std::vector<float> columnLevels (const std::array<int, 8>& steps)
{
    std::vector<float> db (257, -300.0f);
    for (size_t k = 1; k < db.size(); ++k)
    {
        const auto hz = (double) k * 93.75;
        if (hz <= 20000.0)
            db[k] = -60.0f + 10.0f * (float) steps[(size_t) std::floor ((hz - 20.0) / 2497.5)];
    }
    return db;
}

/** The image as text: '#' stroke, '+' fill, '.' background, '?' anything else. */
std::vector<std::string> picture (const juce::Image& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        std::string row;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            row += c == stroke ? '#' : c == fill ? '+' : c == background ? '.' : '?';

        }
        rows.push_back (row);
    }
    return rows;
}

TEST_F (SpecDisplay, PixelExactCurveOnASmallCanvas)
{
    // Columns 1..8 of the area at rows 5, 4, 4, 3, floor, floor, 6, 5; the floor row 7 lies just
    // below the area, outside its clip. The outline leaves the run along the floor out; the fill
    // is a staircase from each column's step down to the floor, the outline drawn over it.
    struct Case
    {
        bool filled;
        std::vector<std::string> expected;
    };
    const std::array<Case, 2> cases { {
        { false, { "..........", "..........", "..........", "....#.....", "..###.....", ".#...#..#.", ".....#.#..", ".........." } },
        { true, { "..........", "..........", "..........", "....#.....", "..###.....", ".#+++#..#.", ".++++#.#+.", ".........." } },
    } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.filled ? "filled" : "outline only");
        usePixelExactLinearAxis (c.filled);
        const auto image = draw (columnLevels ({ 2, 3, 3, 4, 0, 0, 1, 2 }), { 10, 8 }, { 1.0f, 1.0f, 8.0f, 6.0f });
        EXPECT_EQ (picture (image), c.expected);
    }
}

TEST_F (SpecDisplay, PixelExactOutlineDrawsEachPixelOnceEvenInATranslucentColour)
{
    // Neighbouring lines share their end pixels, and a spike's up and down lines share a column:
    // a pixel drawn twice in a translucent colour would come out brighter than the others.
    usePixelExactLinearAxis (false);
    std::vector<float> db (257);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = -60.0f + 60.0f * (float) ((k * 7) % 11) / 10.0f;
    juce::Image image (juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        display::drawSpec (processor, g, db, 512, 48000.0, { 0.0f, 0.0f, 80.0f, 60.0f }, stroke.withAlpha (0.5f), fill,
                           false, 0.0f);
    }
    std::set<juce::uint32> inkColours;
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                inkColours.insert (image.getPixelAt (x, y).getARGB());
                ++ink;
            }
    EXPECT_GT (ink, 200);
    EXPECT_EQ (inkColours.size(), 1u);
}

TEST_F (SpecDisplay, SnapshotCurvesAreNeverFilled)
{
    usePixelExactLinearAxis (true);
    const auto image = draw (columnLevels ({ 2, 3, 3, 4, 0, 0, 1, 2 }), { 10, 8 }, { 1.0f, 1.0f, 8.0f, 6.0f }, false);
    for (const auto& row : picture (image))
        EXPECT_EQ (row.find ('+'), std::string::npos) << row;

    set ("spec/freq/anti-alias", 1.0f);
    const auto smooth = draw (columnLevels ({ 2, 3, 3, 4, 0, 0, 1, 2 }), { 10, 8 }, { 1.0f, 1.0f, 8.0f, 6.0f }, false);
    EXPECT_EQ (smooth.getPixelAt (3, 6), background); // below the curve, inside the area
}

TEST_F (SpecDisplay, ASingleDrawableColumnDrawsExactlyOnePixel)
{
    usePixelExactLinearAxis (false);
    const auto image = draw (columnLevels ({ 3, 3, 3, 3, 3, 3, 3, 3 }), { 3, 8 }, { 1.0f, 1.0f, 1.0f, 6.0f });
    int ink = 0;
    for (const auto& row : picture (image))
        ink += (int) std::count (row.begin(), row.end(), '#');
    EXPECT_EQ (ink, 1);
    EXPECT_EQ (image.getPixelAt (1, 4), stroke); // 30 dB up a 60 dB range of 6 px
}

TEST_F (SpecDisplay, NothingIsDrawnForACurveAtTheFloor)
{
    for (const auto antiAlias : { 0.0f, 1.0f })
        for (const auto smoothing : { 0.0f, 50.0f })
        {
            usePixelExactLinearAxis (true);
            set ("spec/freq/anti-alias", antiAlias);
            set ("spec/freq/smoothing", smoothing);
            for (const auto level : { -300.0f, -60.0f, -59.995f, -120.0f })
            {
                SCOPED_TRACE (testing::Message() << "aa " << antiAlias << " smoothing " << smoothing << " level " << level);
                const auto image = draw (std::vector<float> (257, level), { 40, 30 }, { 0.0f, 0.0f, 40.0f, 30.0f });
                for (const auto& row : picture (image))
                    EXPECT_EQ (row, std::string (40, '.'));
            }
        }
}

TEST_F (SpecDisplay, DegenerateArgumentsDrawNothing)
{
    usePixelExactLinearAxis (true);
    const auto loud = std::vector<float> (257, -10.0f);
    const auto blank = std::vector<std::string> (8, std::string (10, '.'));
    EXPECT_EQ (picture (draw ({}, { 10, 8 }, { 1.0f, 1.0f, 8.0f, 6.0f })), blank);
    EXPECT_EQ (picture (draw (loud, { 10, 8 }, { 1.0f, 1.0f, 0.0f, 6.0f })), blank);
    EXPECT_EQ (picture (draw (loud, { 10, 8 }, { 1.0f, 1.0f, 8.0f, -1.0f })), blank);
    EXPECT_EQ (picture (draw (loud, { 10, 8 }, { 1.0f, 1.0f, 8.0f, 6.0f }, true, 0.0f, 0)), blank);
}

/** Rows of the stroke in each pixel column (the topmost ink), -1 where there is none. */
std::vector<int> topInkRows (const juce::Image& image)
{
    std::vector<int> rows;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        int top = -1;
        for (int y = 0; y < image.getHeight() && top < 0; ++y)
            if (image.getPixelAt (x, y) == stroke)
                top = y;
        rows.push_back (top);
    }
    return rows;
}

TEST_F (SpecDisplay, GainAndTiltMoveTheCurveWithAndWithoutSmoothing)
{
    // 1 px per dB: 60 px for -60..0 dB. A flat -40 dB input on a log axis 632..2528 Hz (two
    // octaves) at FFT 16384, so that every column has bins.
    for (const auto smoothing : { 0.0f, 40.0f })
    {
        SCOPED_TRACE (testing::Message() << "smoothing " << smoothing);
        usePixelExactLinearAxis (false);
        set ("spec/freq/smoothing", smoothing);
        set ("spec/freq/freq-scale", 1.0f);
        set ("spec/freq/low", 632.0f);
        set ("spec/freq/high", 2528.0f);
        const std::vector<float> flat (8193, -40.0f);
        const juce::Rectangle<int> size { 40, 60 };
        const juce::Rectangle<float> area { 0.0f, 0.0f, 40.0f, 60.0f };

        const auto base = topInkRows (draw (flat, size, area, false, 0.0f, 16384));
        const auto raised = topInkRows (draw (flat, size, area, false, 10.0f, 16384));
        for (int x = 2; x < 38; ++x)
        {
            EXPECT_EQ (base[(size_t) x], 40) << x;
            EXPECT_EQ (raised[(size_t) x], 30) << x;
        }

        set ("spec/freq/slope", 6.0f); // +6 dB per octave above 632 Hz: +12 dB at the top end
        const auto tilted = topInkRows (draw (flat, size, area, false, 0.0f, 16384));
        EXPECT_NEAR (tilted[1], 40, 1);
        EXPECT_NEAR (tilted[20], 34, 1);
        EXPECT_NEAR (tilted[38], 28, 1);
    }
}

TEST_F (SpecDisplay, AntiAliasedCurveFollowsAPeakAndFillsBelowIt)
{
    set ("spec/freq/anti-alias", 1.0f);
    set ("spec/freq/filled", 1.0f);
    set ("spec/freq/smoothing", 0.0f);
    set ("spec/freq/slope", 0.0f);
    set ("spec/freq/freq-scale", 0.0f);
    set ("spec/freq/low", 20.0f);
    set ("spec/freq/high", 20000.0f);
    set ("spec/freq/range-low", -100.0f);
    set ("spec/freq/range-high", 0.0f);

    // -80 dB everywhere and a -20 dB plateau from 9 to 11 kHz (columns 90..109 of 200).
    std::vector<float> db (257, -80.0f);
    for (size_t k = 1; k < db.size(); ++k)
        if ((double) k * 93.75 >= 9100.0 && (double) k * 93.75 <= 10900.0)
            db[k] = -20.0f;
    const auto image = draw (db, { 200, 100 }, { 0.0f, 0.0f, 200.0f, 100.0f });

    const auto isBackground = [&] (int x, int y) { return image.getPixelAt (x, y) == background; };
    const auto near = [] (juce::Colour c, juce::Colour target) {
        return std::abs (c.getRed() - target.getRed()) + std::abs (c.getGreen() - target.getGreen())
                   + std::abs (c.getBlue() - target.getBlue())
               < 40;
    };
    // The plateau's top edge at y = 20 and the base line at y = 80: a 1 px stroke centred on a pixel
    // boundary covers the two rows beside it about half each, white over black above and over
    // the fill below.
    const auto red = [&] (int x, int y) { return image.getPixelAt (x, y).getRed(); };
    for (const auto& [x, y] : { std::pair { 100, 20 }, std::pair { 40, 80 } })
    {
        EXPECT_NEAR (red (x, y - 1), 128, 20) << x << "," << y;
        EXPECT_NEAR (red (x, y), 128, 20) << x << "," << y;
        EXPECT_EQ (red (x, y - 2), 0) << x << "," << y;
        EXPECT_EQ (red (x, y + 1), 0) << x << "," << y;
    }
    // Fill below the curve, nothing above it.
    EXPECT_TRUE (near (image.getPixelAt (100, 50), fill));
    EXPECT_TRUE (near (image.getPixelAt (40, 90), fill));
    for (const int y : { 5, 15 })
        for (int x = 0; x < 200; ++x)
            ASSERT_TRUE (isBackground (x, y)) << x << "," << y;
    for (int x = 0; x < 200; ++x)
        ASSERT_TRUE (isBackground (x, 70) || (x > 85 && x < 115)) << x;
}

TEST_F (SpecDisplay, CacheKeepsTheGeometryUntilDataOrSettingsChange)
{
    display::CurveSettings settings;
    settings.antiAlias = false;
    settings.smoothing = 0.0f;
    std::vector<float> db (513, -30.0f);
    display::CurveCache cache;
    const juce::Rectangle<float> area { 0.0f, 0.0f, 50.0f, 40.0f };

    const auto inkOf = [] (const display::CurveGeometry& geometry) {
        int count = 0;
        for (const auto& span : geometry.pixels)
            count += span.bottom - span.top + 1;
        return count;
    };
    const auto firstPixels = inkOf (cache.get (settings, db, 1024, 48000.0, area, false, 0.0f));
    ASSERT_GT (firstPixels, 0);
    const auto top = cache.get (settings, db, 1024, 48000.0, area, false, 0.0f).pixels.front().top;

    // The same arguments, and settings that differ only within float rounding, keep it.
    auto nearlySame = settings;
    nearlySame.rangeLow = std::nextafter (settings.rangeLow, 0.0f);
    EXPECT_EQ (cache.get (nearlySame, db, 1024, 48000.0, area, false, 0.0f).pixels.front().top, top);

    db[100] = 0.0f; // a new peak is drawn
    EXPECT_GT (inkOf (cache.get (settings, db, 1024, 48000.0, area, false, 0.0f)), firstPixels);
    db[100] = -30.0f;
    EXPECT_EQ (inkOf (cache.get (settings, db, 1024, 48000.0, area, false, 0.0f)), firstPixels);

    settings.rangeLow = -40.0f; // a new range moves the curve
    EXPECT_NE (cache.get (settings, db, 1024, 48000.0, area, false, 0.0f).pixels.front().top, top);
    settings.rangeLow = -96.0f;
    EXPECT_NE (cache.get (settings, db, 1024, 48000.0, area, false, 12.0f).pixels.front().top, top);
}

TEST (SpecDisplayAxis, AxisEndsAreOrderedAndKeptInsideTheAudibleRange)
{
    struct Case
    {
        float a, b, low, high;
    };
    for (const auto& c : { Case { 20.0f, 20000.0f, 20.0f, 20000.0f }, Case { 5000.0f, 100.0f, 100.0f, 5000.0f },
                           Case { 1.0f, 30000.0f, 20.0f, 20000.0f }, Case { 1000.0f, 1000.0f, 1000.0f, 1001.0f },
                           Case { 20000.0f, 20000.0f, 19999.0f, 20000.0f } })
    {
        const auto range = display::displayAxisRange (c.a, c.b);
        EXPECT_EQ (range.low, c.low) << c.a << " " << c.b;
        EXPECT_EQ (range.high, c.high) << c.a << " " << c.b;
    }
}

TEST_F (SpecDisplay, ZoomSlidersFollowTheParametersUnlessDragged)
{
    wek::ui::RangeSlider frequency, level;
    int frequencyCalls = 0, levelCalls = 0;
    frequency.onChange = [&] { ++frequencyCalls; };
    level.onChange = [&] { ++levelCalls; };

    set ("spec/freq/freq-scale", 1.0f);
    set ("spec/freq/low", 200.0f);
    set ("spec/freq/high", 2000.0f);
    set ("spec/freq/range-low", -120.0f);
    set ("spec/freq/range-high", -20.0f);
    display::syncZoomRanges (processor, false, frequency, level);

    // Log axis 20..20000: 200 Hz is a third of the way, 2000 Hz two thirds.
    EXPECT_NEAR (frequency.start, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR (frequency.end, 2.0f / 3.0f, 1e-5f);
    // Level slider: +24 dB at 0 down to -200 dB at 1.
    EXPECT_NEAR (level.start, 44.0f / 224.0f, 1e-6f);
    EXPECT_NEAR (level.end, 144.0f / 224.0f, 1e-6f);
    EXPECT_EQ (frequencyCalls, 1);
    EXPECT_EQ (levelCalls, 1);

    // Unchanged parameters, or a change within 1e-6, write nothing.
    display::syncZoomRanges (processor, false, frequency, level);
    frequency.start += 5.0e-7f;
    display::syncZoomRanges (processor, false, frequency, level);
    EXPECT_EQ (frequencyCalls, 1);
    EXPECT_EQ (levelCalls, 1);

    // A dragged slider is left alone; the other one still follows.
    set ("spec/freq/high", 20000.0f);
    set ("spec/freq/range-low", -100.0f);
    frequency.dragMode = 3;
    display::syncZoomRanges (processor, false, frequency, level);
    EXPECT_NEAR (frequency.end, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR (level.end, 124.0f / 224.0f, 1e-6f);
    EXPECT_EQ (frequencyCalls, 1);
    EXPECT_EQ (levelCalls, 2);

    // The map layout turns the frequency axis upward on the second slider.
    frequency.dragMode = 0;
    wek::ui::RangeSlider mapFrequency;
    display::syncZoomRanges (processor, true, frequency, mapFrequency);
    EXPECT_NEAR (frequency.end, 1.0f, 1e-6f);
    EXPECT_NEAR (mapFrequency.start, 0.0f, 1e-6f);
    EXPECT_NEAR (mapFrequency.end, 2.0f / 3.0f, 1e-5f);
}
} // namespace
