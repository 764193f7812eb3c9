/*
 * Tests the correlation view by writing coefficients straight into the processor's correlation
 * engine, bumping its frame counter, ticking the view and then reading what it shows: pixel rows
 * of curves, the repaint regions a tick collects, slider positions and the parameters the sliders
 * write. The fixture shows the page with module value 1, sizes the view to a 600 x 300 plot beside
 * two slider strips and fixes the engine's rate at 48 kHz. A publish has to come before the tick
 * that is to show it, and the expected rows follow from mapping a coefficient linearly onto the
 * plot's height. The offline tests replace the analysis through OfflineSession and poll ticks
 * until its worker has answered.
 */
#include "CorrLvlsTestSupport.h"

#include "offline/AnalysisResult.h"
#include "ui/Palette.h"
#include "views/CorrView.h"
#include "views/CurveRaster.h"
#include "views/FrequencySmoothing.h"
#include "views/FrequencyScale.h"
#include "support/RepaintCollector.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using wek::corr::CorrProcessor;

/** Writes constant published coefficients into an engine (as its feed would) and counts a frame. */
void publishConstant (CorrProcessor& engine, int mode, float average, float minimum, int fftSize = 4096)
{
    // The engine hands out its arrays as pointers to const, so the cast is what lets the test
    // write them. mode picks the measure whose arrays are filled.
    auto* averages = const_cast<std::atomic<float>*> (engine.publishedAverage (mode));
    auto* minima = const_cast<std::atomic<float>*> (engine.publishedMinimum (mode));
    // Bins run from 0 to fftSize / 2 inclusive: 2049 values for 4096.
    for (int k = 0; k <= fftSize / 2; ++k)
    {
        averages[k].store (average);
        minima[k].store (minimum);
    }
    // The counter is bumped last, after every value and the size are stored; the tests treat a
    // tick that follows a changed count as drawing a new frame.
    engine.publishedFftSize.store (fftSize);
    engine.frameCounter.fetch_add (1);
}

/** Rows of a pixel column whose colour is close to the given one. */
std::vector<int> rowsOf (const juce::Image& image, int x, juce::Colour colour, int maxRow)
{
    std::vector<int> rows;
    for (int y = 0; y < maxRow; ++y)
    {
        const auto p = image.getPixelAt (x, y);
        // The tolerance sums three channel differences: a pixel off by 13 in each channel (39)
        // counts as the colour, one off by 14 in each (42) does not.
        if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                + std::abs (p.getBlue() - colour.getBlue()) < 40)
            rows.push_back (y);
    }
    return rows;
}

/** The row where a curve of a red (graph colour 0) or green (graph colour 3) tint crosses a pixel
    column: the mean row weighted by how much that tint stands out, which ignores every grey (the
    background, the zero line, the tiles); -1 when the column shows none of it. */
float tintRow (const juce::Image& image, int x, bool green, int maxRow = 300)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < maxRow; ++y)
    {
        const auto p = image.getPixelAt (x, y);
        // Greys have equal channels and weigh nothing, and pure green weighs nothing in the red
        // reading.
        const auto w = std::max (0, green ? p.getGreen() - p.getRed() : p.getRed() - p.getGreen());
        // The + 0.5 takes each pixel row at its centre, so a one-pixel curve in row 75 alone reads
        // 75.5, inside the tolerance of 1 the tests allow.
        sum += w * (y + 0.5);
        weight += w;
    }
    return weight > 0.0 ? (float) (sum / weight) : -1.0f;
}

struct CorrViewFixture : public ::testing::Test
{
    PluginProcessor processor;
    std::unique_ptr<CorrView> view;

    void SetUp() override
    {
        // Set before the view is built, as the real-audio correlation test does before
        // constructing its view.
        set ("module", 1.0f);
        view = std::make_unique<CorrView> (processor);
        // 600 + 8 + 14 = 622 across and 300 + 8 + 14 = 322 down: the frequency strip starts at y
        // 308 and the coefficient strip at x 608, each 14 wide.
        view->setSize (622, 322); // a 600 x 300 plot beside the slider strips
        // At 48 kHz a 4096-point frame puts bins about 11.72 Hz apart, the spacing the
        // filled-curve reference assumes.
        processor.corrProcessor.stream.sampleRate = 48000.0;
    }
    // ASSERT inside this helper ends only the helper; the failure is recorded and the test goes
    // on.
    void set (const char* id, float value) { ASSERT_TRUE (wek::test::setPlainParameter (processor, id, value)); }
    // Returns the plain value, as the expected 20 Hz and 20 kHz comparisons show.
    float get (const char* base) { return processor.getRawParameterValue (base)->load(); }
    // Scale 1 makes image pixels equal component coordinates, and the plot sits at the origin.
    juce::Image render() { return view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f); }
};

