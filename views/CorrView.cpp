/*
 * Shows the correlation curves of the live analyzer or of an offline analysis result, polled at 30
 * Hz while the view is showing and the module parameter selects it. Each new frame copies the
 * published average and minimum bins into reused buffers; updateScene smooths the chosen curves
 * into one point per plot column and builds a Scene that CorrPlotPicture renders at the display's
 * physical scale. repaintChanges compares the scene before and after each tick, so when only curve
 * heights moved just the changed strips are repainted. Range tiles and zoom sliders mirror the
 * range parameters, and syncGuard keeps programmatic slider moves from writing parameters back.
 */
#include "views/CorrView.h"

#include "offline/AnalysisResult.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "ui/Text.h"
#include "ui/UiEnvironment.h"
#include "views/CursorReadouts.h"
#include "views/FrequencyScale.h"
#include "views/FrequencySmoothing.h"
#include "views/SpecDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace fs = wek::frequency_scale;
namespace readouts = wek::ui::analyzer_detail;

// strip is the band taken from the plot's right or bottom edge while a zoom slider is shown;
// sliderThickness is the slider within that band; tileHeight is the height of the tiles and
// readouts.
constexpr int strip = 22, sliderThickness = 14, tileHeight = 24;
/** The width of the strips in which a new frame's changes are repainted (logical pixels): narrower
    strips hug the curves closer, wider ones make fewer rectangles for the renderer to clip to. */
constexpr int changeStripWidth = 32;

// Negative values print as zero, zero-padded to eight characters with two decimals, e.g. 440 gives
// "00440.00".
juce::String frequencyText (double v) { return juce::String::formatted ("%08.2f", std::max (v, 0.0)); }
// Always signed with two decimals, e.g. 0.5 gives "+0.50" and -1 gives "-1.00".
juce::String coefficientText (double v) { return juce::String::formatted ("%+.2f", v); }

/** Copies N/2 + 1 published values of a mode, average or minimum, into a reused buffer. */
void copyCurve (const wek::corr::CorrProcessor& source, int mode, bool minimum, int fftSize, std::vector<float>& target)
{
    // Cleared first so an FFT size under 2 leaves the buffer empty, which updateScene treats as no
    // data.
    target.clear();
    if (fftSize < 2)
        return;
    // N/2 + 1 bins capped at maxBins, e.g. an FFT size of 4096 gives 2049 unless the cap is lower.
    const auto bins = std::min (fftSize / 2 + 1, wek::corr::CorrProcessor::maxBins);
    // Each bin is an atomic loaded on its own with relaxed ordering; the loads are not ordered
    // against one another.
    const auto* published = minimum ? source.publishedMinimum (mode) : source.publishedAverage (mode);
    target.resize ((size_t) bins);
    for (int k = 0; k < bins; ++k)
        target[(size_t) k] = published[k].load (std::memory_order_relaxed);
}

// Tiles here show only their value: compact, with no range marker and no range in the value box.
void configureTile (ParameterControl& tile)
{
    tile.setCompact (true);
    tile.rangeMarkerAllowed = false;
    tile.getValueBox().setRangeVisible (false);
}
} // namespace

