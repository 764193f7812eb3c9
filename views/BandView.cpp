/*
 * Draws the scope's band lanes and lays out each lane's controls, reading most state from
 * processor parameters on each call. getBandBounds turns the band count, the single-view band, the
 * full-source switch and the height weights into lane rectangles. The plot scene, the guides and
 * refreshBandModeButtons all use those rectangles. Controls made once in createBandControls are
 * placed and shown there. Mouse handlers drag separators by moving weight between neighbouring
 * lanes and store the weights on release. Callbacks write parameters through writeParameter, and
 * the normalization methods turn measured envelope peaks into zoom values.
 */
#include "views/BandView.h"

#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "views/ScopEnvelopeDrawing.h"

#include <algorithm>
#include <cmath>

namespace wek::scop
{
namespace
{
using ui::roundHalfToEven;

/** Reads an integer component property from the component or its nearest ancestor holding it. */
int inheritedProperty (const juce::Component& start, const juce::Identifier& key, int fallback)
{
    // The walk goes up through the parents, and the first component that holds the key wins.
    for (auto* c = &start; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (key))
            return (int) *value;
    return fallback;
}
} // namespace

namespace display
{
juce::String formatZoomValue (float zoomDb)
{
    // Values within 0.05 of zero print as +0.00, so -0.001 does not show as -0.00.
    return juce::String::formatted ("%+.2f", std::abs (zoomDb) < 0.05f ? 0.0 : (double) zoomDb);
}

std::optional<float> normalisingGain (float peak)
{
    // The negated test also rejects NaN, zero and negative peaks.
    if (! (peak > 1e-6f))
        return std::nullopt;
    // This is the gain in dB that brings the peak to 1.0. A peak of 0.25 gives 12.04, which rounds
    // to 12.0 on the 0.1 grid and is then clamped to the zoom range.
    const auto g = std::max (20.0 * std::log10 (1.0 / (double) peak), -100.0);
    return (float) std::clamp (std::round (g / 0.1) * 0.1, -48.0, 96.0);
}
} // namespace display

BandView::BandView (PluginProcessor& processorToUse) : processor (processorToUse)
{
    setOpaque (false);
    // The layout starts from the weights and single band the processor stored, so a reopened view
    // shows the last layout.
    bandHeightWeights = processor.getScopBandHeightWeights();
    singleViewBand = processor.getScopSingleViewBand();
    fullSourceView = readSwitch ("scop/overall-full", false);
}

BandView::~BandView() = default;

std::optional<float> BandView::readParameter (const char* id) const
{
    // A parameter that is absent gives nullopt, so callers fall back to their defaults.
    if (auto* value = processor.getRawParameterValue (id))
        return value->load();
    return std::nullopt;
}

bool BandView::readSwitch (const char* id, bool fallback) const
{
    const auto value = readParameter (id);
    return value ? *value >= 0.5f : fallback;
}

std::size_t BandView::currentBandCount() const
{
    const auto value = readParameter ("scop/cross-count");
    // cross-count 0..5 means 1..6 bands. A value of 2.4 rounds to 2, which gives 3 bands, and a
    // missing parameter gives 6.
    return value ? (std::size_t) std::clamp (roundHalfToEven (*value), 0, 5) + 1 : 6;
}

int BandView::bandMode (std::size_t band) const
{
    const auto value = band < 6 ? readParameter (PluginProcessor::scopChannelModeParameterIds[band]) : std::nullopt;
    // Mode 6, used for a missing value or a band past 5, draws the stereo extent in laneTraces.
    return value ? std::clamp (roundHalfToEven (*value), 0, 6) : 6;
}

int BandView::shownMode (std::size_t band) const
{
    // In full source view every lane shows the overall monitor mode instead of its band's own
    // mode.
    if (! fullSourceView)
        return bandMode (band);
    const auto value = readParameter ("scop/overall-monitor");
    return value ? std::clamp (roundHalfToEven (*value), 0, 6) : 6;
}

float BandView::bandZoom (std::size_t band) const
{
    const auto value = band < 6 ? readParameter (PluginProcessor::scopVerticalZoomParameterIds[band]) : std::nullopt;
    return value ? std::clamp (*value, -48.0f, 96.0f) : 0.0f;
}

void BandView::writeParameter (const char* id, float plainValue)
{
    auto* parameter = processor.getActiveParameter (id);
    if (parameter == nullptr)
        return;
    // Wrapping the single set in begin and end makes the host see one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

bool BandView::adoptStoredHeightWeights()
{
    // The stored weights are not adopted during a separator drag, so the drag keeps its live
    // values.
    if (draggedSeparator >= 0)
        return false;
    const auto stored = processor.getScopBandHeightWeights();
    float sum = 0.0f;
    for (auto w : bandHeightWeights)
        sum += w;
    // The floor avoids dividing by zero when all weights are zero.
    sum = std::max (sum, 0.001f);
    // Local weights are compared after dividing by their sum, so a local set that is a scaled copy
    // of the stored one counts as equal. The method returns whether it replaced them.
    for (std::size_t i = 0; i < 6; ++i)
        if (std::abs (bandHeightWeights[i] / sum - stored[i]) > 1e-4f)
        {
            bandHeightWeights = stored;
            return true;
        }
    return false;
}

bool BandView::followFullSourceSwitch()
{
    const auto full = readSwitch ("scop/overall-full", false);
    if (full == fullSourceView)
        return false;
    fullSourceView = full;
    // Entering full view clears the single-band view both here and in the processor, so it cannot
    // come back when full view ends.
    if (full)
    {
        singleViewBand = -1;
        processor.setScopSingleViewBand (-1);
    }
    draggedSeparator = -1;
    refreshBandModeButtons();
    repaint();
    return true;
}

juce::Colour BandView::traceColour() const
{
    const auto opacity = readParameter ("scop/opacity").value_or (100.0f);
    // Opacity below 50 gives dark ink, 50..79 gives light and 80 or more gives white.
    return opacity < 50.0f ? ui::dark : (opacity < 80.0f ? ui::light : ui::white);
}

namespace
{
/** The envelopes a lane's channel mode draws and where: one channel over the lane, the pair of LR
    or MS in its halves, or the stereo extent of left and right. */
std::size_t laneTraces (const std::array<Envelope, 4>& traces, int mode, juce::Rectangle<float> laneBounds,
                        juce::Rectangle<float> area, std::array<display::EnvelopeColumns, 2>& columns,
                        std::array<juce::Rectangle<float>, 2>& parts)
{
    // Modes 0..3 draw one channel over the lane. Mode 4 draws traces 0 and 1 and mode 5 draws 2
    // and 3 in the two halves. Any other mode draws the stereo extent of 0 and 1.
    if (mode >= 0 && mode <= 3)
    {
        columns[0] = display::EnvelopeColumns::mono (traces[(std::size_t) mode]);
        parts[0] = area;
        return 1;
    }
    if (mode == 4 || mode == 5)
    {
        // The halves are measured from laneBounds, while area supplies the x extent.
        parts[0] = area.withHeight (laneBounds.getHeight() * 0.5f);
        parts[1] = area.withTop (laneBounds.getY() + laneBounds.getHeight() * 0.5f).withBottom (laneBounds.getBottom());
        columns[0] = display::EnvelopeColumns::mono (traces[mode == 4 ? 0 : 2]);
        columns[1] = display::EnvelopeColumns::mono (traces[mode == 4 ? 1 : 3]);
        return 2;
    }
    columns[0] = display::EnvelopeColumns::stereo (traces[0], traces[1]);
    parts[0] = area;
    return 1;
}
} // namespace

void BandView::paintLaneEnvelopes (juce::Graphics& g, const std::array<Envelope, 4>& traces, std::size_t lane,
                                   juce::Rectangle<float> laneBounds, juce::Rectangle<float> area, float start, float end,
                                   bool filled) const
{
    std::array<display::EnvelopeColumns, 2> columns;
    std::array<juce::Rectangle<float>, 2> parts;
    const auto count = laneTraces (traces, shownMode (lane), laneBounds, area, columns, parts);
    const auto zoom = bandZoom (lane);
    for (std::size_t t = 0; t < count; ++t)
        display::drawEnvelopeColumns (g, columns[t], { parts[t], start, end, zoom }, filled);
}

ScopPlotScene BandView::makePlotScene (const std::function<const std::array<Envelope, 4>* (std::size_t)>& traces,
                                       int plotWidth, float start, float end, juce::Colour background) const
{
    ScopPlotScene scene;
    scene.width = plotWidth;
    scene.height = getHeight();
    scene.filled = ! readSwitch ("scop/style", false);
    scene.ink = traceColour();
    scene.background = background;
    scene.laneCount = currentBandCount();
    for (std::size_t i = 0; i < scene.laneCount; ++i)
    {
        auto& lane = scene.lanes[i];
        const auto r = getBandBounds (i, scene.laneCount);
        // A lane with no traces or no height keeps its default entry, with only laneCount saying
        // it exists.
        const auto* shown = traces (i);
        if (r.isEmpty() || shown == nullptr)
            continue;
        lane.bounds = r;
        // The plot area runs from the lane's x to plotWidth, but is at least 1 px wide.
        const juce::Rectangle<float> area (r.getX(), r.getY(), std::max ((float) plotWidth, r.getX() + 1.0f) - r.getX(),
                                           r.getHeight());
        std::array<juce::Rectangle<float>, 2> parts;
        lane.traces = laneTraces (*shown, shownMode (i), r, area, lane.columns, parts);
        const auto zoom = bandZoom (i);
        for (std::size_t t = 0; t < lane.traces; ++t)
            lane.windows[t] = { parts[t], start, end, zoom };
    }
    return scene;
}

void BandView::paintLaneGuides (juce::Graphics& g, std::size_t count) const
{
    const auto width = getWidth();
    // The guides stop 22 px short of the right edge, and their length is zero below a width of 22.
    const auto lineLength = std::max (width, 22) - 22;
    const auto line = [&] (float y, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (0, roundHalfToEven (y), lineLength, 1);
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto r = getBandBounds (i, count);
        if (r.isEmpty())
            continue;
        const auto mode = shownMode (i);
        // Split modes get dark lines at the middle of each half and a white line between the
        // halves.
        if (mode == 4 || mode == 5)
        {
            line (r.getY() + 0.25f * r.getHeight(), ui::dark);
            line (r.getY() + 0.75f * r.getHeight(), ui::dark);
            line (r.getY() + 0.5f * r.getHeight(), ui::white);
        }
        else
        {
            line (r.getY() + 0.5f * r.getHeight(), ui::dark);
        }
    }

    // Separators are drawn only when several lanes share the view.
    if (! fullSourceView && singleViewBand < 0)
    {
        g.setColour (ui::white);
        for (std::size_t i = 1; i < count; ++i)
            g.fillRect (0, roundHalfToEven (getBandBounds (i, count).getY()), width, 1);
    }
}

bool BandView::isBandNormalizationEnabled (std::size_t) const { return true; }
void BandView::createBandExtras (std::size_t) {}
void BandView::refreshBandExtras (std::size_t, juce::Rectangle<int>, bool, bool) {}

//==============================================================================
juce::Rectangle<float> BandView::getBandBounds (std::size_t band, std::size_t count) const
{
    // The width is at least 1, so W - 1 never goes negative.
    const auto W = (float) std::max (getWidth(), 1);
    const auto H = (float) std::max (getHeight(), 0);
    const auto c = std::min<std::size_t> (count, 6);
    if (band >= c)
        return {};

    // Full source view shows band 0 alone.
    const auto alone = fullSourceView ? 0 : singleViewBand;
    if (alone >= 0)
        return (std::size_t) alone == band ? juce::Rectangle<float> (0.0f, 0.0f, W - 1.0f, H) : juce::Rectangle<float>();

    const auto m = (float) minimumBandHeight();
    const auto h0 = std::min (H / (float) c, m);
    const auto rest = std::max (0.0f, H - (float) c * h0);
    float total = 0.0f, above = 0.0f;
    for (std::size_t i = 0; i < c; ++i)
    {
        const auto w = std::max (bandHeightWeights[i], 0.001f);
        total += w;
        if (i < band)
            above += w;
    }
    const auto own = std::max (bandHeightWeights[band], 0.001f);
    // Each band gets h0 plus a weighted share of the rest. With H = 300, three bands, a minimum of
    // 40 and weights 1, 1 and 2, the bands span 0..85, 85..170 and 170..300.
    const auto top = (float) band * h0 + rest * above / total;
    // The last band ends at H exactly, which absorbs float rounding.
    const auto bottom = band + 1 == c ? H : (float) (band + 1) * h0 + rest * (above + own) / total;
    return { 0.0f, top, W - 1.0f, std::max (0.0f, bottom - top) };
}

float BandView::separatorY (std::size_t separator, std::size_t count) const
{
    // The position is rounded the same way paintLaneGuides rounds its lines, so hit testing
    // matches the drawn line.
    return (float) roundHalfToEven (getBandBounds (separator + 1, count).getY());
}

bool BandView::separatorsActive() const
{
    return ! readSwitch ("scop/equal-height", false) && ! fullSourceView && currentBandCount() > 1 && singleViewBand < 0;
}

int BandView::separatorAt (float y) const
{
    if (! separatorsActive())
        return -1;
    const auto count = currentBandCount();
    // The first separator within 5 px wins, so between close separators the upper one is taken.
    for (std::size_t k = 0; k + 1 < count; ++k)
        if (std::abs (y - separatorY (k, count)) <= 5.0f)
            return (int) k;
    return -1;
}

void BandView::updateCursor (float y)
{
    setMouseCursor (separatorAt (y) >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void BandView::mouseMove (const juce::MouseEvent& e) { updateCursor (e.position.y); }

void BandView::mouseExit (const juce::MouseEvent&)
{
    // The resize cursor stays while a drag continues outside the view.
    if (draggedSeparator < 0)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void BandView::mouseDown (const juce::MouseEvent& e)
{
    // A press away from any separator stores -1, so the drag that follows does nothing.
    draggedSeparator = separatorAt (e.position.y);
    updateCursor (e.position.y);
}

void BandView::mouseDrag (const juce::MouseEvent& e)
{
    if (readSwitch ("scop/equal-height", false))
    {
        // With equal heights on, a drag only reloads the stored layout and cancels itself.
        refreshBandLayout();
        return;
    }
    const auto count = currentBandCount();
    // This check also covers a band count that shrank during the drag.
    if (draggedSeparator < 0 || fullSourceView || singleViewBand >= 0 || (std::size_t) draggedSeparator + 1 >= count)
        return;

    const auto k = (std::size_t) draggedSeparator;
    const auto top = getBandBounds (k, count).getY();
    const auto bottom = getBandBounds (k + 1, count).getBottom();
    const auto span = bottom - top;
    if (! (span > 1.0f))
        return;
    // Each of the two lanes keeps at least mm px of their combined span.
    const auto mm = std::min (span / 2.0f, (float) minimumBandHeight());
    const auto free = span - 2.0f * mm;
    if (! (free > 0.0f))
        return;
    // f is the separator's place within the free span. For example, with top 85, bottom 300 and mm
    // 40, a y of 192.5 gives f = 0.5.
    const auto y = std::clamp (e.position.y, top + mm, bottom - mm);
    const auto f = (y - top - mm) / free;
    // Only the dragged pair's weights change, and their sum stays fixed, so the other separators
    // keep their places.
    const auto s = bandHeightWeights[k] + bandHeightWeights[k + 1];
    bandHeightWeights[k] = f * s;
    bandHeightWeights[k + 1] = (1.0f - f) * s;
    refreshBandModeButtons();
    repaint();
}

void BandView::mouseUp (const juce::MouseEvent& e)
{
    if (draggedSeparator >= 0)
    {
        draggedSeparator = -1;
        // Weights are stored in the processor only on release, not on every drag step.
        processor.setScopBandHeightWeights (bandHeightWeights);
    }
    updateCursor (e.position.y);
}

void BandView::refreshBandLayout()
{
    // Reloading from the processor discards any weights that were not stored.
    bandHeightWeights = processor.getScopBandHeightWeights();
    draggedSeparator = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    refreshBandModeButtons();
    repaint();
}

//==============================================================================
void BandView::createBandControls()
{
    for (std::size_t b = 0; b < 6; ++b)
    {
        for (std::size_t j = 0; j < 6; ++j)
        {
            auto& button = modeButtons[b][j];
            button = std::make_unique<ControlButton> (display::scopModeButtonNames[j]);
            button->setName (display::scopModeButtonNames[j]);
            // Each callback captures its band and button index by value.
            button->onClick = [this, b, j] { modeClicked (b, j); };
            addAndMakeVisible (*button);
        }
        // The lanes beneath repaint every frame; the buttons over them change only when they
        // repaint themselves, so each keeps its picture.
        for (auto& button : modeButtons[b])
            button->setBufferedToImage (true);

        clearButtons[b] = std::make_unique<ControlButton> ("clear");
        clearButtons[b]->setTooltip ("CLEAR");
        clearButtons[b]->onClick = [this, b] { clearBandHistory (b); };
        addAndMakeVisible (*clearButtons[b]);
        clearButtons[b]->setBufferedToImage (true);

        fullButtons[b] = std::make_unique<ControlButton> ("OF");
        fullButtons[b]->setTooltip ("FULL");
        fullButtons[b]->onClick = [this, b] { singleBandClicked (b); };
        addAndMakeVisible (*fullButtons[b]);
        fullButtons[b]->setBufferedToImage (true);

        auto& slider = zoomSliders[b];
        slider = std::make_unique<ui::ClickArmedSlider>();
        slider->setLookAndFeel (&sliderLookAndFeel);
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (-48.0, 96.0, 0.1);
        // The initial value is set without a notification, so creating the slider writes no
        // parameter.
        slider->setValue (bandZoom (b), juce::dontSendNotification);
        slider->setScrollWheelEnabled (true);
        slider->setSliderSnapsToMousePosition (false);
        slider->setWantsKeyboardFocus (false);
        slider->setDoubleClickReturnValue (true, 0.0);
        slider->onValueChange = [this, b] { zoomSliderChanged (b); };
        addAndMakeVisible (*slider);

        auto& label = zoomLabels[b];
        label = std::make_unique<ui::EllipsisLabel>();
        label->setFont (ui::makeFont());
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, ui::white);
        label->setColour (juce::Label::textWhenEditingColourId, ui::white);
        label->setColour (juce::Label::backgroundColourId, ui::dark);
        label->setColour (juce::Label::outlineColourId, ui::light);
        label->setBorderSize (juce::BorderSize<int> (1));
        label->setEditable (true, false, false);
        // The editor is aligned to the painted text whenever editing starts or stops.
        label->onEditingChanged = [this, b] (bool) { zoomLabels[b]->alignEditorToPaintedText(); };
        label->onTextChange = [this, b] { zoomTyped (b); };
        addAndMakeVisible (*label);

        createBandExtras (b);

        normalizeButtons[b] = std::make_unique<ControlButton> ("N");
        normalizeButtons[b]->setTooltip ("NORMALIZE");
        normalizeButtons[b]->onClick = [this, b] { normalizeClicked (b); };
        addAndMakeVisible (*normalizeButtons[b]);
    }

    // Measuring text is the costly part of a refresh, which runs at 60 Hz: the captions never change.
    for (std::size_t j = 0; j < 6; ++j)
        widths.modes[j] = ui::textControlWidth (modeButtons[0][j]->getButtonText());
    // Band 0's captions are measured once and used for every band, since all bands share the same
    // captions.
    widths.clear = ui::textControlWidth (clearButtons[0]->getButtonText());
    widths.full = ui::textControlWidth (fullButtons[0]->getButtonText());
    widths.normalize = ui::textControlWidth (normalizeButtons[0]->getButtonText());
    widths.readout = ui::textControlWidth ("000000");
}

void BandView::refreshBandModeButtons()
{
    // Before createBandControls the buttons are null, so the method does nothing.
    if (clearButtons[0] == nullptr)
        return;
    // zoomSliderChanged ignores changes while this is set, so pushing parameter values into the
    // controls never writes them back.
    const juce::ScopedValueSetter<bool> updating (updatingControls, true);

    const auto count = currentBandCount();
    singleViewBand = fullSourceView ? -1 : processor.getScopSingleViewBand();
    // A stored single band at or past the current band count is reset, both here and in the
    // processor.
    if (singleViewBand >= (int) count)
    {
        singleViewBand = -1;
        processor.setScopSingleViewBand (-1);
    }
    const auto zoomStrip = readSwitch ("scop/zoom-vert", true);
    const auto readout = readSwitch ("scop/ro-vert", true);
    const auto modeSwitch = readSwitch ("scop/monitor", true);
    const auto tools = readSwitch ("scop/tools", true);
    const auto N = widths.readout;
    const auto W = getWidth();
    // Rows that start above overlayBottom begin after overlayWidth, so controls clear an overlay
    // in the parent's top-left.
    const auto overlayWidth = inheritedProperty (*this, "topLeftOverlayWidth", 0);
    const auto overlayBottom = inheritedProperty (*this, "topLeftOverlayBottom", 24);

    for (std::size_t b = 0; b < 6; ++b)
    {
        // A band shows if it is within the count. In full view only band 0 shows, and in single
        // view only the chosen band.
        const auto visible = b < count && (fullSourceView ? b == 0 : (singleViewBand < 0 || (int) b == singleViewBand));
        const auto mode = bandMode (b);
        const auto zoom = bandZoom (b);
        const auto normalizeOn = readSwitch (PluginProcessor::scopNormalizeParameterIds[b], false);

        juce::Rectangle<int> lane;
        if (visible)
        {
            const auto r = getBandBounds (b, count);
            lane = { roundHalfToEven (r.getX()), roundHalfToEven (r.getY()), roundHalfToEven (r.getWidth()), roundHalfToEven (r.getHeight()) };
        }
        const auto top = lane.getY();
        const auto NW = tools ? widths.normalize : 0;
        const auto stripShown = zoomStrip && visible;
        // limit is the right edge that flowing controls may not pass, leaving room for the strip,
        // the readout and the normalize button.
        const auto limit = std::max (0, W - 8 - (stripShown ? 14 : 0) - (readout ? N : 0) + ((stripShown && readout) ? 0 : 8)
                                             - (tools ? NW + 8 : 0));

        auto y = top + 8;
        const auto rowStart = [&] (int rowY) { return rowY < overlayBottom ? overlayWidth : 0; };
        auto x = rowStart (y);
        const auto place = [&] (juce::Component& control, int width, bool shown)
        {
            // A control that would pass limit starts a new row 32 px lower. A control wider than
            // the row is still placed there.
            if (x + width > limit)
            {
                y += 32;
                x = rowStart (y);
            }
            control.setBounds (x, y, width, 24);
            control.setVisible (shown);
            x = x + width + 8;
        };

        const auto modesShown = modeSwitch && visible && ! fullSourceView;
        for (std::size_t j = 0; j < 6; ++j)
        {
            auto& button = *modeButtons[b][j];
            // The toggle state is kept up to date even while the buttons are hidden.
            button.setToggleState (mode == display::scopModeButtonModes[j], juce::dontSendNotification);
            if (modesShown)
                place (button, widths.modes[j], true);
            else
                button.setVisible (false);
        }
        const auto clearShown = tools && visible;
        if (clearShown)
        {
            place (*clearButtons[b], widths.clear, true);
            // In full view the full button still takes its slot in the row, but stays hidden.
            place (*fullButtons[b], widths.full, ! fullSourceView);
        }
        else
        {
            clearButtons[b]->setVisible (false);
            fullButtons[b]->setVisible (false);
        }
        fullButtons[b]->setToggleState ((int) b == singleViewBand, juce::dontSendNotification);

        auto& slider = *zoomSliders[b];
        slider.setVisible (stripShown);
        slider.setValue (zoom, juce::dontSendNotification);
        slider.setTooltip ("ZOOM " + display::formatZoomValue (zoom));

        auto& label = *zoomLabels[b];
        label.setVisible (readout && visible);
        // Text the user is typing is left alone.
        if (! label.isBeingEdited())
            label.setText (display::formatZoomValue (zoom), juce::dontSendNotification);

        auto& normalize = *normalizeButtons[b];
        normalize.setVisible (tools && visible);
        normalize.setEnabled (isBandNormalizationEnabled (b));
        normalize.setToggleState (normalizeOn, juce::dontSendNotification);

        // Hidden bands pass an empty rectangle.
        refreshBandExtras (b, visible ? lane : juce::Rectangle<int>(), visible, stripShown);

        if (visible)
        {
            const auto S = zoomStrip ? std::max (W, 14) - 14 : W;
            int edge = 0;
            if (readout)
            {
                // The readout sits left of the strip with an 8 px gap, and the normalize button
                // sits left of the readout.
                const auto labelX = S - N - (zoomStrip ? 8 : 0);
                label.setBounds (labelX, top + 8, N, 24);
                edge = labelX - 8;
            }
            else
            {
                edge = zoomStrip ? std::max (W, 14) - 22 : W;
            }
            if (tools)
                normalize.setBounds (edge - NW, top + 8, NW, 24);
            if (stripShown)
                slider.setBounds (S, top + 8, 14, lane.getHeight() - 16 < 2 ? 1 : lane.getHeight() - 16);
        }
    }
}

//==============================================================================
void BandView::modeClicked (std::size_t band, std::size_t button)
{
    const auto mode = display::scopModeButtonModes[button];
    // Clicking the current mode changes nothing. A new mode also clears the band's normalize flag,
    // because the measured peak depends on the mode's channels.
    if (mode != bandMode (band))
    {
        writeParameter (PluginProcessor::scopChannelModeParameterIds[band], (float) mode);
        writeParameter (PluginProcessor::scopNormalizeParameterIds[band], 0.0f);
    }
    refreshBandModeButtons();
}

void BandView::singleBandClicked (std::size_t band)
{
    if (fullSourceView)
    {
        fullSourceView = false;
        // The processor's setter notifies the host; the click is the user's edit, so it is one gesture.
        auto* full = processor.getActiveParameter ("scop/overall-full");
        if (full != nullptr)
            full->beginChangeGesture();
        processor.setScopFullSourceView (false);
        if (full != nullptr)
            full->endChangeGesture();
    }
    // Clicking the band already shown alone returns to all lanes.
    singleViewBand = singleViewBand == (int) band ? -1 : (int) band;
    processor.setScopSingleViewBand (singleViewBand);
    draggedSeparator = -1;
    refreshBandModeButtons();
    repaint();
}

void BandView::zoomSliderChanged (std::size_t band)
{
    if (updatingControls)
        return;
    // A manual zoom cancels both this band's normalization and the linked one.
    writeParameter (PluginProcessor::scopNormalizeParameterIds[band], 0.0f);
    if (readSwitch ("scop/normalize-all", false))
        writeParameter ("scop/normalize-all", 0.0f);
    writeParameter (PluginProcessor::scopVerticalZoomParameterIds[band],
                    std::clamp ((float) zoomSliders[band]->getValue(), -48.0f, 96.0f));
    refreshBandModeButtons();
    repaint();
}

void BandView::zoomTyped (std::size_t band)
{
    auto& label = *zoomLabels[band];
    const auto text = label.getText().trim();
    // Only digits, signs and dots with at least one digit are accepted. For example, +12.5 passes,
    // and the synchronous notification reaches zoomSliderChanged.
    if (text.isNotEmpty() && text.containsOnly ("0123456789.+-") && text.containsAnyOf ("0123456789"))
        zoomSliders[band]->setValue (text.getDoubleValue(), juce::sendNotificationSync);
    // Rejected text, such as abc, is replaced by the current zoom.
    if (! label.isBeingEdited())
        label.setText (display::formatZoomValue (bandZoom (band)), juce::dontSendNotification);
}

void BandView::normalizeClicked (std::size_t band)
{
    if (! isBandNormalizationEnabled (band))
        return;
    // Linked normalization is turned off first, resetting every band's zoom to 0.
    if (readSwitch ("scop/normalize-all", false))
    {
        writeParameter ("scop/normalize-all", 0.0f);
        for (std::size_t b = 0; b < 6; ++b)
            if (std::abs (bandZoom (b)) >= 0.05f)
                writeParameter (PluginProcessor::scopVerticalZoomParameterIds[b], 0.0f);
    }
    // Turning a band's normalization off resets its zoom to 0.
    if (readSwitch (PluginProcessor::scopNormalizeParameterIds[band], false))
    {
        writeParameter (PluginProcessor::scopNormalizeParameterIds[band], 0.0f);
        writeParameter (PluginProcessor::scopVerticalZoomParameterIds[band], 0.0f);
    }
    else if (const auto gain = display::normalisingGain (measureBandPeak (band)))
    {
        writeParameter (PluginProcessor::scopNormalizeParameterIds[band], 1.0f);
        if (std::abs (bandZoom (band) - *gain) >= 0.05f)
            writeParameter (PluginProcessor::scopVerticalZoomParameterIds[band], *gain);
    }
    refreshBandModeButtons();
    repaint();
}

//==============================================================================
float BandView::measureBandPeak (std::size_t band) const
{
    if (! isBandNormalizationEnabled (band))
        return 0.0f;
    // Modes 0..3 measure one channel and mode 5 measures channels 2 and 3. Modes 4 and 6 measure
    // channels 0 and 1.
    const auto mode = band < 6 ? shownMode (band) : 6;
    std::array<std::size_t, 2> channels { 0, 1 };
    std::size_t channelCount = 2;
    switch (mode)
    {
        case 0: case 1: case 2: case 3: channels[0] = (std::size_t) mode; channelCount = 1; break;
        case 5: channels = { 2, 3 }; break;
        default: break;
    }

    float peak = 0.0f;
    for (std::size_t i = 0; i < channelCount; ++i)
    {
        const auto* envelope = getBandEnvelope (band, channels[i]);
        // Missing envelopes, and envelopes whose minima and maxima differ in length, are skipped.
        if (envelope == nullptr || envelope->minima.empty() || envelope->minima.size() != envelope->maxima.size())
            continue;
        for (std::size_t j = 0; j < envelope->minima.size(); ++j)
        {
            const auto mn = envelope->minima[j], mx = envelope->maxima[j];
            // Non-finite pairs and pairs with the minimum above the maximum are ignored.
            if (std::isfinite (mn) && std::isfinite (mx) && ! (mn > mx))
                peak = std::max ({ peak, std::abs (mn), std::abs (mx) });
        }
    }
    return peak;
}

void BandView::applyLinkedNormalization (bool on)
{
    const auto count = currentBandCount();
    if (on)
    {
        // Linked mode replaces per-band normalization, so every band flag is cleared first.
        for (std::size_t b = 0; b < 6; ++b)
            if (readSwitch (PluginProcessor::scopNormalizeParameterIds[b], false))
                writeParameter (PluginProcessor::scopNormalizeParameterIds[b], 0.0f);
        writeParameter ("scop/normalize-all", 1.0f);
        float target = 0.0f;
        if (! fullSourceView)
        {
            float peak = 0.0f;
            for (std::size_t b = 0; b < count; ++b)
                peak = std::max (peak, measureBandPeak (b));
            // All six bands get one gain, taken from the loudest shown band. It is 0 in full view
            // or when every band is silent.
            target = display::normalisingGain (peak).value_or (0.0f);
        }
        for (std::size_t b = 0; b < 6; ++b)
            if (std::abs (bandZoom (b) - target) >= 0.05f)
                writeParameter (PluginProcessor::scopVerticalZoomParameterIds[b], target);
    }
    else
    {
        writeParameter ("scop/normalize-all", 0.0f);
        for (std::size_t b = 0; b < 6; ++b)
            if (std::abs (bandZoom (b)) >= 0.05f)
                writeParameter (PluginProcessor::scopVerticalZoomParameterIds[b], 0.0f);
    }
    refreshBandModeButtons();
    repaint();
}

void BandView::refreshActiveBandNormalizations()
{
    const auto count = currentBandCount();
    bool wrote = false;
    const auto writeIfDiffers = [&] (std::size_t band, float gain)
    {
        // Writes happen only for changes of 0.05 dB or more, so a steady signal writes nothing on
        // repeated calls.
        if (std::abs (bandZoom (band) - gain) >= 0.05f)
        {
            writeParameter (PluginProcessor::scopVerticalZoomParameterIds[band], gain);
            wrote = true;
        }
    };

    if (readSwitch ("scop/normalize-all", false))
    {
        // Linked normalization is left untouched in full view.
        if (fullSourceView)
            return;
        float peak = 0.0f;
        for (std::size_t b = 0; b < count; ++b)
            peak = std::max (peak, measureBandPeak (b));
        if (const auto gain = display::normalisingGain (peak))
            for (std::size_t b = 0; b < count; ++b)
                writeIfDiffers (b, *gain);
    }
    else
    {
        for (std::size_t b = 0; b < count; ++b)
        {
            // In full view only band 0 is re-measured, since it is the only lane shown.
            if ((b > 0 && fullSourceView) || ! readSwitch (PluginProcessor::scopNormalizeParameterIds[b], false))
                continue;
            if (const auto gain = display::normalisingGain (measureBandPeak (b)))
                writeIfDiffers (b, *gain);
        }
    }
    // The controls are refreshed and the view repainted only when a zoom was written.
    if (wrote)
    {
        refreshBandModeButtons();
        repaint();
    }
}
} // namespace wek::scop
