#include "AraTestSupport.h"
#include "ClipSession.h"
#include "../osc/OscTestSupport.h"
#include "platform/reaper/FakeReaperHost.h"
#include "offline/DocumentController.h"
#include "offline/EditorView.h"
#include "processor/HostSlots.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using wek::ara::TestHost;
using wek::offline::DocumentController;
using wek::offline::EditorView;
using wek::test::ClipSession;

namespace
{
const juce::Identifier columnsKey ("wek.settings.columns");

constexpr auto rmsWindow = "lvls/peak-rms/rms-window";
} // namespace

TEST (EditorViewClipState, EachClipKeepsItsOwnSettings)
{
    ClipSession s;
    s.setPlain (rmsWindow, 450.0f); // the settings the plug-in had before any clip was selected
    s.view->bindProcessor (s.processor);

    // The first clip keeps the present settings; they become its state at the next flush.
    s.select ({ s.regionA });
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-a");
    EXPECT_EQ (s.plain (rmsWindow), 450.0f);
    EXPECT_TRUE (s.controller().getClipState ("mod-a").isEmpty());

    // A change on clip A is stored at the next tick, and the host hears that the clip changed.
    s.setPlain (rmsWindow, 500.0f);
    s.view->synchroniseClipState();
    EXPECT_FALSE (s.controller().getClipState ("mod-a").isEmpty());
    ASSERT_EQ (s.host.getContentNotices().size(), 1u);
    EXPECT_EQ (s.host.getContentNotices()[0].modification, s.a);
    EXPECT_EQ (s.host.getContentNotices()[0].flags, ARA::ContentUpdateScopes::nothingIsAffected().getFlags());

    // Clip B has no state: the default state (the settings at binding) is loaded.
    s.select ({ s.regionB });
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-b");
    EXPECT_EQ (s.plain (rmsWindow), 450.0f);
    s.setPlain (rmsWindow, 700.0f);

    // Back to A: B's settings are stored on the way, A's come back.
    s.select ({ s.regionA });
    EXPECT_EQ (s.plain (rmsWindow), 500.0f);
    s.select ({ s.regionB });
    EXPECT_EQ (s.plain (rmsWindow), 700.0f);

    // Clips of two modifications select no clip: nothing changes.
    s.select ({ s.regionA, s.regionB });
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-b");
    EXPECT_EQ (s.plain (rmsWindow), 700.0f);

    // An idle tick stores nothing and tells the host nothing.
    const auto notices = s.host.getContentNotices().size();
    s.view->synchroniseClipState();
    s.view->flushClipState (true);
    EXPECT_EQ (s.host.getContentNotices().size(), notices);
}

TEST (EditorViewClipState, BusyDocumentOrUnboundViewSkipsTheTick)
{
    ClipSession s;
    s.host.select (*s.view, { s.regionA });
    s.view->synchroniseClipState();
    EXPECT_TRUE (s.view->getCurrentClipKey().isEmpty()) << "no processor bound";

    s.view->bindProcessor (s.processor);
    s.host.select (*s.view, { s.regionB });
    {
        wek::test::BusyDocument busy (s.controller().getProcessingReadWriteLock());
        s.view->synchroniseClipState();
        EXPECT_EQ (s.view->getCurrentClipKey(), "mod-a");
    }
    s.view->synchroniseClipState();
    EXPECT_EQ (s.view->getCurrentClipKey(), "mod-b");
}

TEST (EditorViewClipState, InsideReaperNoClipStateIsKept)
{
    wek::reaper::FakeReaperHost reaper;
    ClipSession s;
    s.processor.setIHostApplication (&reaper);
    s.view->bindProcessor (s.processor);
    s.select ({ s.regionA });
    s.setPlain (rmsWindow, 900.0f);
    s.select ({ s.regionB });
    EXPECT_TRUE (s.view->getCurrentClipKey().isEmpty());
    EXPECT_TRUE (s.controller().getClipStateKeys().empty());
    EXPECT_EQ (s.plain (rmsWindow), 900.0f);
    s.processor.setIHostApplication (nullptr);
}

