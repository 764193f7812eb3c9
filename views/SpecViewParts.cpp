/*
 * Shared helpers for the two spectrum views. They format the cursor readout texts, set up the four
 * corner tiles and three readouts and place them over a plot, turn range-slider positions into
 * tile values, follow the mouse against the plot, and paint snapshot curves and spectrogram
 * images. The functions keep no state of their own. CornerControls only bundles references to a
 * view's tiles and labels, and SnapshotLayers holds the cached layers and curve lists that a view
 * passes back on every paint. cursorSpan yields the span that writeCurveReadouts and
 * writeMapReadouts measure the cursor's y against.
 */
#include "views/SpecViewParts.h"

#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"
#include "views/CursorReadouts.h"

#include <algorithm>

namespace wek::spec::parts
{
namespace
{
/** Empty bounds hide a component from view without changing its visibility flag. */
const juce::Rectangle<int> noBounds;
// The width a text control needs for this text; the layout passes strings of zeros so that a tile
// fits a value of that many characters.
int width (const char* text) { return ui::textControlWidth (text); }
} // namespace

// Zero-padded to 8 characters with two decimals, so 440 gives "00440.00"; negative input is
// clamped to 0 first.
juce::String frequencyText (double hz) { return juce::String::formatted ("%08.2f", std::max (hz, 0.0)); }
// The sign is always printed and the text is padded to 7 characters: -3.5 gives "-003.50" and 12
// gives "+012.00".
juce::String levelText (double db) { return juce::String::formatted ("%+07.2f", db); }

// Each tile's value box is re-laid-out and repainted directly after its range part is hidden, so
// the box drops that part at once.
void prepareCornerControls (CornerControls& c)
{
    for (auto* tile : { &c.low, &c.high, &c.rangeLow, &c.rangeHigh })
    {
        tile->setCompact (true);
        tile->rangeMarkerAllowed = false;
        tile->getValueBox().setRangeVisible (false);
        tile->getValueBox().resized();
        tile->getValueBox().repaint();
    }
    for (auto* readout : { &c.horizontal, &c.note, &c.vertical })
        ui::analyzer_detail::configureCursorReadoutLabel (*readout, ui::dark);
    c.note.setBorderSize ({ 1, 4, 1, 4 });
}

// The property is read as an int, and the first hit walking up from the view wins, so a closer
// ancestor overrides a farther one.
int topLeftOverlayWidth (const juce::Component& view, int cap)
{
    for (const juce::Component* c = &view; c != nullptr; c = c->getParentComponent())
        if (const auto* property = c->getProperties().getVarPointer ("topLeftOverlayWidth"))
            return std::min ((int) *property, cap);
    // Without the property the result is 0, or cap when cap is negative.
    return std::min (0, cap);
}

void layoutCornerControls (CornerControls& c, bool map, int pw, int ph, int overlay, bool roVert, bool hzr, bool note,
                           bool vert)
{
    // Tile and readout widths are measured once per layout from digit strings of 4, 7, 8 and 10
    // characters.
    const auto w4 = width ("0000"), w7 = width ("0000000"), w8 = width ("00000000"), w10 = width ("0000000000");
    const auto y24 = ph - rowHeight;
    // The room to the right of the overlay. The top-right tile takes up to w8 (map) or w7 (curve)
    // of it, and the readout row gets what is left, less an 8 px gap; when less than 8 px is left,
    // the row is 0 wide.
    const auto beside = pw - overlay;
    const auto room = std::min (beside, map ? w8 : w7);
    const auto remaining = beside - room;
    const juce::Rectangle<int> row { overlay, 0, remaining - std::min (remaining, 8), rowHeight }, plot { 0, 0, pw, ph };

    if (! map)
    {
        // RANGE-HIGH is shown only when its full w7 width fits beside the overlay; otherwise it
        // gets empty bounds.
        c.rangeHigh.setBounds (room >= w7 ? juce::Rectangle<int> { pw - room, 0, w7, rowHeight } : noBounds);
        c.low.setBounds (0, y24, w8, rowHeight);
        // With roVert set, HIGH moves left by w7 + 8 so that it ends 8 px before RANGE-LOW, which
        // sits flush right.
        c.high.setBounds (pw - w8 - (roVert ? w7 + 8 : 0), y24, w8, rowHeight);
        c.rangeLow.setBounds (pw - w7, y24, w7, rowHeight);
        // A width of 0 marks a readout that is switched off; the order puts the frequency readout
        // first in the curve view.
        const ui::analyzer_detail::CursorTopReadout entries[] { { &c.horizontal, hzr ? w8 : 0 },
                                                                 { &c.note, note ? w4 - 8 : 0 },
                                                                 { &c.vertical, vert ? w7 : 0 } };
        ui::analyzer_detail::layoutCursorReadoutsAtTop (row, plot, entries);
        return;
    }
    // In the map view HIGH takes the top-right place only when the full w8 fits beside the
    // overlay.
    c.high.setBounds (room >= w8 ? juce::Rectangle<int> { pw - room, 0, w8, rowHeight } : noBounds);
    c.low.setBounds (pw - w8, y24, w8, rowHeight);
    c.rangeLow.setBounds (noBounds);
    c.rangeHigh.setBounds (noBounds);
    // In the map view the vertical readout comes first, and the horizontal readout gets the widest
    // slot (w10).
    const ui::analyzer_detail::CursorTopReadout entries[] { { &c.vertical, vert ? w8 : 0 },
                                                             { &c.note, note ? w4 - 8 : 0 },
                                                             { &c.horizontal, hzr ? w10 : 0 } };
    ui::analyzer_detail::layoutCursorReadoutsAtTop (row, plot, entries);
}

void writeAxisFromFrequencySlider (CornerControls& c, const PluginProcessor& processor, const ui::RangeSlider& slider)
{
    // The scale is read from the parameter on each call, so a changed scale takes effect on the
    // next slider move.
    const auto scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    c.low.setValueAsOneGesture (frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, slider.start));
    c.high.setValueAsOneGesture (frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, slider.end));
}

