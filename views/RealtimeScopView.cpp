/*
 * Draws the live scope: on each 60 Hz tick it copies the samples the processor's scope store
 * gained since the view's last read positions. It folds them into running minima and maxima per
 * band and per channel view (left, right, mid, side), or wideband only in full source view.
 * columnWriter turns those into history columns, and only the areas of plotImage they change are
 * repainted. Any change of store generations, span, band count, direction, visibility or the clear
 * counter restarts the history through resetHistory. In peak mode the store hands over wideband
 * peaks of 64-sample groups instead of samples.
 */
#include "views/RealtimeScopView.h"

#include "processor/PluginProcessor.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr std::size_t wideband = wek::ScopHistory::widebandIndex;
constexpr int zoomStripWidth = 22;
} // namespace

RealtimeScopView::RealtimeScopView (PluginProcessor& processorToUse)
    : BandView (processorToUse), backgroundColour (wek::ui::windowBackground)
{
    setName ("scop-graph");
    setOpaque (true); // paint covers every pixel: the plot image, the zoom strip's background
    lastClearCounter = processor.scopClearCounter.load();
    createBandControls();
    resetHistory();
    refreshBandModeButtons();
    startTimerHz (60);
}

RealtimeScopView::~RealtimeScopView() { stopTimer(); }

// The zoom strip's 22 px come off the width, and the max with 23 keeps at least one column.
std::uint64_t RealtimeScopView::columnCount() const { return (std::uint64_t) (std::max (getWidth(), 23) - zoomStripWidth); }

int RealtimeScopView::plotWidth() const noexcept { return std::max (getWidth() - zoomStripWidth, 1); }

void RealtimeScopView::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

wek::scop::ScopPlotScene RealtimeScopView::makeScene() const
{
    return makePlotScene ([this] (std::size_t lane) { return &history.envelopes[fullSourceView ? wideband : lane]; },
                          plotWidth(), 0.0f, 1.0f, backgroundColour);
}

double RealtimeScopView::currentSpanMs() const
{
    if (readSwitch ("scop/time-base", false))
    {
        const auto note = readParameter ("scop/note-length");
        // A missing note-length parameter picks index 4; any value is rounded and held to the
        // table's 0..8.
        const auto index = note ? std::clamp (wek::ui::roundHalfToEven (*note), 0, 8) : 4;
        const auto bpm = std::max (processor.tempo.load(), 1.0);
        // A whole note lasts 240000 / bpm ms (four beats of 60000 / bpm). At 120 bpm a divisor of
        // 4 gives 500 ms. Tempo is held at 1 bpm or more so the division stays finite.
        return 240000.0 / (bpm * wek::scop::wholeNoteDivisors[(std::size_t) index]);
    }
    const auto time = readParameter ("scop/time");
    return time ? (double) *time : 10000.0;
}

void RealtimeScopView::resetHistory()
{
    const auto& store = processor.scopeStore;
    // Generations are taken now so the next tick's comparison sees only later changes.
    lastScopeGeneration = store.getScopeGeneration();
    lastKernelGeneration = store.getKernelGeneration();
    const auto columns = columnCount();
    windowMs = currentSpanMs();
    bandCount = currentBandCount();
    // Reading starts at the store's current position, so history from before the reset is never
    // replayed.
    samplePosition = store.getWritePosition();
    columnAccumulator = 0.0;
    history.resetRunningExtrema();
    for (auto& traces : history.envelopes)
        for (auto& envelope : traces)
            envelope.reset ((std::size_t) columns);
    peakPosition = store.getPeakPosition();
    // Peak mode starts once a column covers 512 samples or more. At 48 kHz, 10000 ms over 1000
    // columns is 480 samples per column, so this case stays off.
    peakMode = fullSourceView && store.getSampleRate() * windowMs * 0.001 / (double) columns >= 512.0;
    columnWriter.restart();
    plotImage.markChanged();
    repaint();
}

