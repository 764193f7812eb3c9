/*
 * Shows the levels page: a peak/RMS part with two meter columns, a loudness part with momentary,
 * short-term and integrated columns, and a metrics table, laid out side by side. A 30 Hz timer
 * calls update, which reads three meters' atomic records or an offline analysis result and fills
 * the live values, the held readouts and the texts. It then repaints only the areas whose drawn
 * items changed. paintParts serves both a real paint, which logs into paintedItems, and a probe
 * paint against an empty clip, which logs the wanted items, and changedAreas compares the two
 * logs.
 */
#include "views/LvlsView.h"

#include "engines/ApproximatelyEqual.h"
#include "engines/LvlsProcessor.h"
#include "offline/AnalysisResult.h"
#include "processor/PluginProcessor.h"
#include "ui/Font.h"
#include "ui/Palette.h"
#include "ui/Rounding.h"
#include "ui/UiEnvironment.h"
#include "views/LvlsDrawnItems.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace rec = wek::lvls::rec;
using wek::lvls::LvlsProcessor;
using wek::lvls::display::DrawnItem;
using wek::lvls::display::DrawnItemLog;

// The level that stands for silence. resetRecord fills records with it, toDb clamps to it and the
// formatters print it as -inf.
constexpr float floorDb = -120.0f;
// Stored as lastFrameSum when offline mode flips, so the next frame sum compares unequal unless it
// happens to be the all-ones value.
constexpr std::uint64_t forceUpdate = ~std::uint64_t { 0 };
// Row height of every box and the vertical spacing between rows in all three parts.
constexpr int boxHeight = 24, gap = 8;

/** The metric labels in table order; the empty one marks the unused left cell of the last row. */
constexpr const char* metricNames[] = { "TP",          "LRA",          "HW+",         "HW-", "PEAK-LR-DIFF",
                                        "RMS-LR-DIFF", "PEAK-MS-DIFF", "RMS-MS-DIFF", "",    "RMS-HW-DIFF" };

int textWidth (const char* text) { return wek::ui::textControlWidth (text); }
// Meter column width: the width of seven digits, but never below 108 px.
int columnWidth() { return std::max (textWidth ("0000000"), 108); }
// Width of three digits, used both for scale labels and for the label margins on each side of a
// part.
int w3() { return textWidth ("000"); }
using wek::ui::roundHalfToEven;

juce::String printf (const char* format, double value) { return juce::String::formatted (format, value); }

/** An integer property of the component or of its nearest ancestor that has it. */
int inheritedIntProperty (const juce::Component& component, const juce::Identifier& name, int fallback)
{
    // Walks from the component up through its parents; the first one that carries the property
    // wins.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (name))
            return (int) *value;
    return fallback;
}

/** Takes up to h px off the top of an area and returns what was taken. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int h)
{
    // Never takes more than the area has, so later rows can come out empty on a short component.
    return area.removeFromTop (std::min (h, area.getHeight()));
}

using Record = LvlsView::Record;

// Every entry is set to the floor level. positiveEnergy is set to -1, which update shows as "---",
// and the balance and range are set to 0.
Record resetRecord()
{
    LvlsView::Record r;
    r.fill (floorDb);
    r[rec::positiveEnergy] = -1.0f;
    r[rec::polarityBalance] = 0.0f;
    r[rec::loudnessRange] = 0.0f;
    return r;
}

void drawBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text)
{
    // Empty boxes are neither logged nor drawn, so they never take part in changedAreas.
    if (box.getWidth() <= 0 || box.getHeight() <= 0)
        return;
    DrawnItemLog::add ({ DrawnItem::box, box, text });
    g.setColour (wek::ui::dark);
    g.fillRect (box);
    g.setColour (wek::ui::light);
    g.drawRect (box, 1);
    g.setColour (wek::ui::white);
    g.drawText (text, box, juce::Justification::centred, true);
}

enum LabelSides
{
    noLabels = 0,
    leftLabels = 1,
    rightLabels = 2
};

/** Horizontal grid lines with dB labels over a bar, at a step that leaves room between labels. */
void drawScale (juce::Graphics& g, juce::Rectangle<int> area, float low, float high, int sides, bool infLabel)
{
    const auto span = high - low;
    if (span <= 0.0f || area.getHeight() <= 0)
        return;
    // The text encodes the label sides plus 4 for -inf labelling, and a and b hold the range. A
    // change in any of these makes changedAreas repaint the whole view.
    DrawnItemLog::add ({ DrawnItem::scale, area, juce::String (sides + (infLabel ? 4 : 0)), low, high });
    // The dB step grows with the range; for example, a span of 60 dB gives a step of 10 dB.
    const float step = span <= 12.0f ? 1.0f : span <= 24.0f ? 2.0f : span <= 48.0f ? 5.0f : 10.0f;
    // Each line is allowed about 26 px. every is the smallest multiplier whose lines fit the
    // divisions. For example, with a span of 60 and a step of 10, a height of 260 gives 11
    // divisions and a line every 10 dB, while a height of 52 gives 3 divisions and a line every 20
    // dB.
    const auto rows = area.getHeight() / 26;
    const auto divisions = rows >= 2 ? rows + 1 : 2;
    int every = 100;
    for (int candidate : { 1, 2, 3, 5, 10, 20, 50 })
        if ((float) candidate >= span / (float) divisions / step)
        {
            every = candidate;
            break;
        }
    const auto labelWidth = w3();
    // These are the step multiples from the top down; for a range of -60..0 with a step of 10, k
    // runs from 0 down to -6.
    const auto first = (int) std::floor (high / step), last = (int) std::ceil (low / step);
    for (int k = first; k >= last; --k)
    {
        // For negative k the remainder is still 0 on multiples, so labels fall on the same values
        // above and below 0 dB.
        if (k % every != 0)
            continue;
        const auto v = (float) k * step;
        const auto y = (float) area.getY() + (float) area.getHeight()
                       - juce::jlimit (0.0f, 1.0f, (v - low) / span) * (float) area.getHeight();
        const auto X = roundHalfToEven (area.getX()), Y = roundHalfToEven (y);
        g.setColour (wek::ui::dark);
        g.fillRect (X, Y, roundHalfToEven (area.getWidth()), 1);
        g.setColour (wek::ui::light);
        // For example, -6 prints as "-06" and 0 prints as "+00"; in loudness scales, values at or
        // below -120 print as -inf.
        const auto label = infLabel && v <= -120.0f ? juce::String ("-inf") : juce::String::formatted ("%+03d", (int) v);
        if ((sides & leftLabels) != 0)
            g.drawText (label, X - labelWidth - 8, Y - 12, labelWidth, 24, juce::Justification::centredRight, false);
        if ((sides & rightLabels) != 0)
            g.drawText (label, roundHalfToEven (area.getX() + area.getWidth()) + 8, Y - 12, labelWidth, 24,
                        juce::Justification::centredLeft, false);
    }
}

