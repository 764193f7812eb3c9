/*
 * Unit tests of HostSlots, each on its own PluginProcessor. They cover the id, key, letter and
 * name helpers, and assigning, swapping and clearing targets. They check that a slot shows its
 * target's value and that host moves on a slot reach the target snapped to its legal values, with
 * the slot following. They check that values and gestures arriving while the slot lock is busy
 * wait for handleUpdateNowIfNeeded or a save. They also check that gestures are mirrored across
 * slot and target, and that HostSlots closes only the ones it opened.
 */
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace wek::test;

namespace
{
// The state-tree property naming a slot's target; tests write it directly to imitate a state
// change made outside HostSlots.
const juce::Identifier targetKey (int slot) { return HostSlots::key (slot); }

int indexOf (PluginProcessor& p, const char* id) { return parameter (p, id).getParameterIndex(); }

// The slot parameter's normalised value, found through the id HostSlots::id builds.
float slotValue (PluginProcessor& p, int slot) { return parameter (p, HostSlots::id (slot).toRawUTF8()).getValue(); }
} // namespace

TEST (HostSlots, NamingHelpers)
{
    struct Case { int index; const char* id; const char* key; const char* letters; const char* name; };
    // Index is zero-based while id and name are one-based with two digits; letters count in base
    // 26 from AA, so 25 gives AZ, 26 gives BA and 63 = 2 * 26 + 11 gives CL.
    const std::array<Case, 5> cases { {
        { 0, "host_slot_01", "wek.host_slot.01.target", "AA", "01-AA" },
        { 25, "host_slot_26", "wek.host_slot.26.target", "AZ", "26-AZ" },
        { 26, "host_slot_27", "wek.host_slot.27.target", "BA", "27-BA" },
        { 51, "host_slot_52", "wek.host_slot.52.target", "BZ", "52-BZ" },
        { 63, "host_slot_64", "wek.host_slot.64.target", "CL", "64-CL" },
    } };
    PluginProcessor p;
    for (const auto& c : cases)
    {
        EXPECT_EQ (HostSlots::id (c.index), c.id);
        EXPECT_EQ (HostSlots::key (c.index).toString(), c.key);
        EXPECT_EQ (HostSlots::letter (c.index), c.letters);
        EXPECT_EQ (parameter (p, c.id).getName (100), c.name);
    }
}

TEST (HostSlots, MappingShowsTheTargetValueOnTheSlot)
{
    PluginProcessor p;
    // An unassigned slot reports -1 as its target index.
    EXPECT_EQ (p.hostSlots->getTargetIndex (2), -1);
    p.hostSlots->assign (2, "scop/time");

    const auto& time = parameter (p, "scop/time");
    EXPECT_EQ (p.hostSlots->getTargetIndex (2), time.getParameterIndex());
    // The slot takes the target's normalised value as soon as it is assigned; the test expects
    // scop/time to hold 10000 on a fresh processor.
    EXPECT_FLOAT_EQ (slotValue (p, 2), time.convertTo0to1 (10000.0f));
    EXPECT_TRUE (p.hostSlots->assigned ("scop/time"));
    EXPECT_FALSE (p.hostSlots->assigned ("scop/opacity"));
    EXPECT_EQ (p.hostSlots->targetId (2), "scop/time");
    // The display name upper-cases the target id and spaces the slashes: "scop/time" becomes "SCOP
    // / TIME".
    EXPECT_EQ (p.hostSlots->displayName (2), "SCOP / TIME");
}

