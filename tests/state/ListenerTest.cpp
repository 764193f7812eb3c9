#include "state/ProcessorTestAccess.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace wek::test;

TEST (AsyncUpdate, DisplayChoiceDrivesModuleAndView)
{
    struct Case { int display; float module, view; };
    // From module 3 (SCOP) and view FREQ.
    const std::array<Case, 5> cases { { { 0, 0, 0 }, { 1, 0, 1 }, { 2, 1, 0 }, { 3, 2, 0 }, { 4, 3, 0 } } };
    for (const auto c : cases)
    {
        SCOPED_TRACE (c.display);
        PluginProcessor p;
        setPlain (p, "module", 3.0f);
        p.handleUpdateNowIfNeeded();

        setPlain (p, "unit/display", (float) c.display);
        EXPECT_EQ (p.pendingDisplayChoice.load(), c.display == 4 ? -1 : c.display);
        p.handleUpdateNowIfNeeded();
        EXPECT_EQ (plain (p, "module"), c.module);
        EXPECT_EQ (plain (p, "spec/view"), c.view);
        EXPECT_EQ (p.getDisplayChoiceIndex(), c.display);
    }
}

// The editor mirrors the page into "unit/display"; a host that hands an older mirrored value
// back after the page moved on (the framework's VST3 host does, from its parameter cache) must
// not move the page back. The same value later, or any other value, is the user's choice.
TEST (AsyncUpdate, AStaleMirroredDisplayValueDoesNotMoveThePageBack)
{
    PluginProcessor p;
    setPlain (p, "module", 3.0f);
    p.mirrorDisplayChoice (4); // SCOP
    setPlain (p, "module", 0.0f);
    p.mirrorDisplayChoice (0); // the host moved the page to SPEC FREQ

    setPlain (p, "unit/display", 4.0f); // the old SCOP coming back
    EXPECT_EQ (p.pendingDisplayChoice.load(), -1);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (plain (p, "module"), 0.0f);

    setPlain (p, "unit/display", 3.0f); // LVLS was never mirrored: a choice
    EXPECT_EQ (p.pendingDisplayChoice.load(), 3);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (plain (p, "module"), 2.0f);

    // Long after another mirrored value replaced it, the old value is a choice again.
    p.mirrorDisplayChoice (3);
    p.mirroredDisplayReplacedMs[0].store (juce::Time::getMillisecondCounter() - PluginProcessor::staleDisplayEchoMs - 1);
    setPlain (p, "unit/display", 0.0f);
    EXPECT_EQ (p.pendingDisplayChoice.load(), 0);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (plain (p, "module"), 0.0f);
}

// A host that was told several pages in a row may hand any of them back, late and in its own
// order: none of them moves the page from the one mirrored last.
TEST (AsyncUpdate, AnyRecentlyMirroredDisplayValueHandedBackLateIsStale)
{
    PluginProcessor p;
    for (const int page : { 0, 1, 2, 3 })
    {
        setPlain (p, "module", (float) page);
        p.mirrorDisplayChoice (page == 0 ? 0 : page + 1); // SPEC FREQ, CORR, LVLS, SCOP
    }
    p.handleUpdateNowIfNeeded();
    ASSERT_EQ (plain (p, "module"), 3.0f);

    for (const int echo : { 2, 0, 3 })
    {
        SCOPED_TRACE (echo);
        setPlain (p, "unit/display", (float) echo);
        EXPECT_EQ (p.pendingDisplayChoice.load(), -1);
        p.handleUpdateNowIfNeeded();
        EXPECT_EQ (plain (p, "module"), 3.0f) << "the page moved back to a value mirrored before";
    }
}

TEST (AsyncUpdate, ModuleAndCorrelationModeRaiseEngineRequests)
{
    PluginProcessor p;
    setPlain (p, "module", 2.0f);
    EXPECT_FALSE (p.specProcessor.newPassRequested.load());
    setPlain (p, "module", 0.0f);
    EXPECT_TRUE (p.specProcessor.newPassRequested.load());

    EXPECT_FALSE (p.corrProcessor.resetRequested.load());
    setPlain (p, "corr/mode", 2.0f);
    EXPECT_TRUE (p.corrProcessor.resetRequested.load());
    EXPECT_TRUE (p.constrainCorrRequested.load());
    p.handleUpdateNowIfNeeded();
    EXPECT_FALSE (p.constrainCorrRequested.load());
}

