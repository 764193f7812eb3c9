#include "editor/AnimationSettings.h"
#include "processor/PluginProcessor.h"
#include "processor/ParameterTable.h"
#include "processor/SubmoduleParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
/** One processor for the read-only checks of this file. */
PluginProcessor& sharedProcessor()
{
    static auto* processor = new PluginProcessor();
    return *processor;
}

juce::RangedAudioParameter* param (PluginProcessor& p, const char* id) { return p.parameters.getParameter (id); }

juce::String idAt (PluginProcessor& p, int position)
{
    return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[position - 1])->getParameterID();
}
} // namespace

TEST (ParameterTable, CountsKindsAndHostOrder)
{
    auto& p = sharedProcessor();
    ASSERT_EQ (p.getParameters().size(), 344);

    int floats = 0, bools = 0, choices = 0, ints = 0;
    for (auto* parameter : p.getParameters())
    {
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter)) ++floats;
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter)) ++bools;
        else if (dynamic_cast<juce::AudioParameterChoice*> (parameter)) ++choices;
        else if (dynamic_cast<juce::AudioParameterInt*> (parameter)) ++ints;

        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->getParameterID();
    }
    EXPECT_EQ (floats, 203);
    EXPECT_EQ (bools, 86);
    EXPECT_EQ (choices, 48);
    EXPECT_EQ (ints, 7);

    const std::pair<int, const char*> positions[] = {
        { 1, "mode" }, { 3, "module" }, { 5, "scop/time" }, { 16, "scop/ro-horiz" },
        { 17, "spec/map/fft-size" }, { 18, "spec/freq/fft-size" }, { 29, "spec/map/freq-scale" }, { 30, "spec/freq/freq-scale" },
        { 72, "corr/freq/fft-size" }, { 73, "corr/signed/fft-size" }, { 74, "corr/phase/fft-size" },
        { 135, "corr/mode" }, { 147, "corr/phase/range-high" }, { 148, "lvls/peak-rms/range-high" },
        { 162, "scop/band-1/mode" }, { 167, "scop/band-2/mode" }, { 191, "scop/band-6/range-end" },
        { 192, "scop/cross-count" }, { 201, "unit/compensation" }, { 202, "host_slot_01" }, { 265, "host_slot_64" },
        { 266, "unit/main/monitor" }, { 267, "unit/main/kst" }, { 268, "unit/main/refr" },
        { 269, "snapshot_gain_1" }, { 332, "snapshot_gain_64" }, { 333, "animation-play-on-pause" },
        { 339, "animation-burning-film-crop-y" }, { 340, "scop/equal-height" }, { 343, "unit/main/dock-count" },
        { 344, "scop/overall-monitor" },
    };
    for (const auto& [position, id] : positions)
        EXPECT_EQ (idAt (p, position), id) << "position " << position;
}

TEST (ParameterTable, OnlyTheListedParametersAreAutomatable)
{
    auto& p = sharedProcessor();
    std::set<juce::String> expected { "scop/time", "spec/map/time", "unit/compensation", "unit/main/monitor", "unit/main/kst",
                                      "unit/main/refr", "scop/equal-height", "scop/overall-full", "scop/clear", "unit/main/dock-count" };
    for (int i = 1; i <= 64; ++i)
    {
        expected.insert (juce::String::formatted ("host_slot_%02d", i));
        expected.insert ("snapshot_gain_" + juce::String (i));
    }
    for (const auto& definition : wek::animationParameterDefinitions())
        expected.insert (definition.id);

    std::set<juce::String> automatable;
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (parameter->isAutomatable())
        {
            automatable.insert (ranged->getParameterID());
            EXPECT_FALSE (parameter->isMetaParameter()) << ranged->getParameterID();
        }
        else
        {
            EXPECT_TRUE (parameter->isMetaParameter()) << ranged->getParameterID();
        }
    }
    EXPECT_EQ (automatable.size(), 145u);
    EXPECT_EQ (automatable, expected);
}