TEST (HostSlots, InvalidTargetsAreRemovedAndTheSlotReadsZero)
{
    struct Case { const char* name; int slot; const char* target; };
    // Each case must be rejected: the id of another slot, an id with no parameter, a target slot 1
    // already holds (set just below), and an empty string.
    const std::array<Case, 4> cases { {
        { "another slot", 5, "host_slot_02" },
        { "unknown parameter", 6, "no/such/thing" },
        { "taken by a lower slot", 7, "scop/opacity" },
        { "empty", 8, "" },
    } };

    PluginProcessor p;
    p.parameters.state.setProperty (targetKey (1), "scop/opacity", nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The slot is first moved to a nonzero 0.7, so a slot that kept the host's value would
        // fail the zero check below.
        parameter (p, HostSlots::id (c.slot).toRawUTF8()).setValueNotifyingHost (0.7f);
        p.parameters.state.setProperty (targetKey (c.slot), c.target, nullptr);
        // Properties written straight into the state are handled only by the update, so the checks
        // must follow it.
        p.handleUpdateNowIfNeeded();
        EXPECT_EQ (p.hostSlots->targetId (c.slot), "");
        // For the empty target only the cleared mapping is checked, not whether the property was
        // removed.
        if (juce::String (c.target).isNotEmpty())
            EXPECT_FALSE (p.parameters.state.hasProperty (targetKey (c.slot)));
        EXPECT_EQ (p.hostSlots->getTargetIndex (c.slot), -1);
        EXPECT_EQ (slotValue (p, c.slot), 0.0f);
        EXPECT_EQ (p.hostSlots->displayName (c.slot), "");
    }
    // The rejections leave the valid slot 1 mapping alone; out-of-range indices 64 and -1 read as
    // empty.
    EXPECT_EQ (p.hostSlots->targetId (1), "scop/opacity");
    EXPECT_EQ (p.hostSlots->displayName (64), "");
    EXPECT_EQ (p.hostSlots->targetId (-1), "");
}

TEST (HostSlots, AStateNamingInvalidTargetsRestoresEverythingElse)
{
    PluginProcessor source;
    setPlain (source, "scop/opacity", 33.0f);
    source.hostSlots->assign (0, "spec/freq/slope");
    // Raw target attributes are added to a saved state, as an edited or foreign state could carry:
    // a slot id, an unknown id, a duplicate of slot 0's target (the lower slot keeps it) and one
    // valid target.
    auto xml = source.parameters.copyState().createXml();
    xml->setAttribute (HostSlots::key (1).toString(), "host_slot_01");
    xml->setAttribute (HostSlots::key (2).toString(), "missing/param");
    xml->setAttribute (HostSlots::key (3).toString(), "spec/freq/slope");
    xml->setAttribute (HostSlots::key (4).toString(), "scop/time");

    PluginProcessor p;
    restore (p, chunkOf (xml->toString (juce::XmlElement::TextFormat().singleLine())));
    // The bad entries neither stop nor repeat the restore: it is counted once, and opacity 33
    // comes back.
    EXPECT_EQ (p.stateRestoreCounter.load(), 1u);
    EXPECT_FLOAT_EQ (plain (p, "scop/opacity"), 33.0f);
    EXPECT_EQ (p.hostSlots->targetId (0), "spec/freq/slope");
    EXPECT_EQ (p.hostSlots->targetId (1), "");
    EXPECT_EQ (p.hostSlots->targetId (2), "");
    EXPECT_EQ (p.hostSlots->targetId (3), "");
    EXPECT_EQ (p.hostSlots->targetId (4), "scop/time");
    // A rejected target is deleted from the state, not just ignored.
    EXPECT_FALSE (p.parameters.state.hasProperty (HostSlots::key (2)));
}

TEST (HostSlots, HostAutomationMovesTheTargetSnappedToItsLegalValues)
{
    struct Case { const char* target; float slotValue; float expectedTarget; };
    // freq-scale's four choices sit at 0, 1/3, 2/3 and 1, so 0.9 is nearest 1; opacity 0.5 gives
    // 10 + 0.5 * 90 = 55, which is exactly 0.5 again.
    const std::array<Case, 5> cases { {
        { "spec/freq/freq-scale", 0.4f, 1.0f / 3.0f },  // four choices: nearest index 1
        { "spec/freq/freq-scale", 0.9f, 1.0f },
        { "spec/freq/filled", 0.49f, 0.0f },            // booleans switch at one half
        { "spec/freq/filled", 0.5f, 1.0f },
        { "scop/opacity", 0.5f, 0.5f },                 // 10..100 step 1: 55
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.target) + " " + juce::String (c.slotValue));
        PluginProcessor p;
        p.hostSlots->assign (9, c.target);
        parameter (p, "host_slot_10").setValueNotifyingHost (c.slotValue);
        EXPECT_NEAR (parameter (p, c.target).getValue(), c.expectedTarget, 1.0e-6f);
        // After the snap, the slot shows the target's snapped value, not what the host sent.
        EXPECT_NEAR (slotValue (p, 9), parameter (p, c.target).getValue(), 1.0e-7f);
    }
}