TEST_F (CorrViewFixture, ModeSwitchToFreqRebindsTheCoefficientSpan)
{
    // The view takes up the current mode only on a tick, so every read below follows one.
    view->tick();
    EXPECT_EQ (view->getModeShown(), 0);
    EXPECT_EQ (view->getSettingsViewModeName(), "PHASE");
    EXPECT_DOUBLE_EQ (view->getCoefficientLowTile().getSlider().getMinimum(), -1.0);
    EXPECT_FLOAT_EQ (view->getCoefficientSlider().start, 0.0f);
    EXPECT_FLOAT_EQ (view->getCoefficientSlider().end, 1.0f);

    // The new measure shows only after the next tick.
    processor.setCorrMode (1);
    view->tick();
    EXPECT_EQ (view->getModeShown(), 1);
    EXPECT_EQ (view->getSettingsViewModeName(), "FREQ");
    auto& low = view->getCoefficientLowTile();
    EXPECT_DOUBLE_EQ (low.getSlider().getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (low.getSlider().getMaximum(), 1.0);
    // The PHASE default of -1 lies below FREQ's 0..1 span and so reads as its floor.
    EXPECT_DOUBLE_EQ (low.getSlider().getValue(), 0.0) << "a range-low below the FREQ span reads as 0";
    EXPECT_FLOAT_EQ (view->getCoefficientSlider().start, 0.0f) << "0..1 covers the whole slider";
    EXPECT_FLOAT_EQ (view->getCoefficientSlider().end, 1.0f);
    EXPECT_TRUE (view->getCurve (0).empty()) << "the old measure's curve is forgotten";

    processor.setCorrMode (2);
    view->tick();
    EXPECT_EQ (view->getSettingsViewModeName(), "SIGNED");
}

/** A tick that sees a new frame repaints the plot and nothing beside it: the slider strips keep
    their picture. */
TEST_F (CorrViewFixture, NewFrameRepaintsOnlyThePlot)
{
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;
    // The first tick may repaint more than the plot, so its region is dropped and only the frame's
    // repaint is measured.
    view->tick();
    collector->region.clear();

    // A uniform 0.5 in the PHASE measure makes every column change from the empty first picture.
    publishConstant (processor.corrProcessor, 0, 0.5f, 0.5f);
    ASSERT_TRUE (view->tick());
    EXPECT_EQ (collector->region.getBounds(), view->getPlotArea().getSmallestIntegerContainer());
    EXPECT_EQ (collector->region.getBounds(), juce::Rectangle<int> (0, 0, 600, 300));
}

/** Paints a collected region of a component into an image at a display scale, each of its
    rectangles cleared first, as a window's repaint does. */
void paintRegion (juce::Component& component, juce::Image& image, const juce::RectangleList<int>& region, int scale)
{
    juce::RectangleList<int> physical;
    // Regions are gathered in component units; the image is in physical pixels, so each area is
    // scaled first.
    for (const auto& area : region)
        physical.add (area * scale);
    for (const auto& area : physical)
        image.clear (area);
    // Clipping the renderer to the scaled areas keeps every pixel outside them as it was, which is
    // what makes the later whole-image comparison test the repaint region.
    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, physical);
    // The transform maps component coordinates onto the physical pixels of this scale.
    context.addTransform (juce::AffineTransform::scale ((float) scale));
    juce::Graphics g (context);
    component.paintEntireComponent (g, true);
}

/** After the first frame, a tick repaints only where the curves moved (a band of the spectrum that
    changed: a small share of the plot) and a setting changed without a new frame repaints the plot;
    the picture left by painting only the repainted areas is the full picture, pixel for pixel, at
    the display scales 1 and 2. */
