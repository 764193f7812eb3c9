#include "SpecTestFixture.h"

#include "support/RepaintCollector.h"
#include "ui/Palette.h"
#include "views/SpecViewParts.h"
#include "views/SpectrogramColours.h"

#include <array>
#include <cmath>

namespace
{
using namespace wek::spec;
namespace display = wek::spec::display;

TEST (SpectrogramColour, LevelsMapToBackgroundGreysInterpolatedColoursAndWhite)
{
    const display::SpectrogramColourSettings colour { -100.0f, 0.0f, 0.0f, ColourMap::colourMap };
    auto grey = colour;
    grey.palette = ColourMap::greyScale;
    const auto table = [] (int i) { return juce::Colour (display::spectrogramColours[(size_t) i]); };

    struct Case
    {
        float level;
        const display::SpectrogramColourSettings& settings;
        juce::Colour expected;
    };
    const Case cases[] {
        { -100.0f, colour, wek::ui::background },       // exactly the bottom: e = 0
        { -300.0f, grey, wek::ui::background },
        { 0.0f, colour, juce::Colour (0xffffffff) },    // the top
        { 12.0f, grey, juce::Colour (0xffffffff) },
        { -50.0f, grey, juce::Colour (128, 128, 128) }, // 127.5 rounds up
        { -100.0f + 100.0f * 10.0f / 255.0f, grey, juce::Colour (10, 10, 10) },
        { -100.0f + 100.0f * 0.4f / 255.0f, grey, juce::Colour (0, 0, 0) }, // above the floor, rounds to black
        { -100.0f + 100.0f * 60.0f / 199.0f, colour, table (60) },
        { -100.0f + 100.0f * 60.5f / 199.0f, colour, table (60).interpolatedWith (table (61), 0.5f) },
        { -100.0f + 100.0f * 198.25f / 199.0f, colour, table (198).interpolatedWith (table (199), 0.25f) },
    };
    for (const auto& c : cases)
    {
        const auto actual = display::spectrogramColour (c.level, 0.0f, c.settings);
        EXPECT_LE (std::abs ((int) actual.getRed() - (int) c.expected.getRed())
                       + std::abs ((int) actual.getGreen() - (int) c.expected.getGreen())
                       + std::abs ((int) actual.getBlue() - (int) c.expected.getBlue()),
                   c.settings.palette == ColourMap::greyScale ? 0 : 1)
            << c.level << " gave " << actual.toDisplayString (true) << ", expected " << c.expected.toDisplayString (true);
        EXPECT_EQ (actual.getAlpha(), 255);
    }

    // The tilt raises rows above 632 Hz: 4.5 dB per octave, so two octaves up add 9 dB.
    EXPECT_NEAR (display::rowTilt (4.5f, 2528.0f), 9.0f, 1e-4f);
    EXPECT_EQ (display::rowTilt (4.5f, 0.0f), 0.0f);
    EXPECT_EQ (display::spectrogramColour (-59.0f, 9.0f, grey), display::spectrogramColour (-50.0f, 0.0f, grey));
}

TEST (SpectrogramColour, TheRowWriterGivesExactlyTheColoursOfTheReference)
{
    std::vector<float> levels;
    for (int i = -1000; i <= 21000; ++i)
        levels.push_back (-100.0f + 0.005f * (float) i); // below the floor to above the top, 0.005 dB apart
    levels.push_back (std::numeric_limits<float>::quiet_NaN());
    std::vector<juce::uint8> pixels (levels.size() * 3);

    for (const auto palette : { ColourMap::colourMap, ColourMap::greyScale })
        for (const auto tilt : { 0.0f, -3.3f })
        {
            const display::SpectrogramColourSettings settings { -100.0f, 0.0f, 4.5f, palette };
            display::writeSpectrogramRow (levels.data(), (int) levels.size(), tilt, settings, pixels.data(), 3);
            int mismatches = 0;
            for (size_t i = 0; i < levels.size(); ++i)
            {
                const auto& pixel = *reinterpret_cast<const juce::PixelRGB*> (pixels.data() + 3 * i);
                const auto expected = display::spectrogramColour (levels[i], tilt, settings);
                mismatches += pixel.getRed() != expected.getRed() || pixel.getGreen() != expected.getGreen()
                           || pixel.getBlue() != expected.getBlue();
            }
            EXPECT_EQ (mismatches, 0) << (int) palette << " " << tilt;
        }
}

TEST (SpectrogramTimeSpan, NoteLengthsFollowTheTempo)
{
    EXPECT_DOUBLE_EQ (spectrogramTimeSpanMs (true, 4, 120.0, 10000.0), 2000.0);
    EXPECT_DOUBLE_EQ (spectrogramTimeSpanMs (true, 0, 120.0, 10000.0), 125.0);
    EXPECT_DOUBLE_EQ (spectrogramTimeSpanMs (true, 8, 120.0, 10000.0), 32000.0);
    EXPECT_DOUBLE_EQ (spectrogramTimeSpanMs (true, 4, 0.25, 10000.0), 240000.0); // below 1 BPM counts as 1
    EXPECT_DOUBLE_EQ (spectrogramTimeSpanMs (false, 4, 120.0, 10000.0), 10000.0);
}

/** A spectrogram view on a grey-scale linear axis, no tilt, range -100..0 dB, one channel view. */
class Spectrogram : public wek::spec::testing::SpecViewFixture
{
protected:
    std::unique_ptr<RealtimeSpecView> view;

