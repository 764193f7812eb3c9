/*
 * Draws the offline spectrum view from the processor's current analysis result: either spectrum
 * curves or a spectrogram map image, switched by the "spec/view" parameter. A timer-driven tick
 * polls parameters and detects a change of view. It marks the map image dirty when its render
 * settings, time range or result generation change, and asks the processor for an analysis: the
 * plot's columns and rows for the map, a single column for the curves. resized and
 * syncRangeSliders lay out and show the corner controls, readouts and zoom sliders, and mirror the
 * parameters into the sliders. The syncingSliders guard stops those programmatic slider moves from
 * writing back to the parameters. The rendered image is also cached in the processor, so a newly
 * built view starts from the last image instead of an empty one.
 */
#include "views/OfflineSpecView.h"

#include "engines/ApproximatelyEqual.h"
#include "offline/AnalysisResult.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"
#include "views/CursorReadouts.h"
#include "views/OfflineSpectrogramImage.h"
#include "views/OfflineTimeText.h"
#include "views/SpecViewParts.h"
#include "views/SpectrogramPlotFill.h"

#include <algorithm>
#include <cmath>

namespace wek::spec
{
namespace
{
using parts::rowHeight;
using parts::sliderThickness;
using parts::timerHz;
using parts::zoomStrip;

using parts::frequencyText;
using parts::levelText;

/** Empty bounds hide a component from view without changing its visibility flag. */
const juce::Rectangle<int> noBounds;
// Shown in both map readouts whenever there is no result with a positive timeline duration, and as
// the cursor time in that case.
const juce::String zeroTime { "00:00.000" };

// Rounds the parameter to the nearest integer and clamps it to 0..6, with non-finite values giving
// 0: 2.6 gives 3, 9 gives 6 and -1 gives 0. The rendered mode is stored in this form, so tick's
// comparison does not see a change just because the raw value differs.
int monitorModeOf (float value) { return std::isfinite (value) ? std::clamp ((int) std::lround (value), 0, 6) : 0; }
} // namespace

OfflineSpecView::OfflineSpecView (PluginProcessor& processorToUse, const std::vector<SpectrumSnapshot>& slots)
    : processor (processorToUse),
      lowControl (processorToUse.parameters, "spec/freq/low", "LOW", frequencyText),
      highControl (processorToUse.parameters, "spec/freq/high", "HIGH", frequencyText),
      rangeLowControl (processorToUse.parameters, "spec/freq/range-low", "RANGE-LOW", levelText),
      rangeHighControl (processorToUse.parameters, "spec/freq/range-high", "RANGE-HIGH", levelText),
      snapshots (slots)
{
    setOpaque (true); // paint fills every pixel of the view
    // Default hooks: visibility comes from the UI environment, and analysis requests go straight
    // to the processor with (columns, force, buildMap, rows).
    isShowingTest = [this] { return ui::uiEnvironment().isShowing (*this); };
    requestAnalysis = [this] (std::uint64_t columns, bool force, bool buildMap, std::uint64_t rows)
    { processor.requestOfflineAnalysis (columns, force, buildMap, rows); };

    // A new low or high frequency changes which part of the map is drawn, so the image must be
    // rendered again. The curve view only needs a repaint.
    const auto axisEndChanged = [this]
    {
        if (mapView)
            imageDirty = true;
        repaint();
    };
    lowControl.onValueChange = axisEndChanged;
    highControl.onValueChange = axisEndChanged;
    // Level range edits only repaint here. In map view, tick then sees the new levels differ from
    // renderedSettings and marks the image dirty.
    rangeLowControl.onValueChange = [this] { repaint(); };
    rangeHighControl.onValueChange = [this] { repaint(); };
    auto corner = cornerControls();
    parts::prepareCornerControls (corner);
    for (auto* label : { &mapStartReadout, &mapEndReadout })
        ui::analyzer_detail::configureCursorReadoutLabel (*label, ui::dark);
    mapStartReadout.setText (zeroTime, juce::dontSendNotification);
    mapEndReadout.setText (zeroTime, juce::dontSendNotification);

    frequencyRangeSlider.setComponentID ("spec-frequency-range");
    timeRangeSlider.setComponentID ("spec-time-range");
    verticalRangeSlider.setComponentID ("spec-level-range");
    verticalRangeSlider.vertical = true;

    // Uses the same 0.5 threshold as tick, so the first tick does not mistake the initial state
    // for a view switch.
    mapView = read ("spec/view", 0.0f) >= 0.5f;
    setName (mapView ? "spec-map-graph" : "spec-freq-graph");
    // Adopts the generation already present, so the first tick does not count that result as new
    // and re-render it without need.
    if (const auto result = processor.getAnalysisResult())
        shownGeneration = result->generation;
    spectrogramImage = processor.getCachedOfflineSpectrogramImage();

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &lowControl, &highControl, &rangeLowControl, &rangeHighControl, &horizontalReadout, &noteReadout,
             &verticalReadout, &mapStartReadout, &mapEndReadout, &frequencyRangeSlider, &timeRangeSlider,
             &verticalRangeSlider })
        addAndMakeVisible (child);

    installCallbacks();
    // The period is whole milliseconds from integer division by timerHz.
    ui::uiEnvironment().startTimer (*this, 1000 / timerHz);
}

