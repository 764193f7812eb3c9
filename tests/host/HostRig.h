#pragma once

// What the hosted tests share: the built bundle loaded through JUCE's VST3 hosting, the host's
// window around the plug-in's view, an audio thread feeding blocks, and the host's and the
// plug-in's own reading of every parameter and of the saved state.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace wek::host
{
/** Lets the host's message loop run for a while in ms: timers, posted calls, window mapping. */
inline void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the host's message loop until the condition holds or 20 s of wall time have passed (a
    deadline a busy machine meets); whether it held. The condition is asked once per turn and the
    answer that ended the wait is the one returned: a condition about other threads may hold for a
    moment only (a thread's CPU time, read while the thread runs, is gone once it has ended), and
    asking again could report a wait that saw it hold as one that timed out. */
template <typename Condition>
bool pumpUntil (Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        pump (10);
    }
}

/** The bundle (this build's, unless another is named) as a host instantiates it, or null (with a test failure) when it does not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize,
                                                              juce::PluginDescription* descriptionOut = nullptr,
                                                              const juce::String& bundle = WEK_BUNDLE_PATH)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    if (types.size() != 1)
    {
        ADD_FAILURE() << "the bundle offers " << types.size() << " plug-ins";
        return nullptr;
    }
    if (descriptionOut != nullptr)
        *descriptionOut = *types[0];

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** The host's parameter of that name (as the host lists it), or null. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}

/** The host selects an analyzer page through the "MODULE" parameter (0..3). */
inline void selectPage (juce::AudioProcessor& processor, int page)
{
    auto* module = parameterNamed (processor, "MODULE");
    ASSERT_NE (module, nullptr);
    module->setValueNotifyingHost ((float) page / 3.0f);
}

/** The host chooses what the plug-in shows through "UNIT / DISPLAY" (0 SPEC FREQ, 1 SPEC MAP,
    2 CORR, 3 LVLS, 4 SCOP); the plug-in follows with its page. */
inline void selectDisplay (juce::AudioProcessor& processor, int display)
{
    auto* parameter = parameterNamed (processor, "UNIT / DISPLAY");
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost ((float) display / 4.0f);
}

/** Drops from the host's X queue every configuration report of a window inside the host's
    window (the framework's embedding window and the plug-in's view in it), after taking into the
    queue every event the server has sent so far.

    The framework's X embedding answers such a report on the plug-in's view by posting a call to
    itself that it does not cancel when it goes. A report read into the queue by a round trip sits
    there, unseen by the loop (which wakes only when the connection's socket is readable), until a
    later event wakes the connection: if that happens while the host closes the editor, the call
    can be posted after the last one the host waits for and run once the embedding is gone. The
    reports only make the embedding apply the view's size again, which a closing host does not
    need. */
void dropEmbeddedConfigureReports (juce::Component& holder); // HostWindowServer.cpp

