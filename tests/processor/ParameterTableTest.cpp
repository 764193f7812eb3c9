/*
 * Checks the processor's 344 parameters against what hosts and the published table expect: counts
 * per kind, the host order, the automatable set, names, ranges, defaults, choice texts and text
 * forms. It also checks that shown text parses back to the same value and compares every row with
 * tests/processor/parameter-table.tsv. Further tests cover ParameterLayout placing copies before
 * their base, id resolution by view and mode, and rejection of non-finite values. The fixture's
 * checks only read, so they share one processor. Tests that change values use plain TEST with a
 * processor of their own, so they never disturb that shared state.
 */
#include "processor/AnimationParameterDefinitions.h"
#include "processor/PluginProcessor.h"
#include "processor/ParameterTable.h"
#include "processor/SubmoduleParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#include <set>

/** One processor for the read-only checks of the table, built before the suite's first test and
    destroyed after its last, while JUCE is still up (its worker thread and timers with it). */
class ParameterTable : public ::testing::Test
{
public:
    // Built once per suite, not once per test, so the engine's start-up is paid only once.
    static void SetUpTestSuite() { shared = std::make_unique<PluginProcessor>(); }
    static void TearDownTestSuite() { shared.reset(); }

protected:
    // Valid only between SetUpTestSuite and TearDownTestSuite, because it dereferences without a
    // check.
    static PluginProcessor& sharedProcessor() { return *shared; }

private:
    static inline std::unique_ptr<PluginProcessor> shared;
};

namespace
{
// Looks a parameter up by its full id through the processor's value tree, with no view or mode
// resolution. The framework's lookup returns null for an unknown id.
juce::RangedAudioParameter* param (PluginProcessor& p, const char* id) { return p.parameters.getParameter (id); }

// Positions are 1-based, as in the published table, hence the minus one. The cast is unchecked, so
// every parameter must be ranged.
juce::String idAt (PluginProcessor& p, int position)
{
    return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[position - 1])->getParameterID();
}
} // namespace

TEST_F (ParameterTable, CountsKindsAndHostOrder)
{
    auto& p = sharedProcessor();
    ASSERT_EQ (p.getParameters().size(), 344);

    int floats = 0, bools = 0, choices = 0, ints = 0;
    for (auto* parameter : p.getParameters())
    {
        // In the framework the four classes are siblings, so at most one cast succeeds and the
        // order of the tests does not change the counts.
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter)) ++floats;
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter)) ++bools;
        else if (dynamic_cast<juce::AudioParameterChoice*> (parameter)) ++choices;
        else if (dynamic_cast<juce::AudioParameterInt*> (parameter)) ++ints;

        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        ASSERT_NE (withId, nullptr);
        // Every parameter carries version hint 1. The id in the message names the one that breaks
        // this.
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->getParameterID();
    }
    EXPECT_EQ (floats, 203);
    EXPECT_EQ (bools, 86);
    EXPECT_EQ (choices, 48);
    EXPECT_EQ (ints, 7);

    // Sample points across each block: 64 host slots at positions 202..265, 64 snapshot gains at
    // 269..332, and the animation parameters from 333.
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

