// The sliders in the plug-in's look (bar sliders with bipolar and one-sided ranges, enabled and
// disabled, and the two-handle range control) and the value tile in its captioned, compact,
// square and disabled forms.
#include "Gallery.h"

#include "processor/PluginProcessor.h"
#include "ui/ParameterControl.h"
#include "ui/RangeSlider.h"
#include "ui/SliderLookAndFeel.h"

namespace
{
using namespace wek;

// Renders two sheets: sliders in the plug-in's look, then parameter value tiles. drawInto copies a
// component's snapshot into a sheet cell and labels it. The slider page shares one running index
// across eight juce::Slider bars drawn with SliderLookAndFeel and four RangeSliders, filling cells
// in order. The tile page builds each ParameterControl against the processor's parameters inside a
// window registered with the simulated environment, and removes that window once the last tile is
// drawn.
void drawInto (gallery::Sheet& sheet, int index, juce::Component& component, const juce::String& label)
{
    {
        juce::Graphics g (sheet.image);
        g.drawImageAt (gallery::snapshot (component), sheet.cell (index).getX(), sheet.cell (index).getY());
    }
    sheet.label (index, label);
}

WEK_GALLERY_PAGE ("ui-sliders")
{
    // Declared before the loop, so it outlives every slider that points at it.
    ui::SliderLookAndFeel lookAndFeel;
    struct Bar
    {
        const char* label;
        juce::Slider::SliderStyle style;
        double minimum, maximum, value;
        bool enabled;
    };
    // Covers bipolar ranges at positive and negative values, a range that does not include zero,
    // and disabled copies of the first and fifth rows.
    const Bar bars[] = {
        { "vertical -10..10 at 5", juce::Slider::LinearBarVertical, -10.0, 10.0, 5.0, true },
        { "vertical -10..10 at -7", juce::Slider::LinearBarVertical, -10.0, 10.0, -7.0, true },
        { "vertical 10..20 at 15", juce::Slider::LinearBarVertical, 10.0, 20.0, 15.0, true },
        { "vertical disabled", juce::Slider::LinearBarVertical, -10.0, 10.0, 5.0, false },
        { "bar -100..100 at -40", juce::Slider::LinearBar, -100.0, 100.0, -40.0, true },
        { "bar 0..1 at 0.7", juce::Slider::LinearBar, 0.0, 1.0, 0.7, true },
        { "linear 0..100 at 30", juce::Slider::LinearHorizontal, 0.0, 100.0, 30.0, true },
        { "bar disabled", juce::Slider::LinearBar, -100.0, 100.0, -40.0, false },
    };
    const int rangeCount = 4;
    // Four columns of 140x100 cells for 8 bars plus 4 ranges: 12 cells in three rows.
    gallery::Sheet sheet (4, { 140, 100 }, (int) std::size (bars) + rangeCount);
    int index = 0;
    for (const auto& bar : bars)
    {
        // NoTextBox leaves only the bar in the snapshot.
        juce::Slider slider (bar.style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        // The range is set before the value because a juce::Slider starts at 0..10. Setting -7
        // first would clamp it to 0.
        slider.setRange (bar.minimum, bar.maximum);
        slider.setNumDecimalPlacesToDisplay (1);
        slider.setValue (bar.value);
        slider.setEnabled (bar.enabled);
        // Vertical bars are 24x100 and the others 140x22, each fitting its 140x100 cell.
        if (bar.style == juce::Slider::LinearBarVertical)
            slider.setBounds (0, 0, 24, 100);
        else
            slider.setBounds (0, 0, 140, 22);
        drawInto (sheet, index++, slider, bar.label);
        // The slider's look-and-feel is cleared before it goes out of scope at the end of the
        // iteration.
        slider.setLookAndFeel (nullptr);
    }

    struct Range
    {
        const char* label;
        float start, end;
        bool vertical;
    };
    // Start and end are fractions of the track; "range narrow" spans 0.01, about 1.4 px of a 140
    // px track.
    const Range ranges[rangeCount] = { { "range 0.25..0.75", 0.25f, 0.75f, false }, { "range full", 0.0f, 1.0f, false },
                                       { "range narrow", 0.6f, 0.61f, false }, { "range vertical", 0.1f, 0.4f, true } };
    for (const auto& range : ranges)
    {
        ui::RangeSlider slider;
        slider.vertical = range.vertical;
        slider.start = range.start;
        slider.end = range.end;
        // A vertical range is 12x100 and a horizontal one 140x12.
        slider.setBounds (0, 0, range.vertical ? 12 : 140, range.vertical ? 100 : 12);
        drawInto (sheet, index++, slider, range.label);
    }
    return sheet.image;
}

WEK_GALLERY_PAGE ("ui-parameter-control")
{
    PluginProcessor processor;
    // Each control is added to this window before it is drawn, and the window stays registered
    // until all tiles are done.
    juce::Component window;
    window.setBounds (0, 0, 400, 200);
    window.setVisible (true);
    environment.addScreen (window);

    struct Tile
    {
        const char* label;
        const char* id;
        const char* caption;
        bool square, enabled, showValue;
        juce::Point<int> size;
    };
    // The slope parameter appears in several rows, differing only in caption, enabled and
    // value-shown flags.
    const Tile tiles[] = {
        { "captioned", "spec/freq/slope", "Slope", false, true, false, { 200, 24 } },
        { "long caption", "corr/phase/avg-time", "Averaging time of the graph", false, true, false, { 200, 24 } },
        { "compact", "spec/freq/range-low", "", false, true, false, { 200, 24 } },
        { "disabled: OFF", "spec/freq/slope", "Slope", false, false, false, { 200, 24 } },
        { "disabled, value shown", "spec/freq/slope", "Slope", false, false, true, { 200, 24 } },
        { "square continuous", "spec/freq/range-low", "Low", true, true, false, { 80, 80 } },
        { "square boolean", "spec/freq/clear-on-play", "Clear", true, true, false, { 80, 80 } },
        { "square choice", "spec/freq/fft-size", "FFT", true, true, false, { 80, 80 } },
    };
    // Two columns of 200x80 cells for eight tiles: four rows; the wide tiles are only 24 px tall.
    gallery::Sheet sheet (2, { 200, 80 }, (int) std::size (tiles));
    int index = 0;
    for (const auto& tile : tiles)
    {
        // The formatter prints one decimal, so 12.34 reads "12.3".
        ParameterControl control (processor.parameters, tile.id, tile.caption, [] (double v) { return juce::String (v, 1); });
        window.addAndMakeVisible (control);
        control.setBounds (0, 0, tile.size.x, tile.size.y);
        if (tile.square)
            control.setSquareStyle (true);
        // The two "disabled" rows differ only in this second argument.
        control.setInteractionEnabled (tile.enabled, tile.showValue);
        drawInto (sheet, index++, control, tile.label);
    }
    environment.removeScreen (window);
    return sheet.image;
}
} // namespace