/** The dark track, the light level up to v and a 1 px white top line. */
float drawBar (juce::Graphics& g, juce::Rectangle<int> bar, float v, float low, float high)
{
    g.setColour (wek::ui::dark);
    g.fillRect (bar);
    // For example, v = -30 within -60..0 gives t = 0.5, which puts the top at half the bar's
    // height.
    const auto t = juce::jlimit (0.0f, 1.0f, (v - low) / (high - low));
    const auto bottom = (float) bar.getBottom();
    const auto top = bottom - t * (float) bar.getHeight();
    // The level top is logged as a, so a moving level repaints only the band it crosses.
    DrawnItemLog::add ({ DrawnItem::bar, bar, {}, top });
    g.setColour (wek::ui::light);
    g.fillRect (juce::Rectangle<float> ((float) bar.getX(), top, (float) bar.getWidth(), bottom - top));
    g.setColour (wek::ui::white);
    g.fillRect (juce::Rectangle<float> ((float) bar.getX(), top, (float) bar.getWidth(), 1.0f));
    return t;
}
} // namespace

namespace wek::lvls::display
{
juce::String formatLevelDifference (float a, float b)
{
    // A value counts as present only above -119.95, which means clearly above the floor.
    const auto hasA = a > -119.95f, hasB = b > -119.95f;
    if (hasA && hasB)
    {
        auto difference = a - b;
        // A difference this small is set to 0, so it prints as "+000.00" and never with a minus
        // sign.
        if (std::abs (difference) < 0.005f)
            difference = 0.0f;
        // For example, a difference of 3.5 prints as "+003.50".
        return printf ("%+07.2f", difference);
    }
    // Only a is present, so a is infinitely louder than b.
    if (hasA)
        return "+inf";
    if (hasB)
        return "-inf";
    return "---";
}

juce::Rectangle<int> reserveHeaderButtons (const juce::Component& component, juce::Rectangle<int> area)
{
    // The box is moved right only when its top lies above the overlay's bottom edge, which
    // defaults to 24 px.
    const auto bottom = inheritedIntProperty (component, "topLeftOverlayBottom", 24);
    const auto reserved = area.getY() < bottom ? inheritedIntProperty (component, "topLeftOverlayWidth", 0) : 0;
    const auto left = std::max (area.getX(), reserved);
    // The right edge stays within the component, but never left of the overlay's width.
    const auto right = std::min (area.getRight(), std::max (component.getWidth(), reserved));
    // A negative width or height yields an empty rectangle instead of an inverted one.
    if (right - left < 0 || area.getHeight() < 0)
        return {};
    return { left, area.getY(), right - left, area.getHeight() };
}

int metricsLabelWidth()
{
    int widest = 0;
    for (const auto* name : metricNames)
        widest = std::max (widest, textWidth (name));
    return widest;
}

// The peak floor threshold is -119.95, while the loudness threshold on the next line is -119.9.
juce::String formatPeakBox (float value) { return value <= -119.95f ? juce::String ("-inf") : printf ("%+07.2f", value); }
juce::String formatLoudnessBox (float value) { return value <= -119.9f ? juce::String ("-inf") : printf ("%+07.2f", value); }
} // namespace wek::lvls::display

using namespace wek::lvls::display;

namespace
{
// Reads the parameter's atomic value with relaxed order, using fallback when the id is not
// present.
float parameter (const PluginProcessor& processor, const char* id, float fallback)
{
    if (auto* value = processor.getRawParameterValue (id))
        return value->load (std::memory_order_relaxed);
    return fallback;
}

bool flag (const PluginProcessor& processor, const char* id, bool fallback)
{
    // A flag is on at 0.5 and above; a missing parameter uses fallback through its 0 or 1 value.
    return parameter (processor, id, fallback ? 1.0f : 0.0f) >= 0.5f;
}

// Indexed by part: 0 is peak/RMS, 1 is loudness and 2 is metrics.
constexpr const char* visibleIds[] = { "lvls/peak-rms/visible", "lvls/loudness/visible", "lvls/metrics/visible" };

std::pair<float, float> scaleRange (const PluginProcessor& processor, const char* lowId, const char* highId)
{
    const auto low = parameter (processor, lowId, -60.0f);
    auto high = parameter (processor, highId, 0.0f);
    // An inverted range is replaced by 0.1 dB above low; for example, low -20 and high -30 give
    // -20..-19.9.
    if (high < low)
        high = low + 0.1f;
    return { low, high };
}

float toDb (float linear) { return std::max (20.0f * std::log10 (std::max (linear, 0.000001f)), floorDb); }
} // namespace

