/*
 * Builds the processor's whole parameter layout and the text conversions its float parameters show
 * and parse. A Builder wraps each parameter kind with a shared naming rule. Through withHost it
 * marks parameters non-automatable meta parameters unless they are passed Host::automatable. The
 * builder fills a submodule layout, which is then moved into the framework layout. Animation
 * parameters and a few parameters with framework default attributes are added after that, so they
 * come last. Float parameters with a non-standard TextForm display through valueToText and parse
 * through textToValue, so a value typed as it is shown comes back as itself.
 */
#include "processor/ParameterTable.h"

#include "processor/AnimationParameterDefinitions.h"
#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"
#include "processor/SubmoduleParameters.h"
#include "ui/Palette.h"

#include <cmath>

namespace wek::parameters
{
juce::String valueToText (TextForm form, float v)
{
    switch (form)
    {
        case TextForm::integer:
            return juce::String (juce::roundToInt (v));
        case TextForm::percent:
            return juce::String (juce::roundToInt (v * 100.0f));
        case TextForm::signedOneDecimal:
            // A value within 0.05 of zero is snapped to exactly 0 before formatting. Without this,
            // -0.03 would print as "-0.0"; with it, the text is "+0.0".
            return juce::String::formatted ("%+.1f", std::abs (v) < 0.05f ? 0.0 : (double) v);
        case TextForm::crossover:
            // Negative values clamp to 0, so the text is "00000.00" rather than a signed padded
            // number.
            return juce::String::formatted ("%08.2f", (double) juce::jmax (v, 0.0f));
        case TextForm::standard:
            break;
    }
    // Only direct callers reach this with standard form, because makeFloat installs no string
    // function for standard.
    return juce::String (v);
}

// textToValue inverts valueToText per form. For example, "75" in percent form gives 0.75, "+1.5"
// gives 1.5 and "00150.50" gives 150.5. The fallback is the parameter's default when called from
// makeFloat.
float textToValue (TextForm form, const juce::String& text, float fallback)
{
    const auto trimmed = text.trim();
    // A text with no digit at all, such as "" or "abc", returns the fallback instead of being
    // parsed as 0.
    if (! trimmed.containsAnyOf ("0123456789"))
        return fallback;

    auto value = trimmed.getDoubleValue();
    // Only percent needs rescaling. Every other form shows the value in its own units.
    if (form == TextForm::percent)
        value /= 100.0;

    // Infinities and NaN give the fallback. No clamping to the parameter's range happens here.
    return std::isfinite (value) ? (float) value : fallback;
}
} // namespace wek::parameters

