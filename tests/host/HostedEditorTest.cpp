// Opens the built bundle's editor the way a host does, with audio running on another thread:
// page switches, a resize, ten close-and-reopen rounds, and a host that hides its window around
// the open editor. Needs an X display (ctest runs this suite under Xvfb); without one it is skipped.

#include "HostRig.h"
#include "HostWindowServer.h"

using namespace wek::host;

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
        EXPECT_TRUE (editor->isShowing());

        // Every page in turn: the editor shows it and keeps the host's choice.
        for (int page = 0; page < 4; ++page)
        {
            module->setValueNotifyingHost ((float) page / 3.0f);
            pump (150);
            EXPECT_EQ (juce::roundToInt (module->getValue() * 3.0f), page);
            EXPECT_TRUE (editor->isShowing());
        }

        if (round == 0)
        {
            // The host resizes its window: the plug-in's view follows and remembers the size.
            editor->setSize (1300, 700);
            window.holder.setSize (1300, 700);
            pump (200);
            resized = editor->getLocalBounds();
            EXPECT_EQ (resized, juce::Rectangle<int> (0, 0, 1300, 700));
        }
        pump (50);
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    plugin->releaseResources();
}

// The host hides its window around the open editor (unmaps it, keeps the editor, tells it nothing),
// as a host's close button may: on every display the editor paints nothing meanwhile, paints
// again once the window is back, and the host's parameters and saved state are as they were.
TEST (HostedEditor, PaintsNothingWhileTheHostHidesItsWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto frames = findFrameCount();
    ASSERT_NE (frames, nullptr) << "the bundle exports no painted-frame count";
    plugin->prepareToPlay (48000.0, 512);
    AudioThread audio (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    const auto paintedIn = [&] (int ms) {
        const auto before = frames();
        pump (ms);
        return frames() - before;
    };

    for (int display = 0; display < 5; ++display)
    {
        SCOPED_TRACE (display);
        selectDisplay (*plugin, display);
        EXPECT_GT (paintedIn (800), 3u) << "the open editor draws";

        const auto values = hostValues (*plugin);
        const auto state = pluginStateEntries (savedState (*plugin));
        ASSERT_TRUE (setHostWindowMapped (window.holder, false));
        pump (300);
        EXPECT_EQ (paintedIn (1000), 0u) << "the hidden editor draws";
        ASSERT_TRUE (setHostWindowMapped (window.holder, true));
        EXPECT_GT (paintedIn (800), 3u) << "the editor draws again once shown";
        EXPECT_EQ (hostValues (*plugin), values);
        EXPECT_EQ (pluginStateEntries (savedState (*plugin)), state);
    }
    audio.stop();
    plugin->releaseResources();
}
