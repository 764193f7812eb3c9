// The spectrum page drawn from real signals through the real processor: a sine and pink noise in
// the curve view (whole plot and split halves) and a sweeping sine over pink noise in the
// spectrogram (colour map and grey scale), each with a cursor readout.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "views/SpecView.h"
#include "tests/support/PinkNoise.h"
#include "tests/support/SetParameter.h"

#include <cmath>

namespace
{
using namespace wek;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using wek::test::PinkNoise;

/** The processor feeding the spectrum page and the page on it, driven on a simulated clock: the
    left channel carries a sine (fixed, or sweeping up over the run) plus pink noise, the right
    channel pink noise alone. */
struct SpectrumRig
{
    PluginProcessor processor;
    std::unique_ptr<SpecView> page;
    PinkNoise leftNoise { 11 }, rightNoise { 12 };
    double phase = 0.0, nowMs = 1000.0;

    explicit SpectrumRig (bool map)
    {
        wek::test::setPlainValue (processor, "module", 0.0f);
        wek::test::setPlainValue (processor, "spec/view", map ? 1.0f : 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);
        page = std::make_unique<SpecView> (processor);
        page->realtimeView.clock = [this] { return nowMs; };
        page->realtimeView.isShowingTest = [] { return true; };
        page->setBounds (0, 0, 900, 360);
    }

    /** Runs seconds of audio, ticking the view at 60 Hz of simulated time. The sine sits at
        fromHz and, when toHz differs, glides exponentially to it. */
    void run (double seconds, double fromHz, double toHz)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = (int) (seconds * sampleRate / blockSize);
        double nextTickMs = nowMs;
        for (int b = 0; b < blocks; ++b)
        {
            const auto hz = fromHz * std::pow (toHz / fromHz, (double) b / blocks);
            for (int i = 0; i < blockSize; ++i)
            {
                phase += juce::MathConstants<double>::twoPi * hz / sampleRate;
                block.setSample (0, i, 0.25f * (float) std::sin (phase) + leftNoise.next());
                block.setSample (1, i, rightNoise.next());
            }
            processor.processBlock (block, midi);
            nowMs += 1000.0 * blockSize / sampleRate;
            if (nowMs >= nextTickMs)
            {
                page->realtimeView.tick();
                nextTickMs += 1000.0 / 60.0;
            }
        }
    }

    juce::Image render (juce::Point<float> cursor)
    {
        auto& view = page->realtimeView;
        const auto now = juce::Time::getCurrentTime();
        view.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), cursor, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          &view, &view, now, cursor, now, 1, false });
        return gallery::snapshot (*page);
    }
};

WEK_GALLERY_PAGE ("spectrum-curves-st")
{
    SpectrumRig rig (false);
    rig.run (2.0, 250.0, 250.0);

    // Capture the ST average of the 250 Hz tone as a snapshot, shown 12 dB down behind the live curve.
    const auto& engine = rig.processor.specProcessor;
    spec::SpectrumSnapshot slot;
    slot.name = "250 HZ";
    const auto live = engine.readPublishedLive();
    slot.fftSize = live.fftSize();
    slot.sampleRate = sampleRate;
    slot.curveA.assign (live.publishedAverage (spec::st), live.publishedAverage (spec::st) + live.bins());
    slot.colour = 0xff99ff99;
    slot.gainDb = -12.0f;
    slot.hasData = true;
    rig.page->snapshotStore.snapshots.push_back (std::move (slot));

    rig.run (2.0, 1000.0, 1000.0);
    return rig.render ({ 520.0f, 120.0f });
}

WEK_GALLERY_PAGE ("spectrum-curves-lr-split")
{
    SpectrumRig rig (false);
    wek::test::setPlainValue (rig.processor, "spec/freq/monitor-mode", 1.0f);
    wek::test::setPlainValue (rig.processor, "spec/freq/split-view", 1.0f);
    wek::test::setPlainValue (rig.processor, "spec/freq/graph-1-color", 0.0f);
    wek::test::setPlainValue (rig.processor, "spec/freq/graph-2-color", 4.0f);
    wek::test::setPlainValue (rig.processor, "spec/freq/graph-2-type", 1.0f);
    rig.run (2.0, 1000.0, 1000.0);
    return rig.render ({ 520.0f, 250.0f });
}

WEK_GALLERY_PAGE ("spectrum-map-colour")
{
    SpectrumRig rig (true);
    wek::test::setPlainValue (rig.processor, "spec/map/time", 6000.0f);
    rig.run (6.5, 100.0, 12000.0);
    return rig.render ({ 300.0f, 150.0f });
}

WEK_GALLERY_PAGE ("spectrum-map-lr-grey")
{
    SpectrumRig rig (true);
    wek::test::setPlainValue (rig.processor, "spec/map/time", 6000.0f);
    wek::test::setPlainValue (rig.processor, "spec/map/monitor-mode", 1.0f);
    wek::test::setPlainValue (rig.processor, "spec/map/palette", 1.0f);
    rig.run (6.5, 100.0, 12000.0);
    return rig.render ({ 700.0f, 260.0f });
}
} // namespace