TEST (ParameterTable, DisplayNames)
{
    auto& p = sharedProcessor();
    const std::pair<const char*, const char*> names[] = {
        { "lvls/metrics/visible", "LVLS / OTHERS / VISIBLE" },
        { "lvls/peak-rms/visible", "LVLS / PEAK-RMS / VISIBLE" },
        { "scop/cross-count", "SCOP / XOVERS" },
        { "scop/cross-2", "SCOP / SPLIT 2" },
        { "spec/freq/cur-hzr", "SPEC / FREQ / CURSOR HORIZ" },
        { "spec/map/ro-horiz", "SPEC / MAP / READOUT HORIZ" },
        { "corr/signed/cur-note", "CORR / SIGNED / CURSOR NOTE" },
        { "unit/main/kst", "UNIT / MAIN / KEEP SECOND" },
        { "unit/main/dock-count", "UNIT / MAIN / DOCK SIZE" },
        { "host_slot_01", "01-AA" }, { "host_slot_26", "26-AZ" }, { "host_slot_27", "27-BA" }, { "host_slot_64", "64-CL" },
        { "snapshot_gain_7", "SNAPS 7 GAIN" },
        { "animation-burning-film-scale-factor", "UNIT / ANIM / ANIMATION-BURNING-FILM-SCALE-FACTOR" },
    };
    for (const auto& [id, name] : names)
        EXPECT_EQ (param (p, id)->getName (256), name) << id;
}

TEST (ParameterTable, RangesDefaultsAndChoiceTexts)
{
    auto& p = sharedProcessor();
    struct Case
    {
        const char* id;
        float start, end, interval, defaultValue;
    };
    const Case cases[] = {
        { "scop/time", 10.0f, 30000.0f, 10.0f, 10000.0f },
        { "spec/freq/fft-overlap", 0.0f, 0.95f, 0.01f, 0.75f },
        { "spec/map/range-low", -200.0f, 9.0f, 0.01f, -96.0f },
        { "spec/map/range-high", -199.0f, 10.0f, 0.01f, 0.0f },
        { "spec/freq/range-low", -200.0f, 23.0f, 0.01f, -96.0f },
        { "corr/freq/range-low", 0.0f, 1.0f, 0.01f, 0.0f },
        { "corr/freq/range-high", 0.0f, 1.0f, 0.01f, 1.0f },
        { "corr/signed/range-low", -1.0f, 1.0f, 0.01f, -1.0f },
        { "scop/cross-3", 20.0f, 20000.0f, 0.01f, 2093.0f },
        { "host_slot_05", 0.0f, 1.0f, 0.0f, 0.0f },
        { "snapshot_gain_64", -48.0f, 48.0f, 0.01f, 0.0f },
        { "animation-burning-film-scale-factor", 0.1f, 2.0f, 0.01f, 0.1f },
        { "spec/map/slope", -12.0f, 12.0f, 0.01f, 4.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = param (p, c.id);
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_NEAR (range.convertFrom0to1 (parameter->getDefaultValue()), c.defaultValue, 1e-3f);
    }

    // The time skew puts 5000 ms at mid-travel.
    EXPECT_NEAR (param (p, "scop/time")->convertFrom0to1 (0.5f), 5000.0f, 10.0f);

    auto* colour = dynamic_cast<juce::AudioParameterChoice*> (param (p, "corr/signed/graph-2-color"));
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->choices.size(), 11);
    EXPECT_EQ (colour->choices[0], "FF9999");
    EXPECT_EQ (colour->choices[10], "444444");
    EXPECT_EQ (colour->getIndex(), 8);

    auto* filmColour = dynamic_cast<juce::AudioParameterChoice*> (param (p, "animation-burning-film-color"));
    ASSERT_NE (filmColour, nullptr);
    EXPECT_EQ (filmColour->getIndex(), 9);
    EXPECT_EQ (filmColour->getCurrentChoiceName(), "bbbbbb");

    auto* delay = dynamic_cast<juce::AudioParameterInt*> (param (p, "animation-pause-delay"));
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getRange().getStart(), 10);
    EXPECT_EQ (delay->getRange().getEnd(), 60000);
    EXPECT_EQ (delay->get(), 1000);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param (p, "animation-play-on-pause")), nullptr);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (param (p, "scop/band-4/mode"))->getIndex(), 6);
}