CorrView::CorrView (PluginProcessor& owner)
    : processor (owner),
      frequencyLow (owner.parameters, "corr/phase/low", "LOW", frequencyText),
      frequencyHigh (owner.parameters, "corr/phase/high", "HIGH", frequencyText),
      coefficientLow (owner.parameters, "corr/phase/range-low", "LOW", coefficientText),
      coefficientHigh (owner.parameters, "corr/phase/range-high", "HIGH", coefficientText)
{
    setOpaque (true); // paint fills every pixel of the view
    setName ("corr-graph");
    for (auto* tile : { &frequencyLow, &frequencyHigh, &coefficientLow, &coefficientHigh })
    {
        addAndMakeVisible (*tile);
        configureTile (*tile);
        // The whole view repaints, since a tile's value can move the plot's axes.
        tile->onValueChange = [this] { repaint(); };
    }
    for (auto* label : { &frequencyReadout, &noteReadout, &valueReadout })
    {
        addAndMakeVisible (*label);
        readouts::configureCursorReadoutLabel (*label, wek::ui::dark);
    }
    noteReadout.setBorderSize ({ 1, 4, 1, 4 });

    frequencySlider.setComponentID ("corr-frequency-range");
    coefficientSlider.setComponentID ("corr-coefficient-range");
    coefficientSlider.vertical = true;
    addAndMakeVisible (frequencySlider);
    addAndMakeVisible (coefficientSlider);

    // Slider start and end are positions on the full 20 Hz to 20 kHz axis in the current frequency
    // scale; they are turned into frequencies and written to the low and high tiles. syncGuard is
    // set while syncRangeSliders moves the slider, so that move is not written back.
    frequencySlider.onChange = [this] {
        if (syncGuard)
            return;
        const auto scale = fs::scaleFromValue (value ("corr/phase/freq-scale", 2.0f));
        for (auto [tile, position] : { std::pair { &frequencyLow, frequencySlider.start },
                                       std::pair { &frequencyHigh, frequencySlider.end } })
        {
            tile->setValueAsOneGesture (fs::frequencyAt (scale, 20.0f, 20000.0f, position));
        }
    };
    coefficientSlider.onChange = [this] {
        if (syncGuard)
            return;
        // The coefficient axis spans 0..1 in FREQ mode and -1..1 otherwise; slider start is the
        // top. E.g. in a signed mode a start of 0.25 writes 1 - 0.25 * 2 = 0.5 as the high value.
        // This inverts the position mapping in syncRangeSliders.
        const auto span = currentMode() == wek::corr::CorrProcessor::FREQ ? 1.0f : 2.0f;
        // Each write is a complete host gesture of its own, as in the spectrum views.
        coefficientHigh.setValueAsOneGesture (1.0f - juce::jlimit (0.0f, 1.0f, coefficientSlider.start) * span);
        coefficientLow.setValueAsOneGesture (1.0f - juce::jlimit (0.0f, 1.0f, coefficientSlider.end) * span);
    };
    // tick runs from this timer; the destructor stops it.
    startTimerHz (30);
}

CorrView::~CorrView() { stopTimer(); }

float CorrView::value (const char* id, float fallback) const noexcept
{
    // A parameter id with no raw value yields the fallback.
    if (auto* parameter = processor.getRawParameterValue (id))
        return parameter->load (std::memory_order_relaxed);
    return fallback;
}

// A flag is on when its value is at least 0.5; the fallback is passed in as 0 or 1.
bool CorrView::flag (const char* id, bool fallback) const noexcept { return value (id, fallback ? 1.0f : 0.0f) >= 0.5f; }

int CorrView::currentMode() const noexcept
{
    // Rounded half to even and clamped to 0..2, so out-of-range values pick the nearest mode.
    return juce::jlimit (0, 2, wek::ui::roundHalfToEven (value ("corr/mode", 0.0f)));
}

float CorrView::coefficientMinimum() const noexcept
{
    return currentMode() == wek::corr::CorrProcessor::FREQ ? 0.0f : -1.0f;
}

// Unlike currentMode this does not clamp: 1 gives FREQ, 2 or more SIGNED, anything else, negatives
// included, PHASE.
juce::String CorrView::getSettingsViewModeName() const
{
    const auto mode = wek::ui::roundHalfToEven (value ("corr/mode", 0.0f));
    return mode == 1 ? "FREQ" : mode >= 2 ? "SIGNED" : "PHASE";
}

// Each shown zoom slider takes a strip from the right or bottom edge; std::min keeps the size
// non-negative. E.g. a 400-wide view with the vertical slider shown gives a 378-wide plot.
juce::Rectangle<float> CorrView::getPlotArea() const
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto plotW = flag ("corr/phase/zoom-vert", true) ? W - std::min (W, (float) strip) : W;
    const auto plotH = flag ("corr/phase/zoom-horiz", true) ? H - std::min (H, (float) strip) : H;
    return { 0.0f, 0.0f, plotW, plotH };
}

bool CorrView::isMouseOutsideEditor() const
{
    // Tests against the enclosing editor's screen bounds, or this view's own when it has no editor
    // parent.
    const juce::Component* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        editor = this;
    return ! editor->getScreenBounds().contains (wek::ui::uiEnvironment().mousePosition());
}