/** The host's window around the plug-in's view: a desktop window holding the editor. */
struct HostWindow
{
    explicit HostWindow (juce::AudioProcessorEditor& editorToHold) : editor (editorToHold)
    {
        holder.addAndMakeVisible (editor);
        holder.setSize (editor.getWidth(), editor.getHeight());
        holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        holder.setVisible (true);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! editor.isShowing() && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (20);
    }
    ~HostWindow()
    {
        // The framework's X embedding in the host posts a call to itself for some of the plug-in
        // window's events and does not cancel it when it goes: drop the reports that would post
        // one, then run every call posted so far while the host's editor (destroyed right after
        // this window) still exists.
        dropEmbeddedConfigureReports (holder);
        auto ran = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([ran] { *ran = true; });
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (! *ran && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (5);
        holder.removeChildComponent (&editor);
        holder.removeFromDesktop();
    }

    juce::AudioProcessorEditor& editor;
    juce::Component holder;
};

/** A host's audio thread: stereo sines in 512-sample blocks with a pause after each (about one
    block every 2 ms by default; none runs them back to back), from construction until stop() or
    destruction; counts the blocks and the non-finite output samples. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& pluginToFeed,
                          std::chrono::microseconds pause = std::chrono::milliseconds (2))
        : plugin (pluginToFeed)
    {
        worker = std::thread ([this, pause] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int n = 0; running.load(); ++n)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.5f * (float) std::sin (0.02 * (n * 512 + i) * (c + 1)));
                plugin.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++nonFinite;
                ++blocks;
                if (pause.count() > 0)
                    std::this_thread::sleep_for (pause);
            }
        });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    /** Waits (pumping the host's messages) until at least that many more blocks ran. */
    void waitForBlocks (int count)
    {
        const auto target = blocks.load() + count;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (blocks.load() < target && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (5);
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFinite { 0 };

private:
    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread worker;
};

/** The value the host holds for every parameter, in the host's order (normalised). */
inline std::vector<float> hostValues (juce::AudioProcessor& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** The state the host saves for the plug-in. */
inline juce::MemoryBlock savedState (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** The plug-in's own state chunk inside the host's saved state: the XML text that follows the
    chunk's magic "VC2!" and its 32-bit little-endian length in the component's state. Empty when
    it cannot be found. */
inline juce::String pluginStateText (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr)
        return {};
    const auto* component = head->getChildByName ("IComponent");
    if (component == nullptr)
        return {};
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    for (size_t i = 0; i + 8 <= size; ++i)
        if (std::memcmp (data + i, "VC2!", 4) == 0)
        {
            const auto length = (size_t) juce::ByteOrder::littleEndianInt (data + i + 4);
            if (i + 8 + length > size)
                return {};
            return juce::String::fromUTF8 (data + i + 8, (int) length);
        }
    return {};
}

/** The plug-in's saved state as attribute texts: "root/<name>" for the tree's own properties,
    "<parameter id>" for a parameter's stored value and "<child tag>/<name>" for other children
    (repeated tags numbered). */
inline std::map<juce::String, juce::String> pluginStateEntries (const juce::MemoryBlock& hostState)
{
    std::map<juce::String, juce::String> entries;
    const auto xml = juce::parseXML (pluginStateText (hostState));
    if (xml == nullptr)
        return entries;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        entries["root/" + xml->getAttributeName (i)] = xml->getAttributeValue (i);
    std::map<juce::String, int> seen;
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            entries[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
            continue;
        }
        const auto tag = child->getTagName() + "#" + juce::String (seen[child->getTagName()]++);
        entries[tag] = child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    return entries;
}

/** Whether the plug-in's saved state has its settings window shown. */
inline bool settingsShown (juce::AudioProcessor& plugin)
{
    const auto entries = pluginStateEntries (savedState (plugin));
    const auto found = entries.find ("root/wek.settings.dock.visible");
    return found != entries.end() && (found->second == "1" || found->second == "true");
}

/** What the plug-in itself holds for every parameter, as a host reads it: the saved state loaded
    into a second instance, whose edit controller then reports each parameter's value. */
inline std::vector<float> pluginValues (const juce::MemoryBlock& hostState)
{
    auto other = loadPlugin (48000.0, 512);
    if (other == nullptr)
        return {};
    other->setStateInformation (hostState.getData(), (int) hostState.getSize());
    return hostValues (*other);
}

/** Every parameter whose value differs between two readings, by the host's name, with both
    values; empty when they agree. */
inline juce::String differingParameters (juce::AudioProcessor& plugin, const std::vector<float>& before,
                                         const std::vector<float>& after, float tolerance = 1.0e-6f)
{
    juce::String text;
    const auto& parameters = plugin.getParameters();
    if (before.size() != after.size() || before.size() != (size_t) parameters.size())
        return "different parameter counts";
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs (before[i] - after[i]) > tolerance)
            text << parameters[(int) i]->getName (256) << ": " << before[i] << " -> " << after[i] << "\n";
    return text;
}
} // namespace wek::host
