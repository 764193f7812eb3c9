// A host restores a saved state just after its automation thread moved a parameter: an undo to a
// saved state or a preset load while a control is automated, and a validator's state restoration
// check. When the restore returns, the host must read the saved value of every parameter, and
// nothing the host or the plug-in set before the restore may land afterwards.
//
// Driven as a validator drives a plug-in: a checking thread moves parameters through the host's
// parameter objects and has every state call made on the host's message thread, whose loop runs
// freely meanwhile (the host's own parameter queue is flushed by its timer there).

#include "HostRig.h"

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using namespace wek::host;

/** The parameters a host may automate, leaving out the bypass the wrapper adds. */
std::vector<juce::AudioProcessorParameter*> automatableParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
            automatable.push_back (parameter);
    return automatable;
}

/** [checking thread] Runs the function on the host's message thread and waits until it ran. When
    it returns, every message posted to the host before it has run too. */
void onHostMessageThread (std::function<void()> function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        function();
        done.signal();
    });
    done.wait();
}

/** The plug-in's saved state entries that differ between two saved states. */
juce::String differingStateEntries (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
{
    const auto a = pluginStateEntries (expected), b = pluginStateEntries (actual);
    if (a.empty() || b.empty())
        return "no plug-in state found";
    juce::String text;
    for (const auto& [key, value] : a)
        if (b.count (key) == 0 || b.at (key) != value)
            text << key << ": " << value << " -> " << (b.count (key) != 0 ? b.at (key) : juce::String ("(absent)")) << "\n";
    for (const auto& [key, value] : b)
        if (a.count (key) == 0)
            text << key << ": (absent) -> " << value << "\n";
    return text;
}

/** The host's saved state with one root property of the plug-in's state set, as a preset or a
    saved session holding it would be; empty when the plug-in's chunk is not found. */
juce::MemoryBlock withRootProperty (const juce::MemoryBlock& hostState, const juce::String& name, const juce::String& value)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 0; i + 8 <= bytes.getSize(); ++i)
    {
        if (std::memcmp (data + i, "VC2!", 4) != 0)
            continue;
        const auto length = (size_t) juce::ByteOrder::littleEndianInt (data + i + 4);
        auto xml = juce::parseXML (juce::String::fromUTF8 (data + i + 8, (int) length));
        if (xml == nullptr || i + 9 + length > bytes.getSize())
            return {};
        xml->setAttribute (name, value);
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();

        juce::MemoryBlock rebuilt (data, i);
        rebuilt.append ("VC2!", 4);
        const auto newLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
        rebuilt.append (&newLength, 4);
        rebuilt.append (text.data(), text.size());
        rebuilt.append (data + i + 8 + length, bytes.getSize() - (i + 8 + length));

        component->deleteAllTextElements();
        component->addTextElement (rebuilt.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*head, result);
        return result;
    }
    return {};
}

/** The checking thread's side: rounds of moving parameters and restoring the saved state. */
struct RestoreRounds
{
    juce::AudioPluginInstance& plugin;
    std::vector<juce::AudioProcessorParameter*> automatable;
    juce::Random random;
    juce::MemoryBlock saved;
    std::vector<float> expected;
    int failures = 0;
    juce::String report;

    void check (const juce::String& when, const juce::String& differences)
    {
        if (differences.isEmpty())
            return;
        if (++failures <= 10)
            report << when << ":\n" << differences;
    }

    void restore()
    {
        onHostMessageThread ([this] { plugin.setStateInformation (saved.getData(), (int) saved.getSize()); });
    }

    /** [checking thread] The host's value of every parameter is the saved one right after the
        restore, and still after the host's message loop ran. */
    void restoreAndCheck (const juce::String& when)
    {
        restore();
        check (when + ", at once", differingParameters (plugin, expected, hostValues (plugin)));
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        onHostMessageThread ([] {});
        check (when + ", after the host's message loop ran", differingParameters (plugin, expected, hostValues (plugin)));
    }

    /** [checking thread] Once whatever either side still had queued has landed (the host's timer
        and the plug-in's message tick have run a few times), the host's values and the plug-in's
        own are still the saved ones. */
    void settleAndCheck (const juce::String& when, int waitMs)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        onHostMessageThread ([] {});
        check (when + ", host after a while", differingParameters (plugin, expected, hostValues (plugin)));
        juce::MemoryBlock now;
        onHostMessageThread ([&] { now = savedState (plugin); });
        check (when + ", plug-in after a while", differingStateEntries (saved, now));
    }

    void run (int rounds)
    {
        onHostMessageThread ([this] { expected = pluginValues (saved); });
        if (expected.size() != (size_t) plugin.getParameters().size())
        {
            check ("start", "the saved state gives no values");
            return;
        }

        // As a validator does: its plain state check moves every parameter and restores first.
        for (auto* parameter : automatable)
            parameter->setValue (random.nextFloat());
        restoreAndCheck ("plain state check");
        settleAndCheck ("plain state check", 100);

        for (int round = 0; round < rounds; ++round)
        {
            const auto prefix = "round " + juce::String (round);

            // Every automatable parameter moves at once, then the saved state comes back.
            for (auto* parameter : automatable)
                parameter->setValue (random.nextFloat());
            restoreAndCheck (prefix + ", all moved");

            // Then each in turn, the first of them right after the restore of all; now and then
            // the checking thread waits for what may still land.
            for (size_t i = 0; i < automatable.size(); ++i)
            {
                const auto when = prefix + ", " + automatable[i]->getName (256) + " moved";
                automatable[i]->setValue (random.nextFloat());
                restoreAndCheck (when);
                if (i % 25 == 24)
                    settleAndCheck (when, 40);
            }
            settleAndCheck (prefix + ", end", 100);
        }
    }
};
} // namespace

TEST (HostedState, ARestoreRightAfterTheHostMovedAParameterIsFinal)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto automatable = automatableParameters (*plugin);
    ASSERT_GT (automatable.size(), 100u);

    // The first slot follows the scope's time, so that a slot and its target are moved and
    // restored as well.
    const auto bound = withRootProperty (savedState (*plugin), "wek.host_slot.01.target", "scop/time");
    ASSERT_GT (bound.getSize(), 0u);
    plugin->setStateInformation (bound.getData(), (int) bound.getSize());
    const auto saved = savedState (*plugin);
    ASSERT_EQ (pluginStateEntries (saved)["root/wek.host_slot.01.target"], "scop/time");

    RestoreRounds rounds { *plugin, automatable, juce::Random (2), saved };
    std::atomic<bool> finished { false };
    std::thread checking ([&] {
        rounds.run (100);
        finished = true;
    });
    // The checking thread waits for the host's message thread, whose loop runs here.
    while (! finished.load())
        pump (10);
    checking.join();

    EXPECT_EQ (rounds.failures, 0) << rounds.report;
}