    void SetUp() override
    {
        SpecViewFixture::SetUp();
        set ("spec/view", 1.0f);
        set ("spec/map/palette", 1.0f);
        set ("spec/map/slope", 0.0f);
        set ("spec/map/freq-scale", 0.0f);
        set ("spec/map/range-low", -100.0f);
        set ("spec/map/range-high", 0.0f);
        set ("spec/map/time", 10000.0f);
        set ("spec/map/hi-quality", 0.0f);
    }

    /** A view whose plot is width x height (the vertical zoom strip takes 22 px). */
    void open (int plotWidth, int plotHeight)
    {
        view = makeView (plotWidth + 22, plotHeight);
        ASSERT_EQ (view->getViewMode(), 1u);
        ASSERT_EQ (view->getSpectrogramImage().getWidth(), plotWidth);
    }

    /** Publishes a flat row of one level in every channel view and steps the view after dt ms. */
    void step (double dtMs, float level) { step (dtMs, [level] (int, int) { return level; }); }
    void step (double dtMs, const std::function<float (int, int)>& level)
    {
        nowMs += dtMs;
        publishRow (level);
        view->tick();
    }

    float history (int row, int column) const
    {
        return view->getSpectrogramHistory()[(size_t) row * (size_t) view->getSpectrogramImage().getWidth() + (size_t) column];
    }

    /** Columns of row 0 holding data (not -300 dB). */
    int filledColumns() const
    {
        int count = 0;
        for (int x = 0; x < view->getSpectrogramImage().getWidth(); ++x)
            count += history (0, x) > -300.0f ? 1 : 0;
        return count;
    }
};

TEST_F (Spectrogram, PixelsOfNewColumnsShowTheLevelsColour)
{
    set ("spec/map/time", 100.0f);
    open (60, 4);
    const std::array<float, 5> levels { -100.0f, -50.0f, -0.5f, 0.0f, -99.9f };
    for (const auto level : levels)
    {
        step (16.7, level); // 10 or 20 columns a step
        const auto expected = display::spectrogramColour (level, 0.0f, { -100.0f, 0.0f, 0.0f, ColourMap::greyScale });
        for (int y = 0; y < 4; ++y)
        {
            EXPECT_EQ (view->getSpectrogramImage().getPixelAt (59, y).getARGB(), expected.getARGB()) << level;
            EXPECT_FLOAT_EQ (history (y, 59), level);
        }
    }
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (59, 0).getARGB(), 0xff000000u) << "-99.9 dB rounds to black";
}