TEST (ParameterTable, TextFormsShowAndParseBackTheSameValue)
{
    auto& p = sharedProcessor();
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "scop/band-4/zoom", -0.04f, "+0.0" },
        { "scop/band-4/zoom", -3.0f, "-3.0" },
        { "scop/band-4/zoom", 12.5f, "+12.5" },
        { "scop/cross-1", 134.0f, "00134.00" },
        { "scop/cross-5", 10000.0f, "10000.00" },
        { "spec/freq/fft-overlap", 0.75f, "75" },
        { "corr/signed/fft-overlap", 0.5f, "50" },
        { "scop/time", 250.0f, "250" },
        { "scop/opacity", 42.0f, "42" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* parameter = param (p, c.id);
        const auto normalised = parameter->convertTo0to1 (c.value);
        EXPECT_EQ (parameter->getText (normalised, 0), c.text);
        // A value typed as it is shown comes back as itself.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)),
                     parameter->convertFrom0to1 (normalised), 1e-4f);
    }

    EXPECT_EQ (wek::parameters::valueToText (wek::parameters::TextForm::integer, 250.4f), "250");
    EXPECT_EQ (wek::parameters::valueToText (wek::parameters::TextForm::crossover, -5.0f), "00000.00");

    // Round trips over the whole range of every form.
    for (const char* id : { "scop/time", "spec/freq/fft-overlap", "corr/freq/fft-overlap", "scop/band-2/zoom", "scop/cross-4", "scop/opacity" })
    {
        auto* parameter = param (p, id);
        for (float x = 0.0f; x <= 1.0f; x += 1.0f / 64.0f)
        {
            const auto shown = parameter->getText (x, 0);
            const auto back = parameter->getValueForText (shown);
            EXPECT_EQ (parameter->getText (back, 0), shown) << id << " at " << x;
        }
    }
}

TEST (ParameterTable, CopiesForwardTheirBaseTextOnlyWhenTheRangeIsUnchanged)
{
    auto& p = sharedProcessor();
    auto* base = param (p, "corr/phase/range-high");
    auto* sameRange = param (p, "corr/signed/range-high");
    auto* changedRange = param (p, "corr/freq/range-high");

    for (const float value : { -1.0f, -0.25f, 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (sameRange->getText (sameRange->convertTo0to1 (value), 0), base->getText (base->convertTo0to1 (value), 0));

    // The FREQ copy keeps the framework's own text of its 0..1 range.
    juce::AudioParameterFloat referenceFloat ({ "reference", 1 }, "reference", { 0.0f, 1.0f, 0.01f }, 1.0f);
    juce::RangedAudioParameter& reference = referenceFloat;
    EXPECT_EQ (changedRange->getText (changedRange->convertTo0to1 (0.3f), 0), reference.getText (reference.convertTo0to1 (0.3f), 0));

    EXPECT_FALSE (param (p, "spec/map/fft-size")->isAutomatable());
    EXPECT_TRUE (param (p, "spec/map/fft-size")->isMetaParameter());
}

TEST (ParameterTable, InsertionPlacesCopiesBeforeTheirBase)
{
    wek::submodules::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "corr/phase/avg-time", 1 }, "x",
                                                             juce::NormalisableRange<float> { 20.0f, 10000.0f, 1.0f }, 500.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "spec/freq/filled", 1 }, "y", true));
    ASSERT_EQ (layout.parameters.size(), 4u);
    EXPECT_EQ (layout.parameters[0]->getParameterID(), "corr/freq/avg-time");
    EXPECT_EQ (layout.parameters[1]->getParameterID(), "corr/signed/avg-time");
    EXPECT_EQ (layout.parameters[2]->getParameterID(), "corr/phase/avg-time");
    EXPECT_EQ (layout.parameters[3]->getParameterID(), "spec/freq/filled");
    EXPECT_EQ (layout.parameters[0]->getName (256), "CORR / FREQ / AVG-TIME");
}

