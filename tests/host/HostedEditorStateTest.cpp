// What the plug-in's view does to the parameters and to the saved state, seen from a host: a view
// made and dropped at once (JUCE's hasEditor() does that, and hosts build the editor while they
// load a session), and the editor opened for a while on every page with audio running. Neither
// may move a parameter or change a saved byte beyond what the editor itself stores, and the host
// must end up holding every value the plug-in holds, also one it corrects itself. Needs an X
// display; skipped without one.

#include "HostRig.h"

#include <set>

namespace
{
using namespace wek::host;

/** The entries of the saved state that the editor itself writes: its size when it was last shown,
    and the name it registers its settings window under with the host's screensets (made once). */
const std::set<juce::String> editorStoredEntries { "root/wek.editor.width", "root/wek.editor.height",
                                                   "root/wek.settings.dock.screensetId" };

/** The entries that differ between two saved states, leaving out the editor's own. */
juce::String differingStateEntries (const juce::MemoryBlock& before, const juce::MemoryBlock& after)
{
    const auto a = pluginStateEntries (before), b = pluginStateEntries (after);
    if (a.empty() || b.empty())
        return "no plug-in state found";
    juce::String text;
    std::set<juce::String> keys;
    for (const auto& [key, value] : a)
        keys.insert (key);
    for (const auto& [key, value] : b)
        keys.insert (key);
    for (const auto& key : keys)
    {
        if (editorStoredEntries.count (key) != 0)
            continue;
        const auto x = a.count (key) != 0 ? a.at (key) : juce::String ("(absent)");
        const auto y = b.count (key) != 0 ? b.at (key) : juce::String ("(absent)");
        if (x != y)
            text << key << ": " << x << " -> " << y << "\n";
    }
    return text;
}

/** The host's value of every parameter equals the one the plug-in holds and saves. */
void expectHostHoldsThePluginsValues (juce::AudioPluginInstance& plugin)
{
    const auto state = savedState (plugin);
    EXPECT_EQ (differingParameters (plugin, hostValues (plugin), pluginValues (state)), "")
        << "host's value -> plug-in's value";
}

struct Loaded
{
    Loaded()
    {
        plugin = loadPlugin (48000.0, 512);
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
    }
    ~Loaded()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST (HostedEditorState, AViewMadeAndDroppedChangesNoParameterAndNoSavedByte)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    Loaded loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;

    AudioThread audio (plugin);
    audio.waitForBlocks (20);
    pump (200);
    const auto valuesBefore = hostValues (plugin);
    const auto stateBefore = savedState (plugin);
    ASSERT_NE (pluginStateText (stateBefore), "");

    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE (plugin.hasEditor());   // makes the view and releases it at once
    audio.waitForBlocks (20);
    pump (300);

    const auto stateAfter = savedState (plugin);
    EXPECT_EQ (differingParameters (plugin, valuesBefore, hostValues (plugin)), "") << "host's values before -> after";
    EXPECT_EQ (differingStateEntries (stateBefore, stateAfter), "");
    expectHostHoldsThePluginsValues (plugin);
    audio.stop();
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

TEST (HostedEditorState, AnEditorOpenForTwoSecondsOnEachDisplayChangesNoParameterAndNoSavedByte)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    Loaded loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;

    AudioThread audio (plugin);
    for (int display = 0; display < 5; ++display)
    {
        SCOPED_TRACE ("display " + juce::String (display));
        selectDisplay (plugin, display);
        audio.waitForBlocks (20);
        pump (300);
        const auto valuesBefore = hostValues (plugin);
        const auto stateBefore = savedState (plugin);

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            HostWindow window (*editor);
            EXPECT_TRUE (editor->isShowing());
            pump (2000);
        }
        audio.waitForBlocks (20);
        pump (300);

        const auto stateAfter = savedState (plugin);
        EXPECT_EQ (differingParameters (plugin, valuesBefore, hostValues (plugin)), "") << "host's values before -> after";
        EXPECT_EQ (differingStateEntries (stateBefore, stateAfter), "");
        expectHostHoldsThePluginsValues (plugin);
    }
    audio.stop();
    EXPECT_GT (audio.blocks.load(), 100);
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

TEST (HostedParameters, TheHostHearsTheValueASteppedParameterHolds)
{
    Loaded loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;

    // 0.25 lies between two steps of the scope's time (10 ms steps on a skewed range); the plug-in
    // holds the nearest step, and the host must hold that too, with no gesture around it.
    struct Case { const char* name; float hostValue; };
    for (const auto& c : { Case { "SCOP / TIME", 0.25f }, Case { "SPEC / MAP / TIME", 0.1f } })
    {
        SCOPED_TRACE (c.name);
        auto* parameter = parameterNamed (plugin, c.name);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (c.hostValue);
        AudioThread audio (plugin);
        audio.waitForBlocks (10);
        // The block hands the value to the plug-in, whose message thread tells the host the step
        // it holds some time later.
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (parameter->getValue() - c.hostValue) > 1.0e-5f; }))
            << "the host still holds " << parameter->getValue();
        audio.stop();

        const auto held = pluginValues (savedState (plugin))[(size_t) parameter->getParameterIndex()];
        EXPECT_GT (std::abs (held - c.hostValue), 1.0e-5f) << "the value is not one the parameter can hold";
        EXPECT_FLOAT_EQ (parameter->getValue(), held);
        expectHostHoldsThePluginsValues (plugin);
    }
}

TEST (HostedEditorState, ACrossoverTheHostMovesPastItsNeighbourIsOrderedAndTheHostHearsIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    Loaded loaded;
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;
    auto* second = parameterNamed (plugin, "SCOP / SPLIT 2");
    auto* first = parameterNamed (plugin, "SCOP / SPLIT 1");
    ASSERT_NE (second, nullptr);
    ASSERT_NE (first, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    AudioThread audio (plugin);
    audio.waitForBlocks (10);

    // The open editor's settings keep the crossovers apart: the second one, moved by the host
    // below the first, lands just above it, and the host hears where it landed. The host's move
    // reaches the plug-in through its edit controller and again with the next block; the editor
    // orders what a block brought from the plug-in's message loop, later, so the test waits
    // (bounded) until the saved state is ordered and the host holds what the plug-in holds.
    second->setValueNotifyingHost (first->getValue() * 0.5f);
    audio.waitForBlocks (10);
    const auto ordered = [] (const std::map<juce::String, juce::String>& state)
    {
        return state.count ("scop/cross-1") == 1 && state.count ("scop/cross-2") == 1
            && state.at ("scop/cross-1").getDoubleValue() + 1.0 == state.at ("scop/cross-2").getDoubleValue();
    };
    const auto settled = [&]
    {
        const auto state = savedState (plugin);
        return ordered (pluginStateEntries (state))
            && differingParameters (plugin, hostValues (plugin), pluginValues (state)) == "";
    };
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 30000.0;
    while (! settled() && juce::Time::getMillisecondCounterHiRes() < giveUp)
        pump (50);
    audio.stop();

    const auto state = pluginStateEntries (savedState (plugin));
    ASSERT_EQ (state.count ("scop/cross-2"), 1u);
    EXPECT_DOUBLE_EQ (state.at ("scop/cross-1").getDoubleValue() + 1.0, state.at ("scop/cross-2").getDoubleValue());
    expectHostHoldsThePluginsValues (plugin);
}
