/*
 * Shows the envelopes of the current offline analysis result, one lane per band, as a BandView
 * whose 16 ms timer runs tick. Each tick asks the processor for an analysis sized to the view's
 * width, then takes a new result only when its generation, a band's shown mode or the number of
 * lanes with data changed. shownResult, shownBandCount, shownGeneration and clearedBands together
 * decide what paint draws and which lanes count as cleared. Each band also gets a range slider and
 * two editable time fields; the slider, the time fields and the range parameters are kept in step
 * with each other.
 */
#include "views/OfflineScopView.h"

#include "engines/ApproximatelyEqual.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/UiEnvironment.h"
#include "views/OfflineTimeText.h"
#include "views/SpecDisplay.h"

#include <algorithm>
#include <cmath>

namespace
{
// Slot of clearedBands used in full-source view, so the shared wideband lane has its own cleared
// flag apart from band slots 0-5.
constexpr std::size_t fullSourceLane = 6;
// Width in px kept free at the right edge; columnsForWidth, paint and the field layout all
// subtract it.
constexpr int zoomStripWidth = 22;
} // namespace

OfflineScopView::OfflineScopView (PluginProcessor& processorToUse) : BandView (processorToUse)
{
    // Both hooks are callables, so tick reaches the environment and the processor only through
    // them.
    isShowingTest = [this] { return wek::ui::uiEnvironment().isShowing (*this); };
    requestAnalysis = [this] (std::uint64_t columns, bool force, bool buildMap, std::uint64_t rows)
    { processor.requestOfflineAnalysis (columns, force, buildMap, rows); };

    setName ("scop-graph");
    timeFieldWidth = wek::ui::textControlWidth ("000000000");
    createBandControls();
    // Records the modes up front so the first tick does not count them as changed.
    for (std::size_t b = 0; b < 6; ++b)
        shownBandModes[b] = shownMode (b);
    refreshBandModeButtons();
    // Integer division gives a 16 ms interval, a little over 60 Hz.
    wek::ui::uiEnvironment().startTimer (*this, 1000 / 60);
}

// Stops the timer so tick cannot run on a destroyed view.
OfflineScopView::~OfflineScopView() { wek::ui::uiEnvironment().stopTimer (*this); }

bool OfflineScopView::scopePageActive() const
{
    const auto module = readParameter ("module");
    // Rounds the stored value, so 2.6 counts as module 3; an absent parameter means inactive.
    return module && std::lround (*module) == 3;
}

std::uint64_t OfflineScopView::columnsForWidth() const noexcept
{
    // Widths under 24 px ask for one column; a 300 px view asks for 278.
    return getWidth() < 24 ? 1 : (std::uint64_t) (getWidth() - zoomStripWidth);
}

//==============================================================================
void OfflineScopView::tick()
{
    if (! isShowingTest() || ! processor.isOfflineModeActive())
        return;

    // When adoptStoredHeightWeights reports true, the buttons and the picture are rebuilt.
    if (adoptStoredHeightWeights())
    {
        refreshBandModeButtons();
        repaint();
    }

    followFullSourceSwitch();

    // A changed mode forces the result to be taken again below, even if its generation is
    // unchanged.
    bool modesChanged = false;
    for (std::size_t b = 0; b < 6; ++b)
    {
        const auto mode = shownMode (b);
        modesChanged = modesChanged || mode != shownBandModes[b];
        shownBandModes[b] = mode;
    }

    refreshBandModeButtons();

    if (! scopePageActive())
        return;
    // Set once, then only refreshWaveform updates it, so resizing alone does not change the
    // request size.
    if (requestColumns == 0)
        requestColumns = columnsForWidth();
    requestAnalysis (requestColumns, false, false, 2);

    const auto result = processor.getAnalysisResult();
    if (result == nullptr)
        return;
    // A lane count change that changes which lanes have data re-takes the result; comparing the
    // lane count itself would re-take a result of fewer bands on every tick and undo CLEAR.
    const auto bandsShown = std::min<std::uint64_t> (currentBandCount(), result->bandCount);
    const auto generationChanged = result->generation != shownGeneration;
    // Returning here keeps the cleared flags of an unchanged result.
    if (shownResult != nullptr && ! generationChanged && ! modesChanged && bandsShown == shownBandCount)
        return;

    shownResult = result;
    shownBandCount = bandsShown;
    shownGeneration = result->generation;
    // Every adoption clears all the cleared flags, including the full-source one.
    clearedBands.fill (false);
    refreshActiveBandNormalizations();
    // Runs again after the normalizations are refreshed, so the buttons match the new result.
    if (generationChanged)
        refreshBandModeButtons();
    repaint();
}