void CorrView::clearReadouts() { readouts::clearCursorReadouts (frequencyReadout, noteReadout, valueReadout); }

// lastCounter of 0 lets the next tick take any nonzero frame counter as new, and the frameNumber
// bump makes the next updateScene's layout key differ, so curves are laid out afresh.
void CorrView::refreshMode()
{
    offline = processor.isOfflineModeActive();
    modeShown = currentMode();
    lastCounter = 0;
    hover = false;
    clearReadouts();
    curve1.clear();
    curve2.clear();
    averages.clear();
    minima.clear();
    ++frameNumber;
    refreshControls();
    resized();
    repaint();
}

void CorrView::timerCallback()
{
    // No polling while the view is hidden.
    if (wek::ui::uiEnvironment().isShowing (*this))
        tick();
}

bool CorrView::tick()
{
    if (isMouseOutsideEditor())
    {
        hover = false;
        clearReadouts();
    }
    // The mode is compared only when the mode parameter exists, since currentMode falls back to 0
    // without it.
    if (processor.isOfflineModeActive() != offline
        || (processor.getRawParameterValue ("corr/mode") != nullptr && currentMode() != modeShown))
        refreshMode();
    syncRangeSliders();
    refreshControls();

    // Unless the module parameter rounds to 1, no frame is polled and nothing is repainted.
    if (wek::ui::roundHalfToEven (value ("module", 0.0f)) != 1)
        return false;
    std::uint64_t counter = 0;
    std::shared_ptr<const wek::offline::AnalysisResult> result; // held while its frame is taken
    if (offline)
    {
        // Without a result the counter stays 0, which matches a reset lastCounter, so no frame is
        // taken.
        processor.requestOfflineAnalysis (1, false, false, 2);
        if ((result = processor.getAnalysisResult()) != nullptr)
            counter = result->generation;
    }
    else
        counter = processor.corrProcessor.frameCounter.load();
    // The counter only needs to differ from the last one seen; the change is not assumed to be an
    // increase.
    const auto fresh = counter != lastCounter;
    if (fresh)
    {
        lastCounter = counter;
        takeFrame (result.get());
    }
    // Also without a new frame: a setting may have changed since the last paint.
    repaintChanges();
    return fresh;
}

void CorrView::takeFrame (const wek::offline::AnalysisResult* result)
{
    // Bumping frameNumber changes the layout key, so the new data is laid out even when no setting
    // changed.
    ++frameNumber;
    const wek::corr::CorrProcessor* source = &processor.corrProcessor;
    // The live stream's rate by default; offline mode takes the rate and the data from the result.
    frameSampleRate = processor.corrProcessor.stream.sampleRate;
    if (offline)
    {
        source = result != nullptr ? result->corr.get() : nullptr;
        frameSampleRate = result != nullptr ? result->corrSampleRate : 0.0;
    }
    // Without a source both buffers are emptied, so the next scene has no data and no curves.
    if (source == nullptr)
    {
        averages.clear();
        minima.clear();
        return;
    }
    frameFftSize = source->publishedFftSize.load();
    // Both curves use the one FFT size read above, so they have the same bin count.
    copyCurve (*source, currentMode(), false, frameFftSize, averages);
    copyCurve (*source, currentMode(), true, frameFftSize, minima);
}

juce::Rectangle<int> CorrView::zeroLineArea (float y) const
{
    // The smallest whole-pixel rectangle around a 1-pixel line at y, e.g. y = 99.5 covers rows 99
    // and 100.
    return juce::Rectangle<float> (0.0f, y, getPlotArea().getWidth(), 1.0f).getSmallestIntegerContainer();
}