TEST_F (CorrViewFixture, NewFramesRepaintOnlyWhereTheCurvesMovedAndLeaveTheFullPicture)
{
    // Turns on a second curve of type 1 in graph colour 3, so two curves move with each frame.
    set ("corr/phase/graph-2", 1.0f);
    set ("corr/phase/graph-2-type", 1.0f);
    set ("corr/phase/graph-2-color", 3.0f);
    // No tiles over the plot: cut by a repainted area at scale 2, a tile's own edge row can come
    // out a rounding apart from its whole paint, which is the renderer's and not the plot's.
    for (auto* id : { "corr/phase/ro-horiz", "corr/phase/ro-vert", "corr/phase/cur-hzr", "corr/phase/cur-note", "corr/phase/cur-vert" })
        set (id, 0.0f);
    constexpr int fftSize = 4096;
    auto* averages = const_cast<std::atomic<float>*> (processor.corrProcessor.publishedAverage (0));
    auto* minima = const_cast<std::atomic<float>*> (processor.corrProcessor.publishedMinimum (0));
    juce::Random random (11);
    // Bins from to to are half-open; averages fall in -1..1, minima in -1..0, and each call bumps
    // the counter once, giving one new frame. The random generator is shared, so repeated calls
    // give new values.
    const auto publish = [&] (int from, int to)
    {
        for (int k = from; k < to; ++k)
        {
            averages[k].store (random.nextFloat() * 2.0f - 1.0f);
            minima[k].store (random.nextFloat() - 1.0f);
        }
        processor.corrProcessor.publishedFftSize.store (fftSize);
        processor.corrProcessor.frameCounter.fetch_add (1);
    };
    // One probe serves both scales; its region is cleared after every paint.
    wek::test::RepaintProbe probe (*view);
    auto* collector = probe.collector;
    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        juce::Image shown (juce::Image::ARGB, 622 * scale, 322 * scale, true, juce::SoftwareImageType());
        // A full frame, with the whole bounds added to the collected region, so the accumulated
        // image starts as the complete picture.
        publish (0, fftSize / 2 + 1);
        view->tick();
        collector->region.add (view->getLocalBounds());
        paintRegion (probe.holder, shown, collector->region, scale);
        collector->region.clear();

        struct Step
        {
            const char* what;
            std::function<void()> change;
            double maximumShare;
        };
        // Bins 80..90 at about 11.72 Hz apart span roughly 938 to 1055 Hz. The colour value
        // differs per scale because the second pass would otherwise set the colour the first pass
        // already left, and nothing would change.
        const Step steps[] = {
            { "a band of bins near 1 kHz changes", [&] { publish (80, 90); }, 0.15 },
            { "every bin changes", [&] { publish (0, fftSize / 2 + 1); }, 1.0 },
            { "the first curve's colour changes, no new frame", [&] { set ("corr/phase/graph-1-color", scale == 1 ? 5.0f : 6.0f); }, 1.0 },
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.change();
            view->tick();
            // Every step must repaint something, and only inside the plot.
            ASSERT_FALSE (collector->region.isEmpty());
            const auto plot = view->getPlotArea().getSmallestIntegerContainer();
            EXPECT_TRUE (plot.contains (collector->region.getBounds()));
            double area = 0.0;
            // Summed area of the rectangles, compared with the plot's 600 x 300 to get the
            // repainted share.
            for (const auto& r : collector->region)
                area += (double) r.getWidth() * r.getHeight();
            EXPECT_LE (area / (plot.getWidth() * plot.getHeight()), step.maximumShare);
            // A colour change without a new frame repaints the plot exactly, not just where curves
            // lie.
            if (step.maximumShare == 1.0 && std::string (step.what).find ("colour") != std::string::npos)
                EXPECT_EQ (collector->region.getBounds(), plot);
            // Painting adds onto what earlier steps left, so any pixel the region missed keeps a
            // stale value and fails the comparison below.
            paintRegion (probe.holder, shown, collector->region, scale);

            // The whole view, slider strips included, must match the accumulated image pixel for
            // pixel.
            const auto full = view->createComponentSnapshot (view->getLocalBounds(), false, (float) scale);
            for (int y = 0; y < shown.getHeight(); ++y)
                for (int x = 0; x < shown.getWidth(); ++x)
                    ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB()) << x << "," << y;
            // Cleared so the next step measures only its own repaint.
            collector->region.clear();
        }
    }
}

