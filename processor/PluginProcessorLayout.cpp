/*
 * Implements the page, view, scope-layout and editor-size helpers of the processor on the message
 * thread. Each one reads what is held now, from the raw atomic value or the normalised parameter
 * value, and writes only when the wanted value differs, with host notification; page, view and
 * mode changes also count a state change. Scope band heights, the single-band view and the editor
 * size are properties of the state tree, not parameters. setCorrMode calls
 * constrainCorrRangeForMode after writing the mode, and the two scope toggles also adjust the tree
 * properties they imply or exclude.
 */
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
const juce::Identifier singleViewKey ("wek.scop.singleView");
const juce::Identifier editorWidthKey ("wek.editor.width");
const juce::Identifier editorHeightKey ("wek.editor.height");

// Keys count bands from 1: band 0 maps to "wek.scop.height1" and band 5 to "wek.scop.height6".
juce::Identifier heightKey (int band) { return juce::Identifier ("wek.scop.height" + juce::String (band + 1)); }

constexpr std::array<double, 5> defaultCrossovers { 134.0, 523.0, 2093.0, 5000.0, 10000.0 };

/** Sets a toggle parameter to 1 or 0 with host notification when it differs. */
void setToggle (juce::RangedAudioParameter* parameter, bool on)
{
    if (parameter == nullptr)
        return;

    // Compared as a normalised value, so a toggle that is already set sends the host no change.
    const auto wanted = on ? 1.0f : 0.0f;
    if (! juce::approximatelyEqual (parameter->getValue(), wanted))
        parameter->setValueNotifyingHost (wanted);
}
} // namespace

//==============================================================================
int PluginProcessor::getDisplayChoiceIndex() const noexcept
{
    // Pages 1..3 (CORR, LVLS, SCOP) become display choices 2..4; for example, module 2 gives 3.
    // Page 0, or a missing "module", falls through to the spectrum, where "spec/view" at 0.5 or
    // above gives MAP (1) and anything else gives FREQ (0).
    if (auto* module = parameters.getRawParameterValue ("module"))
    {
        const auto page = juce::roundToInt (module->load());
        if (page >= 1 && page <= 3)
            return page + 1;
    }

    auto* view = parameters.getRawParameterValue ("spec/view");
    return view != nullptr && view->load() >= 0.5f ? 1 : 0;
}

void PluginProcessor::mirrorDisplayChoice (int index)
{
    auto* display = parameters.getParameter ("unit/display");
    if (display == nullptr)
        return;
    // Only the choice being replaced gets a timestamp. If the latest was 0 and 1 is mirrored,
    // entry 0 is stamped now. Mirroring 1 again stamps nothing, and the initial -1 is skipped by
    // the range check.
    const auto replaced = mirroredDisplayLatest.exchange (index);
    if (replaced != index && juce::isPositiveAndBelow (replaced, (int) mirroredDisplayReplacedMs.size()))
        mirroredDisplayReplacedMs[(size_t) replaced].store (juce::Time::getMillisecondCounter());
    display->setValueNotifyingHost (display->convertTo0to1 ((float) index));
}

void PluginProcessor::setAnalyzerPageState (wek::AnalyzerPage page)
{
    auto* module = parameters.getParameter ("module");
    if (module == nullptr)
        return;

    // An out-of-range page counts as 0, so asking for the spectrum page in that state writes
    // nothing.
    auto current = juce::roundToInt (module->convertFrom0to1 (module->getValue()));
    if (current < 0 || current > 3)
        current = 0;

    const auto wanted = (int) page;
    if (wanted == current)
        return;

    module->setValueNotifyingHost (module->convertTo0to1 ((float) wanted));
    notifyStateChange();
}

void PluginProcessor::setSpecMapView (bool map)
{
    auto* view = parameters.getParameter ("spec/view");
    if (view == nullptr || (view->convertFrom0to1 (view->getValue()) >= 0.5f) == map)
        return;

    view->setValueNotifyingHost (view->convertTo0to1 (map ? 1.0f : 0.0f));
    notifyStateChange();
}

void PluginProcessor::setCorrMode (int mode)
{
    auto* parameter = getActiveParameter ("corr/mode");
    if (parameter == nullptr)
        return;

    // The mode is read back from the normalised value scaled by the step count. jmax keeps the
    // divisor at least 1. With 3 steps, 0.5 gives 1 (FREQ).
    const auto steps = juce::jmax (2, parameter->getNumSteps());
    const auto current = juce::roundToInt (parameter->getValue() * (float) (steps - 1));
    const auto wanted = juce::jlimit (0, 2, mode);
    if (current == wanted)
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) wanted));
    constrainCorrRangeForMode (wanted);
    notifyStateChange();
}