TEST_F (ParameterTable, OnlyTheListedParametersAreAutomatable)
{
    auto& p = sharedProcessor();
    std::set<juce::String> expected { "scop/time", "spec/map/time", "unit/compensation", "unit/main/monitor", "unit/main/kst",
                                      "unit/main/refr", "scop/equal-height", "scop/overall-full", "scop/clear", "unit/main/dock-count" };
    for (int i = 1; i <= 64; ++i)
    {
        // Slot ids are zero-padded to two digits (host_slot_05), while gain ids are not
        // (snapshot_gain_5).
        expected.insert (juce::String::formatted ("host_slot_%02d", i));
        expected.insert ("snapshot_gain_" + juce::String (i));
    }
    for (const auto& definition : wek::animationParameterDefinitions())
        expected.insert (definition.id);

    std::set<juce::String> automatable;
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Each parameter is exactly one of automatable or meta, never both and never neither.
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

TEST_F (ParameterTable, DisplayNames)
{
    auto& p = sharedProcessor();
    // Names join the id's segments with " / " in capitals, with some segments renamed (cross-count
    // becomes XOVERS, cur-hzr becomes CURSOR HORIZ). Slot names carry a two-letter label for slot
    // n - 1 in base 26: slot 27 gives 26 = 1*26 + 0, which is "BA", and slot 64 gives 63 = 2*26 +
    // 11, which is "CL".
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

TEST_F (ParameterTable, RangesDefaultsAndChoiceTexts)
{
    auto& p = sharedProcessor();
    struct Case
    {
        const char* id;
        float start, end, interval, defaultValue;
    };
    // Defaults are in real units, compared after converting the normalised default. An interval of
    // 0, as on host_slot_05, means a continuous range. The map range-low/range-high ends are
    // offset by one, matching the one-unit rule for pairs.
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
    // The default colour of the second graph is index 8 of the eleven texts.
    EXPECT_EQ (colour->getIndex(), 8);

    auto* filmColour = dynamic_cast<juce::AudioParameterChoice*> (param (p, "animation-burning-film-color"));
    ASSERT_NE (filmColour, nullptr);
    EXPECT_EQ (filmColour->getIndex(), 9);
    EXPECT_EQ (filmColour->getCurrentChoiceName(), "bbbbbb");

    auto* delay = dynamic_cast<juce::AudioParameterInt*> (param (p, "animation-pause-delay"));
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getRange().getStart(), 10);
    EXPECT_EQ (delay->getRange().getEnd(), 60000);
    // get() reads the current value, which on a fresh processor is the default.
    EXPECT_EQ (delay->get(), 1000);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param (p, "animation-play-on-pause")), nullptr);
    // Band 4's mode defaults to index 6.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (param (p, "scop/band-4/mode"))->getIndex(), 6);
}

TEST_F (ParameterTable, TextFormsShowAndParseBackTheSameValue)
{
    auto& p = sharedProcessor();
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The signed form prints a sign and one decimal, and shows -0.04 as "+0.0" rather than "-0.0".
    // The crossover form zero-pads to eight characters with two decimals. The percent form shows
    // the 0..0.95 overlap times 100.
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
        // getText takes a normalised value, so each real value is converted first.
        const auto normalised = parameter->convertTo0to1 (c.value);
        EXPECT_EQ (parameter->getText (normalised, 0), c.text);
        // A value typed as it is shown comes back as itself.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)),
                     parameter->convertFrom0to1 (normalised), 1e-4f);
    }

    // The forms can be called directly. 250.4 rounds to "250", and the crossover form clamps a
    // negative value to zero before padding.
    EXPECT_EQ (wek::parameters::valueToText (wek::parameters::TextForm::integer, 250.4f), "250");
    EXPECT_EQ (wek::parameters::valueToText (wek::parameters::TextForm::crossover, -5.0f), "00000.00");

    // Round trips over the whole range of every form.
    for (const char* id : { "scop/time", "spec/freq/fft-overlap", "corr/freq/fft-overlap", "scop/band-2/zoom", "scop/cross-4", "scop/opacity" })
    {
        auto* parameter = param (p, id);
        // 1/64 is exact in binary, so x reaches exactly 1.0 and 65 points are tested. The check is
        // that a second round trip shows the same text, since getText may round and the value
        // itself need not come back.
        for (float x = 0.0f; x <= 1.0f; x += 1.0f / 64.0f)
        {
            const auto shown = parameter->getText (x, 0);
            const auto back = parameter->getValueForText (shown);
            EXPECT_EQ (parameter->getText (back, 0), shown) << id << " at " << x;
        }
    }
}