TEST (EditorViewClipState, FlushWithoutModelUpdatesStoresButTellsNobody)
{
    ClipSession s;
    s.host.setProvidesModelUpdateController (false);
    s.view->bindProcessor (s.processor);
    s.select ({ s.regionA });
    s.setPlain (rmsWindow, 800.0f);
    s.view->flushClipState (true);
    EXPECT_FALSE (s.controller().getClipState ("mod-a").isEmpty());
    EXPECT_TRUE (s.host.getContentNotices().empty());
}

// A clip's state is the whole plug-in state: OSC settings, slot targets and window properties
// follow the clip, and the OSC controller reconnects to the clip's ports.
TEST (EditorViewClipState, SelectingAClipReconnectsOscAndRemapsSlots)
{
    using wek::test::osc::freeLoopbackPort;
    using wek::test::osc::pumpUntil;

    ClipSession s;
    s.view->bindProcessor (s.processor);
    s.select ({ s.regionA });

    OscSettings oscA;
    oscA.enabled = true;
    oscA.inputPort = freeLoopbackPort();
    oscA.outputPort = freeLoopbackPort();
    ASSERT_TRUE (s.processor.setOscSettings (oscA));
    s.processor.hostSlots->assign (0, rmsWindow);
    s.processor.parameters.state.setProperty (columnsKey, 3, nullptr);
    s.view->synchroniseClipState();

    s.select ({ s.regionB });
    EXPECT_EQ (s.processor.getOscSettings(), OscSettings());
    ASSERT_TRUE (pumpUntil ([&] { return ! s.processor.oscController->isReceiverConnected(); }));
    EXPECT_TRUE (s.processor.hostSlots->targetId (0).isEmpty());
    EXPECT_FALSE (s.processor.parameters.state.hasProperty (columnsKey));

    s.select ({ s.regionA });
    EXPECT_EQ (s.processor.getOscSettings(), oscA);
    ASSERT_TRUE (pumpUntil ([&] { return s.processor.oscController->isReceiverConnected(); }));
    EXPECT_EQ (s.processor.oscController->getAppliedSettings(), oscA);
    EXPECT_EQ (s.processor.hostSlots->targetId (0), rmsWindow);
    EXPECT_EQ ((int) s.processor.parameters.state.getProperty (columnsKey), 3);

    // A slot remapped on clip A drives its new target after the round trip.
    s.processor.hostSlots->assign (0, "scop/slope");
    s.select ({ s.regionB });
    s.select ({ s.regionA });
    EXPECT_EQ (s.processor.hostSlots->targetId (0), "scop/slope");
}

TEST (EditorViewClipState, ArchiveStoreFlushesTheShownClipAndRestoreReloadsIt)
{
    ClipSession s;
    s.view->bindProcessor (s.processor);
    s.select ({ s.regionA });
    // Changed after the last tick: only the flush before the store can put it in the archive.
    s.setPlain (rmsWindow, 650.0f);

    juce::MemoryBlock archive;
    ASSERT_TRUE (s.host.storeArchive ({ s.a, s.b }, archive));
    EXPECT_TRUE (s.host.getContentNotices().empty()) << "a store does not notify the host";

    // A second session opens the stored document; its view shows the clip before the restore.
    ClipSession other;
    other.view->bindProcessor (other.processor);
    other.select ({ other.regionB });
    ASSERT_TRUE (other.host.restoreArchive (archive, { { "mod-a", other.b } }));
    EXPECT_TRUE (other.view->isReloadRequested());
    EXPECT_EQ (other.controller().getClipStateKeys(), std::vector<juce::String> { "mod-b" });

    // The next tick loads the restored state although the clip did not change; a flush in
    // between must not overwrite it with the old settings.
    other.view->flushClipState (true);
    other.view->synchroniseClipState();
    EXPECT_FALSE (other.view->isReloadRequested());
    EXPECT_EQ (other.plain (rmsWindow), 650.0f);
}

