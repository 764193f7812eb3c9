#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

/** Reaches the processor's private listener entry points, as the framework calls them. */
struct PluginProcessorTestAccess
{
    static void valueChanged (PluginProcessor& p, int index, float value) { p.parameterValueChanged (index, value); }
    static void gestureChanged (PluginProcessor& p, int index, bool starting) { p.parameterGestureChanged (index, starting); }
    static bool deferredUpdateRequested (PluginProcessor& p) { return p.deferredUpdateRequested.load(); }
    static ReaperHostBridge& ownTrackBridge (PluginProcessor& p) { return p.ownTrackBridge; }
    static void tellHeldValue (PluginProcessor& p, juce::AudioProcessorParameter& parameter) { p.tellHeldValue (parameter); }
};

namespace wek::test
{
inline juce::RangedAudioParameter& parameter (PluginProcessor& p, const char* id)
{
    auto* found = p.parameters.getParameter (id);
    if (found == nullptr)
        ADD_FAILURE() << "no parameter " << id;
    return *found;
}

/** The parameter's current plain value as the audio thread reads it. */
inline float plain (PluginProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

/** Sets a plain value the way a control does: with host notification. */
inline void setPlain (PluginProcessor& p, const char* id, float value)
{
    auto& target = parameter (p, id);
    target.setValueNotifyingHost (target.convertTo0to1 (value));
}

inline juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Wraps XML text in a state chunk: magic, length, text, zero byte. */
inline juce::MemoryBlock chunkOf (const juce::String& xml, int declaredLengthDelta = 0)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    const auto utf8 = xml.toRawUTF8();
    const auto length = (int) std::strlen (utf8);
    out.writeInt (length + declaredLengthDelta);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Records what the processor tells the host: parameter changes and gesture begins and ends by
    parameter index, and non-parameter state changes, in order. */
struct RecordingHost : juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind { value, begin, end, stateChanged } kind;
        int index;
        float newValue;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        const juce::ScopedLock scope (lock);
        events.push_back ({ Event::value, index, newValue });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        const juce::ScopedLock scope (lock);
        if (details.nonParameterStateChanged)
            events.push_back ({ Event::stateChanged, -1, 0.0f });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const juce::ScopedLock scope (lock);
        events.push_back ({ Event::begin, index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const juce::ScopedLock scope (lock);
        events.push_back ({ Event::end, index, 0.0f });
    }

    int count (Event::Kind kind, int index) const
    {
        const juce::ScopedLock scope (lock);
        int n = 0;
        for (const auto& e : events)
            n += (e.kind == kind && e.index == index) ? 1 : 0;
        return n;
    }

    /** The value the host last heard for the parameter, or -1 when it heard none. */
    float lastValue (int index) const
    {
        const juce::ScopedLock scope (lock);
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->kind == Event::value && e->index == index)
                return e->newValue;
        return -1.0f;
    }

    void clear()
    {
        const juce::ScopedLock scope (lock);
        events.clear();
    }

    juce::CriticalSection lock;
    std::vector<Event> events;
};
/** Runs the callable on this thread while another thread holds the host slots' lock, as the
    message thread does while the audio thread or a host thread is in the middle of a change. */
template <typename Callable>
void whileTheSlotLockIsBusy (PluginProcessor& p, Callable&& callable)
{
    juce::WaitableEvent locked, release;
    std::thread holder ([&]
    {
        const juce::ScopedLock scope (p.hostSlots->getLock());
        locked.signal();
        release.wait();
    });
    locked.wait();
    callable();
    release.signal();
    holder.join();
}
} // namespace wek::test
