// With no editor a Linux host drives no run loop for the plug-in: its timers and updates run on the
// framework's own message thread, which must wait for them rather than look for work every
// millisecond. With an editor open the host's run loop drives the plug-in and must not be kept
// busy; once the editor is gone, the framework's thread waits again.

#include "HostRig.h"
#include "PluginMessageThread.h"

using namespace wek::host;

namespace
{
/** Wake-ups per second of a thread of this process while the host's loop runs for ms. The
    framework's thread looking for work each millisecond wakes about a thousand times a second;
    the plug-in's timers and its audio-driven updates account for well under a hundred. */
double wakeUpsPerSecond (pid_t tid, int ms)
{
    const auto before = voluntarySwitchesOf (tid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pump (ms);
    const auto seconds = 1.0e-3 * (juce::Time::getMillisecondCounterHiRes() - start);
    return (double) (voluntarySwitchesOf (tid) - before) / seconds;
}

/** CPU time of the calling thread, in seconds. */
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

constexpr double busyPollingWakeUps = 400.0;

/** Wake-ups a second of the plug-in's message thread while idle, at most: its one 20 ms tick (which
    also carries the REAPER bridges' 10 Hz polls), the parameter state's own timer (a few a second
    while nothing changes) and the odd update. A timer for each rate would add the bridges' polls
    as wake-ups of their own whenever they do not fall on a tick. */
constexpr double idleTickWakeUps = 58.0;
} // namespace

TEST (HostedIdle, PluginMessageThreadWaitsForItsMessagesWithNoEditor)
{
    auto plugin = loadPlugin (48000.0, 1024);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 1024);
    AudioThread audio (*plugin);

    const auto thread = findPluginMessageThread (*plugin);
    ASSERT_NE (thread, 0) << "the plug-in's updates reach the host from its own message thread";
    pump (300);

    const auto rate = wakeUpsPerSecond (thread, 3000);
    EXPECT_GT (rate, 0.0) << "the plug-in's timers still run";
    EXPECT_LT (rate, busyPollingWakeUps) << "the plug-in's message thread looks for work instead of waiting";
    EXPECT_LT (rate, idleTickWakeUps) << "the plug-in's message thread wakes for more than its tick";

    // Messages still arrive while the thread waits: another round trip through the plug-in's update.
    EXPECT_EQ (findPluginMessageThread (*plugin), thread);

    EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > 100; })) << "the audio thread ran " << audio.blocks.load() << " blocks";
    audio.stop();
    plugin->releaseResources();
}

// Opens a window: named for the suite ctest runs under Xvfb.
TEST (HostedEditorIdle, HostLoopStaysIdleWithTheEditorOpenAndThePluginWaitsAgainAfterwards)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    auto plugin = loadPlugin (48000.0, 1024);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 1024);
    AudioThread audio (*plugin);
    ASSERT_NE (findPluginMessageThread (*plugin), 0);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        HostWindow window (*editor);
        ASSERT_TRUE (editor->isShowing());
        pump (500);

        // The host's run loop now drives the plug-in: its updates come on the host's thread.
        EXPECT_EQ (findPluginMessageThread (*plugin), 0);

        // A descriptor that stayed ready would keep the host's loop dispatching without a pause:
        // the whole second on the processor instead of a small share for the editor's frames.
        const auto cpuBefore = threadCpuSeconds();
        pump (1000);
        EXPECT_LT (threadCpuSeconds() - cpuBefore, 0.6) << "the host's message loop never rests with the editor open";
    }
    pump (500);

    // The framework's own thread is back and waits again.
    const auto thread = findPluginMessageThread (*plugin);
    ASSERT_NE (thread, 0);
    pump (300);
    EXPECT_LT (wakeUpsPerSecond (thread, 2000), busyPollingWakeUps);

    audio.stop();
    plugin->releaseResources();
}