LvlsView::LvlsView (PluginProcessor& owner)
    : processor (owner), clock ([] { return juce::Time::getMillisecondCounter(); })
{
    // Live values start at the floor, and the loudness range starts at 0.
    live.fill (floorDb);
    live[LiveIndex::loudnessRange] = 0.0f;
    readouts.fill (resetRecord());
    texts.fill ("---");
    setName ("lvls-display");

    for (auto* button : { &peakButton, &rmsButton, &msButton })
        addAndMakeVisible (*button);
    // PEAK and RMS act as a radio pair: a click sets the mode, stores it as a parameter and sets
    // both toggles without notifications.
    for (auto [button, peak] : { std::pair { &peakButton, true }, std::pair { &rmsButton, false } })
        button->onClick = [this, peak = peak] {
            peakMode = peak;
            setPersistentParameter ("lvls/peak-rms/mode", peak ? 1.0f : 0.0f);
            peakButton.setToggleState (peak, juce::dontSendNotification);
            rmsButton.setToggleState (! peak, juce::dontSendNotification);
            repaint();
        };
    msButton.onClick = [this] {
        msMode = ! msMode;
        setPersistentParameter ("lvls/peak-rms/ms-mode", msMode ? 1.0f : 0.0f);
        msButton.setToggleState (msMode, juce::dontSendNotification);
        repaint();
    };
    // Toggles are set from the defaults first, and the refresh then applies the stored parameters.
    peakButton.setToggleState (peakMode, juce::dontSendNotification);
    rmsButton.setToggleState (! peakMode, juce::dontSendNotification);
    msButton.setToggleState (msMode, juce::dontSendNotification);
    refreshPersistentViewState();
    startTimerHz (30);
}

LvlsView::~LvlsView() { stopTimer(); }

void LvlsView::setClock (Clock newClock) { clock = std::move (newClock); }

void LvlsView::refreshPersistentViewState()
{
    const auto newPeak = flag (processor, "lvls/peak-rms/mode", true);
    const auto newMs = flag (processor, "lvls/peak-rms/ms-mode", false);
    // Both toggles are set every time, but the view repaints only when a mode actually changed.
    const auto changed = newPeak != peakMode || newMs != msMode;
    peakMode = newPeak;
    msMode = newMs;
    peakButton.setToggleState (peakMode, juce::dontSendNotification);
    rmsButton.setToggleState (! peakMode, juce::dontSendNotification);
    msButton.setToggleState (msMode, juce::dontSendNotification);
    if (changed)
        repaint();
}

void LvlsView::setPersistentParameter (const char* parameterId, float plainValue)
{
    auto* target = processor.getActiveParameter (parameterId);
    if (target == nullptr)
        return;
    const auto normalised = target->convertTo0to1 (plainValue);
    // Skips when the value is already there, so no host gesture is sent. Begin, set and end form a
    // single gesture otherwise.
    if (wek::dsp::approximatelyEqual (normalised, target->getValue()))
        return;
    target->beginChangeGesture();
    target->setValueNotifyingHost (normalised);
    target->endChangeGesture();
}

// A missing visibility parameter counts as visible.
bool LvlsView::isPartVisible (int part) const noexcept { return flag (processor, visibleIds[part], true); }

std::array<int, 3> LvlsView::getMinimumPartWidths (int reservedWidth)
{
    const auto digits = textWidth ("0000000");
    const auto column = columnWidth();
    // The peak/RMS minimum is two columns and a gap, or enough for the three buttons beside the
    // overlay width plus two 8 px gaps, whichever is larger.
    const auto peakRms = std::max (2 * column + 8, reservedWidth + textWidth ("PEAK") + textWidth ("RMS") + textWidth ("MS") + 16);
    const auto loudness = 3 * column + 16;
    // The metrics minimum is two label-and-value cells with gaps.
    const auto metrics = 2 * (metricsLabelWidth() + digits) + 24;
    return { peakRms, loudness, metrics };
}

