/*
 * Drives the realtime spectrum view on the message thread. A 60 Hz timer tick re-reads the
 * processor's parameters each time and switches between the curve view (viewMode 0) and the
 * spectrogram view (viewMode 1) when "spec/view" changes. It keeps control visibility, the zoom
 * sliders and the cursor readouts in step, and redraws only when the engine's frame or map-row
 * counter has moved. paint fills the background and hands the plot to paintCurves or
 * paintSpectrogram. The syncingRanges flag keeps the slider callbacks from writing parameters back
 * while syncRanges moves the sliders. The mouse handlers track the cursor inside the plot and can
 * ask the engine to reset.
 */
#include "views/RealtimeSpecView.h"

#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"
#include "views/CursorReadouts.h"
#include "views/SpecViewParts.h"

#include <algorithm>
#include <cmath>

namespace wek::spec
{
namespace
{
using parts::timerHz;
using parts::zoomStrip;
using parts::sliderThickness;

using parts::frequencyText;
using parts::levelText;

/** Empty bounds hide a component from view without changing its visibility flag. */
const juce::Rectangle<int> noBounds;
} // namespace

MonitorChannels monitorChannels (float modeValue) noexcept
{
    const auto mode = std::isfinite (modeValue) ? std::clamp ((int) std::lround (modeValue), 0, 6) : 0;
    switch (mode)
    {
        case 1: return { left, right, true };
        case 2: return { left, left, false };
        case 3: return { right, right, false };
        case 4: return { mid, side, true };
        case 5: return { mid, mid, false };
        case 6: return { side, side, false };
        default: return { st, st, false };
    }
}

// The body's order matters: clock and isShowingTest are set and the slider callbacks installed
// before the timer starts, so no tick meets a view that is only partly built.
RealtimeSpecView::RealtimeSpecView (PluginProcessor& processorToUse, const std::vector<SpectrumSnapshot>& slots)
    : processor (processorToUse),
      lowControl (processorToUse.parameters, "spec/freq/low", "LOW", frequencyText),
      highControl (processorToUse.parameters, "spec/freq/high", "HIGH", frequencyText),
      rangeLowControl (processorToUse.parameters, "spec/freq/range-low", "RANGE-LOW", levelText),
      rangeHighControl (processorToUse.parameters, "spec/freq/range-high", "RANGE-HIGH", levelText),
      snapshots (slots)
{
    setOpaque (true); // paint fills every pixel of the view
    // These are defaults; a test may replace either function after construction.
    clock = [] { return ui::uiEnvironment().nowMs(); };
    isShowingTest = [this] { return ui::uiEnvironment().isShowing (*this); };

    // Moving an axis end changes what every spectrogram row stands for, so the map view is
    // emptied. The curve view draws from the parameters on each paint and only needs a repaint.
    const auto axisEndChanged = [this]
    {
        if (viewMode == 1)
            clearSpectrogram();
        repaint();
    };
    lowControl.onValueChange = axisEndChanged;
    highControl.onValueChange = axisEndChanged;
    // A dB range change only repaints here; in the map view the next tick's
    // checkSpectrogramSettings sees the new range and recolours the picture.
    rangeLowControl.onValueChange = [this] { repaint(); };
    rangeHighControl.onValueChange = [this] { repaint(); };

    auto corner = cornerControls();
    parts::prepareCornerControls (corner);

    frequencyRangeSlider.setComponentID ("spec-frequency-range");
    levelRangeSlider.setComponentID ("spec-level-range");
    levelRangeSlider.vertical = true;

    // The starting view comes from "spec/view" (0.5 and above is the map) and is published to the
    // engine's mapView flag; tick repeats these three steps whenever the parameter changes.
    const auto map = read ("spec/view", 0.0f) >= 0.5f;
    setName (map ? "spec-map-graph" : "spec-freq-graph");
    viewMode = map ? 1u : 0u;
    processor.specProcessor.mapView.store (map);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &lowControl, &highControl, &rangeLowControl, &rangeHighControl, &frequencyRangeSlider,
             &levelRangeSlider, &horizontalReadout, &noteReadout, &verticalReadout })
        addAndMakeVisible (child);

    installSliderCallbacks();
    // Interval in whole ms by integer division: at 60 Hz this is 16 ms.
    ui::uiEnvironment().startTimer (*this, 1000 / timerHz);
}

RealtimeSpecView::~RealtimeSpecView()
{
    // The timer is stopped before the members go, so no callback reaches a view that is being
    // destroyed.
    ui::uiEnvironment().stopTimer (*this);
}

// Every parameter read goes through display::readParameter, with the fallback used for a missing
// parameter.
float RealtimeSpecView::read (const char* baseId, float fallback) const noexcept
{
    return display::readParameter (processor, baseId, fallback);
}

