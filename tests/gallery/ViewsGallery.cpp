// The views' shared drawing: spectrum curves of a real signal analysed by the real processor, in
// each drawing mode, scale and smoothing, snapshot curves over live ones, and the cursor readouts.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "ui/EllipsisLabel.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "views/CurveLayer.h"
#include "views/CursorReadouts.h"
#include "views/SpecDisplay.h"

namespace
{
using namespace wek;
namespace display = spec::display;

/** Two published spectra (left, right) of two seconds of a mix through the processor: pink-ish
    noise, a 1 kHz tone on the left and a 3 kHz tone with a 220 Hz hum on the right. */
struct AnalysedSignal
{
    // left and right each hold bins() values of the published average, from view 1 and view 2.
    std::vector<float> left, right;
    int fftSize = 0;
    double sampleRate = 48000.0;

    AnalysedSignal()
    {
        PluginProcessor processor;
        // Parameters are looked up by ID, and any that are missing are skipped rather than
        // dereferenced.
        if (auto* module = processor.parameters.getParameter ("module"))
            module->setValueNotifyingHost (0.0f);
        if (auto* size = processor.parameters.getParameter ("spec/freq/fft-size"))
            size->setValueNotifyingHost (size->convertTo0to1 (3.0f)); // 4096
        processor.prepareToPlay (sampleRate, 512);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        // The fixed seed gives the same noise, and so the same spectra, on every run.
        juce::Random random (7);
        double phase = 0.0;
        float pink[2] {};
        // 190 blocks of 512 samples at 48 kHz are 97,280 samples, about 2.03 s.
        for (int b = 0; b < 190; ++b)
        {
            // Here phase counts seconds, one sample period per step. Each sine multiplies it by
            // its own frequency.
            for (int i = 0; i < 512; ++i, phase += 1.0 / sampleRate)
                for (int c = 0; c < 2; ++c)
                {
                    // Each channel keeps its own one-pole low-pass state over uniform noise, which
                    // tilts the noise toward low frequencies.
                    pink[c] = 0.985f * pink[c] + 0.05f * (random.nextFloat() * 2.0f - 1.0f);
                    const auto tone = c == 0 ? 0.3 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * phase)
                                             : 0.2 * std::sin (juce::MathConstants<double>::twoPi * 3000.0 * phase)
                                                   + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * phase);
                    block.setSample (c, i, pink[c] + (float) tone);
                }
            processor.processBlock (block, midi);
        }

        const auto live = processor.specProcessor.readPublishedLive();
        fftSize = live.fftSize();
        // View 1 fills left and view 2 fills right.
        for (auto [view, target] : { std::pair { 1, &left }, std::pair { 2, &right } })
            target->assign (live.publishedAverage (view), live.publishedAverage (view) + live.bins());
    }
};

const AnalysedSignal& signal()
{
    // The function-local static analyses the signal once, on first use, and every page afterwards
    // shares the same result.
    static const AnalysedSignal analysed;
    return analysed;
}

void drawCell (gallery::Sheet& sheet, int index, const display::CurveSettings& settings, const juce::String& label,
               bool withSnapshots = false)
{
    const auto& s = signal();
    const auto area = sheet.cell (index).toFloat();
    {
        juce::Graphics g (sheet.image);
        g.setColour (ui::background);
        g.fillRect (area);
        // Snapshot curves are painted first so the live curves drawn next lie on top of them.
        if (withSnapshots)
        {
            // The layer curves point into the static signal's vectors, which outlive every page,
            // so the pointers stay valid.
            const std::vector<display::LayerCurve> snapshots {
                { &s.left, s.fftSize, s.sampleRate, ui::graphColour (0), -18.0f },
                { &s.right, s.fftSize, s.sampleRate, ui::graphColour (4), -18.0f },
            };
            display::CurveLayer layer;
            layer.paint (g, settings, area, snapshots);
        }
        // Left is drawn in white and right in graphColour (1), each with a 25 % alpha fill colour.
        display::drawSpec (settings, g, s.left, s.fftSize, s.sampleRate, area, ui::white, ui::white.withAlpha (0.25f), true, 0.0f);
        display::drawSpec (settings, g, s.right, s.fftSize, s.sampleRate, area, ui::graphColour (1),
                           ui::graphColour (1).withAlpha (0.25f), true, 0.0f);
    }
    sheet.label (index, label);
}