std::array<juce::Rectangle<int>, 3> LvlsView::getPartBounds() const
{
    std::array<bool, 3> visible {};
    int n = 0;
    for (int p = 0; p < 3; ++p)
        n += (visible[(size_t) p] = isPartVisible (p)) ? 1 : 0;
    if (n == 0)
        return {};

    // The width left for parts after 8 px gaps between visible parts.
    const auto W = std::max (0, getWidth() - 8 * (n - 1));
    auto minima = getMinimumPartWidths (inheritedIntProperty (*this, "topLeftOverlayWidth", 0));
    for (int p = 0; p < 3; ++p)
        if (! visible[(size_t) p])
            minima[(size_t) p] = 0;

    std::array<int, 3> widths {};
    // When the minima do not fit, metrics gets its minimum or all of W, and the rest is split
    // between peak/RMS and loudness in proportion to their minima. For example, W 500 with minima
    // 224, 340 and 300 gives 79, 121 and 300.
    if (W < minima[0] + minima[1] + minima[2])
    {
        widths[2] = visible[2] ? std::min (minima[2], W) : 0;
        const auto R = std::max (0, W - widths[2]);
        const auto shared = minima[0] + minima[1];
        if (shared > 0)
        {
            widths[0] = visible[0] ? roundHalfToEven ((double) minima[0] * R / shared) : 0;
            widths[1] = visible[1] ? R - widths[0] : 0;
        }
    }
    else
    {
        std::array<bool, 3> fixed {};
        int rest = W, unfixed = n;
        // Any part whose minimum exceeds an equal share of what is left is fixed at its minimum,
        // repeatedly until none is. For example, W 1000 with minima 200, 400 and 100 fixes
        // loudness at 400, then splits 600 into 300 and 300.
        for (bool fixedSome = true; fixedSome;)
        {
            fixedSome = false;
            for (int p = 0; p < 3; ++p)
                if (visible[(size_t) p] && ! fixed[(size_t) p] && rest < minima[(size_t) p] * unfixed)
                {
                    fixed[(size_t) p] = fixedSome = true;
                    widths[(size_t) p] = minima[(size_t) p];
                    rest -= minima[(size_t) p];
                    --unfixed;
                }
        }
        for (int p = 0; p < 3; ++p)
            if (visible[(size_t) p] && ! fixed[(size_t) p])
            {
                // Shares are rounded half to even, and the last unfixed part takes the exact
                // remainder, so the widths add up to W.
                const auto share = unfixed > 1 ? roundHalfToEven ((double) rest / unfixed) : rest;
                widths[(size_t) p] = share;
                rest -= share;
                --unfixed;
            }
    }

    std::array<juce::Rectangle<int>, 3> parts;
    // Parts are placed left to right, each clamped to the width left, and each is followed by an 8
    // px gap only when a visible part comes after it.
    int x = 0, remaining = getWidth();
    for (int p = 0; p < 3; ++p)
    {
        if (! visible[(size_t) p])
            continue;
        const auto width = std::max (0, std::min (remaining, widths[(size_t) p]));
        parts[(size_t) p] = { x, 0, width, getHeight() };
        x += width;
        remaining -= width;
        // Part 0 is followed when any other part is visible, part 1 only when metrics is visible,
        // and part 2 never.
        const auto followed = p == 0 ? n > 1 : p == 1 && visible[2];
        if (followed)
        {
            const auto g = std::min (8, remaining);
            x += g;
            remaining -= g;
        }
    }
    return parts;
}

void LvlsView::resized()
{
    const auto parts = getPartBounds();
    // The three buttons are shown only together with the peak/RMS part.
    const auto visible = isPartVisible (0);
    for (auto* button : { &peakButton, &rmsButton, &msButton })
        button->setVisible (visible);
    if (visible)
    {
        const auto peak = parts[0];
        // The buttons sit in the part's top box row, moved past the top-left overlay when they
        // overlap it.
        auto row = reserveHeaderButtons (*this, { peak.getX(), peak.getY(), peak.getWidth(), boxHeight });
        const auto cP = textWidth ("PEAK"), cR = textWidth ("RMS"), S = cP + cR + textWidth ("MS");
        // When the part is wide enough for scale labels, the row is narrowed to the columns
        // between the labels, but only if all three buttons and two gaps still fit.
        if (peak.getWidth() >= 2 * (w3() + columnWidth() + 8) + 8)
        {
            const juce::Rectangle<int> inner { peak.getX() + w3() + 8, peak.getY(),
                                               std::max (0, peak.getWidth() - 2 * (w3() + 8)), peak.getHeight() };
            const auto narrowed = row.getIntersection (inner);
            if (narrowed.getWidth() >= S + 16)
                row = narrowed;
        }
        // The row width minus the two 8 px gaps between buttons, and never below 0.
        const auto avail = std::max (row.getWidth(), 16) - 16;
        int wP, wR;
        // When the row is too narrow, PEAK and RMS get rounded shares in proportion to their text
        // widths. For example, with widths 40, 30 and 30 and avail 50, PEAK gets 20 and RMS gets
        // 15, and MS takes the rest.
        if (avail < S)
        {
            wP = (avail * cP + S / 2) / S;
            wR = ((avail - wP) * cR + (S - cP) / 2) / (S - cP);
        }
        else
        {
            // Otherwise PEAK and RMS each get a third of the surplus, and MS gets the rest
            // together with the rounding left over.
            const auto extra = (avail - S) / 3;
            wP = cP + extra;
            wR = cR + extra;
        }
        int x = row.getX(), remaining = row.getWidth();
        for (auto [button, width] : { std::pair { &peakButton, wP }, std::pair { &rmsButton, wR } })
        {
            // A button that does not fit is given empty bounds instead of a clipped size.
            if (width > 0 && remaining >= width)
            {
                button->setBounds (x, row.getY(), width, row.getHeight());
                x += width;
                remaining -= width;
                const auto g = std::min (8, remaining);
                x += g;
                remaining -= g;
            }
            else
                button->setBounds ({});
        }
        // MS takes whatever width is left after PEAK, RMS and their gaps.
        msButton.setBounds (x, row.getY(), std::max (0, remaining), row.getHeight());
    }
    repaint();
}

void LvlsView::timerCallback()
{
    // The view reads meters only while it is on screen.
    if (wek::ui::uiEnvironment().isShowing (*this))
        update();
}

LvlsView::Record LvlsView::snapshot (const LvlsProcessor& meter) const noexcept
{
    // While a reset is pending, the view shows the reset record instead of the meter's stale
    // values.
    if (meter.resetRequested.load())
        return resetRecord();
    Record r;
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = meter.record[i].load (std::memory_order_relaxed);
    return r;
}