TEST_F (CorrViewFixture, ZeroLineRowFollowsTheMeasure)
{
    // Both measures get data so the zero line is drawn over a curve in either mode.
    publishConstant (processor.corrProcessor, 0, 0.5f, 0.5f);
    publishConstant (processor.corrProcessor, 1, 0.5f, 0.5f);
    for (auto [mode, zeroRow] : { std::pair { 0, 150 }, std::pair { 1, 300 } })
    {
        SCOPED_TRACE (mode);
        processor.setCorrMode (mode);
        view->tick();
        // Unfilled and red, so no curve pixel comes close to the light zero-line colour.
        set ("corr/phase/filled", 0.0f);
        set ("corr/phase/graph-1-color", 0.0f);
        // Scanning to 305 rather than 300 lets the FREQ zero line, at row 300, be found.
        const auto rows = rowsOf (render(), 300, wek::ui::light, 305);
        EXPECT_EQ (rows, std::vector<int> { zeroRow }) << "PHASE: the middle; FREQ 0..1: the bottom edge";
    }
}

TEST_F (CorrViewFixture, ConstantCoefficientsLandOnTheirRow)
{
    struct Case
    {
        float coefficient, rangeLow, rangeHigh;
        int row;
    };
    set ("corr/phase/filled", 0.0f);
    set ("corr/phase/smoothing", 100.0f);
    set ("corr/phase/graph-1-color", 0.0f);
    // The row is 300 x (high - value) / (high - low), held to 0..300: 0.5 in -1..1 gives 75, -0.8
    // gives 270, -0.25 in -0.5..0.5 gives 225, and 0.9 there clamps to row 0.
    const Case cases[] = {
        { 0.5f, -1.0f, 1.0f, 75 },  { 1.0f, -1.0f, 1.0f, 0 },    { -0.8f, -1.0f, 1.0f, 270 },
        { 0.0f, -0.5f, 0.5f, 150 }, { 0.9f, -0.5f, 0.5f, 0 },    { -0.25f, -0.5f, 0.5f, 225 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.coefficient);
        set ("corr/phase/range-low", c.rangeLow);
        set ("corr/phase/range-high", c.rangeHigh);
        // Constant bins leave the strong smoothing with nothing to change, so the curve lies flat
        // on its row.
        publishConstant (processor.corrProcessor, 0, c.coefficient, -1.0f);
        view->tick();
        const auto image = render();
        for (int x : { 60, 300, 400 })
            EXPECT_NEAR (tintRow (image, x, false), (float) c.row, 1.0f) << x;
    }
}

/** The filled curve comes out as a translucent fill over the background would draw it, at the
    display scales 1, 1.5 and 2: against JUCE's path filler filling the same polyline (and the outline
    drawn over it as the view draws outlines), every pixel the fill covers whole is the same, the
    anti-aliased edge pixels differ by a rounding at most. */
