// The scope page from a real signal through the real processor: a 100 Hz + 5 kHz two-tone split
// into six crossover bands, in the band view's channel modes and styles, the full-source view and
// a sweep.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "views/ScopView.h"
#include "tests/support/SetParameter.h"

#include <cmath>
#include <functional>

namespace
{
/** The realtime view drawn off screen: it counts as shown so its tick takes samples. */
class OffscreenScopView final : public RealtimeScopView
{
public:
    using RealtimeScopView::RealtimeScopView;

protected:
    bool isViewShowing() const override { return true; }
};

/** Renders the scope page after `settings`, fed half a second of the two-tone signal. */
juce::Image renderScope (const std::function<void (PluginProcessor&)>& settings, int width = 900, int height = 600)
{
    PluginProcessor processor;
    wek::test::setPlainValue (processor, "module", 3.0f);
    wek::test::setPlainValue (processor, "scop/cross-count", 5.0f);
    wek::test::setPlainValue (processor, "scop/time", 40.0f);
    settings (processor);
    processor.prepareToPlay (48000.0, 512);

    juce::Component page;
    page.getProperties().set ("topLeftOverlayWidth", 32);
    page.getProperties().set ("topLeftOverlayBottom", 32);
    page.setSize (width, height);
    OffscreenScopView view (processor);
    view.setBackgroundColour (wek::ui::background);
    page.addAndMakeVisible (view);
    view.setBounds (page.getLocalBounds());
    view.tick(); // adopts the direction

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    double t = 0.0;
    for (int b = 0; b < 47; ++b)
    {
        for (int i = 0; i < 512; ++i, t += 1.0 / 48000.0)
        {
            const auto low = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 100.0 * t);
            const auto high = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 5000.0 * t);
            block.setSample (0, i, (float) (low + high));
            block.setSample (1, i, (float) (0.6 * low + high));
        }
        processor.processBlock (block, midi);
        view.tick();
    }
    view.refreshBandModeButtons();

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (wek::ui::background);
    page.paintEntireComponent (g, true);
    return image;
}
} // namespace

WEK_GALLERY_PAGE ("scope-six-bands")
{
    return renderScope ([] (PluginProcessor&) {});
}

WEK_GALLERY_PAGE ("scope-band-modes")
{
    return renderScope (
        [] (PluginProcessor& p)
        {
            const float modes[6] { 4.0f, 5.0f, 0.0f, 1.0f, 2.0f, 3.0f };
            for (int b = 0; b < 6; ++b)
                wek::test::setPlainValue (p, PluginProcessor::scopChannelModeParameterIds[b], modes[b]);
            wek::test::setPlainValue (p, "scop/style", 1.0f);
            wek::test::setPlainValue (p, "scop/band-6/zoom", 12.0f);
        });
}

WEK_GALLERY_PAGE ("scope-weighted-lanes")
{
    return renderScope (
        [] (PluginProcessor& p)
        {
            wek::test::setPlainValue (p, "scop/cross-count", 2.0f);
            p.setScopBandHeightWeights ({ 0.6f, 0.1f, 0.3f, 1.0f, 1.0f, 1.0f });
            wek::test::setPlainValue (p, "scop/opacity", 60.0f);
        });
}

WEK_GALLERY_PAGE ("scope-full-source")
{
    return renderScope ([] (PluginProcessor& p) { wek::test::setPlainValue (p, "scop/overall-full", 1.0f); });
}

WEK_GALLERY_PAGE ("scope-sweep")
{
    return renderScope (
        [] (PluginProcessor& p)
        {
            wek::test::setPlainValue (p, "scop/left-to-right", 1.0f);
            wek::test::setPlainValue (p, "scop/time", 1000.0f);
        });
}