// Stops the timer before the members go away, so no tick can run on a view that is being
// destroyed.
OfflineSpecView::~OfflineSpecView() { ui::uiEnvironment().stopTimer (*this); }

//==============================================================================
float OfflineSpecView::read (const char* baseId, float fallback) const noexcept
{
    return display::readParameter (processor, baseId, fallback);
}

// A missing parameter reads as 1.0, so an absent flag counts as on.
bool OfflineSpecView::flag (const char* baseId) const noexcept { return read (baseId, 1.0f) >= 0.5f; }

bool OfflineSpecView::spectrumPageActive() const noexcept
{
    // Without a "module" parameter the spectrum page is assumed active. Page values 1, 2 and 3
    // count as other pages.
    const auto* module = processor.getRawParameterValue ("module");
    if (module == nullptr)
        return true;
    const auto page = std::lround (module->load());
    return page != 1 && page != 2 && page != 3;
}

juce::Rectangle<float> OfflineSpecView::getPlotBounds() const
{
    auto plot = getLocalBounds().toFloat();
    // Each zoom strip is cut off only as far as the plot's size allows, so the plot can shrink to
    // zero but never below.
    if (flag ("spec/freq/zoom-horiz"))
        plot.removeFromBottom (std::min (plot.getHeight(), (float) zoomStrip));
    if (flag ("spec/freq/zoom-vert"))
        plot.removeFromRight (std::min (plot.getWidth(), (float) zoomStrip));
    return plot;
}

bool OfflineSpecView::cursorOutsideEditor() const { return parts::cursorOutsideEditor (*this); }

void OfflineSpecView::clearReadouts()
{
    ui::analyzer_detail::clearCursorReadouts (horizontalReadout, noteReadout, verticalReadout);
}

void OfflineSpecView::requestMap()
{
    const auto plot = getPlotBounds();
    // Example: a plot 300.4 by 1.5 pixels asks for 301 columns and 2 rows. The column count is
    // never below 1, and any row count under 3 is raised to 2.
    const auto columns = std::max<std::uint64_t> (1, (std::uint64_t) std::ceil (plot.getWidth()));
    const auto rows = (std::uint64_t) std::ceil (plot.getHeight());
    requestAnalysis (columns, false, true, rows < 3 ? 2 : rows);
}