void PluginProcessor::constrainCorrRangeForMode (int mode)
{
    if (mode != 1)
        return;

    auto* lowParameter = getActiveParameter ("corr/phase/range-low");
    auto* highParameter = getActiveParameter ("corr/phase/range-high");
    auto* lowValue = getRawParameterValue ("corr/phase/range-low");
    auto* highValue = getRawParameterValue ("corr/phase/range-high");
    if (lowParameter == nullptr || highParameter == nullptr || lowValue == nullptr || highValue == nullptr)
        return;

    auto low = juce::jlimit (0.0f, 1.0f, lowValue->load());
    auto high = juce::jlimit (0.0f, 1.0f, highValue->load());

    // Keeps the range at least 0.01 wide. For example, 0.3..0.305 becomes 0.3..0.31, and
    // 0.995..0.996 becomes 0.99..1.0 because high cannot pass 1.
    if (low + 0.01f > high)
    {
        high = low <= 0.99f ? low + 0.01f : 1.0f;
        low = juce::jmin (low, 0.99f);
    }

    const auto lowNormalised = lowParameter->convertTo0to1 (low);
    const auto highNormalised = highParameter->convertTo0to1 (high);
    // Skipped when nothing changes, so the host hears no redundant values.
    if (! juce::approximatelyEqual (lowParameter->getValue(), lowNormalised))
        lowParameter->setValueNotifyingHost (lowNormalised);
    if (! juce::approximatelyEqual (highParameter->getValue(), highNormalised))
        highParameter->setValueNotifyingHost (highNormalised);
}

//==============================================================================
std::array<float, 6> PluginProcessor::getScopBandHeightWeights() const
{
    std::array<float, 6> weights {};
    double sum = 0.0;
    for (int band = 0; band < 6; ++band)
    {
        // Absent, non-finite or non-positive weights count as 1, so the sum is always positive.
        // For example, stored 2,1,1,1,1,1 gives 2/7 and five times 1/7.
        auto weight = (float) (double) parameters.state.getProperty (heightKey (band), 1.0);
        if (! std::isfinite (weight) || weight <= 0.0f)
            weight = 1.0f;
        weights[(size_t) band] = weight;
        sum += weight;
    }

    for (auto& weight : weights)
        weight = (float) (weight / sum);
    return weights;
}

void PluginProcessor::setScopBandHeightWeights (const std::array<float, 6>& requested)
{
    std::array<float, 6> cleaned {};
    double sum = 0.0;
    for (size_t band = 0; band < 6; ++band)
    {
        const auto weight = requested[band];
        // The 0.001 floor keeps each band visible and the sum above zero; non-finite entries
        // become 1.
        cleaned[band] = std::isfinite (weight) ? juce::jmax (weight, 0.001f) : 1.0f;
        sum += cleaned[band];
    }

    // Compared with the normalised stored weights, so only bands that moved by more than 1e-5 are
    // rewritten, and the tree hears no needless changes.
    const auto stored = getScopBandHeightWeights();
    for (size_t band = 0; band < 6; ++band)
    {
        const auto weight = (float) (cleaned[band] / sum);
        if (std::abs (stored[band] - weight) > 1.0e-5f)
            parameters.state.setProperty (heightKey ((int) band), (double) weight, nullptr);
    }
}

int PluginProcessor::getScopSingleViewBand() const
{
    // An absent property reads as -1; values above 5 clamp to 5.
    const int band = parameters.state.getProperty (singleViewKey, -1);
    return band < 0 ? -1 : juce::jmin (band, 5);
}

void PluginProcessor::setScopSingleViewBand (int band)
{
    const auto wanted = band < 0 ? -1 : juce::jmin (band, 5);
    if (wanted != getScopSingleViewBand())
        parameters.state.setProperty (singleViewKey, wanted, nullptr);
}

void PluginProcessor::setScopBandsEqualHeight (bool on)
{
    setToggle (parameters.getParameter ("scop/equal-height"), on);

    if (on)
    {
        std::array<float, 6> equal;
        equal.fill (1.0f / 6.0f);
        // Goes through setScopBandHeightWeights, so the same normalising and skip-unchanged path
        // applies.
        setScopBandHeightWeights (equal);
    }
}

void PluginProcessor::setScopFullSourceView (bool on)
{
    setToggle (parameters.getParameter ("scop/overall-full"), on);

    // The full-source view and a single band shown alone exclude each other.
    if (on && getScopSingleViewBand() >= 0)
        parameters.state.setProperty (singleViewKey, -1, nullptr);
}

std::array<double, 5> PluginProcessor::getCrossoverFrequencies() const noexcept
{
    auto frequencies = defaultCrossovers;
    for (size_t k = 0; k < frequencies.size(); ++k)
        if (auto* value = parameters.getRawParameterValue (crossoverParameterIds[k]))
            frequencies[k] = value->load();
    return frequencies;
}

//==============================================================================
void PluginProcessor::setLastEditorSize (int width, int height)
{
    const auto w = juce::jmax (width, 0);
    const auto h = juce::jmax (height, 0);

    const int storedWidth = parameters.state.getProperty (editorWidthKey, 0);
    const int storedHeight = parameters.state.getProperty (editorHeightKey, 0);
    // Returns only when both the atomics and the tree already hold this size.
    if (w == lastEditorWidth.load() && h == lastEditorHeight.load() && storedWidth == w && storedHeight == h)
        return;

    lastEditorWidth.store (w);
    lastEditorHeight.store (h);

    // A zero size still reaches the atomics, but the tree keeps the last real size.
    if (width < 1 || height < 1)
        return;

    parameters.state.setProperty (editorWidthKey, w, nullptr);
    parameters.state.setProperty (editorHeightKey, h, nullptr);
}