void writeFromVerticalSlider (CornerControls& c, const PluginProcessor& processor, const ui::RangeSlider& slider, bool map)
{
    if (map)
    {
        const auto scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
        // The slider's start is the top of the axis, so it sets HIGH; start 0.2 reads the
        // frequency at 0.8 of the axis.
        c.high.setValueAsOneGesture (frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, 1.0f - slider.start));
        c.low.setValueAsOneGesture (frequency_scale::frequencyAt (scale, 20.0f, 20000.0f, 1.0f - slider.end));
        return;
    }
    // For example, end 0.5 gives 24 - 112 = -88 dB for RANGE-LOW, and start 0.1 gives 1.6 dB for
    // RANGE-HIGH.
    c.rangeLow.setValueAsOneGesture (24.0f - 224.0f * slider.end);
    c.rangeHigh.setValueAsOneGesture (24.0f - 224.0f * slider.start);
}

bool insidePlot (juce::Point<float> p, juce::Rectangle<float> plot) noexcept
{
    return p.x >= plot.getX() && p.y >= plot.getY() && p.x < plot.getRight() && p.y < plot.getBottom();
}

bool trackCursor (juce::Point<float> position, juce::Rectangle<float> plot, bool& inside, juce::Point<float>& cursor) noexcept
{
    // Returns true when the cursor enters or leaves the plot, or moves while inside it; movement
    // outside the plot never counts.
    const auto nowInside = insidePlot (position, plot);
    if (nowInside == inside && (! nowInside || position == cursor))
        return false;
    inside = nowInside;
    if (nowInside)
        cursor = position;
    return true;
}

CursorSpan cursorSpan (juce::Rectangle<float> plot, bool halves, float y) noexcept
{
    CursorSpan span { plot.getY(), plot.getHeight() };
    if (halves)
    {
        // Each half drops the 1 px divider: with plot y 0 and height 101, each half is 50 high. A
        // y of 50.5 or more selects the lower half, whose top is 51.
        span.height = std::max ((plot.getHeight() - 1.0f) * 0.5f, 1.0f);
        if (y >= plot.getY() + span.height + 0.5f)
            span.top = plot.getY() + span.height + 1.0f;
    }
    return span;
}

