#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wek::test;

// Tearing the processor down while the host and the user hold gestures open: HostSlots ends the
// gestures it opened, and the listener calls that causes reach no half-destroyed HostSlots.
TEST (HostSlotsLifetime, TeardownWithOpenGesturesEndsThemOnce)
{
    RecordingHost host;
    int slotIndex = -1, targetIndex = -1, pendingSlotIndex = -1, pendingTargetIndex = -1;
    {
        auto p = std::make_unique<PluginProcessor>();
        p->hostSlots->assign (0, "scop/opacity");
        p->hostSlots->assign (1, "scop/time");
        p->addListener (&host);

        slotIndex = parameter (*p, "host_slot_01").getParameterIndex();
        targetIndex = parameter (*p, "scop/opacity").getParameterIndex();
        pendingSlotIndex = parameter (*p, "host_slot_02").getParameterIndex();
        pendingTargetIndex = parameter (*p, "scop/time").getParameterIndex();

        parameter (*p, "host_slot_01").beginChangeGesture(); // opens one on the target
        parameter (*p, "scop/time").beginChangeGesture();     // opens one on slot 2
        ASSERT_EQ (host.count (RecordingHost::Event::begin, targetIndex), 1);
        ASSERT_EQ (host.count (RecordingHost::Event::begin, pendingSlotIndex), 1);

        p->removeListener (&host);
        p->addListener (&host); // still registered while the processor goes
        host.clear();
        p.reset();
    }

    EXPECT_EQ (host.count (RecordingHost::Event::end, targetIndex), 1);
    EXPECT_EQ (host.count (RecordingHost::Event::end, pendingSlotIndex), 1);
    // What the host and the user opened themselves is theirs to end.
    EXPECT_EQ (host.count (RecordingHost::Event::end, slotIndex), 0);
    EXPECT_EQ (host.count (RecordingHost::Event::end, pendingTargetIndex), 0);
}

TEST (HostSlotsLifetime, RepeatedConstructionAndRestoreLeaveNothingBehind)
{
    juce::MemoryBlock block;
    {
        PluginProcessor source;
        for (int slot = 0; slot < 10; ++slot)
            source.hostSlots->assign (slot, slot % 2 == 0 ? "scop/opacity" : "spec/freq/slope");
        block = save (source);
    }

    for (int round = 0; round < 3; ++round)
    {
        PluginProcessor p;
        restore (p, block);
        parameter (p, "host_slot_01").beginChangeGesture();
        EXPECT_EQ (p.hostSlots->targetId (0), "scop/opacity");
        EXPECT_EQ (p.hostSlots->targetId (1), "spec/freq/slope");
        EXPECT_EQ (p.hostSlots->targetId (2), "");
    }
}
