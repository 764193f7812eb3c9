#include "DisplayTestSupport.h"

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

// Run under AddressSanitizer: callbacks queued by or for an editor that was closed meanwhile must
// find nothing of it.
TEST (PluginEditorLifetime, DisplayChoiceQueuedBeforeTheEditorClosedIsDropped)
{
    PluginProcessor processor;
    auto editor = std::make_unique<PluginEditor> (processor);
    auto deliver = editor->getSettingsPanel().onDisplayChosen; // the panel posts it through the queue
    editor->showAnalyzerSettings (true);                       // the window's refresh posts its own call
    editor->getSettingsPanel().onDisplayChosen (2);
    juce::MessageManager::callAsync ([deliver] { deliver (3); });
    editor.reset();
    wek::test::pump (100);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("module")->load(), 1.0f) << "the late choice changed nothing";
}

TEST (PluginEditorLifetime, OpenAndCloseRepeatedlyWithTheAnimationAndSettingsShown)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int round = 0; round < 5; ++round)
    {
        auto editor = std::make_unique<PluginEditor> (processor);
        EXPECT_EQ (editor->getSettingsWindow() != nullptr, round > 0);
        editor->showAnimation (true);
        editor->showAnalyzerSettings (true);
        editor->showAnalyzerPage (static_cast<wek::AnalyzerPage> (round % 4), true);
        buffer.clear();
        processor.processBlock (buffer, midi);
        editor->timerCallback();
        wek::test::pump (20);
        // The next editor opens from what this one left: the settings window shown.
        editor.reset();
        EXPECT_TRUE ((bool) processor.parameters.state["wek.settings.dock.visible"]);
    }
    wek::test::pump (50);
    processor.releaseResources();
}