// A missing flag reads as on (fallback 1.0), so a display flag with no parameter counts as shown.
bool RealtimeSpecView::flag (const char* baseId) const noexcept { return read (baseId, 1.0f) >= 0.5f; }

// Halves apply only to pair modes. The map view then always splits, while the curve view splits
// only when "split-view" is on.
bool RealtimeSpecView::halvesInForce() const noexcept
{
    if (! monitorChannels (read ("spec/freq/monitor-mode", 0.0f)).pair)
        return false;
    return viewMode == 1 || read ("spec/freq/split-view", 0.0f) >= 0.5f;
}

// Each shown zoom strip takes zoomStrip px, capped at the view's size so the plot never gets a
// negative extent. The horizontal strip exists only in the curve view.
juce::Rectangle<float> RealtimeSpecView::getPlotBounds() const
{
    auto plot = getLocalBounds().toFloat();
    if (viewMode == 0 && flag ("spec/freq/zoom-horiz"))
        plot.removeFromBottom (std::min (plot.getHeight(), (float) zoomStrip));
    if (flag ("spec/freq/zoom-vert"))
        plot.removeFromRight (std::min (plot.getWidth(), (float) zoomStrip));
    return plot;
}

void RealtimeSpecView::refreshControls()
{
    // The LOW/HIGH tiles follow ro-horiz in the curve view and ro-vert in the map view, while the
    // dB range tiles appear only in the curve view.
    const auto curve = viewMode == 0;
    const auto roHoriz = flag ("spec/freq/ro-horiz"), roVert = flag ("spec/freq/ro-vert");
    frequencyRangeSlider.setVisible (curve && flag ("spec/freq/zoom-horiz"));
    levelRangeSlider.setVisible (flag ("spec/freq/zoom-vert"));
    const auto axisEnds = (curve && roHoriz) || (! curve && roVert);
    lowControl.setVisible (axisEnds);
    highControl.setVisible (axisEnds);
    rangeLowControl.setVisible (curve && roVert);
    rangeHighControl.setVisible (curve && roVert);
    horizontalReadout.setVisible (flag ("spec/freq/cur-hzr"));
    noteReadout.setVisible (flag ("spec/freq/cur-note"));
    verticalReadout.setVisible (flag ("spec/freq/cur-vert"));
}

// The order matters: the tiles are placed from the new plot size and the sliders get their strips.
// In the map view the image is then resized to the plot, before visibility, slider ranges and
// readouts are worked out against the new geometry.
void RealtimeSpecView::resized()
{
    const auto plot = getPlotBounds();
    const auto pw = juce::roundToInt (plot.getWidth()), ph = juce::roundToInt (plot.getHeight());
    const auto curve = viewMode == 0;
    auto corner = cornerControls();
    parts::layoutCornerControls (corner, ! curve, pw, ph, parts::topLeftOverlayWidth (*this, pw), flag ("spec/freq/ro-vert"),
                                 flag ("spec/freq/cur-hzr"), flag ("spec/freq/cur-note"), flag ("spec/freq/cur-vert"));

    const auto w = getWidth(), h = getHeight();
    const auto vertZoom = flag ("spec/freq/zoom-vert");
    // The horizontal slider stops short of the vertical strip so the two do not overlap in the
    // bottom-right corner. Hidden sliders get empty bounds.
    frequencyRangeSlider.setBounds (curve && flag ("spec/freq/zoom-horiz")
                                        ? juce::Rectangle<int> { 0, h - sliderThickness, w - (vertZoom ? zoomStrip : 0), sliderThickness }
                                        : noBounds);
    levelRangeSlider.setBounds (vertZoom ? juce::Rectangle<int> { w - sliderThickness, 0, sliderThickness, h } : noBounds);

    if (! curve)
        resetSpectrogramImage();
    refreshControls();
    syncRanges();
    updateCursorReadouts();
}

void RealtimeSpecView::syncRanges()
{
    // While the guard is set, both sliders' onChange callbacks return at once, so moving the
    // sliders to match the parameters does not write those values back.
    const juce::ScopedValueSetter<bool> guard (syncingRanges, true);
    display::syncZoomRanges (processor, viewMode == 1, frequencyRangeSlider, levelRangeSlider);
}

void RealtimeSpecView::installSliderCallbacks()
{
    frequencyRangeSlider.onChange = [this]
    {
        if (syncingRanges)
            return;
        auto corner = cornerControls();
        parts::writeAxisFromFrequencySlider (corner, processor, frequencyRangeSlider);
        repaint();
    };
    levelRangeSlider.onChange = [this]
    {
        if (syncingRanges)
            return;
        auto corner = cornerControls();
        // In the map view a change from the vertical slider is followed by emptying the
        // spectrogram, as with an axis-end change.
        parts::writeFromVerticalSlider (corner, processor, levelRangeSlider, viewMode == 1);
        if (viewMode == 1)
            clearSpectrogram();
        repaint();
    };
}