TEST (AsyncUpdate, MomentaryButtonsActOnceAndReturnToZero)
{
    PluginProcessor p;
    setPlain (p, "scop/clear", 0.0f);
    EXPECT_EQ (p.scopRequests.load(), 0u);

    setPlain (p, "scop/clear", 1.0f);
    setPlain (p, "unit/main/refr", 1.0f);
    EXPECT_EQ (p.scopRequests.load(), 4u);
    EXPECT_EQ (p.mainRequests.load(), 4u);
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (p.scopClearCounter.load(), 1u);
    EXPECT_EQ (plain (p, "scop/clear"), 0.0f);
    EXPECT_EQ (plain (p, "unit/main/refr"), 0.0f);
    EXPECT_FALSE (p.offlineRefreshRequested.load()); // outside offline mode a refresh only resets the button

    // The resets post one more update that changes nothing.
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (p.scopClearCounter.load(), 1u);
}

TEST (AsyncUpdate, RunsItsStepsInOrderAndEndsWithTheHostNotification)
{
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/opacity");
    p.handleUpdateNowIfNeeded();

    RecordingHost host;
    p.addListener (&host);

    // Requests for every step, recorded by the listener without being carried out.
    const auto index = [&] (const char* id) { return parameter (p, id).getParameterIndex(); };
    parameter (p, "scop/equal-height").setValue (1.0f);
    PluginProcessorTestAccess::valueChanged (p, index ("scop/equal-height"), 1.0f);
    parameter (p, "scop/clear").setValue (1.0f);
    PluginProcessorTestAccess::valueChanged (p, index ("scop/clear"), 1.0f);
    parameter (p, "unit/main/refr").setValue (1.0f);
    PluginProcessorTestAccess::valueChanged (p, index ("unit/main/refr"), 1.0f);
    PluginProcessorTestAccess::valueChanged (p, index ("unit/display"), 0.25f);
    // A slot value from the audio thread waits for the update (on the message thread any change
    // above would have synchronised the slots at once).
    std::thread ([&] { PluginProcessorTestAccess::valueChanged (p, index ("host_slot_01"), 0.5f); }).join();
    host.clear();

    p.handleUpdateNowIfNeeded();

    std::vector<int> order;
    for (const auto& e : host.events)
        if (e.kind == RecordingHost::Event::value || e.kind == RecordingHost::Event::stateChanged)
            if (order.empty() || order.back() != e.index)
                order.push_back (e.index);

    // Slot mirroring, then the scope requests, then the main requests, then the display choice
    // (view before module), and last the host's display update.
    const std::vector<int> expected { index ("scop/opacity"), index ("host_slot_01"), index ("scop/clear"),
                                      index ("unit/main/refr"), index ("spec/view"), -1 };
    EXPECT_EQ (order, expected);
    EXPECT_NEAR (plain (p, "scop/opacity"), 55.0f, 0.5f);
    for (int band = 0; band < 6; ++band)
        EXPECT_NEAR (p.getScopBandHeightWeights()[(size_t) band], 1.0f / 6.0f, 1.0e-6f);
    p.removeListener (&host);
}

TEST (Listener, StateChangeCounterMovesOnParameterAndRootPropertyChanges)
{
    PluginProcessor p;
    auto before = p.stateChangeCounter.load();
    setPlain (p, "scop/opacity", 20.0f);
    EXPECT_GT (p.stateChangeCounter.load(), before);

    before = p.stateChangeCounter.load();
    p.parameters.state.setProperty ("wek.settings.anything", 3, nullptr);
    EXPECT_EQ (p.stateChangeCounter.load(), before + 1);

    before = p.stateChangeCounter.load();
    p.parameters.state.getChild (0).setProperty ("other", 1, nullptr); // not the root
    EXPECT_EQ (p.stateChangeCounter.load(), before);
}

TEST (Listener, NonFiniteValuesNeverReachAParameter)
{
    PluginProcessor p;
    setPlain (p, "scop/time", 400.0f);
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        parameter (p, "scop/time").setValueNotifyingHost (bad);
        EXPECT_FLOAT_EQ (plain (p, "scop/time"), 400.0f);
        EXPECT_TRUE (std::isfinite (parameter (p, "scop/time").getValue()));

        const auto fromText = parameter (p, "scop/opacity").getValueForText ("nan");
        parameter (p, "scop/opacity").setValueNotifyingHost (fromText);
        EXPECT_TRUE (std::isfinite (plain (p, "scop/opacity")));
    }
}