void CorrView::repaintChanges()
{
    // The scene is copied before updateScene overwrites it, to compare old and new.
    previousScene = scene;
    const auto hadData = hasData;
    const auto previousZeroY = zeroY;
    updateScene();
    // A resized plot has different edges, so everything is repainted.
    if (scene.width != previousScene.width || scene.height != previousScene.height)
    {
        repaint(); // the plot itself moved its edges
        return;
    }
    // Without data on either side the list stays empty and nothing is repainted.
    if (hasData == hadData && zeroY == previousZeroY && scene.differsAtMostInHeights (previousScene))
    {
        // Only the curves moved: their old and new places, nothing outside the plot.
        juce::RectangleList<int> areas;
        if (hasData)
            wek::corr::display::CorrPlotPicture::addChangedAreas (previousScene, scene, areas, changeStripWidth);
        for (const auto& area : areas)
            repaint (area);
        return;
    }
    // Any other change, such as colours, fill, range or data appearing, repaints the plot and both
    // zero lines.
    repaint (getPlotArea().getSmallestIntegerContainer());
    // The zero line may lie on the plot's bottom edge, just outside it.
    if (hadData)
        repaint (zeroLineArea (previousZeroY));
    if (hasData)
        repaint (zeroLineArea (zeroY));
}

void CorrView::syncRangeSliders()
{
    const auto showFrequencyTiles = flag ("corr/phase/ro-horiz", true);
    const auto showCoefficientTiles = flag ("corr/phase/ro-vert", true);
    frequencyLow.setVisible (showFrequencyTiles);
    frequencyHigh.setVisible (showFrequencyTiles);
    coefficientLow.setVisible (showCoefficientTiles);
    coefficientHigh.setVisible (showCoefficientTiles);
    frequencyReadout.setVisible (flag ("corr/phase/cur-hzr", true));
    noteReadout.setVisible (flag ("corr/phase/cur-note", true));
    valueReadout.setVisible (flag ("corr/phase/cur-vert", true));

    // Set for this scope only, so the slider onChange handlers return at once while the sliders
    // move.
    const juce::ScopedValueSetter<bool> guard (syncGuard, true);
    const auto scale = fs::scaleFromValue (value ("corr/phase/freq-scale", 2.0f));
    const auto low = value ("corr/phase/low", 20.0f), high = value ("corr/phase/high", 20000.0f);
    // low and high are clamped to 20 Hz..20 kHz and put in order, so crossed parameters still give
    // a valid slider range.
    wek::spec::display::moveRangeSlider (
        frequencySlider, wek::spec::display::fullAxisPosition (scale, juce::jlimit (20.0f, 20000.0f, std::min (low, high))),
        wek::spec::display::fullAxisPosition (scale, juce::jlimit (20.0f, 20000.0f, std::max (low, high))));

    const auto cmin = coefficientMinimum();
    const auto lo = juce::jlimit (cmin, 1.0f, value ("corr/phase/range-low", cmin));
    const auto hi = juce::jlimit (cmin, 1.0f, value ("corr/phase/range-high", 1.0f));
    // Maps a coefficient to a slider position with 1 at the top: in FREQ mode (cmin 0) 0.75 gives
    // 0.25; with cmin -1, 0 gives 0.5.
    const auto position = [cmin] (float v) { return (1.0f - v) / (1.0f - cmin); };
    wek::spec::display::moveRangeSlider (coefficientSlider, position (hi), position (lo));
}

void CorrView::refreshControls()
{
    const auto cmin = coefficientMinimum();
    for (auto* tile : { &coefficientLow, &coefficientHigh })
    {
        tile->refreshBinding();
        // The tile range follows the mode each time, since the coefficient minimum is 0 in FREQ
        // mode and -1 otherwise.
        tile->getSlider().setRange (cmin, 1.0, 0.01);
    }
    // Set without notification, so mirroring a parameter starts no change gesture.
    coefficientLow.getSlider().setValue (juce::jlimit (cmin, 1.0f, value ("corr/phase/range-low", cmin)),
                                         juce::dontSendNotification);
    coefficientHigh.getSlider().setValue (juce::jlimit (cmin, 1.0f, value ("corr/phase/range-high", 1.0f)),
                                          juce::dontSendNotification);
    frequencySlider.setVisible (flag ("corr/phase/zoom-horiz", true));
    coefficientSlider.setVisible (flag ("corr/phase/zoom-vert", true));
}

