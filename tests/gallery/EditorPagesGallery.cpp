// The editor window on each of its four pages, drawn in-process: the real processor fed a test
// signal (a 1 kHz tone and a 120 Hz tone, slightly different in the two channels, over pink-ish
// noise) and its real editor painted into an image.
#include "Gallery.h"

#include "editor/PluginEditor.h"
#include "tests/support/SetParameter.h"

#include <cmath>

namespace
{
// Draws the editor on one analyser page after feeding the real processor four seconds of synthetic
// stereo audio. The audio goes in blocks of 512 samples at 48 kHz, and each block moves the
// simulated clock forward by its duration. Both the editor and its levels view read time from that
// clock, so the meters age with the signal rather than the wall clock. Every second block ticks
// the active page's view and every fourth runs the editor's timer. A last timer call precedes the
// snapshot.
juce::Image renderEditorPage (wek::ui::SimulatedUiEnvironment& environment, wek::AnalyzerPage page)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    PluginProcessor processor;
    // The module parameter takes the page's enum value as a float.
    wek::test::setPlainValue (processor, "module", (float) page);
    wek::test::setPlainValue (processor, "scop/time", 40.0f);
    // The editor size is set before the editor is constructed.
    processor.setLastEditorSize (1300, 720);
    processor.prepareToPlay (rate, blockSize);

    PluginEditor editor (processor, [&environment] { return environment.nowMs(); });
    editor.getLvlsView().setClock ([&environment] { return (std::uint32_t) environment.nowMs(); });
    editor.setVisible (true); // as the host's window shows it
    environment.addScreen (editor);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // A fixed seed makes the noise, and so the image, the same on every run.
    juce::Random random (7);
    double t = 0.0;
    float noiseL = 0.0f, noiseR = 0.0f;
    // 4 x 48000 / 512 = 375 blocks.
    const int blocks = (int) (4.0 * rate / blockSize); // more than the 3 s short-term window
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, t += 1.0 / rate)
        {
            // A one-pole low-pass: each sample keeps 97% of the last one and adds 3% of a fresh
            // uniform value in -1..1.
            noiseL = 0.97f * noiseL + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
            noiseR = 0.97f * noiseR + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
            const auto tone = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t);
            const auto low = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 120.0 * t);
            block.setSample (0, i, (float) (tone + low) + noiseL);
            // The right channel has the tone at 0.8 of the left's level and the 120 Hz tone scaled
            // by cos (0.3), about 0.955.
            block.setSample (1, i, (float) (0.8 * tone + low * std::cos (0.3)) + noiseR);
        }
        processor.processBlock (block, midi);
        // 1000 x 512 / 48000, about 10.67 ms per block.
        environment.advance (1000.0 * blockSize / rate);
        // Even blocks tick the view: 188 of the 375 blocks.
        if (b % 2 == 0)
        {
            switch (page)
            {
                case wek::AnalyzerPage::spectrum: editor.getSpecView().realtimeView.tick(); break;
                case wek::AnalyzerPage::correlation: editor.getCorrView().tick(); break;
                case wek::AnalyzerPage::levels: editor.getLvlsView().update(); break;
                case wek::AnalyzerPage::scope: editor.getScopView().getRealtimeView().tick(); break;
            }
        }
        // Blocks 0, 4, ..., 372 run the timer: 94 calls.
        if (b % 4 == 0)
            editor.timerCallback();
    }
    // One more timer pass after the last block, so the snapshot reflects the final state.
    editor.timerCallback();
    auto image = wek::gallery::snapshot (editor);
    environment.removeScreen (editor);
    return image;
}
} // namespace

WEK_GALLERY_PAGE ("editor-page-spectrum") { return renderEditorPage (environment, wek::AnalyzerPage::spectrum); }
WEK_GALLERY_PAGE ("editor-page-correlation") { return renderEditorPage (environment, wek::AnalyzerPage::correlation); }
WEK_GALLERY_PAGE ("editor-page-levels") { return renderEditorPage (environment, wek::AnalyzerPage::levels); }
WEK_GALLERY_PAGE ("editor-page-scope") { return renderEditorPage (environment, wek::AnalyzerPage::scope); }
