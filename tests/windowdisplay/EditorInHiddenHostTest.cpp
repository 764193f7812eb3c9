// The real editor embedded in a host's window (a plain X window of another client) with audio
// running. A host that closes its plug-in window may only hide (unmap) it and keep the editor,
// which is not told: while the window is hidden the editor paints nothing, and once it is shown
// again it draws again, with the processor's state as it was.
#include "XHostSupport.h"

#include "editor/PaintedFrames.h"
#include "editor/PluginEditor.h"

#include <cmath>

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
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * (float) std::sin (0.01 * (double) (sample + i) * (c + 1 + (sample / 24000) % 5)));
            sample += 512;
            processor.processBlock (buffer, midi);
            pump (10);
        }
        return wek::editor::paintedFrames() - before;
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
    std::int64_t sample = 0;
};

// Each page: drawing while the host's window is shown, nothing while it is hidden (after the
// editor had a moment to notice), drawing again once it is back; hiding and showing change no
// byte of the state.
TEST (EditorInHiddenHost, PaintsNothingWhileTheHostHidesItsWindowAndDrawsAgainOnceShown)
{
    WEK_REQUIRE_DISPLAY();
    HiddenHostRig f;
    ASSERT_TRUE (f.editor->isShowing());
    const struct
    {
        const char* name;
        wek::AnalyzerPage page;
    } pages[] = {
        { "spectrum", wek::AnalyzerPage::spectrum },
        { "correlation", wek::AnalyzerPage::correlation },
        { "levels", wek::AnalyzerPage::levels },
        { "scope", wek::AnalyzerPage::scope },
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.name);
        f.editor->showAnalyzerPage (page.page, false);
        EXPECT_GT (f.framesPaintedIn (600), 3u) << "the shown editor draws";

        const auto state = f.stateText();
        f.host.setVisible (false);
        EXPECT_TRUE (f.editor->isShowing()) << "the framework does not see its window's parent unmapped";
        f.framesPaintedIn (300);
        EXPECT_EQ (f.framesPaintedIn (1000), 0u) << "the hidden editor draws";

        f.host.setVisible (true);
        EXPECT_GT (f.framesPaintedIn (600), 3u) << "the editor draws again once shown";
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
    f.framesPaintedIn (300);

    auto* module = f.processor.parameters.getParameter ("module");
    ASSERT_NE (module, nullptr);
    module->setValueNotifyingHost (module->convertTo0to1 (1.0f));
    f.framesPaintedIn (500);
    EXPECT_EQ (f.editor->getCurrentPage(), wek::AnalyzerPage::levels) << "the hidden editor ticked";

    f.host.setVisible (true);
    EXPECT_TRUE (wek::test::pumpUntil ([&] { return f.editor->getCurrentPage() == wek::AnalyzerPage::correlation; }));
    EXPECT_TRUE (f.editor->getCorrView().isVisible());
}
} // namespace
