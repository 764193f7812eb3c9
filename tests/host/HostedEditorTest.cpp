// Opens the built bundle's editor the way a host does, with audio running on another thread:
// page switches, a resize, ten close-and-reopen rounds, and a host that hides its window around
// the open editor. Needs an X display (ctest runs this suite under Xvfb); without one it is skipped.
// Every wait is for a condition, with a deadline a busy machine meets (twenty seconds).

#include "HostRig.h"
#include "HostWindowServer.h"

using namespace wek::host;

namespace
{
/** What the bundle exports about what its editors keep running: their registered timers, whether
    the framework polls the pointer for desktop mouse listeners, and the module's windows on the
    desktop (each keeps a frame timer of the framework running). */
struct EditorUpkeep
{
    RunningTimers runningTimers = findRunningTimers(), mousePoll = findDesktopMousePollRuns(), windows = findWindowsOnDesktop();

    bool exported() const { return runningTimers != nullptr && mousePoll != nullptr && windows != nullptr; }
    /** No timer of the editor's own, no mouse poll, no window but the editor's. */
    bool restsLikeNoEditor() const { return runningTimers() == 0 && mousePoll() == 0 && windows() == 1; }
    std::string seen() const
    {
        return "registered timers running " + std::to_string (runningTimers()) + ", desktop mouse poll " + std::to_string (mousePoll())
               + ", windows " + std::to_string (windows());
    }
};
} // namespace

TEST (HostedEditor, OpensSwitchesPagesResizesAndReopensWithAudioRunning)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);
    AudioThread audio (*plugin);

    auto* module = parameterNamed (*plugin, "MODULE");
    ASSERT_NE (module, nullptr);
    const auto frames = findFrameCount();
    ASSERT_NE (frames, nullptr) << "the bundle exports no painted-frame count";
    const auto paints = [&] (std::uint64_t count) {
        const auto from = frames();
        return pumpUntil ([&] { return frames() - from >= count; });
    };
    const auto storedSize = [&plugin] {
        const auto entries = pluginStateEntries (savedState (*plugin));
        const auto width = entries.find ("root/wek.editor.width"), height = entries.find ("root/wek.editor.height");
        return juce::Point<int> (width != entries.end() ? width->second.getIntValue() : 0,
                                 height != entries.end() ? height->second.getIntValue() : 0);
    };

    juce::Rectangle<int> resized;
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (editor->getWidth(), 500);
        EXPECT_GE (editor->getHeight(), 272);
        if (round > 0)
            EXPECT_EQ (editor->getLocalBounds(), resized) << "the reopened editor takes the size it was closed at";

        HostWindow window (*editor);
        ASSERT_TRUE (editor->isShowing()) << "the host's window never shows the editor";

        // Every page in turn: the editor draws it and keeps the host's choice.
        for (int page = 0; page < 4; ++page)
        {
            SCOPED_TRACE (page);
            module->setValueNotifyingHost ((float) page / 3.0f);
            EXPECT_TRUE (paints (3)) << "the editor does not draw after the page switch (" << frames() << " frames so far)";
            // The plug-in mirrors the choice into its display parameter, and the host sends that
            // back: the host's choice holds once those have settled.
            EXPECT_TRUE (pumpUntil ([&] { return juce::roundToInt (module->getValue() * 3.0f) == page; }))
                << "the plug-in holds page " << juce::roundToInt (module->getValue() * 3.0f) << " after the host chose " << page;
            EXPECT_TRUE (editor->isShowing());
        }

        if (round == 0)
        {
            // The host resizes its window: the plug-in's view follows and remembers the size.
            editor->setSize (1300, 700);
            window.holder.setSize (1300, 700);
            EXPECT_TRUE (pumpUntil ([&] { return editor->getLocalBounds() == juce::Rectangle<int> (0, 0, 1300, 700); }))
                << "the view is " << editor->getLocalBounds().toString() << " after the host's resize to 1300 x 700";
            EXPECT_TRUE (pumpUntil ([&] { return storedSize() == juce::Point<int> (1300, 700); }))
                << "the plug-in remembers " << storedSize().toString() << " after the host's resize to 1300 x 700";
            resized = editor->getLocalBounds();
        }
        EXPECT_TRUE (paints (2)) << "the editor does not draw before it is closed (" << frames() << " frames so far)";
    }

    EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > 100; })) << "the audio thread ran " << audio.blocks.load() << " blocks";
    audio.stop();
    EXPECT_EQ (audio.nonFinite.load(), 0);
    plugin->releaseResources();
}