//==============================================================================
void OfflineSpecView::tick()
{
    // Nothing runs while hidden. The cursor check comes before the offline-mode check, so readouts
    // are still cleared when offline mode is off.
    if (! isShowingTest())
        return;

    if (cursorOutsideEditor())
    {
        cursorInside = false;
        clearReadouts();
    }
    if (! processor.isOfflineModeActive())
        return;

    const auto map = read ("spec/view", 0.0f) >= 0.5f;
    // On a view switch the processor is told the new view, the cursor state is reset and the
    // layout is redone, because the two views place different controls. A map is requested only
    // while the spectrum page is active.
    if (map != mapView)
    {
        setName (map ? "spec-map-graph" : "spec-freq-graph");
        mapView = map;
        processor.setSpecMapView (mapView);
        cursorInside = false;
        clearReadouts();
        if (mapView && spectrumPageActive())
            requestMap();
        if (mapView)
            imageDirty = true;
        resized();
        repaint();
    }

    syncRangeSliders();

    if (mapView)
    {
        const auto levelLow = read ("spec/freq/range-low", -96.0f);
        // The top level is kept at least 1 dB above the bottom, the same way the rebuild does it,
        // so the comparison below sees the values that were rendered. Example: low -40 and high
        // -60 give -39.
        const auto levelHigh = std::max (read ("spec/freq/range-high", 0.0f), levelLow + 1.0f);
        const auto slope = read ("spec/freq/slope", 4.5f);
        const std::int32_t highQuality = read ("spec/map/hi-quality", 1.0f) >= 0.5f ? 1 : 0;
        const std::int32_t leftToRight = read ("spec/map/left-to-right", 0.0f) >= 0.5f ? 1 : 0;
        const auto scale = (std::int32_t) frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
        const std::int32_t palette = std::lround (read ("spec/map/palette", 0.0f)) == 1 ? 1 : 0;
        // Only the integer settings are recorded here. The level and slope values are recorded by
        // rebuildOfflineSpectrogramImage, so a float change keeps being detected until a render
        // actually stores it.
        auto& kept = renderedSettings;
        if (! dsp::approximatelyEqual (levelLow, kept.levelLow) || ! dsp::approximatelyEqual (levelHigh, kept.levelHigh)
            || ! dsp::approximatelyEqual (slope, kept.slope) || highQuality != kept.highQuality
            || leftToRight != kept.leftToRight || scale != kept.frequencyScale || palette != kept.palette)
        {
            imageDirty = true;
            kept.highQuality = highQuality;
            kept.leftToRight = leftToRight;
            kept.frequencyScale = scale;
            kept.palette = palette;
        }
    }

    // Off the spectrum page no analysis is requested and no new result is taken up.
    if (! spectrumPageActive())
        return;

    // Takes up a result of a new generation once: it records the generation, marks the map dirty
    // and repaints. It returns the current result, or null if there is none.
    const auto result = [this]
    {
        auto current = processor.getAnalysisResult();
        if (current != nullptr && current->generation != shownGeneration)
        {
            shownGeneration = current->generation;
            if (mapView)
                imageDirty = true;
            repaint();
        }
        return current;
    };

    if (mapView)
    {
        requestMap();
        result();
        const auto mode = monitorModeOf (read ("spec/freq/monitor-mode", 0.0f));
        const auto twoChannel = monitorChannels ((float) mode).pair;
        // A rebuild happens only when the monitor mode or channel pairing differs from the last
        // render, or the image is dirty. The dirty flag is cleared before the rebuild, even when
        // the rebuild returns early.
        if (mode == renderedMonitorMode && twoChannel == renderedTwoChannel && ! imageDirty)
            return;
        imageDirty = false;
        rebuildOfflineSpectrogramImage();
        return;
    }

    const std::int32_t graphType = read ("spec/freq/graph-1-type", 0.0f) >= 0.5f ? 1 : 0;
    if (graphType != lastGraphType)
    {
        lastGraphType = graphType;
        repaint();
    }
    // The curve view needs no map, so it asks for one column and the minimum of 2 rows.
    requestAnalysis (1, false, false, 2);
    result();
}