namespace
{
using wek::parameters::TextForm;

// Host::hidden takes the parameter out of host automation and marks it meta. Host::automatable
// keeps the framework's default attributes.
enum class Host
{
    hidden,
    automatable
};

// Works with any of the framework's parameter attribute types, since each offers withAutomatable
// and withMeta.
template <typename Attributes>
Attributes withHost (Attributes attributes, Host host)
{
    if (host == Host::hidden)
        return attributes.withAutomatable (false).withMeta (true);
    return attributes;
}

// Every parameter id carries version hint 1.
juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

// Choice lists shared by several parameters. The defaults used below pick fftSizes index 2
// ("2048"), noteLengths index 4 ("1/1"), freqScales index 2 ("LOG") and channelModes index 6
// ("ST").
const juce::StringArray fftSizes { "512", "1024", "2048", "4096", "8192", "16384" };
const juce::StringArray noteLengths { "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "8/1", "16/1" };
const juce::StringArray freqScales { "LIN", "EXT-LOG", "LOG", "MEL" };
const juce::StringArray channelModes { "LEFT", "RIGHT", "MID", "SIDE", "LR", "MS", "ST" };

/** Builds one parameter of each kind with the table's conventions. */
struct Builder
{
    // The layout being filled. It is held by reference, so it must outlive the Builder.
    wek::submodules::ParameterLayout& out;

    // Like the other builder methods, this one hides the parameter from the host unless it is
    // given Host::automatable.
    void choice (const char* id, const juce::StringArray& texts, int defaultIndex, Host host = Host::hidden)
    {
        out.add (std::make_unique<juce::AudioParameterChoice> (pid (id), wek::submodules::parameterName (id), texts, defaultIndex,
                                                                withHost (juce::AudioParameterChoiceAttributes {}, host)));
    }

    void boolean (const char* id, bool defaultOn, Host host = Host::hidden)
    {
        out.add (std::make_unique<juce::AudioParameterBool> (pid (id), wek::submodules::parameterName (id), defaultOn,
                                                              withHost (juce::AudioParameterBoolAttributes {}, host)));
    }

    // An empty name falls back to parameterName of the id. Float parameters follow the same rule
    // in real.
    void integer (const char* id, int minimum, int maximum, int defaultValue, Host host = Host::hidden, const juce::String& name = {})
    {
        out.add (std::make_unique<juce::AudioParameterInt> (pid (id), name.isEmpty() ? wek::submodules::parameterName (id) : name,
                                                             minimum, maximum, defaultValue,
                                                             withHost (juce::AudioParameterIntAttributes {}, host)));
    }

    // The range is built as {start, end, step, skew}. A step of 0 gives a continuous range, which
    // the host slots use. A skew of 1 keeps the travel linear.
    void real (const juce::String& id, float start, float end, float step, float defaultValue, Host host = Host::hidden,
               TextForm form = TextForm::standard, float skew = 1.0f, const juce::String& name = {})
    {
        out.add (makeFloat (id, name.isEmpty() ? wek::submodules::parameterName (id) : name, { start, end, step, skew },
                            defaultValue, host, form));
    }

    // This is static so that addAnimationParameters can build floats without a Builder instance.
    // Text parsing is installed for every form, with the default value as the fallback.
    static std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                                 juce::NormalisableRange<float> range, float defaultValue,
                                                                 Host host, TextForm form)
    {
        auto attributes = withHost (juce::AudioParameterFloatAttributes {}, host)
                              .withValueFromStringFunction ([form, defaultValue] (const juce::String& text)
                                                            { return wek::parameters::textToValue (form, text, defaultValue); });
        // Standard form keeps the framework's own display text, while its typed text still goes
        // through textToValue.
        if (form != TextForm::standard)
            attributes = attributes.withStringFromValueFunction ([form] (float v, int)
                                                                 { return wek::parameters::valueToText (form, v); });

        return std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, defaultValue, attributes);
    }
};

// addAnimationParameters picks the kind for each definition, in order of precedence. A toggle
// becomes a bool, on when its default is at least 0.5. Non-empty choices become a choice, with the
// default truncated to an index. A step of 1 or more becomes an int, with truncated bounds.
// Anything else becomes an automatable float. Only the float goes through withHost; the others
// keep the framework's default attributes.
void addAnimationParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    for (const auto& definition : wek::animationParameterDefinitions())
    {
        // Names are the id in upper case after the fixed prefix.
        const auto name = "UNIT / ANIM / " + definition.id.toUpperCase();

        if (definition.toggle)
            layout.add (std::make_unique<juce::AudioParameterBool> (pid (definition.id), name, definition.defaultValue >= 0.5));
        else if (! definition.choices.isEmpty())
            layout.add (std::make_unique<juce::AudioParameterChoice> (pid (definition.id), name, definition.choices,
                                                                      (int) definition.defaultValue));
        else if (definition.step >= 1.0)
            layout.add (std::make_unique<juce::AudioParameterInt> (pid (definition.id), name, (int) definition.minimum,
                                                                   (int) definition.maximum, (int) definition.defaultValue));
        else
            layout.add (Builder::makeFloat (definition.id, name,
                                            { (float) definition.minimum, (float) definition.maximum, (float) definition.step, 1.0f },
                                            (float) definition.defaultValue, Host::automatable, TextForm::standard));
    }
}
} // namespace

// Static id tables indexed from 0. The five crossover ids match the 0..5 range of
// scop/cross-count, and each six-entry table holds one id per band.
const char* const PluginProcessor::crossoverParameterIds[5] = { "scop/cross-1", "scop/cross-2", "scop/cross-3", "scop/cross-4", "scop/cross-5" };
const char* const PluginProcessor::scopChannelModeParameterIds[6] = { "scop/band-1/mode", "scop/band-2/mode", "scop/band-3/mode",
                                                                      "scop/band-4/mode", "scop/band-5/mode", "scop/band-6/mode" };
const char* const PluginProcessor::scopVerticalZoomParameterIds[6] = { "scop/band-1/zoom", "scop/band-2/zoom", "scop/band-3/zoom",
                                                                       "scop/band-4/zoom", "scop/band-5/zoom", "scop/band-6/zoom" };