TEST (ParameterResolution, FollowsViewAndMode)
{
    using wek::submodules::selectedId;
    const char* fftSize = "spec/freq/fft-size";
    EXPECT_EQ (selectedId (fftSize, false, 0), fftSize);
    EXPECT_STREQ (selectedId (fftSize, true, 0), "spec/map/fft-size");
    const char* avgTime = "spec/freq/avg-time";
    EXPECT_EQ (selectedId (avgTime, true, 0), avgTime);

    const char* low = "corr/phase/low";
    EXPECT_EQ (selectedId (low, false, 0), low);
    EXPECT_STREQ (selectedId (low, false, 1), "corr/freq/low");
    EXPECT_STREQ (selectedId (low, false, 2), "corr/signed/low");
    EXPECT_STREQ (selectedId (low, false, 7), "corr/signed/low");
    EXPECT_EQ (selectedId (low, false, -3), low);
    const char* unknown = "not/a/parameter";
    EXPECT_EQ (selectedId (unknown, true, 2), unknown);

    PluginProcessor p;
    auto setChoice = [&p] (const char* id, int index)
    { param (p, id)->setValueNotifyingHost (param (p, id)->convertTo0to1 ((float) index)); };

    EXPECT_EQ (p.resolveParameterId (fftSize), fftSize);
    setChoice ("spec/view", 1);
    EXPECT_STREQ (p.resolveParameterId (fftSize), "spec/map/fft-size");
    EXPECT_EQ (p.getActiveParameter (fftSize), param (p, "spec/map/fft-size"));
    EXPECT_EQ (p.getRawParameterValue (fftSize), p.parameters.getRawParameterValue ("spec/map/fft-size"));

    setChoice ("corr/mode", 2);
    EXPECT_STREQ (p.resolveParameterId (low), "corr/signed/low");
    EXPECT_EQ (p.getActiveParameter (low), param (p, "corr/signed/low"));

    EXPECT_EQ (p.getRawParameterValue (unknown), nullptr);
    EXPECT_EQ (p.getActiveParameter (unknown), nullptr);
    EXPECT_EQ (p.resolveParameterId (unknown), unknown);
}

TEST (ParameterValues, NonFiniteValuesNeverReachAParameter)
{
    PluginProcessor p;
    auto* compensation = param (p, "unit/compensation");
    compensation->setValueNotifyingHost (compensation->convertTo0to1 (6.0f));
    auto* raw = p.parameters.getRawParameterValue ("unit/compensation");

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // As a host sets it: the value, then the listeners.
        compensation->setValueNotifyingHost (bad);
        EXPECT_TRUE (std::isfinite (compensation->getValue()));
        EXPECT_FLOAT_EQ (raw->load(), 6.0f);

        auto* choice = param (p, "spec/freq/fft-size");
        choice->setValueNotifyingHost (bad);
        EXPECT_TRUE (std::isfinite (choice->getValue()));
        EXPECT_TRUE (std::isfinite (p.parameters.getRawParameterValue ("spec/freq/fft-size")->load()));
    }

    // Text that names no finite number parses to the default, never to NaN.
    for (const char* text : { "nan", "inf", "-inf", "", "abc" })
    {
        const auto v = compensation->getValueForText (text);
        EXPECT_TRUE (std::isfinite (v)) << text;
        EXPECT_FLOAT_EQ (compensation->convertFrom0to1 (v), 0.0f) << text;
    }
}