TEST_F (CorrViewFixture, FilledCurveLooksAsATranslucentFill)
{
    // No smoothing, so each column's value is the plain mean of its bins, as FrequencySmoothing
    // with 0 computes for the reference.
    set ("corr/phase/smoothing", 0.0f);
    set ("corr/phase/graph-1-color", 3.0f);
    for (auto* id : { "corr/phase/ro-horiz", "corr/phase/ro-vert", "corr/phase/cur-hzr", "corr/phase/cur-note", "corr/phase/cur-vert" })
        set (id, 0.0f); // no tiles or readouts over the plot
    constexpr int fftSize = 4096;
    auto* averages = const_cast<std::atomic<float>*> (processor.corrProcessor.publishedAverage (0));
    juce::Random random (7);
    std::vector<double> values;
    for (int k = 0; k <= fftSize / 2; ++k)
    {
        values.push_back (random.nextFloat() * 2.0f - 1.0f);
        averages[k].store ((float) values.back());
    }
    processor.corrProcessor.publishedFftSize.store (fftSize);
    processor.corrProcessor.frameCounter.fetch_add (1);
    view->tick();

    // The polyline: the mean of the bins in each column, at the column's centre (the first at x = 0),
    // over 20 Hz .. 20 kHz and the coefficients -1 .. 1.
    const auto plot = view->getPlotArea();
    const wek::spectrum_processing::FrequencySmoothing means (values, 0.0f);
    // The reference columns use the page's own frequency-scale parameter and the 48 kHz bin
    // spacing of a 4096-point frame.
    const auto columns = means.displayColumns (wek::frequency_scale::scaleFromValue (get ("corr/phase/freq-scale")), 20.0f,
                                               20000.0f, 48000.0f / fftSize, (int) plot.getWidth());
    wek::spec::display::CurveShape outline;
    for (int j = 0; j < (int) columns.size(); ++j)
        if (std::isfinite (columns[(size_t) j]))
            outline.outline.push_back ({ outline.outline.empty() ? 0.0f : (float) j + 0.5f,
                                         plot.getHeight() * (1.0f - ((float) columns[(size_t) j] + 1.0f) / 2.0f) });
    // One run covering every point, for the raster's single outline.
    outline.runEnds = { outline.outline.size() };
    // Columns with no bin are non-finite and left out, so the polyline skips them.
    ASSERT_GT (outline.outline.size(), 300u); // the lowest columns hold no bin
    juce::Path filled;
    filled.startNewSubPath (outline.outline.front());
    for (const auto& p : outline.outline)
        filled.lineTo (p);
    // The fill closes down the right end to the bottom edge and back along it to x 0.
    filled.lineTo (outline.outline.back().x, plot.getHeight());
    filled.lineTo (0.0f, plot.getHeight());
    filled.closeSubPath();

    const auto stroke = wek::ui::graphColour (3);
    // graph-opacity is a percentage: 50 would give round(127.5) = 128.
    const auto alpha = (juce::uint8) juce::roundToInt (255.0f * get ("corr/phase/graph-opacity") / 100.0f);
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto shown = view->createComponentSnapshot (view->getLocalBounds(), false, scale);
        // Only the plot's own physical pixels are compared, not the slider strips.
        const auto width = juce::roundToInt (600 * scale), height = juce::roundToInt (300 * scale);
        juce::Image reference (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g (reference);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (wek::ui::windowBackground);
            g.setColour (stroke.withAlpha (alpha));
            g.fillPath (filled);
        }
        {
            juce::Image::BitmapData pixels (reference, juce::Image::BitmapData::readWrite);
            // The outline is rasterised in physical pixels over the plot area at this scale, on
            // top of the translucent fill.
            wek::spec::display::CurveRaster().draw (pixels, { scale, {}, { 0, 0, width, height } }, outline, stroke);
        }
        {
            juce::Graphics g (reference);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setColour (wek::ui::light);
            // The zero line is drawn last, one unit tall at the plot's middle.
            g.fillRect (juce::Rectangle<float> (0.0f, plot.getHeight() * 0.5f, plot.getWidth(), 1.0f));
        }
        int differing = 0, largest = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = reference.getPixelAt (x, y);
                const auto d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                           std::abs (a.getBlue() - b.getBlue()) });
                differing += d > 0 ? 1 : 0;
                largest = std::max (largest, d);
            }
        // At most 3 levels apart in any channel, and under 5% of the plot's pixels may differ at
        // all.
        EXPECT_LE (largest, 3);
        EXPECT_LT (differing, width * height / 20) << "only edge pixels may differ";
    }
}

TEST_F (CorrViewFixture, SecondCurveUsesItsOwnTypeAndColour)
{
    set ("corr/phase/filled", 0.0f);
    set ("corr/phase/graph-2", 1.0f);
    set ("corr/phase/graph-2-type", 1.0f); // minimum
    set ("corr/phase/graph-1-color", 0.0f);
    set ("corr/phase/graph-2-color", 3.0f);
    publishConstant (processor.corrProcessor, 0, 0.5f, -0.5f);
    view->tick();
    const auto image = render();
    // 0.5 and -0.5 in the default -1..1 span land on rows 75 and 225.
    EXPECT_NEAR (tintRow (image, 300, false), 75.0f, 1.0f) << "curve 1: the average";
    EXPECT_NEAR (tintRow (image, 300, true), 225.0f, 1.0f) << "curve 2: the minimum";

    // No tick follows; the next render must already leave no green in column 300.
    set ("corr/phase/graph-2", 0.0f);
    EXPECT_EQ (tintRow (render(), 300, true), -1.0f);
}

