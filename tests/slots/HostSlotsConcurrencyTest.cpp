/*
 * Stress-tests HostSlots against three threads at once. Eight targets are mapped to slots 0 to 7.
 * Two worker threads each make 3000 random moves, some inside gestures: one moves slots and the
 * other moves targets. Meanwhile the main thread swaps slots, moves targets, saves and runs the
 * pending update until both workers finish. Afterwards every mapped slot must equal its target,
 * every unmapped slot must read -1 and zero, and every parameter's gesture begins must balance its
 * ends.
 */
#include "state/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <thread>

using namespace wek::test;

namespace
{
constexpr std::array<const char*, 8> targetIds { "scop/opacity", "scop/time", "spec/freq/slope", "spec/freq/freq-scale",
                                                 "spec/freq/filled", "lvls/peak-rms/rms-window", "corr/phase/avg-time",
                                                 "unit/compensation" };
// Swaps below also draw both indices from 0 to 7, so the mapped set stays exactly slots 0 to 7,
// which the final check relies on.
constexpr int mappedSlots = (int) targetIds.size();
} // namespace

// The host's automation thread, the audio thread and the message thread all touch the slots at
// once: values and gestures on slots and on targets, remapping and swapping on the message
// thread, a save in between. Bounded by iteration counts; ends with every target equal to its slot.
TEST (HostSlotsConcurrency, ThreeThreadsNeitherDeadlockNorLoseUpdates)
{
    PluginProcessor p;
    for (int slot = 0; slot < mappedSlots; ++slot)
        p.hostSlots->assign (slot, targetIds[(size_t) slot]);

    RecordingHost host;
    p.addListener (&host);

    // Counts the two workers still running; each decrements it once on finishing, and the main
    // loop runs until it reaches zero.
    std::atomic<int> running { 2 };
    const auto automation = [&] (int seed, bool onSlots)
    {
        juce::Random random (seed);
        for (int i = 0; i < 3000; ++i)
        {
            const auto slot = random.nextInt (mappedSlots);
            // After a swap, slot i no longer need pair with targetIds[i]; either move must still
            // reach the other side.
            auto& param = onSlots ? parameter (p, HostSlots::id (slot).toRawUTF8()) : parameter (p, targetIds[(size_t) slot]);
            const bool gesture = random.nextInt (4) == 0;
            if (gesture)
                param.beginChangeGesture();
            param.setValueNotifyingHost (random.nextFloat());
            if (gesture)
                param.endChangeGesture();
        }
        running.fetch_sub (1);
    };

    std::thread hostThread (automation, 11, true);
    std::thread audioThread (automation, 23, false);

    juce::Random random (5);
    while (running.load() > 0)
    {
        switch (random.nextInt (4))
        {
            case 0: p.hostSlots->swap (random.nextInt (mappedSlots), random.nextInt (mappedSlots)); break;
            case 1: parameter (p, targetIds[(size_t) random.nextInt (mappedSlots)]).setValueNotifyingHost (random.nextFloat()); break;
            case 2: save (p); break;
            default: break;
        }
        // Runs whatever was left pending because a worker held the lock, so deferred values and
        // gestures are applied while the workers still run.
        p.handleUpdateNowIfNeeded();
    }
    hostThread.join();
    audioThread.join();
    // One more update after the joins, so anything deferred by the last worker moves lands before
    // the checks.
    p.handleUpdateNowIfNeeded();
    p.removeListener (&host);

    for (int slot = 0; slot < HostSlots::numSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto targetIndex = p.hostSlots->getTargetIndex (slot);
        const auto shown = parameter (p, HostSlots::id (slot).toRawUTF8()).getValue();
        if (slot < mappedSlots)
        {
            ASSERT_GE (targetIndex, 0);
            EXPECT_NEAR (shown, p.getParameters()[targetIndex]->getValue(), 1.0e-7f);
        }
        else
        {
            EXPECT_EQ (targetIndex, -1);
            EXPECT_EQ (shown, 0.0f);
        }
    }

    // Every gesture the processor began, on whichever side, was ended.
    std::map<int, int> open;
    // Tallies begins minus ends per parameter index; a nonzero balance names the parameter in the
    // failure message.
    for (const auto& e : host.events)
        if (e.kind == RecordingHost::Event::begin)
            ++open[e.index];
        else if (e.kind == RecordingHost::Event::end)
            --open[e.index];
    for (const auto& [index, balance] : open)
        EXPECT_EQ (balance, 0) << p.getParameters()[index]->getName (100);
}