const char* const PluginProcessor::scopNormalizeParameterIds[6] = { "scop/band-1/normalize", "scop/band-2/normalize",
                                                                    "scop/band-3/normalize", "scop/band-4/normalize",
                                                                    "scop/band-5/normalize", "scop/band-6/normalize" };
const char* const PluginProcessor::scopRangeStartParameterIds[6] = { "scop/band-1/range-start", "scop/band-2/range-start",
                                                                     "scop/band-3/range-start", "scop/band-4/range-start",
                                                                     "scop/band-5/range-start", "scop/band-6/range-start" };
const char* const PluginProcessor::scopRangeEndParameterIds[6] = { "scop/band-1/range-end", "scop/band-2/range-end",
                                                                   "scop/band-3/range-end", "scop/band-4/range-end",
                                                                   "scop/band-5/range-end", "scop/band-6/range-end" };

// The constructor calls this in its member initialiser, before any per-parameter tables are sized.
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // A is short for Host::automatable. Any builder call without it produces a hidden parameter.
    constexpr auto A = Host::automatable;
    // Both graph colour choices of the spec and corr modules default to index 8 of this list.
    const auto colours = wek::ui::graphColourNames();
    wek::submodules::ParameterLayout builderLayout;
    Builder p { builderLayout };

    p.choice ("mode", { "REALTIME", "OFFLINE" }, 0);
    p.boolean ("screensaver", false);
    p.choice ("module", { "SPEC", "CORR", "LVLS", "SCOP" }, 0);
    p.choice ("spec/view", { "FREQ", "MAP" }, 0);
    // Milliseconds from 10 to 30000 in steps of 10, default 10000. timeSkew puts 5000 at
    // mid-travel.
    p.real ("scop/time", 10.0f, 30000.0f, 10.0f, 10000.0f, A, TextForm::integer, wek::parameters::timeSkew);
    p.choice ("scop/time-base", { "MS", "NOTE" }, 0);
    p.choice ("scop/note-length", noteLengths, 4);
    p.choice ("scop/style", { "FILLED", "OUTLINE" }, 0);
    p.real ("scop/opacity", 10.0f, 100.0f, 1.0f, 100.0f, Host::hidden, TextForm::integer);
    p.boolean ("scop/zoom-vert", true);
    p.boolean ("scop/ro-vert", true);
    p.boolean ("scop/monitor", true);
    p.boolean ("scop/tools", true);
    p.boolean ("scop/left-to-right", false);
    p.boolean ("scop/zoom-horiz", true);
    p.boolean ("scop/ro-horiz", true);

    p.choice ("spec/freq/fft-size", fftSizes, 2);
    // The overlap is stored as 0..0.95 and shown as a whole percent, so 0.75 reads "75" and typing
    // "75" stores 0.75.
    p.real ("spec/freq/fft-overlap", 0.0f, 0.95f, 0.01f, 0.75f, Host::hidden, TextForm::percent);
    p.choice ("spec/map/time-overlap", { "NONE", "2x", "4x", "8x", "16x" }, 0);
    p.real ("spec/map/time", 10.0f, 30000.0f, 10.0f, 10000.0f, A, TextForm::integer, wek::parameters::timeSkew);
    p.choice ("spec/map/time-base", { "MS", "NOTE" }, 0);
    p.choice ("spec/map/note-length", noteLengths, 4);
    p.choice ("spec/map/palette", { "MULTI COLOR 2", "GRAY SCALE" }, 0);
    p.real ("spec/map/time-range-start", 0.0f, 1.0f, 0.001f, 0.0f);
    p.real ("spec/map/time-range-end", 0.0f, 1.0f, 0.001f, 1.0f);
    p.real ("spec/freq/avg-time", 20.0f, 10000.0f, 1.0f, 500.0f);
    p.real ("spec/freq/smoothing", 0.0f, 100.0f, 1.0f, 30.0f);
    p.choice ("spec/freq/freq-scale", freqScales, 2);
    p.boolean ("spec/freq/filled", true);
    p.boolean ("spec/freq/graph-2", false);
    p.boolean ("spec/freq/anti-alias", true);
    p.boolean ("spec/map/hi-quality", true);
    p.boolean ("spec/map/left-to-right", false);
    // This loop and the next only group switches that share a default of true.
    for (auto* id : { "spec/freq/ro-horiz", "spec/freq/ro-vert" })
        p.boolean (id, true);
    p.boolean ("spec/freq/clear-on-play", false);
    for (auto* id : { "spec/freq/reset-click", "spec/freq/cur-hzr", "spec/freq/cur-vert", "spec/freq/cur-note",
                      "spec/freq/zoom-horiz", "spec/freq/zoom-vert" })
        p.boolean (id, true);
    p.boolean ("spec/freq/split-view", false);
    p.choice ("spec/freq/monitor-mode", { "ST", "LR", "L", "R", "MS", "M", "S" }, 0);
    p.choice ("spec/freq/graph-1-type", { "AVG", "MAX" }, 0);
    p.choice ("spec/freq/graph-2-type", { "AVG", "MAX" }, 0);
    p.choice ("spec/freq/graph-1-color", colours, 8);
    p.choice ("spec/freq/graph-2-color", colours, 8);
    p.integer ("spec/freq/graph-opacity", 1, 100, 50);
    p.real ("spec/freq/slope", -12.0f, 12.0f, 0.01f, 4.5f);
    p.real ("spec/freq/low", 20.0f, 20000.0f, 0.01f, 20.0f);
    p.real ("spec/freq/high", 20.0f, 20000.0f, 0.01f, 20000.0f);
    // The two dB ranges are offset by 1. The lowest high (-199) lies above the lowest low (-200),
    // and the highest low (23) lies below the highest high (24).
    p.real ("spec/freq/range-low", -200.0f, 23.0f, 0.01f, -96.0f);
    p.real ("spec/freq/range-high", -199.0f, 24.0f, 0.01f, 0.0f);

    p.choice ("corr/phase/fft-size", fftSizes, 2);
    p.real ("corr/phase/fft-overlap", 0.0f, 0.95f, 0.01f, 0.75f, Host::hidden, TextForm::percent);
    p.real ("corr/phase/smoothing", 0.0f, 100.0f, 1.0f, 30.0f);
    p.choice ("corr/phase/freq-scale", freqScales, 2);
    p.real ("corr/phase/avg-time", 20.0f, 10000.0f, 1.0f, 500.0f);
    p.boolean ("corr/phase/filled", true);
    p.boolean ("corr/phase/graph-2", false);
    p.boolean ("corr/phase/clear-on-play", false);
    for (auto* id : { "corr/phase/reset-click", "corr/phase/ro-horiz", "corr/phase/ro-vert", "corr/phase/cur-note",
                      "corr/phase/cur-hzr", "corr/phase/cur-vert", "corr/phase/zoom-horiz", "corr/phase/zoom-vert" })
        p.boolean (id, true);
    p.choice ("corr/phase/graph-1-type", { "AVG", "MIN" }, 0);
    p.choice ("corr/phase/graph-2-type", { "AVG", "MIN" }, 1);
    p.choice ("corr/phase/graph-1-color", colours, 8);
    p.choice ("corr/phase/graph-2-color", colours, 8);
    p.integer ("corr/phase/graph-opacity", 1, 100, 50);
    p.choice ("corr/mode", { "PHASE", "FREQ", "SIGNED" }, 0);
    p.real ("corr/phase/low", 20.0f, 20000.0f, 0.01f, 20.0f);
    p.real ("corr/phase/high", 20.0f, 20000.0f, 0.01f, 20000.0f);
    p.real ("corr/phase/range-low", -1.0f, 1.0f, 0.01f, -1.0f);
    p.real ("corr/phase/range-high", -1.0f, 1.0f, 0.01f, 1.0f);

    p.real ("lvls/peak-rms/range-high", -99.0f, 12.0f, 0.1f, 0.0f);
    p.real ("lvls/peak-rms/range-low", -99.0f, 12.0f, 0.1f, -60.0f);
    p.real ("lvls/loudness/range-high", -99.0f, 12.0f, 0.1f, 0.0f);
    p.real ("lvls/loudness/range-low", -99.0f, 12.0f, 0.1f, -60.0f);
    p.real ("lvls/peak-rms/rms-window", 10.0f, 3000.0f, 10.0f, 300.0f);
    // A readout interval of 0 is allowed, unlike the rms window, whose minimum is 10.
    p.real ("lvls/readout-interval", 0.0f, 3000.0f, 10.0f, 1000.0f);
    p.real ("lvls/peak-rms/peak-hold", 0.0f, 10000.0f, 10.0f, 1000.0f);
    p.boolean ("lvls/clear-on-play", false);
    p.boolean ("lvls/reset-click", true);
    p.boolean ("lvls/peak-rms/visible", true);
    p.boolean ("lvls/loudness/visible", true);
    p.boolean ("lvls/metrics/visible", true);
    p.boolean ("lvls/peak-rms/mode", true);
    p.boolean ("lvls/peak-rms/ms-mode", false);

    // Five parameters per band for bands 1 to 6, with ids taken from the static tables. Each
    // band's mode defaults to "ST" and its zoom shows as a signed one-decimal number.
    for (int band = 0; band < 6; ++band)
    {
        p.choice (scopChannelModeParameterIds[band], channelModes, 6);
        p.real (scopVerticalZoomParameterIds[band], -48.0f, 96.0f, 0.1f, 0.0f, Host::hidden, TextForm::signedOneDecimal);
        p.boolean (scopNormalizeParameterIds[band], false);
        p.real (scopRangeStartParameterIds[band], 0.0f, 1.0f, 0.001f, 0.0f);
        p.real (scopRangeEndParameterIds[band], 0.0f, 1.0f, 0.001f, 1.0f);
    }

    // The crossover count ranges over 0..5 and defaults to 5. Each crossover defaults to entry i
    // of LinkwitzRileyCrossover::defaultFrequencies, so that table needs at least five entries.
    p.integer ("scop/cross-count", 0, 5, 5);
    for (int i = 0; i < 5; ++i)
        p.real (crossoverParameterIds[i], 20.0f, 20000.0f, 0.01f, (float) wek::dsp::LinkwitzRileyCrossover::defaultFrequencies[i],
                Host::hidden, TextForm::crossover);
    p.boolean ("scop/normalize-all", false);
    p.real ("scop/slope", -12.0f, 12.0f, 0.01f, 0.0f);
    p.choice ("unit/display", { "SPEC FREQ", "SPEC MAP", "CORR", "LVLS", "SCOP" }, 0);
    p.real ("unit/compensation", -96.0f, 96.0f, 0.01f, 0.0f, A);

    // Host slots are continuous 0..1 and automatable. Slot i is named with its two-digit number
    // and its letter; for i = 0 the name is "01-" followed by HostSlots::letter (0).
    for (int i = 0; i < HostSlots::numSlots; ++i)
        p.real (HostSlots::id (i), 0.0f, 1.0f, 0.0f, 0.0f, A, TextForm::standard, 1.0f,
                juce::String::formatted ("%02d-", i + 1) + HostSlots::letter (i));

    p.boolean ("unit/main/monitor", false, A);
    // This is added directly rather than through p.boolean. It gets a fixed name instead of
    // parameterName and keeps the framework's default attributes rather than being hidden.
    p.out.add (std::make_unique<juce::AudioParameterBool> (pid ("unit/main/kst"), "UNIT / MAIN / KEEP SECOND", false));
    p.boolean ("unit/main/refr", false, A);

    // Sixty-four gains, snapshot_gain_1 to snapshot_gain_64. Each runs from -48 to 48 with default
    // 0, is automatable, and is named like "SNAPS 1 GAIN".
    for (int n = 1; n <= 64; ++n)
        p.real ("snapshot_gain_" + juce::String (n), -48.0f, 48.0f, 0.01f, 0.0f, A, TextForm::standard, 1.0f,
                "SNAPS " + juce::String (n) + " GAIN");

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Everything the builder made is moved here first, so it comes before the animation parameters
    // and the direct additions below.
    builderLayout.moveInto (layout);

    addAnimationParameters (layout);

    // This lambda adds bools with default attributes, so unlike p.boolean they stay
    // host-automatable. All three default to off.
    const auto automatableBool = [&layout] (const char* id)
    { layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), wek::submodules::parameterName (id), false)); };
    automatableBool ("scop/equal-height");
    automatableBool ("scop/overall-full");
    automatableBool ("scop/clear");
    // The dock count ranges over 1..16 with default 6, using the framework's default attributes.
    layout.add (std::make_unique<juce::AudioParameterInt> (pid ("unit/main/dock-count"), "UNIT / MAIN / DOCK SIZE", 1, 16, 6));
    // This one is hidden explicitly through withHost. It shares channelModes and the "ST" default
    // with the per-band modes.
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid ("scop/overall-monitor"), wek::submodules::parameterName ("scop/overall-monitor"),
                                                              channelModes, 6,
                                                              withHost (juce::AudioParameterChoiceAttributes {}, Host::hidden)));
    return layout;
}