TEST_F (Spectrogram, ColumnsFollowTheInjectedClockWithCarryAndTheStallCutOff)
{
    open (600, 10);
    step (0.0, -20.0f); // first step after the clear: 33.3 ms, two columns
    EXPECT_EQ (filledColumns(), 2);
    for (int i = 0; i < 10; ++i)
        step (16.75, -20.0f); // 1.005 columns a tick, the fraction carried
    EXPECT_EQ (filledColumns(), 12);
    step (251.0, -20.0f); // a stall counts as 33.3 ms
    EXPECT_EQ (filledColumns(), 14);
    step (250.0, -20.0f); // exactly 250 ms counts in full: 15 columns
    EXPECT_EQ (filledColumns(), 29);

    // No new row: the counter did not move and nothing is added.
    nowMs += 1000.0;
    view->tick();
    EXPECT_EQ (filledColumns(), 29);
}

TEST_F (Spectrogram, ScrollingMovesOldColumnsLeftAndWrappingFillsFromTheLeftThenRestarts)
{
    set ("spec/map/time", 80.0f); // the first 33.3 ms step is 250 columns of 600, a 32 ms step 240
    open (600, 4);
    step (0.0, -10.0f);
    step (32.0, -60.0f);
    EXPECT_FLOAT_EQ (history (0, 109), -300.0f);
    EXPECT_FLOAT_EQ (history (0, 110), -10.0f);
    EXPECT_FLOAT_EQ (history (2, 359), -10.0f);
    EXPECT_FLOAT_EQ (history (2, 360), -60.0f);
    EXPECT_FLOAT_EQ (history (3, 599), -60.0f);
    const auto grey = [] (float level) { return display::spectrogramColour (level, 0.0f, { -100.0f, 0.0f, 0.0f, ColourMap::greyScale }).getARGB(); };
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (109, 2).getARGB(), wek::ui::background.getARGB());
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (110, 2).getARGB(), grey (-10.0f)) << "the picture moved too";
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (359, 2).getARGB(), grey (-10.0f));
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (360, 2).getARGB(), grey (-60.0f));

    // More columns due than the image is wide: the whole width shows the newest row.
    set ("spec/map/time", 10.0f);
    view->tick(); // the span change clears
    step (32.0, -30.0f);
    EXPECT_FLOAT_EQ (history (1, 0), -30.0f);
    EXPECT_FLOAT_EQ (history (1, 599), -30.0f);

    // Left to right: fill from the left edge, then clear and restart there.
    set ("spec/map/time", 80.0f);
    set ("spec/map/left-to-right", 1.0f);
    view->tick();
    EXPECT_EQ (filledColumns(), 0) << "switching the placement clears";
    step (0.0, -10.0f);
    step (32.0, -60.0f);
    EXPECT_FLOAT_EQ (history (0, 0), -10.0f);
    EXPECT_FLOAT_EQ (history (0, 249), -10.0f);
    EXPECT_FLOAT_EQ (history (0, 250), -60.0f);
    EXPECT_FLOAT_EQ (history (3, 489), -60.0f);
    EXPECT_FLOAT_EQ (history (0, 490), -300.0f);
    step (32.0, -40.0f); // 490 + 240 would pass the edge
    EXPECT_FLOAT_EQ (history (0, 0), -40.0f);
    EXPECT_EQ (filledColumns(), 240);
}

TEST_F (Spectrogram, PairModesShowTheFirstViewAboveAndTheSecondBelow)
{
    set ("spec/map/monitor-mode", 4.0f); // MS
    set ("spec/map/time", 100.0f);
    open (100, 9);                       // upper 4 rows M, lower 5 rows S
    step (0.0, [] (int view, int) { return view == mid ? -20.0f : view == side ? -70.0f : -5.0f; });
    for (int y = 0; y < 9; ++y)
        EXPECT_FLOAT_EQ (history (y, 99), y < 4 ? -20.0f : -70.0f) << y;
}

