// The real editor embedded in a host's window (a plain X window of another client) with audio
// running. A host that closes its plug-in window may only hide (unmap) it and keep the editor,
// which is not told: once the editor has seen its window hidden, it paints nothing and none of the
// timers of what it built runs; once the window is shown again it draws again, with the
// processor's state as it was. Each wait has a deadline a busy machine meets.
#include "AnalyzerPages.h"
#include "MovingTone.h"
#include "XHostSupport.h"

#include "editor/PaintedFrames.h"
#include "editor/PluginEditor.h"
#include "ui/PausedWhileHidden.h"


namespace
{
using wek::test::pump;
using wek::test::XHostWindow;

struct HiddenHostRig
{
    HiddenHostRig()
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<PluginEditor> (processor);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, host.handle());
        editor->setVisible (true);
        wek::test::pumpUntil ([this] { return editor->isShowing(); });
    }
    ~HiddenHostRig()
    {
        editor->removeFromDesktop();
        editor.reset();
        processor.releaseResources();
    }

    /** Runs the message loop for a while with blocks of a moving stereo tone arriving about as
        fast as in real time; returns the frames the editor painted meanwhile. */
    std::uint64_t framesPaintedIn (int ms)
    {
        const auto before = wek::editor::paintedFrames();
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            tone.playBlock (processor);
            pump (10);
        }
        return wek::editor::paintedFrames() - before;
    }

    /** Runs the message loop with blocks arriving as in framesPaintedIn until the condition holds
        or the deadline passes (30 s); returns whether it held. */
    template <typename Condition>
    bool runUntil (Condition condition)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < deadline)
            framesPaintedIn (20);
        return condition();
    }

    /** Runs until the editor has painted that many more frames (or the deadline passed). */
    bool paints (std::uint64_t frames)
    {
        const auto from = wek::editor::paintedFrames();
        return runUntil ([&] { return wek::editor::paintedFrames() - from >= frames; });
    }

    /** The recurring timers of what the editor built that are running. */
    int runningTimers()
    {
        return wek::ui::PausedWhileHidden::runningWithin ({ editor.get(), &editor->getSettingsPanel(), editor->getSettingsWindow(),
                                                            editor->getSnapshotsContent() });
    }

    juce::String stateText()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block.toBase64Encoding();
    }

    XHostWindow host { { 40, 60, 1022, 600 } };
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor;
    wek::test::MovingTone tone;
};

// Each page: drawing while the host's window is shown; once the editor has seen it hidden, no
// timer of its runs and nothing is drawn; drawing again once it is back; hiding and showing change
// no byte of the state.
TEST (EditorInHiddenHost, PaintsNothingWhileTheHostHidesItsWindowAndDrawsAgainOnceShown)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    ASSERT_TRUE (f.editor->isShowing());
    for (const auto& page : wek::test::analyzerPages)
    {
        SCOPED_TRACE (page.name);
        f.editor->showAnalyzerPage (page.page, false);
        EXPECT_TRUE (f.paints (4)) << "the shown editor draws";
        EXPECT_GT (f.runningTimers(), 0) << "the shown editor's views poll";

        const auto state = f.stateText();
        f.host.setVisible (false);
        EXPECT_TRUE (f.editor->isShowing()) << "the framework does not see its window's parent unmapped";
        ASSERT_TRUE (f.runUntil ([&] { return f.editor->isHiddenByHost(); })) << "the editor never sees its window hidden";
        EXPECT_EQ (f.runningTimers(), 0) << "timers of the hidden editor run";
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (f.framesPaintedIn (200), 0u) << "the hidden editor draws";
            EXPECT_EQ (f.runningTimers(), 0) << "timers of the hidden editor run";
        }

        f.host.setVisible (true);
        EXPECT_TRUE (f.runUntil ([&] { return ! f.editor->isHiddenByHost(); })) << "the editor never sees its window shown again";
        EXPECT_GT (f.runningTimers(), 0) << "the views poll again once shown";
        EXPECT_TRUE (f.paints (4)) << "the editor draws again once shown";
        EXPECT_EQ (f.stateText(), state);
    }
}

// The editor's own tick rests too while the host's window is hidden, and catches up once it is
// shown: a page the host chose meanwhile is shown then.
TEST (EditorInHiddenHost, FollowsTheHostsPageChoiceOnlyOnceShown)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    f.editor->showAnalyzerPage (wek::AnalyzerPage::levels, false);
    f.host.setVisible (false);
    ASSERT_TRUE (f.runUntil ([&] { return f.editor->isHiddenByHost(); })) << "the editor never sees its window hidden";

    auto* module = f.processor.parameters.getParameter ("module");
    ASSERT_NE (module, nullptr);
    module->setValueNotifyingHost (module->convertTo0to1 (1.0f));
    f.framesPaintedIn (500);
    EXPECT_EQ (f.editor->getCurrentPage(), wek::AnalyzerPage::levels) << "the hidden editor ticked";

    f.host.setVisible (true);
    EXPECT_TRUE (f.runUntil ([&] { return f.editor->getCurrentPage() == wek::AnalyzerPage::correlation; }));
    EXPECT_TRUE (f.editor->getCorrView().isVisible());
}
} // namespace