float writeCurveReadouts (CornerControls& c, frequency_scale::Scale scale, display::AxisRange axis, float across,
                          CursorSpan span, float y, float rangeLow, float rangeHigh)
{
    const auto f = frequency_scale::frequencyAt (scale, axis.low, axis.high, across);
    c.horizontal.setText (frequencyText (f), juce::dontSendNotification);
    c.note.setText (ui::cursorNoteName (f), juce::dontSendNotification);
    // The range is at least 1 dB wide, so the division below never uses a zero or inverted span.
    const auto top = std::max (rangeHigh, rangeLow + 1.0f);
    // y is clamped into the span. Example: rangeLow -96, rangeHigh 0, span top 0 and height 100, y
    // 25 gives 0 - 96 × 0.25 = -24 dB.
    const auto level = top - (top - rangeLow) * std::clamp ((y - span.top) / std::max (span.height, 1.0f), 0.0f, 1.0f);
    c.vertical.setText (levelText (level), juce::dontSendNotification);
    return f;
}

float writeMapReadouts (CornerControls& c, frequency_scale::Scale scale, display::AxisRange axis, CursorSpan span, float y)
{
    // q is 0 at the span's top and 1 at its bottom. A cursor above the span reads the axis top
    // (across 1), and below it reads the axis bottom (0); q 0.25 reads across 0.75.
    const auto q = (y - span.top) / std::max (span.height, 1.0f);
    const auto f = frequency_scale::frequencyAt (scale, axis.low, axis.high, q < 0.0f ? 1.0f : 1.0f - std::min (q, 1.0f));
    c.note.setText (ui::cursorNoteName (f), juce::dontSendNotification);
    c.vertical.setText (frequencyText (f), juce::dontSendNotification);
    return f;
}

void paintSnapshotCurves (juce::Graphics& g, const display::CurveSettings& settings,
                          const std::vector<SpectrumSnapshot>& snapshots, SnapshotLayers& layers,
                          juce::Rectangle<float> upper, juce::Rectangle<float> lower)
{
    // One layer keeps the order of the curves (each slot's second curve under its first); in halves
    // the two areas do not overlap, so a layer per half draws the same.
    const auto split = upper != lower;
    // The lists are cleared and refilled on every paint. They hold pointers into the snapshots'
    // curves, so they are valid only while the snapshots vector stays unchanged.
    layers.upperCurves.clear();
    layers.lowerCurves.clear();
    for (const auto& slot : snapshots)
    {
        if (! slot.visible || ! slot.hasData)
            continue;
        const juce::Colour stroke (slot.colour);
        if (slot.hasSecondCurve)
            (split ? layers.lowerCurves : layers.upperCurves)
                .push_back ({ &slot.curveB, slot.fftSize, slot.sampleRate, stroke, slot.gainDb });
        layers.upperCurves.push_back ({ &slot.curveA, slot.fftSize, slot.sampleRate, stroke, slot.gainDb });
    }

    // When not split, the lower layer is cleared so that it keeps no stale image of a previous
    // split layout.
    layers.upper.paint (g, settings, upper, layers.upperCurves);
    if (split)
        layers.lower.paint (g, settings, lower, layers.lowerCurves);
    else
        layers.lower.clear();
}

bool cursorOutsideEditor (const juce::Component& view)
{
    // Falls back to the view itself when it has no editor ancestor, for example when it is shown
    // on its own.
    const juce::Component* editor = view.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        editor = &view;
    return ! editor->getScreenBounds().contains (ui::uiEnvironment().mousePosition());
}

void paintSpectrogramImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> plot, bool split)
{
    // The image is scaled to the plot's size first and then moved to its top left, so image pixel
    // (0, 0) lands at the plot's corner whatever the image's resolution.
    if (image.isValid())
        g.drawImageTransformed (image,
                                juce::AffineTransform::scale (plot.getWidth() / (float) image.getWidth(),
                                                              plot.getHeight() / (float) image.getHeight())
                                    .translated (plot.getX(), plot.getY()));
    if (split)
    {
        g.setColour (ui::white);
        // The divider is 1 px high and starts at half the plot's height, matching the split that
        // cursorSpan uses for halves.
        g.fillRect (plot.getX(), plot.getY() + 0.5f * plot.getHeight(), plot.getWidth(), 1.0f);
    }
}
} // namespace wek::spec::parts