void RealtimeScopView::setFrozen (bool shouldFreeze)
{
    if (shouldFreeze == frozen)
        return;
    frozen = shouldFreeze;
    if (! frozen)
    {
        // Jumping to the write position drops everything that arrived while frozen rather than
        // drawing it in one burst.
        samplePosition = processor.scopeStore.getWritePosition();
        peakPosition = processor.scopeStore.getPeakPosition();
        columnAccumulator = 0.0;
        history.resetRunningExtrema();
    }
}

void RealtimeScopView::emptyRunning (std::size_t array)
{
    auto& mn = array < wideband ? history.bandMinima[array] : history.widebandMinima;
    auto& mx = array < wideband ? history.bandMaxima[array] : history.widebandMaxima;
    // Extreme starting values let the first sample set both minimum and maximum.
    mn.fill (FLT_MAX);
    mx.fill (-FLT_MAX);
}

void RealtimeScopView::rebinToWidth()
{
    history.resize (columnCount());
    plotImage.markChanged();
    repaint();
}

void RealtimeScopView::resized()
{
    // A width change needs new column counts. A height change, or envelopes whose size no longer
    // matches the width, only needs a rebuild at the same count.
    if (getWidth() != lastWidth)
    {
        lastWidth = getWidth();
        lastHeight = getHeight();
        rebinToWidth();
    }
    else if (getHeight() != lastHeight || history.envelopes[0][0].minima.size() != columnCount())
    {
        lastHeight = getHeight();
        rebinToWidth();
    }
    refreshBandModeButtons();
    repaint();
}

//==============================================================================
void RealtimeScopView::tick()
{
    // In offline mode the live view does nothing; no positions move.
    if (processor.isOfflineModeActive())
        return;
    if (! isViewShowing())
    {
        wasHidden = true;
        return;
    }
    // Coming back into view restarts the history rather than filling the time spent hidden.
    if (wasHidden)
    {
        wasHidden = false;
        resetHistory();
    }

    const auto clearCounter = processor.scopClearCounter.load();
    if (clearCounter != lastClearCounter)
    {
        lastClearCounter = clearCounter;
        resetHistory();
        // A clear also drops every band's normalisation.
        for (const auto* id : PluginProcessor::scopNormalizeParameterIds)
            writeParameter (id, 0.0f);
        refreshBandModeButtons();
    }

    if (adoptStoredHeightWeights())
        resized();

    const auto span = currentSpanMs();
    const auto count = currentBandCount();

    if (followFullSourceSwitch())
        resetHistory();

    refreshBandModeButtons();

    // The direction change returns before drawing, since the restarted history has no columns to
    // write.
    const auto direction = readSwitch ("scop/left-to-right", false) ? 1 : 0;
    if (direction != leftToRight)
    {
        leftToRight = direction;
        columnWriter.setSweep (direction == 1);
        resetHistory();
        return;
    }
    // Frozen returns after the switches are followed, so settings still take effect while frozen.
    if (frozen)
        return;

    const auto& store = processor.scopeStore;
    if (store.getScopeGeneration() != lastScopeGeneration || store.getKernelGeneration() != lastKernelGeneration
        || std::abs (span - windowMs) > 0.001 || count != bandCount)
    {
        resetHistory();
        return;
    }
    if (getWidth() < 1 || history.envelopes[0][0].minima.empty())
        return;

    const auto columns = (double) history.envelopes[0][0].minima.size();
    // The floor of 0.001 samples per column keeps the division in the column loop finite for a
    // zero span or rate.
    const auto perColumn = std::max (span * store.getSampleRate() * 0.001 / columns, 0.001);
    const auto peak = fullSourceView && perColumn >= 512.0;
    // Crossing the 512-sample threshold changes what the store hands over, so the history
    // restarts.
    if (peak != peakMode)
    {
        resetHistory();
        return;
    }

    if (peak)
        store.copyWidebandPeaksSince (sampleBatch, peakPosition);
    else if (fullSourceView)
        store.copyWidebandSince (sampleBatch, samplePosition);
    else
        store.copySince (sampleBatch, samplePosition);

    const auto& v = sampleBatch.vectors;
    // Entries 12..15 are the wideband minima of the four channel views and 16..19 their maxima;
    // their length is the batch size.
    const auto m = v[12].size();
    if (m == 0)
        return;

    const auto weight = peak ? 64.0 : 1.0;
    // In full source view no band is folded and only wideband extrema are kept.
    const auto folding = fullSourceView ? std::size_t { 0 } : (std::size_t) bandCount;
    wek::scop::ScopColumnWriter::Mask folded {};
    for (std::size_t b = 0; b < folding; ++b)
        folded[b] = true;
    folded[wideband] = true;

    bool wroteColumns = false;
    for (std::size_t j = 0; j < m; ++j)
    {
        const float minima[4] { v[12][j], v[13][j], v[14][j], v[15][j] };
        const float maxima[4] { v[16][j], v[17][j], v[18][j], v[19][j] };
        history.accumulateWidebandExtrema (minima, maxima);
        for (std::size_t b = 0; b < folding; ++b)
        {
            // Each band holds left and right at 2b and 2b + 1; mid and side are half their sum and
            // half their difference.
            const auto l = v[2 * b][j], r = v[2 * b + 1][j];
            const float values[4] { l, r, (l + r) * 0.5f, (l - r) * 0.5f };
            auto& mn = history.bandMinima[b];
            auto& mx = history.bandMaxima[b];
            for (std::size_t c = 0; c < 4; ++c)
            {
                mn[c] = std::min (mn[c], values[c]);
                mx[c] = std::max (mx[c], values[c]);
            }
        }

        columnAccumulator += weight;
        // Whole columns reached so far. At 2.5 samples per column, the third sample brings the
        // accumulator to 3, writes one column and leaves 0.5.
        const auto k = std::floor (columnAccumulator / perColumn);
        if (k > 0.0)
        {
            columnWriter.write (history, folded, (std::uint64_t) k);
            wroteColumns = true;
            columnAccumulator -= k * perColumn;
            history.resetRunningExtrema();
            // A group of 64 samples that reaches into the next column counts there as well.
            if (peak && columnAccumulator > 0.0)
                history.accumulateWidebandExtrema (minima, maxima);
        }
    }
    // Flushing after the loop hands the writer whatever it still holds from this batch.
    columnWriter.flush (history, folded);

    if (wroteColumns)
    {
        refreshActiveBandNormalizations();
        plotImage.markChanged();
        // New columns change the rows where a trace was or is; the zoom strip keeps its picture.
        for (const auto& band : plotImage.changedArea (makeScene()))
            repaint (band);
    }
}