TEST_F (Spectrogram, ColourChangesRecolourTheHistoryWhileAxisChangesClearIt)
{
    set ("spec/map/time", 100.0f);
    open (50, 6);
    step (0.0, -50.0f);
    step (16.75, -20.0f);
    const auto before = view->getSpectrogramHistory();
    ASSERT_EQ (view->getSpectrogramImage().getPixelAt (49, 0).getARGB(), 0xffcccccc);

    set ("spec/map/range-high", -20.0f); // -20 dB is now the top
    view->tick();
    EXPECT_EQ (view->getSpectrogramHistory(), before);
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (49, 0).getARGB(), 0xffffffffu);
    set ("spec/map/palette", 0.0f);
    view->tick();
    EXPECT_EQ (view->getSpectrogramHistory(), before);
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (49, 0).getARGB(), display::spectrogramColours[199]);

    set ("spec/map/freq-scale", 2.0f); // the axis kind changes: the picture goes
    view->tick();
    EXPECT_EQ (filledColumns(), 0);
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (49, 0).getARGB(), wek::ui::background.getARGB());

    step (16.7, -20.0f);
    ASSERT_GT (filledColumns(), 0);
    set ("spec/map/low", 100.0f); // the low end changes: the corner control clears at once
    EXPECT_EQ (filledColumns(), 0);
}

TEST_F (Spectrogram, AResizeResamplesTheHistoryNearestNeighbour)
{
    set ("spec/map/time", 100.0f); // one column per 25 ms step
    open (4, 4);
    // Each bin k reads -k dB, so each of the four rows gets its own level; each step one level more.
    // Five steps of one column: the oldest fell out and the stored columns wrap around.
    for (int i = 0; i < 5; ++i)
    {
        set ("spec/map/range-low", -100.0f - (float) i); // recolour only, keeps the history
        view->tick();
        step (25.0, [i] (int, int k) { return -(float) k - 0.25f * (float) i; });
    }
    const auto old = view->getSpectrogramHistory();
    ASSERT_EQ (old.size(), 16u);
    ASSERT_NE (old[0], old[1]) << "columns differ";
    ASSERT_NE (old[0], old[4]) << "rows differ";

    view->setBounds (0, 0, 8 + 22, 8);
    ASSERT_EQ (view->getSpectrogramImage().getWidth(), 8);
    ASSERT_EQ (view->getSpectrogramImage().getHeight(), 8);
    const int map[8] { 0, 0, 1, 1, 2, 2, 3, 3 }; // round (i * 3 / 7)
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ (history (i, j), old[(size_t) map[i] * 4 + (size_t) map[j]]) << i << "," << j;
    // The picture is recoloured from the resampled history.
    EXPECT_EQ (view->getSpectrogramImage().getPixelAt (7, 7).getARGB(),
               display::spectrogramColour (history (7, 7), 0.0f, { -104.0f, 0.0f, 0.0f, ColourMap::greyScale }).getARGB());
}
} // namespace

namespace
{
TEST_F (Spectrogram, TheVerticalSliderSetsTheFrequencyEndsUpwardAndClears)
{
    set ("spec/map/time", 100.0f);
    set ("spec/map/freq-scale", 1.0f);
    open (50, 40);
    step (0.0, -20.0f);
    ASSERT_GT (filledColumns(), 0);

    view->levelRangeSlider.start = 0.25f; // top of the slider: the high end
    view->levelRangeSlider.end = 0.75f;
    view->levelRangeSlider.onChange();
    const auto scale = wek::frequency_scale::Scale::logarithmic;
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("spec/map/high")->load(),
                 wek::frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, 0.75f), 0.01f);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("spec/map/low")->load(),
                 wek::frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, 0.25f), 0.01f);
    EXPECT_EQ (filledColumns(), 0);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("spec/freq/high")->load(), 20000.0f, 0.01f)
        << "the curve view's copy is left alone";
}
} // namespace