bool LvlsView::update()
{
    refreshPersistentViewState();

    // The sum of the frame counters changes whenever any of the three meters publishes a frame.
    std::array<const LvlsProcessor*, 3> meters { &processor.peakRmsMeter, &processor.loudnessMeter, &processor.metricsMeter };
    std::uint64_t sum = 0;
    for (auto* meter : meters)
        sum += meter->frameCounter.load();

    const auto nowOffline = processor.isOfflineModeActive();
    std::shared_ptr<const wek::offline::AnalysisResult> result; // held for this update
    // Offline, the view updates only when the module parameter rounds to 2. All three meter slots
    // then read the analysis result, and its generation replaces the frame sum.
    if (nowOffline)
    {
        auto* module = processor.getRawParameterValue ("module");
        if (module == nullptr || roundHalfToEven (module->load()) != 2)
            return false;
        processor.requestOfflineAnalysis (1, false, false, 2);
        result = processor.getAnalysisResult();
        if (result == nullptr || result->lvls == nullptr)
            return false;
        meters.fill (result->lvls.get());
        sum = result->generation;
    }

    // Switching mode invalidates the held readouts and forces the next comparison to see a new
    // frame.
    if (nowOffline != offline)
    {
        offline = nowOffline;
        readoutsValid = false;
        lastFrameSum = forceUpdate;
    }

    // The readout interval is in milliseconds, clamped to 0..3000 with a default of 1000; 0 makes
    // the readouts follow every frame.
    const auto interval = juce::jlimit (0, 3000, roundHalfToEven (parameter (processor, "lvls/readout-interval", 1000.0f)));
    const auto now = clock();

    bool resetChanged = false;
    std::array<std::uint64_t, 3> generations {};
    for (size_t m = 0; m < 3; ++m)
    {
        generations[m] = meters[m]->resetGeneration.load();
        resetChanged = resetChanged || generations[m] != lastResetGenerations[m];
    }
    // Unsigned 32-bit subtraction handles counter wraparound; for example, last 0xFFFFFF00 and now
    // 0x100 give 512 ms.
    const auto elapsed = ! offline && interval > 0 && readoutsValid
                         && (std::uint32_t) (now - lastReadoutTime) >= (std::uint32_t) interval;

    // Nothing new has arrived, so the view repaints nothing and reports false.
    if (! resetChanged && sum == lastFrameSum && interval == lastReadoutInterval && ! elapsed)
        return false;

    const auto frameChanged = sum != lastFrameSum;
    const auto intervalChanged = interval != lastReadoutInterval;
    lastFrameSum = sum;
    lastResetGenerations = generations;
    lastReadoutInterval = interval;

    std::array<Record, 3> snapshots;
    for (size_t m = 0; m < 3; ++m)
        snapshots[m] = snapshot (*meters[m]);

    // Four channels: the view shows channels 0 and 1 as L and R, and channels 2 and 3 as M and S.
    for (int c = 0; c < 4; ++c)
    {
        live[(size_t) (LiveIndex::decayingPeak + c)] = snapshots[0][(size_t) (rec::decayingPeak + c)];
        live[(size_t) (LiveIndex::rms + c)] = snapshots[0][(size_t) (rec::rms + c)];
        live[(size_t) (LiveIndex::heldPeak + c)] = snapshots[0][(size_t) (rec::heldPeak + c)];
    }
    live[LiveIndex::momentary] = snapshots[1][rec::momentary];
    live[LiveIndex::shortTerm] = snapshots[1][rec::shortTerm];
    live[LiveIndex::integrated] = snapshots[1][rec::integrated];

    auto& peakReadout = readouts[0];
    auto& loudnessReadout = readouts[1];
    auto& metricsReadout = readouts[2];
    if (! offline)
    {
        // The audio thread keeps raising these maxima; exchanging them with 0 takes each peak once.
        const std::array<LvlsProcessor*, 2> peakSources { &processor.peakRmsMeter, &processor.metricsMeter };
        for (size_t a = 0; a < 2; ++a)
            for (size_t c = 0; c < 4; ++c)
                truePeakAccumulators[a][c] = std::max (truePeakAccumulators[a][c],
                                                       peakSources[a]->record[rec::maxTruePeak + c].exchange (0.0f));

        const auto clearAccumulators = [this] {
            for (auto& accumulator : truePeakAccumulators)
                accumulator.fill (0.0f);
        };
        // With interval 0, the readouts copy every snapshot, and readoutsValid stays false, so
        // elapsed is never set.
        if (interval == 0)
        {
            readouts = snapshots;
            readoutsValid = changedSinceReadout = false;
            clearAccumulators();
        }
        else if (resetChanged || ! readoutsValid || intervalChanged)
        {
            // A reset, the first readout or a new interval restarts the readouts from the current
            // snapshot and restarts the interval.
            readouts = snapshots;
            lastReadoutTime = now;
            readoutsValid = true;
            changedSinceReadout = frameChanged;
            clearAccumulators();
        }
        else
        {
            // Between intervals the readouts hold still. When an interval ends, a changed frame
            // replaces them, and the first four entries of peak and metrics take the accumulated
            // peaks in dB.
            changedSinceReadout = changedSinceReadout || frameChanged;
            if (elapsed)
            {
                if (changedSinceReadout)
                {
                    readouts = snapshots;
                    for (size_t c = 0; c < 4; ++c)
                    {
                        peakReadout[c] = toDb (truePeakAccumulators[0][c]);
                        metricsReadout[c] = toDb (truePeakAccumulators[1][c]);
                    }
                }
                // The interval restarts and the accumulators clear even when no frame changed, so
                // a later peak belongs to the new interval.
                changedSinceReadout = false;
                clearAccumulators();
                lastReadoutTime = now;
            }
        }
    }
    else
    {
        // Offline readouts show whole-run results: the maximum decaying peak in both peak slots
        // and the whole-run RMS in both RMS slots.
        readouts = snapshots;
        for (size_t c = 0; c < 4; ++c)
        {
            peakReadout[rec::decayingPeak + c] = peakReadout[rec::heldPeak + c] = snapshots[0][rec::maxDecayingPeak + c];
            peakReadout[rec::rms + c] = peakReadout[rec::maxRms + c] = snapshots[0][rec::wholeRunRms + c];
            live[(size_t) (LiveIndex::decayingPeak + c)] = live[(size_t) (LiveIndex::heldPeak + c)]
                = snapshots[0][rec::maxDecayingPeak + c];
            live[(size_t) (LiveIndex::rms + c)] = snapshots[0][rec::wholeRunRms + c];
        }
        loudnessReadout[rec::momentary] = snapshots[1][rec::maxMomentary];
        loudnessReadout[rec::shortTerm] = snapshots[1][rec::maxShortTerm];
        loudnessReadout[rec::maxIntegrated] = snapshots[1][rec::integrated];
        live[LiveIndex::momentary] = snapshots[1][rec::maxMomentary];
        live[LiveIndex::shortTerm] = snapshots[1][rec::maxShortTerm];
        readoutsValid = false;
    }

    for (size_t c = 0; c < 4; ++c)
    {
        // The live maxima come from the readouts, so they change only when the readouts do.
        live[LiveIndex::maxPeak + c] = peakReadout[rec::maxDecayingPeak + c];
        live[LiveIndex::maxRms + c] = peakReadout[rec::maxRms + c];
    }
    // The metrics' maximum true peak is the larger of channels 0 and 1.
    maximumTruePeak = std::max (metricsReadout[rec::maxDecayingPeak], metricsReadout[rec::maxDecayingPeak + 1]);
    live[LiveIndex::maxMomentary] = loudnessReadout[rec::maxMomentary];
    live[LiveIndex::maxShortTerm] = loudnessReadout[rec::maxShortTerm];
    live[LiveIndex::maxIntegrated] = loudnessReadout[rec::maxIntegrated];
    live[LiveIndex::loudnessRange] = metricsReadout[rec::loudnessRange];

    // Offline, the difference texts use whole-run values instead of current ones.
    const auto peakBase = offline ? rec::maxDecayingPeak : rec::decayingPeak;
    const auto rmsBase = offline ? rec::wholeRunRms : rec::rms;
    const auto& m = metricsReadout;
    texts[TextIndex::peakLr] = formatLevelDifference (m[(size_t) peakBase], m[(size_t) peakBase + 1]);
    texts[TextIndex::peakMs] = formatLevelDifference (m[(size_t) peakBase + 2], m[(size_t) peakBase + 3]);
    texts[TextIndex::rmsLr] = formatLevelDifference (m[(size_t) rmsBase], m[(size_t) rmsBase + 1]);
    texts[TextIndex::rmsMs] = formatLevelDifference (m[(size_t) rmsBase + 2], m[(size_t) rmsBase + 3]);
    // A negative positiveEnergy, such as the reset value -1, shows "---"; otherwise 62.5 prints as
    // "062.50" and "037.50".
    if (m[rec::positiveEnergy] >= 0.0f)
    {
        texts[TextIndex::positiveHalfWave] = printf ("%06.2f", m[rec::positiveEnergy]);
        texts[TextIndex::negativeHalfWave] = printf ("%06.2f", 100.0f - m[rec::positiveEnergy]);
        texts[TextIndex::balance] = printf ("%+07.2f", m[rec::polarityBalance]);
    }
    else
        texts[TextIndex::positiveHalfWave] = texts[TextIndex::negativeHalfWave] = texts[TextIndex::balance] = "---";

    repaintChangedItems();
    return true;
}