//==============================================================================
void OfflineSpecView::resized()
{
    const auto plot = getPlotBounds();
    const auto pw = juce::roundToInt (plot.getWidth()), ph = juce::roundToInt (plot.getHeight());
    const auto roVert = flag ("spec/freq/ro-vert");
    auto corner = cornerControls();
    parts::layoutCornerControls (corner, mapView, pw, ph, parts::topLeftOverlayWidth (*this, pw), roVert,
                                 flag ("spec/freq/cur-hzr"), flag ("spec/freq/cur-note"), flag ("spec/freq/cur-vert"));
    if (mapView)
    {
        // Both map readouts are sized for ten digits. When ro-vert is on, the end readout moves
        // left by an eight-digit width plus 8 pixels, to leave room for the controls placed there.
        const auto w8 = ui::textControlWidth ("00000000"), w10 = ui::textControlWidth ("0000000000");
        mapStartReadout.setBounds (0, ph - rowHeight, w10, rowHeight);
        mapEndReadout.setBounds (pw - w10 - (roVert ? w8 + 8 : 0), ph - rowHeight, w10, rowHeight);
    }
    else
    {
        mapStartReadout.setBounds (noBounds);
        mapEndReadout.setBounds (noBounds);
    }

    const auto w = getWidth(), h = getHeight();
    const auto zoomVert = flag ("spec/freq/zoom-vert");
    // A single bottom strip serves the frequency slider in curve view and the time slider in map
    // view. It is shortened by zoomStrip when the vertical strip is present, so the two strips do
    // not overlap in the corner.
    const auto horizontal = flag ("spec/freq/zoom-horiz")
                                ? juce::Rectangle<int> { 0, h - sliderThickness, w - (zoomVert ? zoomStrip : 0), sliderThickness }
                                : noBounds;
    frequencyRangeSlider.setBounds (mapView ? noBounds : horizontal);
    timeRangeSlider.setBounds (mapView ? horizontal : noBounds);
    verticalRangeSlider.setBounds (zoomVert ? juce::Rectangle<int> { w - sliderThickness, 0, sliderThickness, h } : noBounds);

    // When the plot size no longer matches the image, a missing image is rendered at once. An
    // existing image is kept and marked dirty, so the next tick re-renders it at the new size.
    if (mapView && (! spectrogramImage.isValid() || spectrogramImage.getWidth() != pw || spectrogramImage.getHeight() != ph))
    {
        if (spectrumPageActive())
            requestMap();
        if (! spectrogramImage.isValid())
            rebuildOfflineSpectrogramImage();
        else
            imageDirty = true;
    }
    syncRangeSliders();
}

void OfflineSpecView::syncRangeSliders()
{
    const auto zoomHoriz = flag ("spec/freq/zoom-horiz"), zoomVert = flag ("spec/freq/zoom-vert");
    const auto roHoriz = flag ("spec/freq/ro-horiz"), roVert = flag ("spec/freq/ro-vert");
    // Visibility is set here, while bounds are set in resized. A control given noBounds stays
    // hidden even when its flag says visible.
    frequencyRangeSlider.setVisible (zoomHoriz && ! mapView);
    timeRangeSlider.setVisible (zoomHoriz && mapView);
    verticalRangeSlider.setVisible (zoomVert);
    const auto axisEnds = (mapView && roVert) || (! mapView && roHoriz);
    lowControl.setVisible (axisEnds);
    highControl.setVisible (axisEnds);
    rangeLowControl.setVisible (! mapView && roVert);
    rangeHighControl.setVisible (! mapView && roVert);
    mapStartReadout.setVisible (mapView && roHoriz);
    mapEndReadout.setVisible (mapView && roHoriz);
    horizontalReadout.setVisible (flag ("spec/freq/cur-hzr"));
    noteReadout.setVisible (flag ("spec/freq/cur-note"));
    verticalReadout.setVisible (flag ("spec/freq/cur-vert"));

    timeRangeStart = read ("spec/map/time-range-start", 0.0f);
    timeRangeEnd = read ("spec/map/time-range-end", 1.0f);
    // Reversed time range parameters are swapped, so the rest of the view can rely on start ≤ end.
    if (timeRangeStart > timeRangeEnd)
        std::swap (timeRangeStart, timeRangeEnd);
    {
        // Moving the sliders from code fires their onChange. The guard, restored when this scope
        // ends, makes those callbacks return without writing the parameters back.
        const juce::ScopedValueSetter<bool> guard (syncingSliders, true);
        display::syncZoomRanges (processor, mapView, frequencyRangeSlider, verticalRangeSlider);
        display::moveRangeSlider (timeRangeSlider, timeRangeStart, timeRangeEnd);
    }
    updateCursorReadouts();
    updateMapTimeReadouts();
}