TEST_F (ParameterTable, CopiesForwardTheirBaseTextOnlyWhenTheRangeIsUnchanged)
{
    auto& p = sharedProcessor();
    // The phase pair is the base. The signed copy has the same -1..1 range, so it must show the
    // base's text at every value.
    auto* base = param (p, "corr/phase/range-high");
    auto* sameRange = param (p, "corr/signed/range-high");
    auto* changedRange = param (p, "corr/freq/range-high");

    for (const float value : { -1.0f, -0.25f, 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (sameRange->getText (sameRange->convertTo0to1 (value), 0), base->getText (base->convertTo0to1 (value), 0));

    // The FREQ copy keeps the framework's own text of its 0..1 range.
    juce::AudioParameterFloat referenceFloat ({ "reference", 1 }, "reference", { 0.0f, 1.0f, 0.01f }, 1.0f);
    juce::RangedAudioParameter& reference = referenceFloat;
    // The freq copy's range is 0..1, unlike the base's. It therefore falls back to the framework's
    // default text, which a plain 0..1 float with step 0.01 reproduces.
    EXPECT_EQ (changedRange->getText (changedRange->convertTo0to1 (0.3f), 0), reference.getText (reference.convertTo0to1 (0.3f), 0));

    EXPECT_FALSE (param (p, "spec/map/fft-size")->isAutomatable());
    EXPECT_TRUE (param (p, "spec/map/fft-size")->isMetaParameter());
}

namespace
{
/** One row of the published parameter table, as tests/processor/parameter-table.tsv lists it:
    position, ID, name, kind, range start, end, step, skew, default (real units; a choice's index),
    host flag (A automatable, H hidden), text form and choice texts separated by "|". */
struct TableRow
{
    // Position is 1-based, as on the host.
    int position = 0;
    juce::String id, name, kind;
    // start, end and defaultValue are in real units, and for a choice the default is an index.
    float start = 0, end = 0, step = 0, skew = 1, defaultValue = 0;
    bool automatable = false;
    juce::String textForm;
    juce::StringArray choices;
};

std::vector<TableRow> readTable()
{
    const juce::File file (juce::String (WEK_TEST_SOURCE_DIR) + "/processor/parameter-table.tsv");
    std::vector<TableRow> rows;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        // Blank lines and lines starting with "#" are skipped, so the table may carry headings.
        if (line.isEmpty() || line.startsWith ("#"))
            continue;
        juce::StringArray f;
        f.addTokens (line, "\t", "");
        // Short rows are padded to twelve columns, one for each field read below, so trailing
        // empty fields read as empty strings.
        while (f.size() < 12)
            f.add ({});
        TableRow row;
        row.position = f[0].getIntValue();
        row.id = f[1];
        row.name = f[2];
        row.kind = f[3];
        row.start = f[4].getFloatValue();
        row.end = f[5].getFloatValue();
        row.step = f[6].getFloatValue();
        row.skew = f[7].getFloatValue();
        row.defaultValue = f[8].getFloatValue();
        // Any flag other than "A" (the table uses "H") counts as not automatable.
        row.automatable = f[9] == "A";
        row.textForm = f[10];
        if (f[11].isNotEmpty())
            row.choices.addTokens (f[11], "|", "");
        rows.push_back (row);
    }
    return rows;
}

/** The text a row's form gives a real value, written out here from the forms' definitions. */
juce::String expectedText (const TableRow& row, float v)
{
    // The integer form rounds to the nearest whole number.
    if (row.textForm == "integer")
        return juce::String (juce::roundToInt (v));
    // The percent form scales by 100 before rounding, so 0.75 gives "75".
    if (row.textForm == "percent")
        return juce::String (juce::roundToInt (v * 100.0f));
    // Values under 0.05 in magnitude are printed as zero, so they appear as "+0.0" and never
    // "-0.0".
    if (row.textForm == "signed")
        return juce::String::formatted ("%+.1f", std::abs (v) < 0.05f ? 0.0 : (double) v);
    // Zero-padded to eight characters including two decimals, so 134 gives "00134.00". Negative
    // values clamp to 0.
    if (row.textForm == "crossover")
        return juce::String::formatted ("%08.2f", (double) juce::jmax (v, 0.0f));

    // The framework's own text for a parameter of that kind and range.
    std::unique_ptr<juce::RangedAudioParameter> reference;
    // Rows with no form of their own are compared with a fresh framework parameter of the same
    // kind and range. Its text is the reference.
    const juce::ParameterID id { "reference", 1 };
    if (row.kind == "float")
        reference = std::make_unique<juce::AudioParameterFloat> (id, "r", juce::NormalisableRange<float> { row.start, row.end, row.step, row.skew }, row.defaultValue);
    else if (row.kind == "int")
        reference = std::make_unique<juce::AudioParameterInt> (id, "r", (int) row.start, (int) row.end, (int) row.defaultValue);
    else if (row.kind == "bool")
        reference = std::make_unique<juce::AudioParameterBool> (id, "r", row.defaultValue >= 0.5f);
    else
        reference = std::make_unique<juce::AudioParameterChoice> (id, "r", row.choices, (int) row.defaultValue);
    // The reference converts through its own range, so the real value v lands on the same point as
    // on the tested parameter.
    return reference->getText (reference->convertTo0to1 (v), 0);
}
} // namespace

TEST_F (ParameterTable, EveryRowMatchesThePublishedTable)
{
    const auto rows = readTable();
    auto& p = sharedProcessor();
    // Both counts must be 344 so that every row has a position and every parameter has a row.
    ASSERT_EQ (rows.size(), 344u);
    ASSERT_EQ (p.getParameters().size(), 344);

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("position " + juce::String (row.position) + " " + row.id);
        // The row's own position, not its order in the file, chooses the parameter, so rows may be
        // listed in any order.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[row.position - 1]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (256), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);

        // Any kind other than float, bool or int is treated as a choice.
        const bool kindMatches = row.kind == "float" ? dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr
                               : row.kind == "bool"  ? dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr
                               : row.kind == "int"   ? dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr
                                                     : dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        EXPECT_TRUE (kindMatches) << "kind " << row.kind;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        EXPECT_NEAR (range.skew, row.skew, 1.0e-7f);
        // The margin is relative for large defaults, with a floor of 1e-4: a default of 10000 may
        // be off by up to 1.0.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue,
                     1.0e-4f * juce::jmax (1.0f, std::abs (row.defaultValue)));

        EXPECT_EQ (parameter->isAutomatable(), row.automatable);
        EXPECT_EQ (parameter->isMetaParameter(), ! row.automatable);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            EXPECT_EQ (choice->choices, row.choices);
        else
            EXPECT_TRUE (row.choices.isEmpty());

        // Four sample points per row: start, default, midpoint and end. Each is snapped to a legal
        // value first, so both sides format the same stepped number.
        for (const auto v : { row.start, row.defaultValue, 0.5f * (row.start + row.end), row.end })
        {
            const auto legal = range.snapToLegalValue (v);
            EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (legal), 0), expectedText (row, legal)) << "at " << legal;
        }
    }
}

