#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace wek::host
{
/** The kernel ID of the thread the plug-in runs its message-thread work on, found through the
    plug-in itself (the framework's own message thread has no kernel name to look for): the host
    presses the scope's "SCOP / CLEAR" button, the plug-in releases it from its asynchronous update,
    and the host hears that release on the thread it came from. 0 when the release comes on the
    host's own message thread (a host run loop drives the plug-in) or not within about 2 s.
    [host's message thread] */
inline pid_t findPluginMessageThread (juce::AudioPluginInstance& plugin)
{
    struct Listener final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override
        {
            if (value < 0.5f && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
                tid.store ((pid_t) ::syscall (SYS_gettid));
        }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<pid_t> tid { 0 };
    };

    juce::AudioProcessorParameter* clear = nullptr;
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == "SCOP / CLEAR")
            clear = parameter;
    if (clear == nullptr)
        return 0;

    Listener listener;
    clear->addListener (&listener);
    clear->setValueNotifyingHost (1.0f);
    for (int i = 0; i < 200 && listener.tid.load() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    clear->removeListener (&listener);
    return listener.tid.load();
}

/** Times a thread of this process gave up the processor to wait (each ends in a wake-up), from
    /proc; 0 when unknown. */
inline long voluntarySwitchesOf (pid_t tid)
{
    const auto status = juce::File ("/proc/self/task/" + juce::String (tid) + "/status").loadFileAsString();
    return (long) status.fromFirstOccurrenceOf ("\nvoluntary_ctxt_switches:", false, false).trim().getLargeIntValue();
}
} // namespace wek::host