TEST (Listener, TheHostLastHearsTheValueAParameterHoldsAfterANonFiniteSet)
{
    PluginProcessor p;
    RecordingHost host;
    p.addListener (&host);

    for (const char* id : { "scop/time", "spec/freq/fft-size", "scop/equal-height", "host_slot_03" })
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (juce::String (id) + " " + juce::String (bad));
            auto& target = parameter (p, id);
            const auto index = target.getParameterIndex();
            const auto held = target.getValue();

            // The last word the host has, at once and after the asynchronous update, is the held value.

            host.clear();
            target.setValueNotifyingHost (bad);
            EXPECT_EQ (target.getValue(), held);
            EXPECT_EQ (host.lastValue (index), held);
            p.handleUpdateNowIfNeeded();
            EXPECT_EQ (host.lastValue (index), held);
            EXPECT_EQ (target.getValue(), held);

            // From another thread (host automation) the held value follows with the update.
            host.clear();
            std::thread automation ([&] { target.setValueNotifyingHost (bad); });
            automation.join();
            p.handleUpdateNowIfNeeded();
            EXPECT_EQ (host.lastValue (index), held);
            EXPECT_EQ (target.getValue(), held);
        }
    p.removeListener (&host);
}

TEST (Listener, WorkLeftByTheAudioThreadIsCarriedOutByTheMessageLoopAlone)
{
    // Nobody drives the update by hand here: only the processor's own timer can turn what the
    // audio thread left into the asynchronous update.
    PluginProcessor p;
    p.hostSlots->assign (4, "scop/opacity");
    p.handleUpdateNowIfNeeded();

    std::thread audio ([&]
    {
        setPlain (p, "unit/display", 3.0f);                            // LVLS
        parameter (p, "host_slot_05").setValueNotifyingHost (0.5f);    // 55 on 10..100
    });
    audio.join();

    for (int waited = 0; waited < 2000 && (plain (p, "module") != 2.0f || plain (p, "scop/opacity") != 55.0f); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (plain (p, "module"), 2.0f);
    EXPECT_EQ (plain (p, "scop/opacity"), 55.0f);
    EXPECT_FALSE (PluginProcessorTestAccess::deferredUpdateRequested (p));
}

TEST (Listener, OffTheMessageThreadItNeitherAllocatesNorWaits)
{
    if (! AudioThreadGuard::available())
        GTEST_SKIP() << "the allocation and lock hooks are off in sanitizer builds";

    PluginProcessor p;
    p.hostSlots->assign (4, "scop/time");
    p.handleUpdateNowIfNeeded();

    const auto index = [&] (const char* id) { return parameter (p, id).getParameterIndex(); };
    const std::array<const char*, 9> ids { "unit/display", "corr/mode", "module", "unit/main/monitor", "scop/clear",
                                           "scop/equal-height", "host_slot_05", "scop/time", "spec/freq/slope" };

    // A value the message thread told the host before a restore, handed back after it, is refused.
    auto& dock = parameter (p, "unit/main/dock-count");
    const auto saved = save (p);
    setPlain (p, "unit/main/dock-count", 12.0f);
    const auto told = dock.getValue();
    restore (p, saved);

    std::thread audio ([&]
    {
        EXPECT_REALTIME_SAFE (PluginProcessorTestAccess::valueChanged (p, dock.getParameterIndex(), told));
        for (const auto* id : ids)
        {
            SCOPED_TRACE (id);
            const auto i = index (id);
            EXPECT_REALTIME_SAFE (PluginProcessorTestAccess::valueChanged (p, i, 0.75f));
            EXPECT_REALTIME_SAFE (PluginProcessorTestAccess::gestureChanged (p, i, true));
            EXPECT_REALTIME_SAFE (PluginProcessorTestAccess::gestureChanged (p, i, false));
        }
    });
    audio.join();

    // The message thread picks up what the audio thread left.
    EXPECT_TRUE (PluginProcessorTestAccess::deferredUpdateRequested (p));
    p.handleUpdateNowIfNeeded();
    EXPECT_FALSE (PluginProcessorTestAccess::deferredUpdateRequested (p));
    EXPECT_NEAR (parameter (p, "scop/time").getValue(), 0.75f, 1.0e-3f);
}

TEST (Listener, AValueToldBeforeARestoreThatTheHostHandsBackAfterItIsRefused)
{
    // A host that queues what the plug-in tells it off its own message thread (the framework's VST3
    // host does) hands a value back later, possibly after a restore it ran in between. The first
    // value the host hands over after the restore is refused when it is one told before it: not
    // only the last, since the framework's VST3 wrapper passes on no change made while the host is
    // inside its state call, and the host may still hold an earlier one.
    struct Case
    {
        const char* name;
        const char* id;
        float toldPlain;
        float laterPlain;        // told after it, before the restore (0: nothing)
        bool hostMovesFirst;     // the host's own different value comes before the old one
        bool toldAgainAfter;     // the message thread tells the host the old value again after the restore
        bool refused;
    };
    const std::array<Case, 7> cases { {
        { "continuous, handed back", "scop/time", 500.0f, 0.0f, false, false, true },
        { "stepped, handed back", "unit/main/dock-count", 12.0f, 0.0f, false, false, true },
        { "continuous, an earlier value handed back", "scop/time", 500.0f, 250.0f, false, false, true },
        { "stepped, an earlier value handed back", "unit/main/dock-count", 12.0f, 9.0f, false, false, true },
        { "the host moved it first", "scop/time", 500.0f, 0.0f, true, false, false },
        { "told again after the restore", "unit/main/dock-count", 12.0f, 0.0f, false, true, false },
        { "a slot, handed back", "host_slot_01", 0.0f, 0.0f, false, false, true },
    } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor p;
        p.hostSlots->assign (0, "scop/overall-full");
        p.handleUpdateNowIfNeeded();
        RecordingHost host;
        p.addListener (&host);

        auto& target = parameter (p, c.id);
        const auto index = target.getParameterIndex();
        const auto saved = save (p);
        const auto restored = target.getValue();

        // The message thread tells the host a new value, then the saved state comes back.
        if (juce::String (c.id).startsWith ("host_slot_"))
            target.setValueNotifyingHost (1.0f);
        else
            setPlain (p, c.id, c.toldPlain);
        p.handleUpdateNowIfNeeded();
        const auto told = target.getValue();
        ASSERT_NE (told, restored);
        if (c.laterPlain > 0.0f)
        {
            setPlain (p, c.id, c.laterPlain);
            p.handleUpdateNowIfNeeded();
            ASSERT_NE (target.getValue(), told);
            ASSERT_NE (target.getValue(), restored);
        }
        restore (p, saved);
        ASSERT_EQ (target.getValue(), restored);

        if (c.toldAgainAfter)
        {
            target.setValueNotifyingHost (told);
            p.handleUpdateNowIfNeeded();
            target.setValueNotifyingHost (restored);
            p.handleUpdateNowIfNeeded();
        }
        if (c.hostMovesFirst)
        {
            std::thread hostMoves ([&] { target.setValueNotifyingHost (0.25f); });
            hostMoves.join();
            p.handleUpdateNowIfNeeded();
        }
        const auto before = target.getValue();

        host.clear();
        std::thread handBack ([&] { target.setValueNotifyingHost (told); });
        handBack.join();
        p.handleUpdateNowIfNeeded();

        if (c.refused)
        {
            EXPECT_EQ (target.getValue(), before);
            EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), target.convertFrom0to1 (before));
            EXPECT_EQ (host.lastValue (index), before) << "the host last hears the value the parameter holds";
            EXPECT_TRUE (save (p) == saved) << "the plug-in saves the restored state";

            // Only the first value after the restore can be the old one: the same value sent again
            // is the host's own.
            std::thread again ([&] { target.setValueNotifyingHost (told); });
            again.join();
            p.handleUpdateNowIfNeeded();
        }
        EXPECT_EQ (target.getValue(), told);
        p.removeListener (&host);
    }
}

