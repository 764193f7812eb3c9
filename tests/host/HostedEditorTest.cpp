// Opens the built bundle's editor the way a host does, with audio running on another thread:
// page switches, a resize, and ten close-and-reopen rounds. Needs an X display (ctest runs this
// suite under Xvfb); without one it is skipped.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}

/** The host's window around the plug-in's view. */
struct HostWindow
{
    explicit HostWindow (juce::AudioProcessorEditor& editorToHold) : editor (editorToHold)
    {
        holder.addAndMakeVisible (editor);
        holder.setSize (editor.getWidth(), editor.getHeight());
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
        for (int i = 0; i < 100 && ! editor.isShowing(); ++i)
            pump (20);
    }
    ~HostWindow()
    {
        holder.removeChildComponent (&editor);
        holder.removeFromDesktop();
    }

    juce::AudioProcessorEditor& editor;
    juce::Component holder;
};
} // namespace

TEST (HostedEditor, OpensSwitchesPagesResizesAndReopensWithAudioRunning)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, WEK_BUNDLE_PATH);
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int n = 0; running.load(); ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * (float) std::sin (0.02 * (n * 512 + i) * (c + 1)));
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFinite;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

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

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (nonFinite.load(), 0);
    plugin->releaseResources();
}