void LvlsView::repaintChangedItems()
{
    // The paint runs against an empty clip: it draws nothing and only logs what it would draw.
    std::vector<DrawnItem> wanted;
    {
        const DrawnItemLog log (wanted);
        juce::Graphics g (probeImage);
        g.excludeClipRegion (probeImage.getBounds());
        paintParts (g);
    }
    // paintedItems is the log of the last real paint. Each differing area is repainted, or the
    // whole local bounds when the layout changed.
    for (const auto& area : wek::lvls::display::changedAreas (paintedItems, wanted, getLocalBounds()))
        repaint (area);
}

void LvlsView::mouseDown (const juce::MouseEvent& event)
{
    // Clicks reset only when they land on the view itself, the view is online, the peak meter is
    // not paused and reset-click is on.
    if (event.originalComponent != this || processor.isOfflineModeActive() || processor.peakRmsMeter.paused.load()
        || ! flag (processor, "lvls/reset-click", false))
        return;
    const auto parts = getPartBounds();
    const auto position = event.getPosition();
    // Clicks in the gaps between parts are ignored.
    if (std::none_of (parts.begin(), parts.end(), [position] (auto part) { return part.contains (position); }))
        return;
    for (auto* meter : { &processor.peakRmsMeter, &processor.loudnessMeter, &processor.metricsMeter })
    {
        // The raised reset generation makes update restart the readouts, and the frame counter
        // makes it run even without new audio.
        meter->resetRequested.store (true);
        meter->resetGeneration.fetch_add (1);
        meter->frameCounter.fetch_add (1);
    }
}

void LvlsView::paint (juce::Graphics& g)
{
    // The items drawn here become the reference for the next repaintChangedItems.
    const DrawnItemLog log (paintedItems);
    paintParts (g);
}