void RealtimeSpecView::clearReadouts()
{
    ui::analyzer_detail::clearCursorReadouts (horizontalReadout, noteReadout, verticalReadout);
}

bool RealtimeSpecView::cursorOutsideEditor() const { return parts::cursorOutsideEditor (*this); }

void RealtimeSpecView::timerCallback() { tick(); }

// The steps run in this order: stop while off screen; drop the cursor if it has left the editor;
// stop in offline mode; apply a view switch; refresh controls, ranges and readouts; empty the
// picture on an engine reset; check the spectrogram settings; and redraw only if the relevant
// counter advanced.
void RealtimeSpecView::tick()
{
    if (! isShowingTest())
        return;

    if (cursorOutsideEditor())
    {
        mouseInPlot = false;
        clearReadouts();
    }

    // In offline mode nothing after this point runs, so the live picture and the counters stay as
    // they were.
    if (processor.isOfflineModeActive())
        return;

    const auto map = read ("spec/view", 0.0f) >= 0.5f;
    // A view switch resets the cursor state and lays the view out again through resized(), which
    // in the map view also sizes the spectrogram image.
    if (map != (viewMode == 1))
    {
        setName (map ? "spec-map-graph" : "spec-freq-graph");
        viewMode = map ? 1u : 0u;
        processor.specProcessor.mapView.store (map);
        mouseInPlot = false;
        clearReadouts();
        if (map)
            resetSpectrogramImage();
        resized();
        repaint();
    }

    refreshControls();
    syncRanges();
    updateCursorReadouts();

    auto& engine = processor.specProcessor;
    // A resetGeneration different from the one seen last empties the picture once per change.
    const auto generation = engine.resetGeneration.load();
    if (generation != lastResetGeneration)
    {
        lastResetGeneration = generation;
        clearSpectrogram();
        repaint();
    }

    if (viewMode == 1)
        checkSpectrogramSettings();

    // Each view polls its own counter. An unchanged value means no new frame or map row, so
    // nothing is redrawn and no spectrogram columns are added on this tick.
    const auto counter = viewMode == 1 ? engine.mapRowCounter.load() : engine.liveFrameCounter.load();
    if (counter == lastFrameCount)
        return;
    lastFrameCount = counter;
    if (viewMode == 1)
        addSpectrogramColumns(); // repaints what the new columns changed
    else
        repaint();
}

void RealtimeSpecView::paint (juce::Graphics& g)
{
    const auto plot = getPlotBounds();
    // In the map view, when the picture covers the plot, only the area around the plot is filled;
    // otherwise the whole view is. A plot with no area gets only this fill.
    if (! fillAroundSpectrogram (g, plot))
        g.fillAll (ui::windowBackground);
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    if (viewMode == 1)
        paintSpectrogram (g, plot);
    else
        paintCurves (g, plot);
}

// The snapshot curves are drawn first, then graph 2, then graph 1 on top. In halves mode graph 1
// takes the upper half and graph 2 the lower half, with a 1 px white divider between them.
void RealtimeSpecView::paintCurves (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto channels = monitorChannels (read ("spec/freq/monitor-mode", 0.0f));
    const auto halves = channels.pair && read ("spec/freq/split-view", 0.0f) >= 0.5f;
    const auto graph2Shown = halves || flag ("spec/freq/graph-2");
    auto& engine = processor.specProcessor;
    const auto sampleRate = engine.liveStream.sampleRate;
    int fftSize = 0;
    {
        // Held only while copying: the audio thread publishes into the other frames meanwhile.
        const auto published = engine.readPublishedLive();
        fftSize = published.fftSize();
        const auto copy = [&] (std::vector<float>& target, int view, const char* typeId)
        {
            // The type flag picks the maximum or the average values of the channel view. bins()
            // values are copied, so drawing works on the copies after published goes out of scope.
            const auto* source = read (typeId, 0.0f) >= 0.5f ? published.publishedMaximum (view) : published.publishedAverage (view);
            target.assign (source, source + published.bins());
        };
        copy (graph1Values, channels.first, "spec/freq/graph-1-type");
        if (graph2Shown)
            copy (graph2Values, channels.second, "spec/freq/graph-2-type");
    }

    const auto colourOf = [this] (const char* id)
    { return ui::graphColour ((int) std::lround (std::clamp (read (id, 8.0f), 0.0f, 10.0f))); };
    const auto colour1 = colourOf ("spec/freq/graph-1-color"), colour2 = colourOf ("spec/freq/graph-2-color");
    const auto alpha = display::graphFillAlpha (read ("spec/freq/graph-opacity", 50.0f));
    const auto fill1 = colour1.withAlpha (alpha), fill2 = colour2.withAlpha (alpha);

    const auto settings = display::CurveSettings::fromProcessor (processor);
    // The divider takes one pixel: a 201 px plot gives a 100 px upper half at y and a lower half
    // starting at y + 101.
    const auto upper = halves ? juce::Rectangle<float> { plot.getX(), plot.getY(), plot.getWidth(), (plot.getHeight() - 1.0f) / 2.0f } : plot;
    const auto lower = halves ? upper.withY (plot.getY() + upper.getHeight() + 1.0f) : plot;

    parts::paintSnapshotCurves (g, settings, snapshots, snapshotLayers, upper, lower);

    if (halves)
        g.setColour (ui::white), g.fillRect (plot.getX(), plot.getY() + upper.getHeight(), plot.getWidth(), 1.0f);

    if (graph2Shown)
        display::drawSpec (settings, g, graph2Values, fftSize, sampleRate, lower, colour2, fill2, true, 0.0f);
    display::drawSpec (settings, g, graph1Values, fftSize, sampleRate, upper, colour1, fill1, true, 0.0f);

    paintCursorLines (g, plot, ui::white);
}