TEST_F (CorrViewFixture, SlidersWriteBothSpansInEveryMode)
{
    struct Case
    {
        int mode;
        float start, end;
        float expectedHigh, expectedLow;
    };
    // A slider position counts down from the span's top. PHASE and SIGNED map 0..1 to 1..-1 (0.25
    // gives 0.5, 0.75 gives -0.5); FREQ maps it to 1..0 (0.1 gives 0.9, 0.4 gives 0.6).
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 1.0f, -1.0f },  { 0, 0.25f, 0.75f, 0.5f, -0.5f }, { 2, 0.5f, 1.0f, 0.0f, -1.0f },
        { 1, 0.0f, 1.0f, 1.0f, 0.0f },   { 1, 0.25f, 0.75f, 0.75f, 0.25f }, { 1, 0.1f, 0.4f, 0.9f, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + ": " + juce::String (c.start) + ".." + juce::String (c.end));
        processor.setCorrMode (c.mode);
        view->tick();
        auto& slider = view->getCoefficientSlider();
        slider.start = c.start;
        slider.end = c.end;
        // Calling onChange stands in for a drag, which writes the parameters.
        slider.onChange();
        EXPECT_NEAR (get ("corr/phase/range-high"), c.expectedHigh, 0.006f);
        EXPECT_NEAR (get ("corr/phase/range-low"), c.expectedLow, 0.006f);
    }

    // Each scale value must map the full slider to exactly 20 Hz .. 20 kHz, and its middle to the
    // scale's own midpoint.
    for (auto scale : { 0.0f, 1.0f, 2.0f, 3.0f })
    {
        SCOPED_TRACE (scale);
        set ("corr/phase/freq-scale", scale);
        auto& slider = view->getFrequencySlider();
        slider.start = 0.0f;
        slider.end = 1.0f;
        slider.onChange();
        EXPECT_NEAR (get ("corr/phase/low"), 20.0f, 0.01f);
        EXPECT_NEAR (get ("corr/phase/high"), 20000.0f, 0.02f);
        slider.start = 0.5f;
        slider.onChange();
        const auto expected = wek::frequency_scale::frequencyAt (wek::frequency_scale::scaleFromValue (scale), 20.0f, 20000.0f, 0.5f);
        EXPECT_NEAR (get ("corr/phase/low"), expected, expected * 1e-4f + 0.01f);
    }
}

TEST_F (CorrViewFixture, AutomationMovesTheSlidersWithoutWritingBack)
{
    set ("corr/phase/freq-scale", 1.0f); // logarithmic: positions are octave fractions
    view->tick();
    int writes = 0;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
    } counter (writes);
    for (auto* id : { "corr/phase/low", "corr/phase/high", "corr/phase/range-low", "corr/phase/range-high" })
        processor.getActiveParameter (id)->addListener (&counter);

    // Host-side writes stand in for automation.
    processor.getActiveParameter ("corr/phase/low")->setValueNotifyingHost (processor.getActiveParameter ("corr/phase/low")->convertTo0to1 (200.0f));
    processor.getActiveParameter ("corr/phase/range-high")->setValueNotifyingHost (processor.getActiveParameter ("corr/phase/range-high")->convertTo0to1 (0.5f));
    // Reset after the automation writes, so only writes made by the tick are counted.
    writes = 0;
    view->tick();
    EXPECT_EQ (writes, 0);
    // On the logarithmic scale 200 Hz sits at log(200/20) / log(20000/20) = log 10 / log 1000, one
    // third of the slider.
    EXPECT_NEAR (view->getFrequencySlider().start, std::log (10.0f) / std::log (1000.0f), 1e-4f);
    // A range-high of 0.5 in -1..1 puts the slider's start at (1 - 0.5) / 2 = 0.25.
    EXPECT_NEAR (view->getCoefficientSlider().start, 0.25f, 1e-4f);
    // Listeners come off before the local counter goes out of scope.
    for (auto* id : { "corr/phase/low", "corr/phase/high", "corr/phase/range-low", "corr/phase/range-high" })
        processor.getActiveParameter (id)->removeListener (&counter);
}

TEST_F (CorrViewFixture, HiddenSlidersGiveThePlotTheirStrips)
{
    EXPECT_EQ (view->getPlotArea(), juce::Rectangle<float> (0, 0, 600, 300));
    EXPECT_EQ (view->getFrequencySlider().getBounds(), juce::Rectangle<int> (0, 308, 600, 14));
    EXPECT_EQ (view->getCoefficientSlider().getBounds(), juce::Rectangle<int> (608, 0, 14, 322));
    set ("corr/phase/zoom-horiz", 0.0f);
    // Layout changes only on resized, so it is called by hand after the parameter.
    view->resized();
    EXPECT_EQ (view->getPlotArea(), juce::Rectangle<float> (0, 0, 600, 322));
    EXPECT_TRUE (view->getFrequencySlider().getBounds().isEmpty());
    EXPECT_FALSE (view->getFrequencySlider().isVisible());
}