void LvlsView::paintParts (juce::Graphics& g) const
{
    g.fillAll (wek::ui::windowBackground);
    g.setFont (wek::ui::makeFont());
    const auto parts = getPartBounds();
    if (isPartVisible (0))
        paintPeakRmsPart (g, parts[0]);
    if (isPartVisible (1))
        paintLoudnessPart (g, parts[1]);
    if (isPartVisible (2) && ! parts[2].isEmpty())
        paintMetricsPart (g, parts[2]);
}

namespace
{
/** The part's area between its scale-label margins when there is room for labels, else the part. */
juce::Rectangle<int> innerArea (juce::Rectangle<int> part, bool labelled)
{
    if (! labelled)
        return part;
    // Leaves a margin of three digits plus 8 px on each side for the scale labels.
    return { part.getX() + w3() + 8, part.getY(), std::max (0, part.getWidth() - 2 * (w3() + 8)), part.getHeight() };
}
} // namespace

void LvlsView::paintPeakRmsPart (juce::Graphics& g, juce::Rectangle<int> part) const
{
    const auto col = columnWidth();
    // Labels are drawn only when two columns, both label margins and the gaps fit.
    const auto labelled = part.getWidth() >= 2 * col + 2 * w3() + 24;
    const auto inner = innerArea (part, labelled);
    // Two columns with an 8 px gap between them, each at least 1 px wide.
    auto colW = (inner.getWidth() - 8) / 2;
    if (colW < 2)
        colW = 1;

    auto area = part;
    // The top box row is left to the buttons, followed by the caption row, the maximum row and
    // their gaps; the meters get the rest.
    takeTop (area, boxHeight);
    takeTop (area, gap);
    const auto captionRow = takeTop (area, boxHeight);
    takeTop (area, gap);
    const auto maximumRow = takeTop (area, boxHeight);
    takeTop (area, gap);

    const auto leftPresent = inner.getWidth() >= colW;
    // The gap shrinks when inner is narrow, and the right column is drawn only when it fits in
    // full.
    const auto g2 = std::min (8, inner.getWidth() - colW);
    const auto rightPresent = inner.getWidth() - colW - g2 >= colW;
    const auto cell = [&] (juce::Rectangle<int> row, bool right) {
        return juce::Rectangle<int> { right ? inner.getX() + colW + g2 : inner.getX(), row.getY(), colW, row.getHeight() };
    };

    // In M/S mode the view shows channels 2 and 3, otherwise channels 0 and 1.
    const auto ch0 = msMode ? 2 : 0;
    const auto maximumBase = peakMode ? LiveIndex::maxPeak : LiveIndex::maxRms;
    for (int side = 0; side < 2; ++side)
    {
        if (! (side == 0 ? leftPresent : rightPresent))
            continue;
        const auto channel = ch0 + side;
        drawBox (g, cell (captionRow, side == 1), msMode ? (side == 0 ? "M" : "S") : (side == 0 ? "L" : "R"));
        drawBox (g, cell (maximumRow, side == 1), formatPeakBox (live[(size_t) (maximumBase + channel)]));
        paintMeterColumn (g, cell (area, side == 1), channel, labelled ? (side == 0 ? leftLabels : rightLabels) : noLabels);
    }
}

void LvlsView::paintMeterColumn (juce::Graphics& g, juce::Rectangle<int> area, int channel, int labelSide) const
{
    const auto h = area.getHeight();
    const auto rb = std::min (h, boxHeight);
    // The bottom readout box takes up to 24 px and the gap up to 8 px; for example, h 300 gives a
    // meter height of 268.
    const auto mh = h - rb - std::min (h - rb, gap);
    const juce::Rectangle<int> bar { area.getX() + 1, area.getY(), area.getWidth() - 2, mh };
    if (bar.getWidth() <= 0 || bar.getHeight() <= 0)
        return;
    const auto [low, high] = scaleRange (processor, "lvls/peak-rms/range-low", "lvls/peak-rms/range-high");
    const auto value = live[(size_t) ((peakMode ? LiveIndex::decayingPeak : LiveIndex::rms) + channel)];
    drawBar (g, bar, value, low, high);
    if (peakMode)
    {
        const auto held = juce::jlimit (0.0f, 1.0f, (live[(size_t) (LiveIndex::heldPeak + channel)] - low) / (high - low));
        // The marker's 2 px line is centred near the held level; for example, held 0.5 on a 268 px
        // bar starting at y 100 gives y 233.5.
        const auto y = (float) bar.getBottom() - held * (float) mh - 0.5f;
        DrawnItemLog::add ({ DrawnItem::marker, bar, {}, y });
        g.setColour (wek::ui::white);
        g.fillRect (juce::Rectangle<float> ((float) bar.getX(), y, (float) bar.getWidth(), 2.0f));
    }
    // The scale is drawn after the bar and the marker, so its grid lines lie over them.
    drawScale (g, bar, low, high, labelSide, false);
    g.setColour (wek::ui::light);
    g.drawRect (area.getX(), area.getY(), area.getWidth(), mh, 1);
    // The current readout box appears only on columns at least 96 px tall.
    if (h >= 96)
        drawBox (g, { area.getX(), area.getBottom() - rb, area.getWidth(), rb },
                 formatPeakBox (readouts[0][(size_t) ((peakMode ? rec::decayingPeak : rec::rms) + channel)]));
}