void RealtimeSpecView::paintCursorLines (juce::Graphics& g, juce::Rectangle<float> plot, juce::Colour colour)
{
    const auto hzr = flag ("spec/freq/cur-hzr"), vert = flag ("spec/freq/cur-vert");
    // Lines are drawn only with the mouse in the plot and at least one readout flag on. With only
    // the note readout on, this check passes but neither line is drawn.
    if (! mouseInPlot || ! (hzr || vert || flag ("spec/freq/cur-note")))
        return;
    g.setColour (colour);
    if (hzr)
        g.drawLine (mousePosition.x, plot.getY(), mousePosition.x, plot.getBottom(), 0.5f);
    if (vert)
        g.drawLine (plot.getX(), mousePosition.y, plot.getRight(), mousePosition.y, 0.5f);
}

void RealtimeSpecView::updateCursorReadouts()
{
    const auto plot = getPlotBounds();
    // An empty plot clears the readouts. With the cursor outside the plot they keep their last
    // text.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
    {
        clearReadouts();
        return;
    }
    if (! mouseInPlot)
        return;

    const auto span = parts::cursorSpan (plot, halvesInForce(), mousePosition.y);
    const auto scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    const auto axis = display::displayAxisRange (read ("spec/freq/low", 20.0f), read ("spec/freq/high", 20000.0f));
    auto corner = cornerControls();
    if (viewMode == 0)
    {
        // The cursor's fraction across the plot, clamped to 0..1: x 150 on a plot starting at 100
        // and 200 wide gives 0.25.
        const auto across = std::clamp ((mousePosition.x - plot.getX()) / plot.getWidth(), 0.0f, 1.0f);
        cursorFrequency = parts::writeCurveReadouts (corner, scale, axis, across, span, mousePosition.y,
                                                     read ("spec/freq/range-low", -96.0f), read ("spec/freq/range-high", 0.0f));
        return;
    }

    // In the map view the horizontal readout shows time rather than frequency.
    cursorFrequency = parts::writeMapReadouts (corner, scale, axis, span, mousePosition.y);
    horizontalReadout.setText (timeReadoutText(), juce::dontSendNotification);
}

void RealtimeSpecView::mouseMove (const juce::MouseEvent& event)
{
    if (! parts::trackCursor (event.getEventRelativeTo (this).position, getPlotBounds(), mouseInPlot, mousePosition))
        return;
    updateCursorReadouts();
    repaint();
}

void RealtimeSpecView::mouseExit (const juce::MouseEvent&)
{
    // Leaving the view for another part of the editor keeps the readouts' text; only leaving the
    // editor clears them. The repaint removes the cursor lines.
    mouseInPlot = false;
    if (cursorOutsideEditor())
        clearReadouts();
    repaint();
}

void RealtimeSpecView::mouseDown (const juce::MouseEvent& event)
{
    // Only clicks on the view itself count, not clicks on its child controls. A missing
    // "reset-click" parameter, that parameter off, or a paused engine all ignore the click.
    if (event.eventComponent != this)
        return;
    const auto* resetClick = processor.getRawParameterValue ("spec/freq/reset-click");
    if (resetClick == nullptr || resetClick->load() < 0.5f || processor.specProcessor.paused.load())
        return;
    // The reset is requested through the engine's atomic flag. The map view is emptied at once
    // rather than when the next resetGeneration change arrives.
    processor.specProcessor.resetRequested.store (true);
    if (viewMode == 1)
    {
        clearSpectrogram();
        repaint();
    }
}
} // namespace wek::spec