namespace
{
/** The rows of each step differ in level (bin k reads -k/4 dB less each step), so every column
    the picture gains is told apart from its neighbours. */
std::function<float (int, int)> stepLevels (int step)
{
    return [step] (int, int k) { return -5.0f - 0.25f * (float) k - 7.0f * (float) (step % 9); };
}

TEST_F (Spectrogram, AStepRepaintsOnlyWhatItChangedAndThePartialRepaintEqualsAFullPaint)
{
    set ("spec/map/time", 1200.0f); // 250 columns a second: 4 a 16 ms step
    open (300, 40);                 // a 322 x 40 view: the plot and the 22 px slider strip
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;
    juce::Image shown (juce::Image::ARGB, 322, 40, true, juce::SoftwareImageType());
    const juce::Rectangle<int> plot (0, 0, 300, 40);

    const auto checkPicture = [&] (const char* what, int step)
    {
        const auto full = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 322; ++x)
                ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB())
                    << what << " step " << step << " at " << x << "," << y;
    };

    step (0.0, stepLevels (0));
    collector->paintInto (*view, shown);
    for (int i = 1; i <= 160; ++i) // past the width: the stored columns wrap around more than once
    {
        step (16.0, stepLevels (i));
        EXPECT_EQ (collector->region.getBounds(), plot) << "scrolling moves the whole plot, nothing beside it, step " << i;
        EXPECT_GT (collector->paintInto (*view, shown), 0.0);
        checkPicture ("scrolling", i);
    }

    // Less than a column due: the picture stays, nothing is repainted.
    step (1.0, stepLevels (0));
    EXPECT_TRUE (collector->region.isEmpty());

    // Left to right: a step repaints the strip of its new columns (4, 8 in the first step after a
    // clear; and one column either side) and the controls over it; everything once, when the
    // picture restarts at the left edge.
    set ("spec/map/left-to-right", 1.0f);
    view->tick(); // the placement change clears
    collector->paintInto (*view, shown);
    int restarts = 0;
    for (int i = 1; i <= 90; ++i) // 4 columns a step: it restarts once
    {
        step (16.0, stepLevels (i));
        auto besideTheControls = collector->region;
        for (auto* child : view->getChildren())
            if (child->isVisible())
                besideTheControls.subtract (child->getBounds());
        if (collector->region.getBounds() == view->getLocalBounds())
            ++restarts;
        else
            EXPECT_LE (besideTheControls.getBounds().getWidth(), 10) << "step " << i;
        collector->paintInto (*view, shown);
        checkPicture ("left to right", i);
    }
    EXPECT_EQ (restarts, 1);

    // A change drawn over the plot (the split line of a pair mode) repaints all of it with the step.
    set ("spec/map/monitor-mode", 1.0f);
    step (16.0, stepLevels (3));
    EXPECT_EQ (collector->region.getBounds(), view->getLocalBounds());
    collector->paintInto (*view, shown);
    checkPicture ("split", 0);
}

/** The view's own paint at several display scales, with the stored columns wrapped around, equals
    the background filled everywhere and the picture in shown order drawn over the plot. */
TEST_F (Spectrogram, PaintAtEveryScaleEqualsThePictureInShownOrderOverTheBackground)
{
    set ("spec/map/time", 1000.0f);
    set ("spec/map/monitor-mode", 4.0f); // MS: the split line too
    open (300, 41);
    for (int i = 0; i < 23; ++i)
        step (16.7, stepLevels (i));
    const auto plot = view->getPlotBounds();
    const auto picture = view->getSpectrogramImage();
    ASSERT_EQ (picture.getWidth(), 300);

    for (const auto scale : { 1.0f, 1.25f, 2.0f, 1.5f })
    {
        const auto w = juce::roundToInt (322.0f * scale), h = juce::roundToInt (41.0f * scale);
        juce::Image painted (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Image expected (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (painted);
            g.addTransform (juce::AffineTransform::scale (scale));
            view->paint (g);
        }
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (wek::ui::windowBackground);
            parts::paintSpectrogramImage (g, picture, plot, true);
        }
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "scale " << scale;
    }
}
} // namespace