TEST_F (ParameterTable, InsertionPlacesCopiesBeforeTheirBase)
{
    // Adding a corr/phase parameter also creates its freq and signed copies ahead of it, so two
    // calls produce four parameters. spec/freq/filled gains none.
    wek::submodules::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "corr/phase/avg-time", 1 }, "x",
                                                             juce::NormalisableRange<float> { 20.0f, 10000.0f, 1.0f }, 500.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "spec/freq/filled", 1 }, "y", true));
    ASSERT_EQ (layout.parameters.size(), 4u);
    EXPECT_EQ (layout.parameters[0]->getParameterID(), "corr/freq/avg-time");
    EXPECT_EQ (layout.parameters[1]->getParameterID(), "corr/signed/avg-time");
    EXPECT_EQ (layout.parameters[2]->getParameterID(), "corr/phase/avg-time");
    EXPECT_EQ (layout.parameters[3]->getParameterID(), "spec/freq/filled");
    // A copy is renamed from its own id, not from the "x" given to the base.
    EXPECT_EQ (layout.parameters[0]->getName (256), "CORR / FREQ / AVG-TIME");
}

// EXPECT_EQ on two const char* compares addresses, so where the id is unchanged selectedId must
// return the very pointer it was given. EXPECT_STREQ is used where a different id comes back.
TEST (ParameterResolution, FollowsViewAndMode)
{
    using wek::submodules::selectedId;
    const char* fftSize = "spec/freq/fft-size";
    EXPECT_EQ (selectedId (fftSize, false, 0), fftSize);
    // With the second argument true, fft-size maps to its spec/map copy. avg-time has no map copy
    // and stays as it is.
    EXPECT_STREQ (selectedId (fftSize, true, 0), "spec/map/fft-size");
    const char* avgTime = "spec/freq/avg-time";
    EXPECT_EQ (selectedId (avgTime, true, 0), avgTime);

    const char* low = "corr/phase/low";
    EXPECT_EQ (selectedId (low, false, 0), low);
    // The third argument chooses the corr copy: 0 phase, 1 freq, 2 signed. Values above 2 (7) also
    // give signed, and negative values keep the base.
    EXPECT_STREQ (selectedId (low, false, 1), "corr/freq/low");
    EXPECT_STREQ (selectedId (low, false, 2), "corr/signed/low");
    EXPECT_STREQ (selectedId (low, false, 7), "corr/signed/low");
    EXPECT_EQ (selectedId (low, false, -3), low);
    const char* unknown = "not/a/parameter";
    EXPECT_EQ (selectedId (unknown, true, 2), unknown);

    PluginProcessor p;
    // Turns a choice index into the normalised value the host would send, through the parameter's
    // own range.
    auto setChoice = [&p] (const char* id, int index)
    { param (p, id)->setValueNotifyingHost (param (p, id)->convertTo0to1 ((float) index)); };

    EXPECT_EQ (p.resolveParameterId (fftSize), fftSize);
    // Setting spec/view to 1 makes the processor's resolution follow the map view, so all three
    // lookups land on the copy.
    setChoice ("spec/view", 1);
    EXPECT_STREQ (p.resolveParameterId (fftSize), "spec/map/fft-size");
    EXPECT_EQ (p.getActiveParameter (fftSize), param (p, "spec/map/fft-size"));
    EXPECT_EQ (p.getRawParameterValue (fftSize), p.parameters.getRawParameterValue ("spec/map/fft-size"));

    setChoice ("corr/mode", 2);
    EXPECT_STREQ (p.resolveParameterId (low), "corr/signed/low");
    EXPECT_EQ (p.getActiveParameter (low), param (p, "corr/signed/low"));

    // An unknown id yields null from both lookups, and resolution returns the same pointer
    // unchanged.
    EXPECT_EQ (p.getRawParameterValue (unknown), nullptr);
    EXPECT_EQ (p.getActiveParameter (unknown), nullptr);
    EXPECT_EQ (p.resolveParameterId (unknown), unknown);
}

TEST (ParameterValues, NonFiniteValuesNeverReachAParameter)
{
    PluginProcessor p;
    auto* compensation = param (p, "unit/compensation");
    // A known finite value of 6 is set first, so a bad value that got through would show up as a
    // change.
    compensation->setValueNotifyingHost (compensation->convertTo0to1 (6.0f));
    auto* raw = p.parameters.getRawParameterValue ("unit/compensation");

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // As a host sets it: the value, then the listeners.
        compensation->setValueNotifyingHost (bad);
        // After NaN or an infinity the normalised value stays finite, and the real value the
        // engine reads stays at 6.
        EXPECT_TRUE (std::isfinite (compensation->getValue()));
        EXPECT_FLOAT_EQ (raw->load(), 6.0f);

        auto* choice = param (p, "spec/freq/fft-size");
        // Each bad value is also sent to the choice, whose value and raw value must stay finite.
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
