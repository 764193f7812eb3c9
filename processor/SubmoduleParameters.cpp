/*
 * Creates the spec and corr parameter families, where each listed parameter gets copies under
 * sibling IDs. The spec freq IDs get a map copy, and the corr phase IDs get freq and signed
 * copies. selectedId maps a base ID to the copy for the current view or mode. parameterName
 * derives display names from IDs. ParameterLayout collects the originals and copies and then moves
 * them all into the parameter-state layout.
 */
#include "processor/SubmoduleParameters.h"

#include <cstring>

namespace wek::submodules
{
// Column 0 is the ID a parameter is created with, and column 1 is its map-view copy, which
// addWithCopies makes and selectedId picks while the map view is selected.
const char* const specIds[17][2] = {
    { "spec/freq/fft-size", "spec/map/fft-size" },
    { "spec/freq/freq-scale", "spec/map/freq-scale" },
    { "spec/freq/slope", "spec/map/slope" },
    { "spec/freq/low", "spec/map/low" },
    { "spec/freq/high", "spec/map/high" },
    { "spec/freq/range-low", "spec/map/range-low" },
    { "spec/freq/range-high", "spec/map/range-high" },
    { "spec/freq/ro-horiz", "spec/map/ro-horiz" },
    { "spec/freq/ro-vert", "spec/map/ro-vert" },
    { "spec/freq/clear-on-play", "spec/map/clear-on-play" },
    { "spec/freq/reset-click", "spec/map/reset-click" },
    { "spec/freq/cur-note", "spec/map/cur-note" },
    { "spec/freq/cur-hzr", "spec/map/cur-hzr" },
    { "spec/freq/cur-vert", "spec/map/cur-vert" },
    { "spec/freq/zoom-horiz", "spec/map/zoom-horiz" },
    { "spec/freq/zoom-vert", "spec/map/zoom-vert" },
    { "spec/freq/monitor-mode", "spec/map/monitor-mode" },
};

// String-literal concatenation builds each row, so WEK_CORR_ROW ("low") gives "corr/phase/low",
// "corr/freq/low" and "corr/signed/low".
#define WEK_CORR_ROW(setting) { "corr/phase/" setting, "corr/freq/" setting, "corr/signed/" setting }
const char* const corrIds[25][3] = {
    WEK_CORR_ROW ("fft-size"),      WEK_CORR_ROW ("fft-overlap"),   WEK_CORR_ROW ("avg-time"),
    WEK_CORR_ROW ("smoothing"),     WEK_CORR_ROW ("freq-scale"),    WEK_CORR_ROW ("filled"),
    WEK_CORR_ROW ("graph-2"),       WEK_CORR_ROW ("graph-1-type"),  WEK_CORR_ROW ("graph-2-type"),
    WEK_CORR_ROW ("graph-1-color"), WEK_CORR_ROW ("graph-2-color"), WEK_CORR_ROW ("graph-opacity"),
    WEK_CORR_ROW ("clear-on-play"), WEK_CORR_ROW ("reset-click"),   WEK_CORR_ROW ("ro-horiz"),
    WEK_CORR_ROW ("ro-vert"),       WEK_CORR_ROW ("cur-note"),      WEK_CORR_ROW ("cur-hzr"),
    WEK_CORR_ROW ("cur-vert"),      WEK_CORR_ROW ("zoom-horiz"),    WEK_CORR_ROW ("zoom-vert"),
    WEK_CORR_ROW ("low"),           WEK_CORR_ROW ("high"),          WEK_CORR_ROW ("range-low"),
    WEK_CORR_ROW ("range-high"),
};
#undef WEK_CORR_ROW

// Upper-cases the ID, spaces out its slashes and swaps abbreviated segments, so "spec/map/cur-hzr"
// becomes "SPEC / MAP / CURSOR HORIZ".
juce::String parameterName (const juce::String& id)
{
    if (id == "lvls/metrics/visible")
        return "LVLS / OTHERS / VISIBLE";

    auto name = id.toUpperCase().replace ("/", " / ");

    // The replacements apply in order, so " / CROSS-COUNT" has to come before " / CROSS-", which
    // would otherwise turn it into " / SPLIT COUNT".
    static const char* const replacements[][2] = {
        { " / CUR-HZR", " / CURSOR HORIZ" },   { " / CUR-VERT", " / CURSOR VERT" },
        { " / CUR-NOTE", " / CURSOR NOTE" },   { " / RO-HORIZ", " / READOUT HORIZ" },
        { " / RO-VERT", " / READOUT VERT" },   { " / DOCK-COUNT", " / DOCK SIZE" },
        { " / CROSS-COUNT", " / XOVERS" },     { " / CROSS-", " / SPLIT " },
    };

    for (const auto& r : replacements)
        name = name.replace (r[0], r[1]);

    return name;
}

// A spec ID is swapped only while the map view is selected. A corr phase ID picks the column given
// by corrMode clamped to 0..2, so mode 5 gives the signed copy and a negative mode gives the ID
// itself. IDs in neither table come back unchanged.
const char* selectedId (const char* id, bool mapViewSelected, int corrMode) noexcept
{
    if (id == nullptr)
        return id;

    if (mapViewSelected)
        for (const auto& row : specIds)
            if (std::strcmp (id, row[0]) == 0)
                return row[1];

    if (corrMode == 0)
        return id;

    for (const auto& row : corrIds)
        if (std::strcmp (id, row[0]) == 0)
            return row[juce::jlimit (0, 2, corrMode)];

    return id;
}

ParameterLayout::~ParameterLayout()
{
    while (! parameters.empty())
        parameters.pop_back();
}

// The float copies' text functions hold a raw pointer to their source parameter, so the source has
// to stay alive as long as those copies are used.
void ParameterLayout::moveInto (juce::AudioProcessorValueTreeState::ParameterLayout& target)
{
    target.add (std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()));
    parameters.clear();
}

