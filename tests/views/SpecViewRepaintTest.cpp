// What a tick of the realtime spectrum's curve view repaints, with real audio through the real
// processor: only the parts of the plot the new frame changes, and those parts painted over the
// last picture give exactly the picture a full paint gives.
#include "SpecTestFixture.h"

#include "processor/PluginProcessor.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/RepaintCollector.h"
#include "views/RealtimeSpecView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using namespace wek::spec;

constexpr int width = 1200, height = 500, blockSize = 800; // one 60 Hz frame of 48 kHz audio

struct Setting
{
    const char* id;
    float value;
};

struct Case
{
    const char* what;
    std::vector<Setting> settings;
    bool snapshot;
    /** The scale the view is shown at. */
    float scale = 1.0f;
};

/** The largest share of the view a frame of settled noise may repaint, on average (a full repaint
    is 1). */
constexpr double meanShare = 0.15;

class SpecViewRepaint : public ::testing::TestWithParam<Case>
{
protected:
    PluginProcessor processor;
    std::vector<SpectrumSnapshot> slots;
    wek::test::StereoPinkNoise noise;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    void feed()
    {
        noise.fill (block);
        processor.processBlock (block, midi);
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        const juce::Image::BitmapData p (a, juce::Image::BitmapData::readOnly), q (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += p.getPixelColour (x, y) != q.getPixelColour (x, y) ? 1 : 0;
        return count;
    }
};

TEST_P (SpecViewRepaint, ATickRepaintsWhatTheFrameChangedAndThePictureEqualsAFullPaint)
{
    const auto& c = GetParam();
    set ("spec/view", 0.0f);
    for (const auto& s : c.settings)
        set (s.id, s.value);
    processor.prepareToPlay (48000.0, blockSize);
    if (c.snapshot)
    {
        // A snapshot of the noise itself, lying right under the live curve.
        for (int i = 0; i < 60; ++i)
            feed();
        const auto live = processor.specProcessor.readPublishedLive();
        SpectrumSnapshot slot;
        slot.hasData = slot.hasSecondCurve = true;
        slot.fftSize = live.fftSize();
        slot.sampleRate = 48000.0;
        slot.colour = 0xff99ff99;
        slot.curveA.assign (live.publishedAverage (st), live.publishedAverage (st) + live.bins());
        slot.curveB.assign (live.publishedMaximum (st), live.publishedMaximum (st) + live.bins());
        slots.push_back (slot);
    }

    RealtimeSpecView view (processor, slots);
    view.isShowingTest = [] { return true; };
    view.setBounds (0, 0, width, height);
    wek::test::RepaintProbe probe (view);
    auto& window = probe.holder;
    view.setTransform (juce::AffineTransform::scale (c.scale));
    window.setSize ((int) std::ceil ((float) width * c.scale), (int) std::ceil ((float) height * c.scale));
    juce::Image shown (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    const auto fullPaint = [&window] { return window.createComponentSnapshot (window.getLocalBounds(), false, 1.0f); };

    // From silence on: the curves rise from the floor, then move with the noise.
    double shares = 0.0;
    constexpr int frames = 40, settled = 30;
    for (int frame = 0; frame < frames; ++frame)
    {
        SCOPED_TRACE (frame);
        feed();
        view.tick();
        const auto share = probe.collector->paintInto (window, shown);
        ASSERT_EQ (differingPixels (shown, fullPaint()), 0);
        if (frame >= settled)
        {
            EXPECT_GT (share, 0.0) << "the curve moves on every frame";
            shares += share;
        }
    }
    EXPECT_LE (shares / (frames - settled), meanShare);

    // A setting that moves every curve repaints the whole view at the next tick, even before a new
    // frame comes.
    set ("spec/freq/range-low", -120.0f);
    view.tick();
    EXPECT_GE (probe.collector->paintInto (window, shown), 0.99);
    EXPECT_EQ (differingPixels (shown, fullPaint()), 0);
    view.tick();
    EXPECT_EQ (probe.collector->paintInto (window, shown), 0.0) << "no new frame, nothing changed";
}

/** Readable names of the cases in failure messages. */
[[maybe_unused]] void PrintTo (const Case& c, std::ostream* out) { *out << c.what; }

INSTANTIATE_TEST_SUITE_P (
    Drawings, SpecViewRepaint,
    ::testing::Values (
        Case { "filled, anti-aliased", {}, false },
        Case { "filled, over a snapshot", {}, true },
        Case { "outline only, both curves", { { "spec/freq/filled", 0.0f }, { "spec/freq/graph-2", 1.0f } }, false },
        Case { "pixel-exact, filled, halves",
               { { "spec/freq/anti-alias", 0.0f }, { "spec/freq/monitor-mode", 1.0f }, { "spec/freq/split-view", 1.0f } },
               true },
        Case { "filled, at a display scale of 125 percent", {}, false, 1.25f }),
    [] (const auto& info)
    {
        auto name = juce::String (info.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyz ");
        return name.replaceCharacter (' ', '_').toStdString();
    });

using SpecViewRepaintUnderTiles = wek::spec::testing::SpecViewFixture;

TEST_F (SpecViewRepaintUnderTiles, APartOfTheCurveMovingRepaintsEqualToAFullPaint)
{
    // A part of the curve moves, its repaint ending halfway across the plot: JUCE's path filler
    // fills the last column of a clip a little differently when the shape goes on beyond it. Along
    // the top row of the bottom tiles the part ends halfway under the HIGH tile (whose shape then
    // continues beyond the repaint); in the middle of the plot the fill under the curve goes on.
    set ("spec/view", 0.0f);
    set ("spec/freq/freq-scale", 0.0f);
    set ("spec/freq/smoothing", 0.0f);
    set ("spec/freq/slope", 0.0f);
    set ("spec/freq/range-low", -100.0f);
    set ("spec/freq/range-high", 0.0f);
    set ("spec/freq/graph-opacity", 100.0f);
    auto view = makeView (600, 222); // a 578 x 200 plot, the bottom tiles from row 176
    wek::test::RepaintProbe probe (*view);
    juce::Image shown (juce::Image::ARGB, 600, 222, true, juce::SoftwareImageType());

    const auto high = view->highControl.getBounds();
    ASSERT_EQ (high.getY(), 176);
    const auto binOf = [] (double x) { return (int) ((20.0 + x / 578.0 * 19980.0) / (sampleRate / fftSize)); };
    struct Step
    {
        const char* what;
        float level, raisedLevel;
        int fromX, toX;
    };
    const Step steps[] { { "along the tiles", -88.0f, -86.0f, high.getX() - 100, high.getCentreX() },
                         { "back", -88.0f, -88.0f, 0, 0 },
                         { "in the middle", -50.0f, -50.0f, 0, 0 },
                         { "raised in the middle", -50.0f, -48.0f, 150, 300 } };
    bool first = true;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        publishLive ([&] (int, bool, int bin)
                     { return bin >= binOf (step.fromX) && bin <= binOf (step.toX) ? step.raisedLevel : step.level; });
        view->tick();
        const auto share = probe.collector->paintInto (*view, shown);
        if (! std::exchange (first, false))
            EXPECT_TRUE (share > 0.0 && share < 0.5) << share;
        const auto full = view->createComponentSnapshot (view->getLocalBounds(), false, 1.0f);
        for (int y = 0; y < 222; ++y)
            for (int x = 0; x < 600; ++x)
                ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), full.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}
} // namespace