// The host hides its window around the open editor (unmaps it, keeps the editor, tells it nothing),
// as a host's close button may: on every display, once the editor has seen its window hidden, none
// of its timers runs and it paints nothing (while its window's frame timer, which would draw what
// was asked for, runs on); once the window is back it paints and polls again, and the host's
// parameters and saved state are as they were. Each wait is for a condition, with a deadline a
// busy machine meets.
TEST (HostedEditor, PaintsNothingWhileTheHostHidesItsWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto frames = findFrameCount();
    ASSERT_NE (frames, nullptr) << "the bundle exports no painted-frame count";
    const EditorUpkeep upkeep;
    ASSERT_TRUE (upkeep.exported()) << "the bundle exports no count of running timers, mouse poll or windows";
    const auto runningTimers = upkeep.runningTimers;
    const auto hiddenFrames = findFramesPaintedHidden();
    const auto frameTimerRuns = findFrameTimerRuns();
    ASSERT_NE (hiddenFrames, nullptr) << "the bundle exports no count of frames painted hidden";
    ASSERT_NE (frameTimerRuns, nullptr) << "the bundle exports no count of frame-timer runs";
    plugin->prepareToPlay (48000.0, 512);
    AudioThread audio (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    const auto paints = [&] (std::uint64_t count) {
        const auto from = frames();
        return pumpUntil ([&] { return frames() - from >= count; });
    };

    auto* chosen = parameterNamed (*plugin, "UNIT / DISPLAY");
    auto* module = parameterNamed (*plugin, "MODULE");
    auto* view = parameterNamed (*plugin, "SPEC / VIEW");
    ASSERT_NE (chosen, nullptr);
    ASSERT_NE (module, nullptr);
    ASSERT_NE (view, nullptr);

    for (int display = 0; display < 5; ++display)
    {
        SCOPED_TRACE (display);
        selectDisplay (*plugin, display);
        // The plug-in follows the choice with its page and spectrum view on a tick of its own
        // (and its settings mirror the choice back meanwhile): the values to compare with are the
        // ones once all three agree with the choice.
        EXPECT_TRUE (pumpUntil ([&] {
            return juce::roundToInt (4.0f * chosen->getValue()) == display
                   && juce::roundToInt (3.0f * module->getValue()) == juce::jmax (display - 1, 0)
                   && (display >= 2 || juce::roundToInt (view->getValue()) == display);
        })) << "the plug-in does not follow the host's display choice";
        EXPECT_TRUE (paints (4)) << "the open editor draws";
        EXPECT_GT (runningTimers(), 0) << "the open editor's views poll";

        const auto values = hostValues (*plugin);
        const auto state = pluginStateEntries (savedState (*plugin));
        const auto seen = [&] {
            return "frames painted " + std::to_string (frames()) + ", of them after the editor saw its window hidden "
                   + std::to_string (hiddenFrames()) + ", frame-timer runs " + std::to_string (frameTimerRuns())
                   + ", " + upkeep.seen();
        };
        const auto hiddenFramesBefore = hiddenFrames();
        ASSERT_TRUE (setHostWindowMapped (window.holder, false));
        // The editor has seen its window hidden once every timer of its rests; by five more runs
        // of its window's frame timer, whatever was asked for before would have been drawn.
        ASSERT_TRUE (pumpUntil ([&] { return runningTimers() == 0; })) << "the hidden editor's timers keep running: " << seen();
        const auto runsFrom = frameTimerRuns();
        EXPECT_TRUE (pumpUntil ([&] { return frameTimerRuns() - runsFrom >= 5; })) << "the hidden window's frame timer stopped: " << seen();
        EXPECT_TRUE (upkeep.restsLikeNoEditor()) << "a timer, the mouse poll or a window besides the editor's runs for the hidden editor: " << seen();
        EXPECT_EQ (hiddenFrames(), hiddenFramesBefore) << "the hidden editor draws: " << seen();

        ASSERT_TRUE (setHostWindowMapped (window.holder, true));
        EXPECT_TRUE (pumpUntil ([&] { return runningTimers() > 0; })) << "the editor's views never poll again once shown";
        EXPECT_EQ (upkeep.mousePoll(), 1) << "the editor's value boxes hear no presses elsewhere once shown";
        EXPECT_TRUE (paints (4)) << "the editor draws again once shown";
        EXPECT_EQ (hostValues (*plugin), values);
        EXPECT_EQ (pluginStateEntries (savedState (*plugin)), state);
    }
    audio.stop();
    plugin->releaseResources();
}

// The settings window opened with a click on the editor's settings button, as a user would, before
// the host hides its window: it hides with the editor and leaves the desktop, so that the hidden
// pair keeps no window but the editor's (each window on the desktop keeps a frame timer of the
// framework running) and no desktop mouse listener (which keeps the framework polling the
// pointer); once the host's window is shown, the settings window is back, and the host's
// parameters and the saved state are as they were.
TEST (HostedEditor, TheSettingsWindowRestsWithTheHiddenEditor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const EditorUpkeep upkeep;
    ASSERT_TRUE (upkeep.exported()) << "the bundle exports no count of running timers, mouse poll or windows";
    plugin->prepareToPlay (48000.0, 512);
    AudioThread audio (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return upkeep.windows() == 1 && editor->isShowing(); }));
    const auto seen = [&] { return upkeep.seen() + ", settings shown in the state " + std::to_string (settingsShown (*plugin)); };

    // The settings button sits at the editor's top left, 24 px square at (8, 8).
    ASSERT_TRUE (clickAt (window.holder, { 20, 20 })) << "no XTest";
    ASSERT_TRUE (pumpUntil ([&] { return settingsShown (*plugin) && upkeep.windows() == 2; })) << "the settings window never opens: " << seen();
    const auto values = hostValues (*plugin);
    const auto state = pluginStateEntries (savedState (*plugin));

    ASSERT_TRUE (setHostWindowMapped (window.holder, false));
    EXPECT_TRUE (pumpUntil ([&] { return upkeep.restsLikeNoEditor(); }))
        << "a timer, the mouse poll or the settings window runs for the hidden editor: " << seen();

    ASSERT_TRUE (setHostWindowMapped (window.holder, true));
    EXPECT_TRUE (pumpUntil ([&] { return upkeep.runningTimers() > 0 && upkeep.windows() == 2; }))
        << "the settings window does not come back: " << seen();
    EXPECT_EQ (upkeep.mousePoll(), 1) << seen();
    EXPECT_EQ (hostValues (*plugin), values);
    EXPECT_EQ (pluginStateEntries (savedState (*plugin)), state);
    audio.stop();
    plugin->releaseResources();
}