TEST_F (CorrViewFixture, ClickResetsOnlyFromThePlotWhenAllowed)
{
    // Builds a press at (100, 100) whose originating component is the one passed in, so the view
    // can tell clicks on its strips and tiles from clicks on the plot.
    const auto press = [this] (juce::Component& origin) {
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 100.0f }, {}, 1.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, view.get(), &origin, juce::Time(), { 100.0f, 100.0f },
                                      juce::Time(), 1, false);
        view->mouseDown (event);
    };
    set ("corr/phase/reset-click", 0.0f);
    press (*view);
    EXPECT_FALSE (processor.corrProcessor.resetRequested.load()) << "reset by click off";
    set ("corr/phase/reset-click", 1.0f);
    press (view->getFrequencySlider());
    press (view->getCoefficientLowTile());
    EXPECT_FALSE (processor.corrProcessor.resetRequested.load());
    // A paused engine ignores the click even though reset by click is on.
    processor.corrProcessor.paused.store (true);
    press (*view);
    EXPECT_FALSE (processor.corrProcessor.resetRequested.load()) << "frozen";
    processor.corrProcessor.paused.store (false);
    press (*view);
    EXPECT_TRUE (processor.corrProcessor.resetRequested.load());
}

TEST_F (CorrViewFixture, CursorReadoutsShowFrequencyNoteAndValue)
{
    set ("corr/phase/freq-scale", 1.0f);
    // The cursor sits at the plot's horizontal middle and a quarter of the way down.
    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), { 300.0f, 75.0f }, {}, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, view.get(), view.get(), juce::Time(), { 300.0f, 75.0f }, juce::Time(), 0,
                                 false);
    view->mouseMove (move);
    // On the logarithmic scale the middle of 20 Hz .. 20 kHz is sqrt(20 x 20000), about 632.46,
    // printed as "00632.46".
    EXPECT_EQ (view->getFrequencyReadout().getText(), juce::String::formatted ("%08.2f", std::sqrt (20.0 * 20000.0)));
    // Row 75 of 300 in -1..1 reads 0.5.
    EXPECT_EQ (view->getValueReadout().getText(), "+0.50");
    EXPECT_FALSE (view->getNoteReadout().getText().isEmpty());
}

TEST (CorrViewOffline, AsksEveryTickAndDrawsNothingWithoutAResult)
{
    // No answer is set, so every analysis run returns nullptr.
    wek::test::OfflineSession session (1.0f);
    ASSERT_TRUE (session.processor.isOfflineModeActive());
    CorrView view (session.processor);
    view.setSize (622, 322);
    publishConstant (session.processor.corrProcessor, 0, 0.5f, 0.5f); // live data must not show offline
    // Up to 200 ticks 5 ms apart, about a second, for the worker to call the analysis at least
    // once.
    for (int i = 0; i < 200 && session.runs.load() == 0; ++i)
    {
        view.tick();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_GT (session.runs.load(), 0) << "the tick asked for an analysis";
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    // Rows 30..270 avoid the tile rows at the plot's top and bottom; sampling every third pixel
    // keeps the check quick.
    for (int y = 30; y < 270; y += 3) // between the tile rows
        for (int x = 0; x < 600; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y), wek::ui::windowBackground) << x << "," << y;
}

TEST (CorrViewOffline, DrawsTheResultsCorrelation)
{
    wek::test::OfflineSession session (1.0f);
    // The result carries back the generation it was asked for and a fresh engine holding -0.5 in
    // every PHASE bin.
    session.answer = [] (std::uint64_t generation) {
        auto result = std::make_shared<wek::offline::AnalysisResult>();
        result->generation = generation;
        result->corr = std::make_shared<CorrProcessor>();
        result->corrSampleRate = 48000.0;
        publishConstant (*result->corr, 0, -0.5f, -0.5f);
        return result;
    };
    CorrView view (session.processor);
    view.setSize (622, 322);
    wek::test::setPlainParameter (session.processor, "corr/phase/filled", 0.0f);
    wek::test::setPlainParameter (session.processor, "corr/phase/graph-1-color", 0.0f);
    // Up to 400 ticks 5 ms apart, about two seconds, until a tick draws the result.
    for (int i = 0; i < 400 && ! view.tick(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    // -0.5 in -1..1 lands on row 225.
    EXPECT_NEAR (tintRow (image, 300, false), 225.0f, 1.0f);
}
} // namespace