TEST (HostSlots, TheHostLastHearsTheSnappedSlotValue)
{
    // A slot on a stepped target snaps while the host's own change is still being delivered; what
    // the host hears last is the value the slot then holds.
    struct Case { const char* target; float slotValue; };
    // Each value lies off its target's grid: for opacity, 0.4949 * 90 + 10 = 54.54 rounds to 55,
    // which is 0.5, off by 0.0051.
    const std::array<Case, 4> cases { {
        { "spec/freq/freq-scale", 0.4f },
        { "spec/freq/filled", 0.3f },
        { "scop/opacity", 0.4949f },
        { "unit/main/dock-count", 0.52f },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        PluginProcessor p;
        p.hostSlots->assign (2, c.target);
        RecordingHost host;
        p.addListener (&host);
        auto& slot = parameter (p, "host_slot_03");
        const auto index = slot.getParameterIndex();

        slot.setValueNotifyingHost (c.slotValue);
        const auto snapped = parameter (p, c.target).getValue();
        // Guards the test itself: a case whose value did not snap would prove nothing.
        ASSERT_GT (std::abs (snapped - c.slotValue), 1.0e-4f);
        EXPECT_NEAR (slot.getValue(), snapped, 1.0e-7f);
        EXPECT_EQ (host.lastValue (index), slot.getValue());
        p.handleUpdateNowIfNeeded();
        EXPECT_EQ (host.lastValue (index), slot.getValue());

        // Set from another thread, the snap and the host's last word come with the update.
        host.clear();
        // For freq-scale this sends 0.7, which must snap to 2/3 once the update runs.
        std::thread automation ([&] { slot.setValueNotifyingHost (c.slotValue + 0.3f); });
        automation.join();
        p.handleUpdateNowIfNeeded();
        EXPECT_NEAR (slot.getValue(), parameter (p, c.target).getValue(), 1.0e-7f);
        EXPECT_EQ (host.lastValue (index), slot.getValue());
        p.removeListener (&host);
    }
}

TEST (HostSlots, ARefreshKeepsWhatIsPendingForOtherSlots)
{
    // While another thread holds the lock, the host moves slot 1 and ends its gesture on it; then
    // another slot is assigned (a refresh) before the update applies them.
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");
    RecordingHost host;
    p.addListener (&host);
    auto& slot = parameter (p, "host_slot_01");
    // The host's gesture on the slot opens a mirrored one on the target, and the end sent under
    // the busy lock must later close it.
    slot.beginChangeGesture();
    const auto targetIndex = indexOf (p, "scop/opacity");
    ASSERT_EQ (host.count (RecordingHost::Event::begin, targetIndex), 1);

    whileTheSlotLockIsBusy (p, [&]
    {
        slot.setValueNotifyingHost (0.6f);
        slot.endChangeGesture();
    });

    // Assigning, swapping and clearing other slots each rebuild the mappings; none may drop the
    // value and end still pending for slot 0.
    for (const auto change : { 0, 1, 2 })
    {
        switch (change)
        {
            case 0: p.hostSlots->assign (5, "scop/time"); break;
            case 1: p.hostSlots->swap (5, 9); break;
            default: p.hostSlots->clear (9); break;
        }
        EXPECT_EQ (p.hostSlots->targetId (0), "scop/opacity");
    }

    p.handleUpdateNowIfNeeded();
    // The pending 0.6 is applied as 10 + 0.6 * 90 = 64, and its queued end reaches the target
    // exactly once.
    EXPECT_NEAR (plain (p, "scop/opacity"), 64.0f, 1.0e-4f);
    EXPECT_NEAR (slotValue (p, 0), parameter (p, "scop/opacity").getValue(), 1.0e-7f);
    EXPECT_EQ (host.count (RecordingHost::Event::end, targetIndex), 1);
    p.removeListener (&host);
}

TEST (HostSlots, ASaveFromAHostThreadAppliesWhatIsPendingFirst)
{
    // A host value left pending while the lock was busy is in the state that a host thread saves
    // before any update runs; a restored state does not take it over.
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");
    whileTheSlotLockIsBusy (p, [&] { parameter (p, "host_slot_01").setValueNotifyingHost (0.6f); });
    // Opacity still holds 100, so the 0.6 is pending when the save starts.
    ASSERT_NEAR (plain (p, "scop/opacity"), 100.0f, 1.0e-4f);

    juce::MemoryBlock block;
    // A save from a non-message thread applies the pending value first: both the saved state and p
    // read 64.
    std::thread host ([&] { p.getStateInformation (block); });
    host.join();

    PluginProcessor reloaded;
    restore (reloaded, block);
    EXPECT_NEAR (plain (reloaded, "scop/opacity"), 64.0f, 1.0e-4f);
    EXPECT_NEAR (plain (p, "scop/opacity"), 64.0f, 1.0e-4f);

    // Pending before a restore: the restored value holds.
    whileTheSlotLockIsBusy (p, [&] { parameter (p, "host_slot_01").setValueNotifyingHost (0.1f); });
    PluginProcessor fresh;
    fresh.hostSlots->assign (0, "scop/opacity");
    // The pending 0.1, which would give 19, is discarded by the restore, and the restored 100
    // stands.
    restore (p, save (fresh));
    p.handleUpdateNowIfNeeded();
    EXPECT_NEAR (plain (p, "scop/opacity"), 100.0f, 1.0e-4f);
}

TEST (HostSlots, TargetChangesMoveTheSlotAndUnmappedSlotsReturnToZero)
{
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");
    setPlain (p, "scop/opacity", 91.0f);
    // Moving the target moves its slot: 91 appears on slot 0 as the target's own normalised value.
    EXPECT_FLOAT_EQ (slotValue (p, 0), parameter (p, "scop/opacity").convertTo0to1 (91.0f));

    // An unmapped slot ignores host values and stays at zero.
    parameter (p, "host_slot_02").setValueNotifyingHost (0.8f);
    EXPECT_EQ (slotValue (p, 1), 0.0f);
}

TEST (HostSlots, ValuesArrivingWhileTheLockIsBusyAreAppliedLaterLastOneWins)
{
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");

    auto& slot = parameter (p, "host_slot_01");
    whileTheSlotLockIsBusy (p, [&]
    {
        // Two values queue and only the last is applied: 0.6 gives 64, whereas 0.2 would give 28.
        slot.setValueNotifyingHost (0.2f);
        slot.setValueNotifyingHost (0.6f);
        // The begin queues too; once applied it leaves a gesture open on the target, so the later
        // end on the slot produces exactly one end there.
        slot.beginChangeGesture();
        EXPECT_NEAR (plain (p, "scop/opacity"), 100.0f, 1.0e-4f); // not yet
    });
    p.handleUpdateNowIfNeeded();
    EXPECT_NEAR (plain (p, "scop/opacity"), 64.0f, 1.0e-4f);

    RecordingHost host;
    p.addListener (&host);
    slot.endChangeGesture();
    EXPECT_EQ (host.count (RecordingHost::Event::end, indexOf (p, "scop/opacity")), 1);
    p.removeListener (&host);
}

//==============================================================================
TEST (HostSlotGestures, MirroredBothWaysAndPairedExactlyOnce)
{
    PluginProcessor p;
    p.hostSlots->assign (3, "spec/freq/slope");
    RecordingHost host;
    p.addListener (&host);
    // A gesture on the slot gives one begin and one end on each side: the slot's own, and the copy
    // HostSlots mirrors onto the target.
    const auto slotIndex = indexOf (p, "host_slot_04"), targetIndex = indexOf (p, "spec/freq/slope");

    auto& slot = parameter (p, "host_slot_04");
    slot.beginChangeGesture();
    slot.setValueNotifyingHost (0.25f);
    slot.endChangeGesture();
    EXPECT_EQ (host.count (RecordingHost::Event::begin, targetIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::end, targetIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::begin, slotIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::end, slotIndex), 1);

    host.clear();
    auto& target = parameter (p, "spec/freq/slope");
    target.beginChangeGesture();
    target.setValueNotifyingHost (0.75f);
    target.endChangeGesture();
    EXPECT_EQ (host.count (RecordingHost::Event::begin, slotIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::end, slotIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::begin, targetIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::end, targetIndex), 1);
    // The target's 0.75 reaches the slot unchanged.
    EXPECT_NEAR (slotValue (p, 3), 0.75f, 1.0e-6f);

    // A gesture begun on an unmapped slot opens nothing on the other side.
    host.clear();
    parameter (p, "host_slot_05").beginChangeGesture();
    parameter (p, "host_slot_05").endChangeGesture();
    // The only events are the slot's own begin and end.
    EXPECT_EQ (host.events.size(), 2u);
    p.removeListener (&host);
}

TEST (HostSlotGestures, UnmappingClearingAndSwappingCloseWhatWasOpen)
{
    enum class Change { clear, unassign, remap, swap };
    // Each change removes scop/opacity from slot 0: clearing, assigning empty, remapping to
    // scop/time, or swapping with the unmapped slot 10.
    for (const auto change : { Change::clear, Change::unassign, Change::remap, Change::swap })
    {
        SCOPED_TRACE ((int) change);
        PluginProcessor p;
        p.hostSlots->assign (0, "scop/opacity");
        RecordingHost host;
        p.addListener (&host);

        parameter (p, "host_slot_01").beginChangeGesture(); // the host holds a gesture on the slot
        parameter (p, "scop/opacity").beginChangeGesture();  // the user holds one on the target
        const auto targetIndex = indexOf (p, "scop/opacity"), slotIndex = indexOf (p, "host_slot_01");
        // Two begins on each side: the one made directly and the one mirrored from the other side.
        EXPECT_EQ (host.count (RecordingHost::Event::begin, targetIndex), 2);
        EXPECT_EQ (host.count (RecordingHost::Event::begin, slotIndex), 2);

        switch (change)
        {
            case Change::clear: p.hostSlots->clear (0); break;
            case Change::unassign: p.hostSlots->assign (0, {}); break;
            case Change::remap: p.hostSlots->assign (0, "scop/time"); break;
            case Change::swap: p.hostSlots->swap (0, 10); break;
        }
        // Only what HostSlots opened is closed by it: one end on each side.
        EXPECT_EQ (host.count (RecordingHost::Event::end, targetIndex), 1);
        // Each remaining open gesture belongs to the host or the user, which must end it
        // themselves.
        EXPECT_EQ (host.count (RecordingHost::Event::end, slotIndex), 1);
        // After the remap the slot shows scop/time; in every other case it returns to zero.
        EXPECT_EQ (slotValue (p, 0), change == Change::remap ? parameter (p, "scop/time").getValue() : 0.0f);
        p.removeListener (&host);
    }
}

TEST (HostSlots, SwapMovesMappingsAndIgnoresInvalidIndices)
{
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");
    p.hostSlots->assign (1, "scop/time");

    // Swapping exchanges the targets, and each slot's value follows its new target.
    p.hostSlots->swap (0, 1);
    EXPECT_EQ (p.hostSlots->targetId (0), "scop/time");
    EXPECT_EQ (p.hostSlots->targetId (1), "scop/opacity");
    EXPECT_FLOAT_EQ (slotValue (p, 0), parameter (p, "scop/time").getValue());

    // Swapping with an empty slot moves the mapping there, deletes slot 1's state property and
    // returns slot 1 to zero.
    p.hostSlots->swap (1, 20);
    EXPECT_EQ (p.hostSlots->targetId (1), "");
    EXPECT_FALSE (p.parameters.state.hasProperty (HostSlots::key (1)));
    EXPECT_EQ (p.hostSlots->targetId (20), "scop/opacity");
    EXPECT_EQ (slotValue (p, 1), 0.0f);

    const auto before = p.parameters.state.createXml()->toString();
    // Each pair is either the same index twice or contains one index outside 0 to 63, so none of
    // them may touch the state; clearing 64 and -1 may not either.
    for (const auto& pair : std::array<std::pair<int, int>, 5> { { { 0, 0 }, { -1, 3 }, { 3, 64 }, { 64, 64 }, { 20, 99 } } })
    {
        p.hostSlots->swap (pair.first, pair.second);
        EXPECT_EQ (p.parameters.state.createXml()->toString(), before) << pair.first << "," << pair.second;
    }
    p.hostSlots->clear (64);
    p.hostSlots->clear (-1);
    EXPECT_EQ (p.parameters.state.createXml()->toString(), before);
}