void CorrView::resized()
{
    const auto w8 = wek::ui::textControlWidth ("00000000"), w5 = wek::ui::textControlWidth ("00000"),
               w4 = wek::ui::textControlWidth ("0000");
    const auto plot = getPlotArea();
    const auto pw = wek::ui::roundHalfToEven (plot.getWidth()), ph = wek::ui::roundHalfToEven (plot.getHeight());

    // Walks up from this view to the first component with a topLeftOverlayWidth property; the
    // readout row starts right of that width, capped at the plot width.
    int overlay = 0;
    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (const auto* property = c->getProperties().getVarPointer ("topLeftOverlayWidth"))
        {
            overlay = (int) *property;
            break;
        }
    const auto ov = std::min (overlay, pw);
    const auto avail = pw - ov;

    // The top-right tile gets empty bounds when it does not fit beside the overlay.
    coefficientHigh.setBounds (1 <= w5 && w5 <= avail ? juce::Rectangle<int> (pw - w5, 0, w5, tileHeight) : juce::Rectangle<int>());
    frequencyLow.setBounds (0, ph - tileHeight, w8, tileHeight);
    // When the coefficient tiles show, the high frequency tile moves left by a tile width plus an
    // 8-pixel gap, clear of coefficientLow in the bottom-right corner.
    const auto s = flag ("corr/phase/ro-vert", true) ? w5 + 8 : 0;
    frequencyHigh.setBounds (pw - w8 - s, ph - tileHeight, w8, tileHeight);
    coefficientLow.setBounds (pw - w5, ph - tileHeight, w5, tileHeight);

    // The readout row leaves room for the top-right tile and an 8-pixel gap before it.
    const auto remaining = avail - std::min (avail, w5);
    // Hidden readouts get a width of 0.
    const readouts::CursorTopReadout entries[] = {
        { &frequencyReadout, flag ("corr/phase/cur-hzr", true) ? w8 : 0 },
        { &noteReadout, flag ("corr/phase/cur-note", true) ? w4 - 8 : 0 },
        { &valueReadout, flag ("corr/phase/cur-vert", true) ? w5 : 0 },
    };
    readouts::layoutCursorReadoutsAtTop ({ ov, 0, remaining - std::min (remaining, 8), tileHeight }, { 0, 0, pw, ph }, entries);

    const auto verticalShown = flag ("corr/phase/zoom-vert", true);
    // The frequency slider stops short of the vertical slider's strip, so they do not share the
    // corner.
    frequencySlider.setBounds (flag ("corr/phase/zoom-horiz", true)
                                   ? juce::Rectangle<int> (0, getHeight() - sliderThickness,
                                                           verticalShown ? getWidth() - strip : getWidth(), sliderThickness)
                                   : juce::Rectangle<int>());
    coefficientSlider.setBounds (verticalShown ? juce::Rectangle<int> (getWidth() - sliderThickness, 0, sliderThickness, getHeight())
                                               : juce::Rectangle<int>());
    // Sliders and tiles are brought up to date after every layout.
    syncRangeSliders();
    refreshControls();
}

