// The REAPER side of the processor's offline bridge, through the fake REAPER API: the take
// catalogues of the own-track and selected-track bridges become the processor's sources, track
// number and name, and host-file requests.

#include "AraTestSupport.h"
#include "ProcessorTestAccess.h"
#include "../reaper/ReaperTestHarness.h"
#include "offline/DocumentController.h"
#include "offline/PlaybackRenderer.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using wek::offline::SourceChoice;
using wek::platform::ForegroundWindow;
using wek::test::FakeReaperHost;
using wek::test::makeSource;

namespace
{
/** A REAPER project: the plug-in sits on "Drums" (track 2, one item with two takes); "Bass" (track
    5, one item with one take) is selected. */
struct ReaperProject
{
    ReaperProject()
    {
        auto& drums = reaper.addTrack ("drums", "Drums", 2.0);
        auto& item = drums.addItem ("d0", 0.0, 1.0);
        item.addTake ("d0-take0", makeSource (48000.0, 2, 4800, "/audio/d0.wav"));
        item.addTake ("d0-take1", makeSource (48000.0, 2, 4800, "/audio/d1.wav"));
        auto& bass = reaper.addTrack ("bass", "Bass", 5.0);
        bass.addItem ("b0", 2.0, 1.0).addTake ("b0-take0", makeSource (44100.0, 2, 4410, "/audio/b0.wav"));
        reaper.ownTrack = &drums;
        reaper.selectedTrack = &bass;
    }

    FakeReaperHost reaper;
    ForegroundWindow::ScopedScenario foreground { ForegroundWindow::Owner::thisProcess };
};

std::vector<juce::String> takeIds (const std::vector<SourceChoice>& choices)
{
    std::vector<juce::String> ids;
    for (const auto& choice : choices)
        ids.push_back (choice.takeId);
    return ids;
}

bool isOn (PluginProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load() >= 0.5f; }

const std::vector<juce::String> drumTakes { "REAPER:d0-take0", "REAPER:d0-take1" };
const std::vector<juce::String> bassTakes { "REAPER:b0-take0" };
} // namespace

TEST (ProcessorOfflineReaper, MonitorLocationSwitchesBetweenTheOwnAndTheSelectedTrack)
{
    ReaperProject project;
    PluginProcessor processor;
    processor.setIHostApplication (&project.reaper);
    ASSERT_TRUE (processor.isReaperPresent());

    processor.setOfflineMode (true);
    ASSERT_TRUE (processor.isOfflineModeActive());
    EXPECT_EQ (takeIds (processor.getSourceChoices()), drumTakes);
    EXPECT_EQ (processor.getOfflineTrackName(), "Drums");
    EXPECT_EQ (processor.getOfflineTrackNumber(), 2);

    processor.offlineRefreshRequested = false;
    processor.setOfflineMonitorLocation (true);
    EXPECT_TRUE (isOn (processor, "unit/main/monitor")) << "the parameter follows";
    EXPECT_TRUE (processor.offlineMonitorLocation.load());
    EXPECT_EQ (takeIds (processor.getSourceChoices()), bassTakes);
    EXPECT_EQ (processor.getOfflineTrackName(), "Bass");
    EXPECT_EQ (processor.getOfflineTrackNumber(), 5);
    EXPECT_TRUE (processor.offlineRefreshRequested.load()) << "the next request is forced";

    // The request reads the selected track's takes through their files.
    processor.requestOfflineAnalysis (64, false, false, 2);
    const auto request = PluginProcessorTestAccess::hostFileWorker (processor).getCurrentRequest();
    ASSERT_NE (request.generation, 0u);
    EXPECT_TRUE (request.hostFile);
    EXPECT_EQ (takeIds (request.sources), bassTakes);
    EXPECT_FALSE (processor.offlineRefreshRequested.load());

    // Setting the same location again changes nothing; switching back returns to the own track.
    processor.setOfflineMonitorLocation (true);
    EXPECT_FALSE (processor.offlineRefreshRequested.load());
    processor.setOfflineMonitorLocation (false);
    EXPECT_FALSE (isOn (processor, "unit/main/monitor"));
    EXPECT_EQ (takeIds (processor.getSourceChoices()), drumTakes);
    EXPECT_EQ (processor.getOfflineTrackName(), "Drums");
    EXPECT_EQ (processor.getOfflineTrackNumber(), 2);
}

TEST (ProcessorOfflineReaper, KeepSecondTakeRefreshesOnlyInOfflineMode)
{
    ReaperProject project;
    PluginProcessor processor;
    processor.setIHostApplication (&project.reaper);

    // Outside offline mode the option is stored but nothing is refreshed.
    processor.setOfflineKeepSecondTake (true);
    EXPECT_TRUE (isOn (processor, "unit/main/kst"));
    EXPECT_FALSE (processor.offlineRefreshRequested.load());
    processor.setOfflineKeepSecondTake (false);

    processor.setOfflineMode (true);
    auto& worker = PluginProcessorTestAccess::hostFileWorker (processor);
    processor.requestOfflineAnalysis (64, false, false, 2);
    const auto first = worker.getCurrentRequest();
    EXPECT_EQ (first.takeSlot, 1);

    // A new take in REAPER reaches the sources only through the refresh the option runs.
    project.reaper.ownTrack->items[0]->addTake ("d0-take2", makeSource (48000.0, 2, 4800));
    project.reaper.ownTrack->items[0]->activeTake = 1;
    project.reaper.touch();
    processor.setOfflineKeepSecondTake (true);
    EXPECT_TRUE (isOn (processor, "unit/main/kst"));
    EXPECT_TRUE (processor.offlineRefreshRequested.load());
    processor.requestOfflineAnalysis (64, false, false, 2);
    const auto second = worker.getCurrentRequest();
    EXPECT_EQ (second.takeSlot, 2);
    EXPECT_NE (second.generation, first.generation);
    ASSERT_EQ (second.sources.size(), 2u) << "the first two takes of the item";
    EXPECT_FALSE (second.sources[0].usable) << "host-file requests carry no active take";

    // The same option again is no change and forces nothing.
    processor.setOfflineKeepSecondTake (true);
    EXPECT_FALSE (processor.offlineRefreshRequested.load());
}