void LvlsView::paintLoudnessPart (juce::Graphics& g, juce::Rectangle<int> part) const
{
    const auto col = columnWidth();
    const auto labelled = part.getWidth() >= 3 * col + 2 * w3() + 32;
    const auto inner = innerArea (part, labelled);
    // The LOUDNESS header spans the columns between the label margins and moves past the overlay.
    drawBox (g, reserveHeaderButtons (*this, { inner.getX(), part.getY(), inner.getWidth(), std::min (part.getHeight(), boxHeight) }),
             "LOUDNESS");
    auto area = part;
    takeTop (area, boxHeight);
    takeTop (area, gap);

    // Three columns share the inner width with two 8 px gaps between them.
    auto colW = (inner.getWidth() - 16) / 3;
    if (colW < 2)
        colW = 1;
    struct Column
    {
        const char* caption;
        int bar, maximum, readout, labels;
    };
    const Column columns[] = {
        { "M", LiveIndex::momentary, LiveIndex::maxMomentary, rec::momentary, labelled ? leftLabels : noLabels },
        { "S", LiveIndex::shortTerm, LiveIndex::maxShortTerm, rec::shortTerm, noLabels },
        { "I", LiveIndex::integrated, LiveIndex::maxIntegrated, rec::integrated, labelled ? rightLabels : noLabels },
    };
    int x = inner.getX(), remaining = inner.getWidth();
    for (const auto& column : columns)
    {
        // Columns that do not fit in full are dropped from the right.
        if (remaining < colW)
            break;
        paintLoudnessColumn (g, { x, area.getY(), colW, area.getHeight() }, column.caption, live[(size_t) column.bar],
                             live[(size_t) column.maximum], readouts[1][(size_t) column.readout], column.labels);
        x += colW;
        remaining -= colW;
        const auto g2 = std::min (8, remaining);
        x += g2;
        remaining -= g2;
    }
}

void LvlsView::paintLoudnessColumn (juce::Graphics& g, juce::Rectangle<int> area, const char* caption, float bar,
                                    float maximum, float readout, int labelSide) const
{
    drawBox (g, reserveHeaderButtons (*this, area.withHeight (std::min (area.getHeight(), boxHeight))), caption);
    takeTop (area, boxHeight);
    takeTop (area, gap);
    drawBox (g, takeTop (area, boxHeight), formatLoudnessBox (maximum));
    takeTop (area, gap);

    const auto h = area.getHeight();
    const auto rb = std::min (h, boxHeight);
    // The bar is skipped entirely when fewer than 9 px remain above the readout box.
    const auto bh = h - rb < 9 ? 0 : h - rb - std::min (h - rb, gap);
    const juce::Rectangle<int> barArea { area.getX() + 1, area.getY(), area.getWidth() - 2, bh };
    if (barArea.getWidth() <= 0 || barArea.getHeight() <= 0)
        return;
    const auto [low, high] = scaleRange (processor, "lvls/loudness/range-low", "lvls/loudness/range-high");
    drawBar (g, barArea, bar, low, high);
    drawScale (g, barArea, low, high, labelSide, true);
    g.setColour (wek::ui::light);
    g.drawRect (area.getX(), area.getY(), area.getWidth(), bh, 1);
    if (h >= 96)
        drawBox (g, { area.getX(), area.getBottom() - rb, area.getWidth(), rb }, formatLoudnessBox (readout));
}

void LvlsView::paintMetricsPart (juce::Graphics& g, juce::Rectangle<int> part) const
{
    const auto header = reserveHeaderButtons (*this, { part.getX(), part.getY(), part.getWidth(), boxHeight })
                            .getIntersection (part.withHeight (std::min (part.getHeight(), boxHeight)));
    drawBox (g, header, "OTHERS");
    auto table = part;
    takeTop (table, boxHeight);
    takeTop (table, gap);
    const auto H = table.getHeight();

    const auto labelW = metricsLabelWidth(), valueW = textWidth ("0000000");
    // Two cells share the header width with an 8 px gap; each is no wider than a label plus a
    // value plus a gap.
    const auto cellW = std::min ((header.getWidth() - 8) / 2, labelW + valueW + 8);
    if (cellW <= 0)
        return;
    // Centres the pair of cells within the header.
    const auto x0 = header.getX() + (header.getWidth() - (2 * cellW + 8)) / 2;

    const juce::String values[] = { formatPeakBox (maximumTruePeak),
                                    printf ("%+07.2f", live[LiveIndex::loudnessRange]),
                                    texts[TextIndex::positiveHalfWave],
                                    texts[TextIndex::negativeHalfWave],
                                    texts[TextIndex::peakLr],
                                    texts[TextIndex::rmsLr],
                                    texts[TextIndex::peakMs],
                                    texts[TextIndex::rmsMs],
                                    {},
                                    texts[TextIndex::balance] };
    // Row tops measured from the table top; the third row starts 40 px below the second, and the
    // other rows are 32 px apart.
    constexpr int offsets[] = { 0, 32, 72, 104, 136 };
    for (int row = 0; row < 5; ++row)
    {
        // Rows that start at or below the table's height are skipped.
        if (H <= offsets[row])
            continue;
        const auto y = table.getY() + offsets[row];
        const auto rowH = std::min (H - offsets[row], boxHeight);
        for (int side = 0; side < 2; ++side)
        {
            const auto index = row * 2 + side;
            // The empty name leaves the left cell of the last row blank.
            if (*metricNames[index] == 0)
                continue;
            const auto x = x0 + side * (cellW + 8);
            const juce::Rectangle<int> label { x, y, std::min (cellW, labelW), rowH };
            // The value follows the label after a gap of up to 8 px and takes at most the width of
            // seven digits.
            auto left = cellW - label.getWidth();
            left -= std::min (8, left);
            const juce::Rectangle<int> value { label.getRight() + std::min (8, cellW - label.getWidth()), y,
                                               std::min (left, valueW), rowH };
            if (label.isEmpty() || value.isEmpty())
                continue;
            drawBox (g, label, metricNames[index]);
            drawBox (g, value, values[index]);
        }
    }
}
