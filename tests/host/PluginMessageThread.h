#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <set>

namespace wek::host
{
/** The kernel ID of the thread the plug-in runs its message-thread work on, found through the
    plug-in itself (the framework's own message thread has no kernel name to look for): the host
    presses the scope's "SCOP / CLEAR" button, the plug-in releases it from its asynchronous update,
    and the host hears that release on the thread it came from. 0 when the release comes on the
    host's own message thread (a host run loop drives the plug-in) or not within 20 s (a deadline a
    busy machine meets). [host's message thread] */
inline pid_t findPluginMessageThread (juce::AudioPluginInstance& plugin)
{
    struct Listener final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override
        {
            if (value >= 0.5f)
                return;
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                tid.store ((pid_t) ::syscall (SYS_gettid));
            released = true;
        }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<pid_t> tid { 0 };
        std::atomic<bool> released { false };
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
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (! listener.released && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    clear->removeListener (&listener);
    return listener.tid.load();
}

/** The CPU clock of a thread of this process given its kernel thread ID (what
    pthread_getcpuclockid gives for a thread one holds the handle of). */
inline clockid_t cpuClockOf (pid_t tid) { return (clockid_t) ((~(unsigned) tid << 3) | 6u); }

/** CPU time a thread of this process has used, in seconds; 0 for tid 0 or a thread that has gone. */
inline double threadCpuSeconds (pid_t tid)
{
    timespec t {};
    if (tid == 0 || clock_gettime (cpuClockOf (tid), &t) != 0)
        return 0.0;
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The threads of this process whose kernel name is that, by thread ID. */
inline std::set<pid_t> threadsNamed (const juce::String& name)
{
    std::set<pid_t> found;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (entry.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            found.insert ((pid_t) entry.getFile().getFileName().getIntValue());
    return found;
}

/** Times a thread of this process gave up the processor to wait (each ends in a wake-up), from
    /proc; 0 when unknown. */
inline long voluntarySwitchesOf (pid_t tid)
{
    const auto status = juce::File ("/proc/self/task/" + juce::String (tid) + "/status").loadFileAsString();
    return (long) status.fromFirstOccurrenceOf ("\nvoluntary_ctxt_switches:", false, false).trim().getLargeIntValue();
}
} // namespace wek::host
