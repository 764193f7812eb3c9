/*
 * Checks that a state saved by one processor comes back exactly in a fresh one: every parameter to
 * the bit, the host slot targets, the root properties, the editor size and the settings read from
 * them. Random states come from randomise, seeded per test, and saving and restoring go through
 * the test access helpers. Further tests check the fix-ups a restore applies and that requests
 * made before a restore are dropped. They also check that the OSC settings reach the controller
 * and are stored or refused in the tree, that host values set beforehand do not change what a
 * restore gives, and that a save made straight after a change already holds the corrections.
 */
#include "processor/StateChunk.h"
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

using namespace wek::test;

namespace
{
// Compares bit patterns rather than values, so -0 and 0 differ and a NaN equals itself; "exactly"
// in these tests means the same float bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

/** Random values for every parameter but the slots, random slot targets and random root
    properties of every kind the state carries. */
void randomise (PluginProcessor& p, juce::Random& random)
{
    juce::StringArray candidates;
    for (auto* parameter : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        // Slot parameters get no random value and are not offered as targets, so no slot is
        // pointed at another slot.
        if (ranged.getParameterID().startsWith ("host_slot_"))
            continue;
        candidates.add (ranged.getParameterID());
        const auto isBool = dynamic_cast<juce::AudioParameterBool*> (&ranged) != nullptr;
        // A boolean gets exactly 0 or 1; every other parameter gets any normalised value, so a
        // choice lands on whichever step it falls in.
        ranged.setValueNotifyingHost (isBool ? (random.nextBool() ? 1.0f : 0.0f) : random.nextFloat());
    }

    for (int slot = 0; slot < HostSlots::numSlots; ++slot)
    {
        // About one slot in three is left empty. The others take a random candidate, but an id
        // that is already assigned is skipped, so more slots may stay empty.
        if (random.nextInt (3) == 0)
            continue;
        const auto id = candidates[random.nextInt (candidates.size())];
        if (! p.hostSlots->assigned (id))
            p.hostSlots->assign (slot, id);
    }

    auto& tree = p.parameters.state;
    for (int band = 1; band <= 6; ++band)
        tree.setProperty ("wek.scop.height" + juce::String (band), (double) (0.05f + random.nextFloat()), nullptr);
    tree.setProperty ("wek.scop.singleView", random.nextInt ({ -1, 6 }), nullptr);
    tree.setProperty ("ui.square-resize", random.nextBool(), nullptr);
    tree.setProperty ("wek.settings.expanded.height", random.nextInt ({ 100, 900 }), nullptr);
    tree.setProperty ("wek.dock.order", "parameter:scop/time|action:" + juce::String (random.nextInt()), nullptr);
    tree.setProperty ("wek.osc.inputPort", random.nextInt ({ 1024, 65536 }), nullptr);
    tree.setProperty ("wek.osc.outputHost", "10.0.0." + juce::String (random.nextInt (255)), nullptr);
    tree.setProperty ("wek.osc.outputPort", random.nextInt ({ 1024, 65536 }), nullptr);
    tree.setProperty ("wek.osc.enabled", false, nullptr);
    // Width 300..2999 and height 272..1999 are both positive, so the editor size is always saved.
    p.setLastEditorSize (random.nextInt ({ 300, 3000 }), random.nextInt ({ 272, 2000 }));

    // The pending corrections run first, so the display choice read next reflects the random page
    // and view.
    p.handleUpdateNowIfNeeded();
    // As the settings panel keeps it: the display choice agrees with the page and view.
    setPlain (p, "unit/display", (float) p.getDisplayChoiceIndex());
    p.handleUpdateNowIfNeeded();
}

/** A root property as the state carries it: doubles (written from floats) compared as floats,
    the rest as text. */
juce::String propertyText (const juce::var& value, bool asFloat)
{
    // A double property is written from a float, so both sides are rounded to float before
    // comparing; 9 decimal places keep distinct floats apart.
    return asFloat ? juce::String ((float) (double) value, 9) : value.toString();
}
} // namespace

class StateRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P (StateRoundTrip, FreshInstanceRestoresEveryParameterAndRootPropertyExactly)
{
    // The seed fixes the random state, so a failing seed fails the same way each run.
    juce::Random random (GetParam());
    PluginProcessor original;
    randomise (original, random);
    const auto block = save (original);

