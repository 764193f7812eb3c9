// A host may call exit while its audio thread still renders: static destruction then runs beside
// blocks in progress, and nothing a resampling renderer reads may be freed by it. Each run is a
// child process (this executable started afresh) that renders a 44.1 kHz region into a 48 kHz
// output back to back on a thread of its own and calls exit from its main thread after a wait of
// its own; it passes when the child ends with status 0, not by a signal.

#include "PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using wek::test::PlaybackRig;
using wek::test::playhead;

namespace
{
[[noreturn]] void exitWhileRendering (std::chrono::milliseconds wait)
{
    // Left to the exit below, as a host leaves its instances.
    auto* rig = new PlaybackRig();
    rig->addAssignedRegion (wek::test::functionSource ("sine", 44100.0, 44100, 2, [] (int c, int i) { return 0.5 * std::sin (0.05 * i + c); }),
                            0.0, 1.0);
    // Not realtime-capable: every block reads its source directly and runs through the kernels.
    rig->prepare (48000.0, 512, 2, false);

    static std::atomic<int> blocks { 0 };
    std::thread ([rig] {
        juce::AudioBuffer<float> block (2, 512);
        for (std::int64_t start = 0;; start = (start + 512) % 40000)
        {
            rig->renderer().processBlock (block, juce::AudioProcessor::Realtime::no, playhead (start, true));
            blocks.fetch_add (1);
        }
    }).detach();
    while (blocks.load() < 20)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::this_thread::sleep_for (wait);
    std::exit (0);
}
} // namespace

TEST (PlaybackExit, ExitFromTheMainThreadWhileAResamplingRendererPlaysEndsTheProcessCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    for (int run = 0; run < 20; ++run)
    {
        const auto wait = std::chrono::milliseconds (run * 7);
        EXPECT_EXIT (exitWhileRendering (wait), testing::ExitedWithCode (0), "") << "run " << run << ": exit after " << wait.count() << " ms";
    }
}