void OfflineScopView::refreshWaveform()
{
    requestColumns = columnsForWidth();
    // Generation 0 and a null result make the next tick take whatever result comes back.
    shownGeneration = 0;
    shownResult.reset();
    std::fill (clearedBands.begin(), clearedBands.begin() + 6, false);
    if (scopePageActive())
        requestAnalysis (requestColumns, true, false, 2);
    repaint();
}

void OfflineScopView::resized()
{
    refreshBandModeButtons();
    repaint();
}

//==============================================================================
void OfflineScopView::clearBandHistory (std::size_t band)
{
    // Ignored with no result or for a band with no data.
    if (shownResult == nullptr || band >= shownBandCount)
        return;
    clearedBands[fullSourceView ? fullSourceLane : band] = true;
    // Turns off the lane's normalize parameter; full-source view uses the first one.
    writeParameter (PluginProcessor::scopNormalizeParameterIds[fullSourceView ? 0 : band], 0.0f);
    refreshBandModeButtons();
    // Repaints only the lane, clipped to the view.
    const auto lane = getBandBounds (band, currentBandCount()).getSmallestIntegerContainer().getIntersection (getLocalBounds());
    if (! lane.isEmpty())
        repaint (lane);
}

const wek::scop::Envelope* OfflineScopView::getBandEnvelope (std::size_t band, std::size_t channel) const
{
    // Channels 0-3 only; full-source view returns the wideband envelope for every band.
    if (channel >= 4 || band >= shownBandCount || shownResult == nullptr)
        return nullptr;
    return &(fullSourceView ? shownResult->widebandEnvelopes : shownResult->bandEnvelopes[band])[channel];
}

bool OfflineScopView::isBandNormalizationEnabled (std::size_t band) const
{
    if (shownResult == nullptr || band >= shownBandCount)
        return false;
    return ! clearedBands[fullSourceView ? fullSourceLane : band];
}

//==============================================================================
void OfflineScopView::createBandExtras (std::size_t band)
{
    // Builds the start and end fields with the same style; each edit reports its band and edge to
    // timeEntered.
    const auto makeField = [this] (bool start, std::size_t b)
    {
        auto field = std::make_unique<wek::ui::EllipsisLabel>();
        field->setFont (wek::ui::makeFont());
        field->setJustificationType (juce::Justification::centred);
        field->setColour (juce::Label::textColourId, wek::ui::white);
        field->setColour (juce::Label::textWhenEditingColourId, wek::ui::white);
        field->setColour (juce::Label::backgroundColourId, wek::ui::dark);
        field->setColour (juce::Label::outlineColourId, wek::ui::light);
        field->setBorderSize (juce::BorderSize<int> (1));
        field->setEditable (true, false, false);
        auto* raw = field.get();
        field->onEditingChanged = [raw] (bool) { raw->alignEditorToPaintedText(); };
        field->onTextChange = [this, b, start] { timeEntered (b, start); };
        addAndMakeVisible (*field);
        return field;
    };
    bandStartFields[band] = makeField (true, band);
    bandEndFields[band] = makeField (false, band);

    auto slider = std::make_unique<wek::ui::RangeSlider>();
    const auto s = readParameter (PluginProcessor::scopRangeStartParameterIds[band]).value_or (0.0f);
    const auto e = readParameter (PluginProcessor::scopRangeEndParameterIds[band]).value_or (1.0f);
    // Orders and clamps the stored pair: 0.8 and 0.3 give 0.3-0.8, and -0.2 becomes 0.
    slider->start = std::clamp (std::min (s, e), 0.0f, 1.0f);
    slider->end = std::clamp (std::max (s, e), 0.0f, 1.0f);
    auto* raw = slider.get();
    slider->onChange = [this, band, raw]
    {
        // Moves made while updatingControls is set are not written back, but still repaint.
        if (! updatingControls)
        {
            writeRange (PluginProcessor::scopRangeStartParameterIds[band], raw->start);
            writeRange (PluginProcessor::scopRangeEndParameterIds[band], raw->end);
        }
        repaint();
    };
    addAndMakeVisible (*slider);
    bandRangeSliders[band] = std::move (slider);
}

