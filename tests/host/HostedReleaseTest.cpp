// A host that removes the plug-in right after adding it, or closes a session it just loaded,
// releases the instance while the plug-in still measures its FFT plans in the background. The
// release must not wait for that measurement, and the thread left measuring must neither run code
// the host has unloaded nor stop the process from exiting. Any release holds the host's thread for
// a few frames at most: the engines' memory is given back on a thread of the plug-in's, later.
// Each scenario runs in a host of its own (wek_host_release): a process measures its plans once. A
// host with a window system keeps the module and the framework's X libraries loaded after the last
// release: the scenarios with a display run under one of their own where xvfb-run is installed.

#include <gtest/gtest.h>

#include "ChildProcess.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct Scenario
{
    const char* argument;
    const char* name;
    /** Runs under a display (the session's, or one of its own from xvfb-run). */
    bool withDisplay = false;
    /** What a run that exceeds its bound every time (status 5) points to. */
    const char* whenSlow = "";
};

/** The scenario by name, in failure messages and in the listed test names. */
[[maybe_unused]] void PrintTo (const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

constexpr Scenario scenarios[] {
    // Released while the largest size is measured, timed against a release without measuring.
    // Under a display, the framework's X libraries also stay after the last release.
    { "release-at-largest", "ReleaseTakesAboutWhatOneWithoutMeasuringTakes", true, "it waits for the measurement" },
    // Releases after the measurement hold the host's thread, running or blocked, a few frames at
    // most: a fixed bound, which a slow path every release shares cannot pass (the comparison above
    // with releases without measuring can).
    { "release-within-frames", "ReleaseHoldsTheHostsThreadAFewFramesAtMost", true,
      "it waits for the engines' memory to be given back" },
    // The host calls exit while the left thread measures.
    { "exit-while-left", "ExitWhileTheLeftThreadMeasuresEndsTheProcessCleanly" },
    // The host's framework closes the module while the left thread measures.
    { "unload-while-left", "TheModuleStaysLoadedForTheLeftThread" },
};

class HostedRelease : public testing::TestWithParam<Scenario>
{
};
} // namespace

TEST_P (HostedRelease, InAHostOfItsOwn)
{
    // A run ends with status 3 when it could not place the release (the largest size measured before
    // its instance could see it, or ended while the release ran), and with status 5 when the release
    // took longer than its bound: a new process tries again. A release that waits for the
    // measurement, or for the engines' memory to be given back, ends every run with one of them,
    // and fails here.
    std::vector<std::string> command { WEK_RELEASE_HOST_PATH, GetParam().argument };
   #ifdef WEK_XVFB_RUN_PATH
    if (GetParam().withDisplay && std::getenv ("DISPLAY") == nullptr)
        command.insert (command.begin(), { WEK_XVFB_RUN_PATH, "-a" });
   #endif
    constexpr int maxRuns = 5, maxSlowRuns = 3;
    std::string ended;
    for (int run = 0, slowRuns = 0; run < maxRuns && slowRuns < maxSlowRuns && (run == 0 || ended == "status 3" || ended == "status 5"); ++run)
    {
        ended = wek::test::runChildProcess (command);
        slowRuns += ended == "status 5" ? 1 : 0;
    }
    EXPECT_EQ (ended, "status 0") << "wek_host_release " << GetParam().argument << " (what it saw is in its output above)"
                                  << (ended == "status 3" ? "; no run could leave the thread measuring the largest size:"
                                                            " a release that waits for the measurement ends every run so"
                                      : ended == "status 5" ? std::string ("; the release exceeded the bound in every run: ") + GetParam().whenSlow
                                                            : "");
}

INSTANTIATE_TEST_SUITE_P (Scenarios, HostedRelease, testing::ValuesIn (scenarios),
                          [] (const testing::TestParamInfo<Scenario>& info) { return std::string (info.param.name); });