//==============================================================================
void RealtimeScopView::clearBandHistory (std::size_t band)
{
    // Bands past the current count have no lane and are ignored.
    if (band >= bandCount)
        return;
    const auto lane = getBandBounds (band, bandCount);
    // In full source view every band draws the wideband envelopes, so clearing any band clears
    // them.
    const auto array = fullSourceView ? wideband : band;
    for (auto& envelope : history.envelopes[array])
        envelope.reset (envelope.minima.size());
    emptyRunning (array);
    plotImage.markChanged();
    // Resetting the band's normalisation makes it follow the emptied history.
    writeParameter (PluginProcessor::scopNormalizeParameterIds[band], 0.0f);
    refreshBandModeButtons();
    repaint (lane.getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

const wek::scop::Envelope* RealtimeScopView::getBandEnvelope (std::size_t band, std::size_t channel) const
{
    if (channel >= 4 || band >= bandCount)
        return nullptr;
    // In full source view every band gets the same wideband envelope.
    return &history.envelopes[fullSourceView ? wideband : band][channel];
}

void RealtimeScopView::paint (juce::Graphics& g)
{
    const auto scene = makeScene();
    plotImage.paint (g, scene);
    g.setColour (backgroundColour);
    // The strip right of the plot is filled with the background, so the opaque view leaves no
    // pixel unpainted.
    g.fillRect (scene.width, 0, getWidth() - scene.width, getHeight());
    paintLaneGuides (g, scene.laneCount);
}