TEST (EditorViewClipState, DestroyedModificationForgetsItsStateAndStopsBeingTheClip)
{
    ClipSession s;
    s.view->bindProcessor (s.processor);
    s.select ({ s.regionA });
    s.setPlain (rmsWindow, 550.0f);
    s.view->synchroniseClipState();
    ASSERT_FALSE (s.controller().getClipState ("mod-a").isEmpty());

    s.host.removePlaybackRegion (s.regionA);
    s.host.removeAudioModification (s.a);
    EXPECT_TRUE (s.controller().getClipStateKeys().empty());
    EXPECT_TRUE (s.view->getCurrentClipKey().isEmpty());
    EXPECT_FALSE (s.view->isReloadRequested());
}

TEST (EditorViewSelection, TrackWithTimeRangeAndEmptySelection)
{
    ClipSession s;
    auto* track = s.regionA->getRegionSequence();

    s.host.select (*s.view, {}, { track }, ARA::ARAContentTimeRange { 0.9, 0.5 });
    EXPECT_EQ (s.view->getSelectedRegions(), std::vector<juce::ARAPlaybackRegion*> { s.regionB });

    s.host.select (*s.view, {}, { track });
    EXPECT_EQ (s.view->getSelectedRegions(), (std::vector<juce::ARAPlaybackRegion*> { s.regionA, s.regionB }));

    // Nothing selected: every readable region; a source without sample access is not readable.
    s.host.select (*s.view, {});
    auto& lock = s.controller().getProcessingReadWriteLock();
    lock.enterRead();
    EXPECT_EQ (s.view->collectReadableRegions().size(), 2u);
    lock.exitRead();
    s.host.setSampleAccess (s.source, false);
    lock.enterRead();
    EXPECT_TRUE (s.view->collectReadableRegions().empty());
    lock.exitRead();
}

// The host releases the plug-in while the view's analysis is inside collectReadableRegions: the
// view must stop its worker before it frees the selection the analysis reads.
TEST (EditorViewLifetime, DestroyedWhileItsAnalysisReadsTheSelection)
{
    TestHost host { createARAFactory() };
    auto* source = host.addAudioSource (wek::test::sourceSpec ("src", 4800, 0.0));
    auto* track = host.addRegionSequence ("Track", 0);
    std::vector<juce::ARAPlaybackRegion*> regions;
    for (int i = 0; i < 8; ++i)
        regions.push_back (host.addPlaybackRegion (host.addAudioModification (source, "mod-" + std::to_string (i)), track, i, 0.05));
    auto& lock = host.getSpecialisation<DocumentController>()->getProcessingReadWriteLock();

    std::unique_ptr<EditorView> view (dynamic_cast<EditorView*> (host.getDocumentController().createEditorView()));
    ASSERT_NE (view, nullptr);
    host.select (*view, regions);

    // Another thread holds the view lock, so the analysis stops inside collectReadableRegions.
    std::atomic<bool> holding { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock scope (view->viewLock);
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! holding)
        std::this_thread::yield();

    view->worker.request (wek::offline::AnalysisRequest(), true);
    for (int i = 0; i < 5000 && lock.getNumReaders() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (lock.getNumReaders(), 1u) << "the analysis holds the read side";
    std::this_thread::sleep_for (std::chrono::milliseconds (20)); // it reaches the view lock

    std::atomic<bool> destroyed { false };
    std::thread destroyer ([&]
    {
        view.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (destroyed.load()) << "destruction waits for the analysis";
    release = true; // the analysis now reads the selection of a view being destroyed
    holder.join();
    destroyer.join();
    EXPECT_TRUE (destroyed.load());
    EXPECT_EQ (lock.getNumReaders(), 0u) << "the analysis left the read side";
}