    PluginProcessor restored;
    restore (restored, block);
    ASSERT_EQ (restored.stateRestoreCounter.load(), 1u);

    int mappedSlots = 0;
    for (auto* parameter : original.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        SCOPED_TRACE (id);
        // The display parameter is compared with the choice the original derives, which randomise
        // stored just before the save.
        const auto expected = id == "unit/display" ? (float) original.getDisplayChoiceIndex()
                                                   : original.parameters.getRawParameterValue (id)->load();
        const auto actual = restored.parameters.getRawParameterValue (id)->load();
        EXPECT_TRUE (sameBits (expected, actual)) << expected << " became " << actual;
        // A boolean keeps whatever fraction a host gave it; what it means (on or off) is its raw value.
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) == nullptr)
            EXPECT_TRUE (sameBits (parameter->getValue(), restored.parameters.getParameter (id)->getValue()));
    }

    for (int slot = 0; slot < HostSlots::numSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ (restored.hostSlots->targetId (slot), original.hostSlots->targetId (slot));
        EXPECT_EQ (restored.hostSlots->getTargetIndex (slot), original.hostSlots->getTargetIndex (slot));
        mappedSlots += original.hostSlots->targetId (slot).isNotEmpty() ? 1 : 0;
    }
    // More than 20 mapped slots are required, so a round trip with an empty or nearly empty
    // mapping cannot pass.
    EXPECT_GT (mappedSlots, 20);

    const auto& before = original.parameters.state;
    const auto& after = restored.parameters.state;
    // With equal counts and every original property present in the restored tree, no property can
    // be lost or added.
    EXPECT_EQ (after.getNumProperties(), before.getNumProperties());
    for (int i = 0; i < before.getNumProperties(); ++i)
    {
        const auto name = before.getPropertyName (i);
        SCOPED_TRACE (name.toString());
        ASSERT_TRUE (after.hasProperty (name));
        const auto asFloat = before[name].isDouble();
        EXPECT_EQ (propertyText (after[name], asFloat), propertyText (before[name], asFloat));
    }

    EXPECT_EQ (restored.lastEditorWidth.load(), original.lastEditorWidth.load());
    EXPECT_EQ (restored.lastEditorHeight.load(), original.lastEditorHeight.load());
    EXPECT_EQ (restored.getOscSettings(), original.getOscSettings());
    EXPECT_EQ (restored.getScopBandHeightWeights(), original.getScopBandHeightWeights());

    // A save of the restored instance is the same chunk.
    EXPECT_EQ (save (restored), block);
}

// Six fixed seeds, each run as its own round-trip test.
INSTANTIATE_TEST_SUITE_P (Seeds, StateRoundTrip, ::testing::Values (1, 2, 3, 17, 4242, 90210));