//==============================================================================
void OfflineSpecView::writeTimeRange (const char* id, float value)
{
    // Ignores a missing parameter or a non-finite value, and skips the write when the normalised
    // value already matches. Each real write is wrapped in its own begin/end gesture.
    auto* parameter = processor.getActiveParameter (id);
    if (parameter == nullptr || ! std::isfinite (value))
        return;
    const auto normalised = parameter->convertTo0to1 (value);
    if (dsp::approximatelyEqual (normalised, parameter->getValue()))
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void OfflineSpecView::installCallbacks()
{
    frequencyRangeSlider.onChange = [this]
    {
        if (syncingSliders)
            return;
        auto corner = cornerControls();
        parts::writeAxisFromFrequencySlider (corner, processor, frequencyRangeSlider);
        repaint();
    };
    timeRangeSlider.onChange = [this]
    {
        if (syncingSliders)
            return;
        // The slider's values are stored before the parameters are written, so the readouts and
        // the next render use them before syncRangeSliders reads the parameters again.
        timeRangeStart = timeRangeSlider.start;
        timeRangeEnd = timeRangeSlider.end;
        writeTimeRange ("spec/map/time-range-start", timeRangeStart);
        writeTimeRange ("spec/map/time-range-end", timeRangeEnd);
        updateMapTimeReadouts();
        imageDirty = true;
        repaint();
    };
    timeRangeSlider.onChangeEnd = [this]
    {
        // At the end of a drag in map view, the image is marked dirty once more, so the final
        // range is rendered.
        if (! syncingSliders && mapView)
            imageDirty = true;
    };
    verticalRangeSlider.onChange = [this]
    {
        if (syncingSliders)
            return;
        auto corner = cornerControls();
        parts::writeFromVerticalSlider (corner, processor, verticalRangeSlider, mapView);
        if (mapView)
            imageDirty = true;
        repaint();
    };

}

//==============================================================================
void OfflineSpecView::updateCursorReadouts()
{
    const auto plot = getPlotBounds();
    // An empty plot clears the readouts whether or not the cursor is inside.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
    {
        clearReadouts();
        return;
    }
    if (! cursorInside)
        return;

    const auto span = parts::cursorSpan (plot, monitorChannels (read ("spec/freq/monitor-mode", 0.0f)).pair, cursorPosition.y);
    const auto scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    const auto axis = display::displayAxisRange (read ("spec/freq/low", 20.0f), read ("spec/freq/high", 20000.0f));
    // The cursor's horizontal position as a fraction of the plot, clamped to 0..1.
    const auto across = std::clamp ((cursorPosition.x - plot.getX()) / plot.getWidth(), 0.0f, 1.0f);
    auto corner = cornerControls();
    if (! mapView)
    {
        cursorFrequency = parts::writeCurveReadouts (corner, scale, axis, across, span, cursorPosition.y,
                                                     read ("spec/freq/range-low", -96.0f), read ("spec/freq/range-high", 0.0f));
        return;
    }

    cursorFrequency = parts::writeMapReadouts (corner, scale, axis, span, cursorPosition.y);
    const auto result = processor.getAnalysisResult();
    auto text = zeroTime;
    if (result != nullptr && result->timelineDuration > 0.0)
    {
        // Maps the cursor into the visible part of the timeline. Example: range 0.25..0.75, cursor
        // at 0.5, duration 120 s and start 10 s give fraction 0.5, so the readout shows 70 s.
        // Negative times are clamped to 0.
        const auto fraction = (double) timeRangeStart + (double) (timeRangeEnd - timeRangeStart) * (double) across;
        text = offline::formatTimelineTime (std::max (0.0, result->timelineDuration * fraction + result->timelineStart));
    }
    horizontalReadout.setText (text, juce::dontSendNotification);
}

void OfflineSpecView::updateMapTimeReadouts()
{
    const auto result = processor.getAnalysisResult();
    if (result == nullptr || ! (result->timelineDuration > 0.0))
    {
        mapStartReadout.setText (zeroTime, juce::dontSendNotification);
        mapEndReadout.setText (zeroTime, juce::dontSendNotification);
        return;
    }
    const auto at = [&] (float fraction)
    { return offline::formatTimelineTime (std::max (0.0, result->timelineStart + result->timelineDuration * (double) fraction)); };
    mapStartReadout.setText (at (timeRangeStart), juce::dontSendNotification);
    mapEndReadout.setText (at (timeRangeEnd), juce::dontSendNotification);
}

//==============================================================================
void OfflineSpecView::mouseMove (const juce::MouseEvent& event)
{
    // Readouts and repaint are updated only when trackCursor returns true.
    if (! parts::trackCursor (event.getEventRelativeTo (this).position, getPlotBounds(), cursorInside, cursorPosition))
        return;
    updateCursorReadouts();
    repaint();
}

void OfflineSpecView::mouseExit (const juce::MouseEvent&)
{
    cursorInside = false;
    // Leaving the view for another point inside the editor keeps the last readout text. Only
    // leaving the editor clears it.
    if (cursorOutsideEditor())
        clearReadouts();
    repaint();
}

//==============================================================================
void OfflineSpecView::paint (juce::Graphics& g)
{
    const auto plot = getPlotBounds();
    // The map covers its plot: no background under it.
    if (! (mapView && plot_fill::fillAround (g, spectrogramImage, plot, ui::windowBackground)))
        g.fillAll (ui::windowBackground);
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;
    if (mapView)
        paintMap (g, plot);
    else
        paintCurves (g, plot);
}

void OfflineSpecView::paintMap (juce::Graphics& g, juce::Rectangle<float> plot)
{
    parts::paintSpectrogramImage (g, spectrogramImage, plot, monitorChannels (read ("spec/freq/monitor-mode", 0.0f)).pair);
    // 0xa6 of 255 alpha keeps the crosshair partly transparent over the map.
    paintCursorCross (g, plot, ui::white.withAlpha ((juce::uint8) 0xa6));
}

void OfflineSpecView::paintCurves (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto channels = monitorChannels (read ("spec/freq/monitor-mode", 0.0f));
    const auto colourOf = [this] (const char* id)
    { return ui::graphColour ((int) std::lround (std::clamp (read (id, 8.0f), 0.0f, 10.0f))); };
    const auto colour1 = colourOf ("spec/freq/graph-1-color"), colour2 = colourOf ("spec/freq/graph-2-color");
    const auto alpha = display::graphFillAlpha (read ("spec/freq/graph-opacity", 50.0f));
    const auto fill1 = colour1.withAlpha (alpha), fill2 = colour2.withAlpha (alpha);

    int fftSize = 0;
    double sampleRate = 0.0;
    const auto result = processor.getAnalysisResult();
    // The curves are copied from the published live spectrum, as maximum or average depending on
    // each graph's type. Without a spectrum, the curves keep their previous contents and fftSize
    // stays 0.
    if (result != nullptr && result->spec != nullptr)
    {
        const auto published = result->spec->readPublishedLive();
        fftSize = published.fftSize();
        sampleRate = result->specSampleRate;
        const auto copy = [&] (std::vector<float>& target, int view, const char* typeId)
        {
            const auto* source = read (typeId, 0.0f) >= 0.5f ? published.publishedMaximum (view) : published.publishedAverage (view);
            target.assign (source, source + published.bins());
        };
        copy (primaryCurve, channels.first, "spec/freq/graph-1-type");
        if (channels.pair)
            copy (secondaryCurve, channels.second, "spec/freq/graph-2-type");
    }

    const auto settings = display::CurveSettings::fromProcessor (processor);
    // For a channel pair, the plot is split around a 1-pixel separator. Example: height 201 gives
    // an upper half of 100, a separator row at y+100 and a lower half at y+101 with height 100.
    const auto upper = channels.pair ? plot.withHeight ((plot.getHeight() - 1.0f) * 0.5f) : plot;
    const auto lower = channels.pair ? upper.withY (plot.getY() + upper.getHeight() + 1.0f) : plot;

    parts::paintSnapshotCurves (g, settings, snapshots, snapshotLayers, upper, lower);

    if (channels.pair)
    {
        g.setColour (ui::white);
        g.fillRect (plot.getX(), plot.getY() + upper.getHeight(), plot.getWidth(), 1.0f);
        // The secondary curve is drawn before the primary, so the primary lies on top.
        display::drawSpec (settings, g, secondaryCurve, fftSize, sampleRate, lower, colour2, fill2, true, 0.0f);
    }
    display::drawSpec (settings, g, primaryCurve, fftSize, sampleRate, upper, colour1, fill1, true, 0.0f);
    paintCursorCross (g, plot, ui::white);
}

void OfflineSpecView::paintCursorCross (juce::Graphics& g, juce::Rectangle<float> plot, juce::Colour colour)
{
    const auto hzr = flag ("spec/freq/cur-hzr"), vert = flag ("spec/freq/cur-vert");
    if (! cursorInside || ! (hzr || vert || flag ("spec/freq/cur-note")))
        return;
    g.setColour (colour);
    const auto vertical = [&] { g.drawLine (cursorPosition.x, plot.getY(), cursorPosition.x, plot.getBottom(), 0.5f); };
    const auto horizontal = [&] { g.drawLine (plot.getX(), cursorPosition.y, plot.getRight(), cursorPosition.y, 0.5f); };
    // In map view each flag draws the line of the other direction compared with the curve view:
    // cur-vert draws the horizontal line and cur-hzr the vertical one.
    if (mapView)
    {
        if (vert)
            horizontal();
        if (hzr)
            vertical();
        return;
    }
    if (hzr)
        vertical();
    if (vert)
        horizontal();
}

//==============================================================================
void OfflineSpecView::rebuildOfflineSpectrogramImage()
{
    if (! mapView)
        return;
    // An invalid image is replaced with the processor's cached one first, so the view still has
    // something to show if this rebuild returns early.
    if (! spectrogramImage.isValid())
        spectrogramImage = processor.getCachedOfflineSpectrogramImage();
    const auto result = processor.getAnalysisResult();
    if (result == nullptr)
        return;

    const auto plot = getPlotBounds();
    // The image is at least 1 by 1 pixels, even for an empty plot.
    const auto width = std::max (1, juce::roundToInt (plot.getWidth())), height = std::max (1, juce::roundToInt (plot.getHeight()));
    const auto mode = monitorModeOf (read ("spec/freq/monitor-mode", 0.0f));

    OfflineMapSettings s;
    s.channels = monitorChannels ((float) mode);
    const auto finish = [&] (juce::Image image)
    {
        spectrogramImage = image;
        processor.setCachedOfflineSpectrogramImage (image);
        renderedMonitorMode = mode;
        renderedTwoChannel = s.channels.pair;
        repaint();
    };

    // With no sources, a plain background image is stored as the render, with the current mode
    // recorded.
    if (result->noSources)
    {
        juce::Image blank (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        blank.clear (blank.getBounds(), ui::background);
        finish (blank);
        return;
    }
    // Without a drawable map, the function returns before finish, so the rendered mode and pairing
    // stay as they were and tick can try again.
    if (result->map == nullptr || ! offline::isDrawableMap (*result->map))
        return;

    s.scale = frequency_scale::scaleFromParameter (processor.getRawParameterValue ("spec/freq/freq-scale"));
    const auto axis = display::displayAxisRange (read ("spec/freq/low", 20.0f), read ("spec/freq/high", 20000.0f));
    s.low = axis.low;
    s.high = axis.high;
    s.colours.rangeLow = read ("spec/freq/range-low", -96.0f);
    s.colours.rangeTop = std::max (read ("spec/freq/range-high", 0.0f), s.colours.rangeLow + 1.0f);
    s.colours.slope = read ("spec/freq/slope", 4.5f);
    s.colours.palette = std::lround (read ("spec/map/palette", 0.0f)) == 1 ? ColourMap::greyScale : ColourMap::colourMap;
    s.highQuality = read ("spec/map/hi-quality", 1.0f) >= 0.5f;
    s.timeStart = timeRangeStart;
    s.timeEnd = timeRangeEnd;

    // Records the settings that tick compares against to decide whether the image is dirty.
    renderedSettings.levelLow = s.colours.rangeLow;
    renderedSettings.levelHigh = s.colours.rangeTop;
    renderedSettings.slope = s.colours.slope;
    renderedSettings.highQuality = s.highQuality ? 1 : 0;
    renderedSettings.frequencyScale = (std::int32_t) s.scale;
    renderedSettings.palette = s.colours.palette == ColourMap::greyScale ? 1 : 0;

    // finish stores the image in both the view and the processor's cache, records the mode and
    // pairing, and repaints.
    finish (renderOfflineSpectrogram (*result->map, s, width, height));
}
} // namespace wek::spec