// Curves are laid out again only when the layout key changes: plot size, ranges, smoothing, scale,
// curve choices or frame number; colours, fill and zero line are refreshed on each call.
void CorrView::updateScene()
{
    const auto plot = getPlotArea();
    // Low is at least 20 Hz and high at least 1 Hz above it, e.g. low 5000 and high 3000 give high
    // 5001; top stays at least 0.01 above bottom, so no span is zero.
    const auto low = std::max (value ("corr/phase/low", 20.0f), 20.0f);
    const auto high = std::max (value ("corr/phase/high", 20000.0f), low + 1.0f);
    const auto bottom = value ("corr/phase/range-low", coefficientMinimum());
    const auto top = std::max (value ("corr/phase/range-high", 1.0f), bottom + 0.01f);
    const LayoutKey key { plot.getWidth(), plot.getHeight(), low, high, bottom, top, value ("corr/phase/smoothing", 30.0f),
                          value ("corr/phase/freq-scale", 2.0f), flag ("corr/phase/graph-1-type", false),
                          flag ("corr/phase/graph-2-type", false), flag ("corr/phase/graph-2", false), frameNumber };
    if (! (key == layoutKey))
    {
        layoutKey = key;
        // Each graph type flag picks the minima or the averages; the second curve stays empty when
        // graph 2 is off.
        curve1 = key.minimum1 ? minima : averages;
        curve2.clear();
        if (key.second)
            curve2 = key.minimum2 ? minima : averages;
        layOutCurve (curve1, scene.curves[0].points);
        layOutCurve (curve2, scene.curves[1].points);
    }

    hasData = ! curve1.empty() && ! plot.isEmpty();
    // The y of coefficient 0, clamped inside the plot: bottom -1, top 1 and height 200 give 100;
    // in FREQ mode, with bottom 0, it lies on the bottom edge.
    zeroY = plot.getHeight() - juce::jlimit (0.0f, 1.0f, (0.0f - bottom) / (top - bottom)) * plot.getHeight();
    scene.width = plot.getWidth();
    scene.height = plot.getHeight();
    scene.background = wek::ui::windowBackground;
    scene.filled = flag ("corr/phase/filled", true);
    // Two curves only when graph 2 is on and its values match the first curve's count; none
    // without data.
    scene.curveCount = ! hasData ? 0 : key.second && curve2.size() == curve1.size() ? 2 : 1;

    const auto colour = [this] (const char* id) {
        return wek::ui::graphColour (wek::ui::roundHalfToEven (value (id, 8.0f)));
    };
    // Opacity percent clamped to 1..100: 50 gives 255 * 0.5 = 127.5, which rounds half to even to
    // 128.
    const auto alpha = (juce::uint8) wek::ui::roundHalfToEven (255.0f * juce::jlimit (0.01f, 1.0f, value ("corr/phase/graph-opacity", 50.0f) / 100.0f));
    const auto stroke1 = colour ("corr/phase/graph-1-color"), stroke2 = colour ("corr/phase/graph-2-color");
    // The first fill lies on the plain background: blended onto it beforehand (with the renderer's
    // own blend, so each covered pixel comes out the same), the colour is opaque and its pixels are
    // written rather than blended.
    auto firstFill = wek::ui::windowBackground.getPixelARGB();
    firstFill.blend (stroke1.withAlpha (alpha).getPixelARGB());
    scene.curves[0].stroke = stroke1;
    scene.curves[0].fill = juce::Colour (firstFill);
    scene.curves[1].stroke = stroke2;
    // The second fill keeps its alpha, since it lies over the first curve as well as the
    // background.
    scene.curves[1].fill = stroke2.withAlpha (alpha);
}

void CorrView::layOutCurve (const std::vector<float>& values, std::vector<juce::Point<float>>& points) const
{
    points.clear();
    const auto area = getPlotArea();
    const auto fftSize = frameFftSize;
    const auto sampleRate = frameSampleRate;
    // Any missing input leaves the points empty.
    if (sampleRate <= 0.0 || fftSize < 1 || values.empty() || area.isEmpty())
        return;
    const auto scale = fs::scaleFromValue (layoutKey.frequencyScale);
    // One column per started logical pixel, e.g. a width of 377.6 gives 378.
    const auto columns = std::max (1, (int) std::ceil (area.getWidth()));
    // The coefficients themselves are smoothed, not powers.
    const wek::spectrum_processing::FrequencySmoothing smoothing (std::vector<double> (values.begin(), values.end()),
                                                                  layoutKey.smoothing);
    // Bins are sampleRate / fftSize Hz apart, e.g. 48000 / 4096 is about 11.72 Hz.
    const auto column = smoothing.displayColumns (scale, layoutKey.low, layoutKey.high, (float) (sampleRate / fftSize), columns);

    // One point per column with a value, at the column's centre; the first at the left edge.
    const auto bottom = layoutKey.bottom, span = layoutKey.top - layoutKey.bottom;
    for (int j = 0; j < (int) column.size(); ++j)
    {
        const auto v = column[(size_t) j];
        if (! std::isfinite (v))
            continue;
        // Values outside the range are pinned to the plot edges: bottom -1, span 2 and a value of
        // 0.5 give 0.75 of the height above the bottom.
        const auto y = area.getBottom() - juce::jlimit (0.0f, 1.0f, ((float) v - bottom) / span) * area.getHeight();
        // x rises with j and the first point sits at the left edge, so the polyline starts at the
        // edge and its x never goes back, as Curve requires.
        points.push_back ({ points.empty() ? area.getX() : area.getX() + (float) j + 0.5f, y });
    }
}