WEK_GALLERY_PAGE ("views-spectrum-curves")
{
    // settings changes carry from cell to cell. Cell 2 keeps filled on and turns anti-aliasing
    // off, and cell 3 turns anti-aliasing back on.
    gallery::Sheet sheet (2, { 480, 220 }, 4);
    display::CurveSettings settings;
    settings.filled = true;
    drawCell (sheet, 0, settings, "live L (white) and R, filled, anti-aliased, smoothing 30 %, hybrid axis");
    settings.smoothing = 0.0f;
    drawCell (sheet, 1, settings, "smoothing 0 %: raw bins per column");
    settings.antiAlias = false;
    settings.smoothing = 30.0f;
    drawCell (sheet, 2, settings, "pixel-exact (anti-alias off), filled");
    settings.antiAlias = true;
    settings.smoothing = 30.0f;
    drawCell (sheet, 3, settings, "snapshots of L and R at -18 dB under the live curves (never filled)", true);
    return sheet.image;
}

WEK_GALLERY_PAGE ("views-spectrum-scales")
{
    gallery::Sheet sheet (2, { 480, 220 }, 4);
    display::CurveSettings settings;
    // Smoothing and slope are fixed for all four cells, so the frequency scale is the only thing
    // that differs between them.
    settings.smoothing = 100.0f;
    settings.slope = 0.0f;
    const std::array<std::pair<frequency_scale::Scale, const char*>, 4> scales { {
        { frequency_scale::Scale::linear, "linear" },
        { frequency_scale::Scale::logarithmic, "logarithmic" },
        { frequency_scale::Scale::hybrid, "hybrid (linear to 100 Hz, then octaves)" },
        { frequency_scale::Scale::mel, "mel" },
    } };
    for (int i = 0; i < 4; ++i)
    {
        settings.scale = scales[(size_t) i].first;
        drawCell (sheet, i, settings, juce::String (scales[(size_t) i].second) + ", smoothing 100 %, no tilt");
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("views-cursor-readouts")
{
    gallery::Sheet sheet (2, { 360, 140 }, 2);
    // The same three boxes are laid out against a 320 px row and then a 200 px row.
    const std::array<std::pair<int, const char*>, 2> rows { { { 320, "the boxes fit the row: centred in it" },
                                                             { 200, "too wide for the row: they flow below it" } } };
    for (int i = 0; i < 2; ++i)
    {
        juce::Component plot;
        plot.setSize (360, 140);
        ui::EllipsisLabel frequency, note, value;
        for (auto* label : { &frequency, &note, &value })
        {
            // Each readout label is configured with ui::dark before it is added to the plot.
            ui::analyzer_detail::configureCursorReadoutLabel (*label, ui::dark);
            plot.addAndMakeVisible (*label);
        }
        frequency.setText ("1.00 KHZ", juce::dontSendNotification);
        note.setText ("B5", juce::dontSendNotification);
        value.setText ("-12.3 DB", juce::dontSendNotification);
        // Each label is paired with its measured text width, which the layout uses to fit the
        // boxes to the row.
        const std::array<ui::analyzer_detail::CursorTopReadout, 3> entries {
            { { &frequency, ui::textControlWidth (frequency.getText()) },
              { &note, ui::textControlWidth (note.getText()) },
              { &value, ui::textControlWidth (value.getText()) } }
        };
        const auto row = juce::Rectangle<int> (32, 0, rows[(size_t) i].first, 24);
        // The row starts 32 px in from the plot's left edge and is 24 px high. The plot's full
        // bounds give the layout room below the row when the boxes do not fit.
        ui::analyzer_detail::layoutCursorReadoutsAtTop (row, plot.getLocalBounds(), entries);

        {
            juce::Graphics g (sheet.image);
            g.setColour (ui::background);
            g.fillRect (sheet.cell (i));
            g.setColour (ui::light.withAlpha (0.4f));
            // The row is in plot coordinates, so it is moved into the cell before its outline is
            // drawn, under the plot's image.
            g.drawRect (row.translated (sheet.cell (i).getX(), sheet.cell (i).getY()));
            g.drawImageAt (gallery::snapshot (plot), sheet.cell (i).getX(), sheet.cell (i).getY());
        }
        sheet.label (i, rows[(size_t) i].second);
    }
    return sheet.image;
}
} // namespace