// A host thread handing a value back stores it before the notification that refuses it puts the
// restored value back. The message thread, running in between, passes on only values the plug-in
// holds: a slot does not follow its target to the refused value, and the value told to the host
// as held is the restored one.
TEST (Listener, ARefusedValueIsNotPassedOnBeforeItIsPutBack)
{
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/time");
    p.handleUpdateNowIfNeeded();
    auto& time = parameter (p, "scop/time");
    auto& slot = parameter (p, "host_slot_01");
    const auto saved = save (p);
    const auto restored = time.getValue();
    setPlain (p, "scop/time", 500.0f);
    p.handleUpdateNowIfNeeded();
    const auto told = time.getValue();
    ASSERT_NE (told, restored);
    restore (p, saved);
    ASSERT_EQ (slot.getValue(), restored);

    RecordingHost host;
    p.addListener (&host);
    std::thread store ([&] { time.setValue (told); });
    store.join();
    p.hostSlots->sync();
    PluginProcessorTestAccess::tellHeldValue (p, time);
    // The host does not hear back the value it hands over itself.
    p.removeListener (&host);
    std::thread notify ([&] { time.sendValueChangedMessageToListeners (told); });
    notify.join();
    p.addListener (&host);
    for (int tick = 0; tick < 3; ++tick)
        p.handleUpdateNowIfNeeded();
    p.removeListener (&host);

    EXPECT_EQ (time.getValue(), restored);
    EXPECT_EQ (slot.getValue(), restored);
    for (const auto* heard : { &time, &slot })
    {
        const auto index = heard->getParameterIndex();
        for (const auto& event : host.events)
            EXPECT_FALSE (event.kind == RecordingHost::Event::value && event.index == index && event.newValue == told)
                << heard->getName (64) << ": the host heard the refused value";
    }
    EXPECT_EQ (host.lastValue (time.getParameterIndex()), restored) << "the host last hears the value the parameter holds";
}