//==============================================================================
TEST (StateRestore, FixesUpButtonsDisplayEditorSizeAndCorrelationRange)
{
    PluginProcessor source;
    auto& tree = source.parameters.state;
    auto xml = tree.createXml();
    const auto setParam = [&] (const char* id, double value)
    {
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                child->setAttribute ("value", value);
    };
    setParam ("scop/clear", 1.0);
    // Both buttons are stored as pressed; the restore must not act on them.
    setParam ("unit/main/refr", 1.0);
    setParam ("module", 2.0);
    setParam ("spec/view", 1.0);
    setParam ("unit/display", 0.0);
    setParam ("corr/mode", 1.0);
    setParam ("corr/freq/range-low", 0.5);
    // In FREQ mode the high end is only 0.005 above the low end; the restore raises it to 0.51.
    setParam ("corr/freq/range-high", 0.505);
    setParam ("corr/phase/range-low", 0.7);
    setParam ("corr/phase/range-high", -0.2);
    // A negative width with a positive height: only the width is reset, to 0, replacing the 999
    // set below.
    xml->setAttribute ("wek.editor.width", -5);
    xml->setAttribute ("wek.editor.height", 700);

    PluginProcessor p;
    p.lastEditorWidth = 999;
    const auto changes = p.stateChangeCounter.load();
    restore (p, chunkOf (xml->toString (juce::XmlElement::TextFormat().singleLine())));

    EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
    // The restore itself must not notify a state change.
    EXPECT_EQ (p.stateChangeCounter.load(), changes);
    EXPECT_EQ (plain (p, "scop/clear"), 0.0f);
    EXPECT_EQ (plain (p, "unit/main/refr"), 0.0f);
    // The stored display of 0 is replaced by the choice that fits module 2 and view 1, which is 3.
    EXPECT_EQ (plain (p, "unit/display"), 3.0f);
    EXPECT_EQ (plain (p, "module"), 2.0f);
    EXPECT_EQ (plain (p, "spec/view"), 1.0f);
    EXPECT_NEAR (plain (p, "corr/freq/range-low"), 0.5f, 1.0e-6f);
    EXPECT_NEAR (plain (p, "corr/freq/range-high"), 0.51f, 1.0e-6f);
    // Only the FREQ mode's range is constrained.
    EXPECT_NEAR (plain (p, "corr/phase/range-low"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (plain (p, "corr/phase/range-high"), -0.2f, 1.0e-6f);
    EXPECT_EQ (p.lastEditorWidth.load(), 0);
    EXPECT_EQ (p.lastEditorHeight.load(), 700);

    // Nothing is left for the asynchronous update: a restore posts none.
    RecordingHost host;
    p.addListener (&host);
    p.handleUpdateNowIfNeeded();
    EXPECT_TRUE (host.events.empty());
    p.removeListener (&host);
}

TEST (StateRestore, RequestsPendingBeforeARestoreDoNotSurviveIt)
{
    PluginProcessor source;
    const auto block = save (source);

    PluginProcessor p;
    setPlain (p, "scop/clear", 1.0f);
    // Neither change is flushed, so both are still pending when the restore comes.
    setPlain (p, "unit/display", 4.0f);
    restore (p, block);
    p.handleUpdateNowIfNeeded();

    // No clear ran, and the display request did not move the module away from the restored 0.
    EXPECT_EQ (p.scopClearCounter.load(), 0u);
    EXPECT_EQ (plain (p, "module"), 0.0f);
    EXPECT_EQ (plain (p, "unit/display"), 0.0f);
}

TEST (StateRestore, HandsTheOscSettingsToTheController)
{
    PluginProcessor source;
    source.parameters.state.setProperty ("wek.osc.inputPort", 9100, nullptr);
    source.parameters.state.setProperty ("wek.osc.outputPort", 9101, nullptr);
    source.parameters.state.setProperty ("wek.osc.outputHost", "127.0.0.1", nullptr);
    const auto block = save (source);

    PluginProcessor p;
    restore (p, block);
    // The processor reports the restored settings at once, before the controller applies them.
    EXPECT_EQ (p.getOscSettings().inputPort, 9100);
    EXPECT_EQ (p.getOscSettings().outputPort, 9101);

    // The controller applies them on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p.oscController->getAppliedSettings().inputPort, 9100);
    EXPECT_EQ (p.oscController->getAppliedSettings().outputPort, 9101);
}

//==============================================================================
TEST (OscSettingsState, AbsentKeysGiveTheDefaults)
{
    PluginProcessor p;
    const auto settings = p.getOscSettings();
    EXPECT_FALSE (settings.enabled);
    EXPECT_EQ (settings.inputPort, 9000);
    EXPECT_EQ (settings.outputHost, "127.0.0.1");
    EXPECT_EQ (settings.outputPort, 9001);
}

TEST (OscSettingsState, RefusedSettingsStoreNothing)
{
    struct Case { const char* name; int inputPort; const char* host; int outputPort; };
    const std::array<Case, 5> cases { {
        { "input port 0", 0, "127.0.0.1", 9001 },
        { "input port 70000", 70000, "127.0.0.1", 9001 },
        { "output port 0", 9000, "127.0.0.1", 0 },
        { "host of spaces", 9000, "   ", 9001 },
        { "empty host", 9000, "", 9001 },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor p;
        OscSettings settings;
        settings.inputPort = c.inputPort;
        settings.outputHost = c.host;
        settings.outputPort = c.outputPort;
        // Each case has one bad field. That field refuses the whole set, and none of the four keys
        // is written, not even the valid ones.
        EXPECT_FALSE (p.setOscSettings (settings));
        for (const auto* key : { "wek.osc.enabled", "wek.osc.inputPort", "wek.osc.outputHost", "wek.osc.outputPort" })
            EXPECT_FALSE (p.parameters.state.hasProperty (key)) << key;
    }
}

TEST (OscSettingsState, AcceptedSettingsAreStoredWithTheHostTrimmed)
{
    PluginProcessor p;
    OscSettings settings;
    settings.inputPort = 9200;
    settings.outputHost = "  127.0.0.1 ";
    settings.outputPort = 9201;
    const auto changes = p.stateChangeCounter.load();
    ASSERT_TRUE (p.setOscSettings (settings));

    const auto stored = p.getOscSettings();
    EXPECT_FALSE (stored.enabled);
    EXPECT_EQ (stored.inputPort, 9200);
    // The surrounding spaces are trimmed before the host is stored.
    EXPECT_EQ (stored.outputHost, "127.0.0.1");
    EXPECT_EQ (stored.outputPort, 9201);
    // Storing accepted settings counts as a state change.
    EXPECT_GT (p.stateChangeCounter.load(), changes);
}

//==============================================================================
namespace
{
/** Sets every parameter to a random normalised value, as a host may: switches and choices get
    fractions between their steps too. */
void setRandomHostValues (PluginProcessor& p, juce::Random& random)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

// Switches and choices hold discrete steps; a host value between steps is what a restore must not
// keep.
bool isSwitchOrChoice (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr
           || dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
}
} // namespace

TEST (StateRestore, RandomHostValuesBeforeARestoreLeaveEveryParameterExactlyAsStored)
{
    // Restored over any host values, every parameter reads as it does in a fresh instance restored
    // from the same state, and every switch and choice holds exactly the stored step.
    PluginProcessor p;
    for (int seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE (seed);
        juce::Random random (seed);

        PluginProcessor source;
        randomise (source, random);
        const auto block = save (source);
        const auto xml = wek::state::readChunk (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);

        PluginProcessor reference;
        restore (reference, block);

        // Four rounds per seed run on the same processor. Odd rounds flush the update first, so
        // the restore meets both pending and already applied host changes.
        for (int round = 0; round < 4; ++round)
        {
            setRandomHostValues (p, random);
            if (round % 2 == 1)
                p.handleUpdateNowIfNeeded();
            restore (p, block);

            for (auto* parameter : p.getParameters())
            {
                const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
                SCOPED_TRACE (id);
                auto* expected = reference.parameters.getParameter (id);
                // The reference is a fresh instance restored from the same block, so the restore's
                // own fix-ups pass as long as both instances agree.
                EXPECT_TRUE (sameBits (parameter->getValue(), expected->getValue()))
                    << "host reads " << parameter->getValue() << ", a fresh restore reads " << expected->getValue();
                EXPECT_TRUE (sameBits (plain (p, id.toRawUTF8()), plain (reference, id.toRawUTF8())));

                // The restore's own fix-ups aside, switches and choices hold the step the state names.
                if (! isSwitchOrChoice (parameter) || id == "unit/display" || id == "scop/clear" || id == "unit/main/refr")
                    continue;
                for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                    if (child->getStringAttribute ("id") == id)
                        EXPECT_EQ (parameter->getValue(), expected->convertTo0to1 ((float) child->getDoubleAttribute ("value")));
            }
        }
    }
}

TEST (StateSave, ASaveInTheSameTurnAsAChangeHoldsThePluginsCorrections)
{
    // No message-loop turn between the change and the save: the save runs the corrections itself.
    PluginProcessor p;
    setPlain (p, "unit/display", 1.0f);      // SPEC MAP: the page and view follow
    setPlain (p, "unit/main/monitor", 1.0f); // refused without REAPER
    const auto block = save (p);

    PluginProcessor reloaded;
    restore (reloaded, block);
    EXPECT_EQ (plain (reloaded, "unit/display"), 1.0f);
    EXPECT_EQ (plain (reloaded, "spec/view"), 1.0f);
    // The view follows the chosen display while the module stays 0.
    EXPECT_EQ (plain (reloaded, "module"), 0.0f);
    EXPECT_EQ (plain (reloaded, "unit/main/monitor"), 0.0f);

    // The live instance agrees with what it saved.
    EXPECT_EQ (plain (p, "spec/view"), 1.0f);
    EXPECT_EQ (plain (p, "unit/main/monitor"), 0.0f);
}