void OfflineScopView::writeRange (const char* id, float value)
{
    auto* parameter = processor.getActiveParameter (id);
    // An unknown parameter or a non-finite value is ignored; a value already held sends no
    // gesture.
    if (parameter == nullptr || ! std::isfinite (value))
        return;
    const auto normalised = parameter->convertTo0to1 (value);
    if (wek::dsp::approximatelyEqual (normalised, parameter->getValue()))
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void OfflineScopView::timeEntered (std::size_t band, bool startField)
{
    auto& field = startField ? *bandStartFields[band] : *bandEndFields[band];
    auto& slider = *bandRangeSliders[band];
    const auto time = wek::offline::parseTimelineTime (field.getText());
    if (time && shownResult != nullptr && shownResult->timelineDuration > 0.0)
    {
        // Fraction of the timeline: a start of 10 s, a duration of 20 s and an entry of 15 s give
        // 0.25.
        const auto f = (float) ((*time - shownResult->timelineStart) / shownResult->timelineDuration);
        auto start = slider.start, end = slider.end;
        // Keeps a gap of at least 0.01 between the edges: with end 0.5, entering 0.7 for the start
        // gives 0.49; with start 0.3, entering 0.1 for the end gives 0.31.
        if (startField)
            start = f < 0.0f ? 0.0f : std::min (std::max (end - 0.01f, 0.0f), f);
        else
            end = std::clamp (f, std::min (start + 0.01f, 1.0f), 1.0f);
        wek::spec::display::moveRangeSlider (slider, start, end);
    }
    // Rewrites both fields from the slider, so a refused text falls back to the shown range.
    refreshBandModeButtons();
}

void OfflineScopView::refreshBandExtras (std::size_t band, juce::Rectangle<int> lane, bool laneVisible, bool zoomStripShown)
{
    auto& slider = *bandRangeSliders[band];
    const auto s = readParameter (PluginProcessor::scopRangeStartParameterIds[band]).value_or (0.0f);
    const auto e = readParameter (PluginProcessor::scopRangeEndParameterIds[band]).value_or (1.0f);
    wek::spec::display::moveRangeSlider (slider, s, e);
    const auto sliderShown = laneVisible && readSwitch ("scop/zoom-horiz", true);
    slider.setVisible (sliderShown);

    // Without a result both fields show a time of 0.
    double startTime = 0.0, endTime = 0.0;
    if (shownResult != nullptr)
    {
        startTime = shownResult->timelineStart + shownResult->timelineDuration * (double) slider.start;
        endTime = shownResult->timelineStart + shownResult->timelineDuration * (double) slider.end;
    }
    auto& startField = *bandStartFields[band];
    auto& endField = *bandEndFields[band];
    // A field being edited keeps the user's text.
    if (! startField.isBeingEdited())
        startField.setText (wek::offline::formatTimelineTime (std::max (startTime, 0.0)), juce::dontSendNotification);
    if (! endField.isBeingEdited())
        endField.setText (wek::offline::formatTimelineTime (std::max (endTime, 0.0)), juce::dontSendNotification);

    const auto right = zoomStripShown ? getWidth() - zoomStripWidth : getWidth();
    // The fields sit 54 px above the lane bottom when the slider takes the lowest 22 px, otherwise
    // 32 px above it.
    const auto y = lane.getBottom() - (sliderShown ? 54 : 32);
    const auto fieldsShown = laneVisible && readSwitch ("scop/ro-horiz", true);
    startField.setVisible (fieldsShown);
    endField.setVisible (fieldsShown);
    if (fieldsShown)
    {
        startField.setBounds (0, y, timeFieldWidth, 24);
        endField.setBounds (right - timeFieldWidth, y, timeFieldWidth, 24);
    }
    if (sliderShown)
        slider.setBounds (0, lane.getBottom() - 22, std::max (1, right), 14);
}

//==============================================================================
void OfflineScopView::paint (juce::Graphics& g)
{
    const auto count = currentBandCount();
    // Draws filled envelopes unless the "scop/style" switch is on.
    const auto filled = ! readSwitch ("scop/style", false);
    const auto width = getWidth();

    g.setColour (traceColour());
    for (std::size_t i = 0; i < count && shownResult != nullptr; ++i)
    {
        const auto r = getBandBounds (i, count);
        // Skips cleared lanes, empty lanes and, outside full-source view, bands without data.
        if (clearedBands[fullSourceView ? fullSourceLane : i] || r.isEmpty() || (! fullSourceView && i >= shownBandCount))
            continue;
        // The area runs up to the zoom strip and is at least 1 px wide: at a width of 300 and x 0
        // it is 278 px.
        const juce::Rectangle<float> area (r.getX(), r.getY(),
                                           std::max ((float) width - (float) zoomStripWidth, r.getX() + 1.0f) - r.getX(),
                                           r.getHeight());
        const auto& traces = fullSourceView ? shownResult->widebandEnvelopes : shownResult->bandEnvelopes[i];
        const auto& slider = *bandRangeSliders[i];
        // The slider's start and end choose which part of the envelope is drawn in the lane.
        paintLaneEnvelopes (g, traces, i, r, area, slider.start, slider.end, filled);
    }
    // Guides are drawn even when there is no result.
    paintLaneGuides (g, count);
}