TEST (Listener, AValueToldBeforeARestoreIsTakenWhenTheHostHandsItBackLongAfter)
{
    PluginProcessor p;
    auto& target = parameter (p, "scop/time");
    const auto saved = save (p);
    setPlain (p, "scop/time", 500.0f);
    p.handleUpdateNowIfNeeded();
    const auto told = target.getValue();
    restore (p, saved);

    std::this_thread::sleep_for (std::chrono::milliseconds (PluginProcessor::staleRestoreEchoMs + 100));
    std::thread handBack ([&] { target.setValueNotifyingHost (told); });
    handBack.join();
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (target.getValue(), told);
}

TEST (RestoreConcurrency, HostValuesArriveWhileTheMessageThreadTellsValuesAndRestores)
{
    // The host's automation thread keeps handing over values of a stepped parameter, a slot and
    // its target while the message thread tells the host its own values and restores the saved
    // state; once the host stops, a restore leaves exactly the saved state.
    PluginProcessor p;
    p.hostSlots->assign (0, "scop/time");
    p.handleUpdateNowIfNeeded();
    const auto saved = save (p);
    auto& dock = parameter (p, "unit/main/dock-count");
    auto& slot = parameter (p, "host_slot_01");
    auto& time = parameter (p, "scop/time");

    std::atomic<bool> stop { false };
    std::thread automation ([&]
    {
        juce::Random random (5);
        while (! stop.load())
            for (auto* target : { &dock, &slot, &time })
                target->setValueNotifyingHost (random.nextFloat());
    });
    for (int i = 0; i < 300; ++i)
    {
        setPlain (p, "unit/main/dock-count", (float) (1 + i % 16));
        setPlain (p, "scop/time", (float) (100 + 10 * i));
        p.handleUpdateNowIfNeeded();
        restore (p, saved);
    }
    stop.store (true);
    automation.join();

    restore (p, saved);
    p.handleUpdateNowIfNeeded();
    EXPECT_TRUE (save (p) == saved);
    EXPECT_EQ (slot.getValue(), time.getValue());
}

TEST (Listener, TellingTheHostAHeldValueNeverTakesBackANewerHostValue)
{
    // The host's automation thread moves a stepped parameter between two values that lie between
    // its steps, and each time the message thread tells the host the step the parameter holds. The
    // parameter holds the step of the host's latest value, whenever the automation looks: telling
    // the host must not write back a step it read before the host's newer value arrived.
    PluginProcessor p;
    auto& time = parameter (p, "scop/time");
    const std::array<float, 2> hostValues { 0.25f, 0.75f };
    std::array<float, 2> steps {};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        time.setValueNotifyingHost (hostValues[i]);
        p.handleUpdateNowIfNeeded();
        steps[i] = time.getValue();
        ASSERT_GT (std::abs (steps[i] - hostValues[i]), 1.0e-5f) << "the value lies on a step";
    }

    std::atomic<bool> done { false };
    int takenBack = 0;
    std::thread automation ([&]
    {
        juce::Random random (7);
        for (int move = 0; move < 50000; ++move)
        {
            const auto i = (size_t) (move % 2);
            time.setValueNotifyingHost (hostValues[i]);
            // A moment of varying length in which the message thread may tell the host: a spin,
            // not a yield, so that a busy machine stretches it no further than it stretches the
            // thread.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (random.nextInt (50));
            while (std::chrono::steady_clock::now() < until) {}
            takenBack += time.getValue() != steps[i] ? 1 : 0;
        }
        done.store (true);
    });
    while (! done.load())
        p.handleUpdateNowIfNeeded();
    automation.join();

    EXPECT_EQ (takenBack, 0) << "of 50000 host values";
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (time.getValue(), steps[1]);
}