// Copies are pushed before the parameter itself: "corr/phase/low" adds its freq copy, then its
// signed copy, then the original.
void ParameterLayout::addWithCopies (std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    const auto id = parameter->getParameterID();

    for (const auto& row : specIds)
        if (id == row[0])
            parameters.push_back (clone (*parameter, row[1]));

    for (const auto& row : corrIds)
        if (id == row[0])
        {
            parameters.push_back (clone (*parameter, row[1]));
            parameters.push_back (clone (*parameter, row[2]));
        }

    parameters.push_back (std::move (parameter));
}

// Rebuilds the source's kind (choice, bool, int, otherwise float) under the new ID, keeping its
// automatable and meta flags. The source default is converted from 0..1 back into the real range
// first.
std::unique_ptr<juce::RangedAudioParameter> ParameterLayout::clone (juce::RangedAudioParameter& source,
                                                                    const juce::String& newId)
{
    const auto& sourceRange = source.getNormalisableRange();
    const auto defaultValue = sourceRange.convertFrom0to1 (source.getDefaultValue());
    const auto attributes = [&source] (auto a) { return a.withAutomatable (source.isAutomatable()).withMeta (source.isMetaParameter()); };
    const juce::ParameterID pid { newId, 1 };
    const auto name = parameterName (newId);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&source))
        return std::make_unique<juce::AudioParameterChoice> (pid, name, choice->choices, juce::roundToInt (defaultValue),
                                                             attributes (juce::AudioParameterChoiceAttributes {}));

    if (dynamic_cast<juce::AudioParameterBool*> (&source) != nullptr)
        return std::make_unique<juce::AudioParameterBool> (pid, name, defaultValue >= 0.5f,
                                                           attributes (juce::AudioParameterBoolAttributes {}));

    if (dynamic_cast<juce::AudioParameterInt*> (&source) != nullptr)
        return std::make_unique<juce::AudioParameterInt> (pid, name, juce::roundToInt (sourceRange.start),
                                                          juce::roundToInt (sourceRange.end), juce::roundToInt (defaultValue),
                                                          attributes (juce::AudioParameterIntAttributes {}));

    auto range = sourceRange;
    auto copyDefault = defaultValue;

    // Map range copies end at 9 for low and 10 for high. Corr freq range copies start at 0 and
    // default to 0 for low and 1 for high.
    if (newId.startsWith ("spec/map/range-"))
    {
        range.end = newId.endsWith ("low") ? 9.0f : 10.0f;
    }
    else if (newId.startsWith ("corr/freq/range-"))
    {
        range.start = 0.0f;
        copyDefault = newId.endsWith ("low") ? 0.0f : 1.0f;
    }

    auto floatAttributes = attributes (juce::AudioParameterFloatAttributes {});

    // Only a copy with an unchanged range reuses the source's text conversion, which goes through
    // the source's own 0..1 mapping. Copies with a changed range keep the default formatting.
    if (juce::approximatelyEqual (range.start, sourceRange.start) && juce::approximatelyEqual (range.end, sourceRange.end))
    {
        auto* src = &source;
        floatAttributes = floatAttributes
            .withStringFromValueFunction ([src] (float v, int length)
                                          { return src->getText (src->convertTo0to1 (v), length); })
            .withValueFromStringFunction ([src] (const juce::String& text)
                                          { return src->convertFrom0to1 (src->getValueForText (text)); });
    }

    return std::make_unique<juce::AudioParameterFloat> (pid, name, range, copyDefault, floatAttributes);
}
} // namespace wek::submodules