TEST (ProcessorOfflineReaper, ReaperTakesComeBeforeTheDocumentsRegions)
{
    wek::ara::TestHost host { createARAFactory() };
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
    auto* region = host.addPlaybackRegion (host.addAudioModification (source, "mod"), host.addRegionSequence ("Vocals", 0), 0.0, 0.05);
    ReaperProject project;
    PluginProcessor processor;
    host.bind (processor, ARA::kARAPlaybackRendererRole);
    processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>()->addPlaybackRegion (region);

    // Before REAPER answers, the document's regions are the sources.
    processor.setOfflineMode (true);
    EXPECT_EQ (takeIds (processor.getSourceChoices()), std::vector<juce::String> { "MOD:mod" });
    EXPECT_EQ (processor.getOfflineTrackName(), "Vocals");

    // Once the own track's catalogue is built, REAPER's takes win, read through their files.
    processor.setIHostApplication (&project.reaper);
    processor.refreshOfflineAnalysis();
    EXPECT_EQ (takeIds (processor.getSourceChoices()), drumTakes);
    EXPECT_EQ (processor.getOfflineTrackName(), "Drums");
    processor.requestOfflineAnalysis (64, false, false, 2);
    EXPECT_NE (PluginProcessorTestAccess::hostFileWorker (processor).getCurrentRequest().generation, 0u);
    EXPECT_EQ (processor.getPlaybackRenderer<wek::offline::PlaybackRenderer>()->worker.getCurrentRequest().generation, 0u);

    // The selected track's catalogue comes first while the monitor location asks for it.
    processor.setOfflineMonitorLocation (true);
    EXPECT_EQ (takeIds (processor.getSourceChoices()), bassTakes);
    EXPECT_EQ (processor.getOfflineTrackName(), "Bass");
}

TEST (ProcessorOfflineReaper, BothBridgesPollTheProjectTenTimesASecond)
{
    ReaperProject project;
    PluginProcessor processor;
    processor.setIHostApplication (&project.reaper);
    processor.setOfflineMode (true);
    processor.setOfflineMonitorLocation (true);

    // Every poll reads the project's change count; only the selected-track bridge asks for the
    // selected track.
    const auto polls = [&] { return project.reaper.lookups ("GetProjectStateChangeCount"); };
    const auto selectedPolls = [&] { return project.reaper.lookups ("GetSelectedTrack2"); };
    struct Counts { int own, selected; };
    const auto pollsSince = [&] (int pollsBefore, int selectedBefore)
    {
        const auto selected = selectedPolls() - selectedBefore;
        return Counts { polls() - pollsBefore - selected, selected };
    };

    // The schedule, free of any clock: the polls run on the processor's message tick, so its
    // period times the ticks a poll takes is each bridge's poll period.
    {
        const auto pollsBefore = polls(), selectedBefore = selectedPolls();
        constexpr int ticks = 100;
        for (int i = 0; i < ticks; ++i)
            PluginProcessorTestAccess::runMessageTick (processor);
        const auto counts = pollsSince (pollsBefore, selectedBefore);
        const auto tickMs = PluginProcessorTestAccess::messageTickPeriodMs (processor);
        ASSERT_GT (counts.own, 0);
        ASSERT_GT (counts.selected, 0);
        EXPECT_DOUBLE_EQ (ticks * tickMs / (double) counts.own, 100.0) << "own-track poll period in ms";
        EXPECT_DOUBLE_EQ (ticks * tickMs / (double) counts.selected, 100.0) << "selected-track poll period in ms";
    }

    // The running timer drives them: wanted polls of each bridge arrive (within a bound a busy
    // machine meets), and no sooner than the schedule allows. The timer is never early, but its
    // tick may be handled late, the first one counted too: so the polls span at least half the
    // (wanted - 1) x 100 ms the schedule gives them (at 50 Hz they would take a fifth).
    const auto pollsBefore = polls(), selectedBefore = selectedPolls();
    constexpr int wanted = 20;
    constexpr double leastMs = 0.5 * (wanted - 1) * 100.0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto counts = pollsSince (pollsBefore, selectedBefore);
    while ((counts.own < wanted || counts.selected < wanted) && juce::Time::getMillisecondCounterHiRes() - start < 30000.0)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        counts = pollsSince (pollsBefore, selectedBefore);
    }
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (counts.own, wanted);
    EXPECT_GE (counts.selected, wanted);
    EXPECT_GE (elapsedMs, leastMs) << counts.own << " and " << counts.selected << " polls";
}