void CorrView::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    const auto plotPixels = plot.getSmallestIntegerContainer();
    // Everything outside the plot's pixels is filled here; the plot's pixels are covered by the
    // picture or by the plain fill below.
    juce::RectangleList<int> outside (getLocalBounds());
    outside.subtract (plotPixels);
    g.setColour (wek::ui::windowBackground);
    g.fillRectList (outside);
    if (plot.isEmpty())
        return;

    // Rebuilt here as well, so any repaint shows the current settings.
    updateScene();
    if (! hasData)
    {
        g.fillRect (plotPixels);
        return;
    }
    // The picture is drawn at the context's physical scale, so its image matches the device
    // pixels.
    picture.update (scene, g.getInternalContext().getPhysicalPixelScaleFactor());
    picture.draw (g);

    g.setColour (wek::ui::light);
    // The zero line is drawn over the curves, 1 logical pixel tall.
    g.fillRect (juce::Rectangle<float> (0.0f, zeroY, plot.getWidth(), 1.0f));

    if (hover)
    {
        g.setColour (wek::ui::white);
        if (flag ("corr/phase/cur-hzr", true))
            g.drawLine (cursorX, 0.0f, cursorX, plot.getHeight(), 0.5f);
        if (flag ("corr/phase/cur-vert", true))
            g.drawLine (0.0f, cursorY, plot.getWidth(), cursorY, 0.5f);
    }
}

void CorrView::mouseMove (const juce::MouseEvent& event)
{
    const auto plot = getPlotArea();
    const auto position = event.position;
    const auto inside = position.x >= 0.0f && position.y >= 0.0f && position.x < plot.getWidth() && position.y < plot.getHeight();
    // Returns early when neither the position nor the inside state changed.
    if (inside == hover && position.x == cursorX && position.y == cursorY)
        return;
    hover = inside;
    cursorX = position.x;
    cursorY = position.y;
    if (inside)
    {
        const auto scale = fs::scaleFromValue (value ("corr/phase/freq-scale", 2.0f));
        const auto low = std::max (value ("corr/phase/low", 20.0f), 20.0f);
        const auto high = std::max (value ("corr/phase/high", 20000.0f), low + 1.0f);
        // Uses the same clamps on low and high as updateScene, so the readout matches the drawn
        // axis.
        cursorFrequency = fs::frequencyAt (scale, low, high, juce::jlimit (0.0f, 1.0f, position.x / plot.getWidth()));
        const auto bottom = value ("corr/phase/range-low", coefficientMinimum());
        const auto top = std::max (value ("corr/phase/range-high", 1.0f), bottom + 0.01f);
        frequencyReadout.setText (frequencyText (cursorFrequency), juce::dontSendNotification);
        noteReadout.setText (wek::ui::cursorNoteName (cursorFrequency), juce::dontSendNotification);
        // Top of the plot reads the range's top, bottom its bottom, e.g. top 1, bottom -1 at half
        // height reads "+0.00".
        valueReadout.setText (coefficientText (top - (top - bottom) * juce::jlimit (0.0f, 1.0f, position.y / plot.getHeight())),
                              juce::dontSendNotification);
    }
    else if (isMouseOutsideEditor())
        clearReadouts();
    repaint();
}

void CorrView::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    if (isMouseOutsideEditor())
        clearReadouts();
    repaint();
}

void CorrView::mouseDown (const juce::MouseEvent& event)
{
    // Only live mode and clicks made directly on this view; the reset parameter must exist and be
    // on, and the analyzer must not be paused, for the flag to be raised.
    if (offline || event.originalComponent != this)
        return;
    if (processor.getRawParameterValue ("corr/phase/reset-click") != nullptr && flag ("corr/phase/reset-click", false)
        && ! processor.corrProcessor.paused.load())
        processor.corrProcessor.resetRequested.store (true);
}
