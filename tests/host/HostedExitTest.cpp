// A host may call exit while its audio thread still runs the plug-in. Static destruction then runs
// beside blocks in progress, and nothing a block uses may be destroyed by it. Each run starts a
// host (wek_host_exit_while_processing) that lets blocks run back to back with one display's engine
// fed and calls exit from its main thread after a wait of its own; the run passes when that process
// ends with status 0, not by a signal.

#include <gtest/gtest.h>

#include "ChildProcess.h"

#include <ostream>
#include <string>

namespace
{
struct Display
{
    int index; // "UNIT / DISPLAY"
    int page;  // the "MODULE" the plug-in follows with
    const char* name;
};

/** The display by name, in failure messages and in the listed test names (which CTest takes
    over): without it gtest prints the parameter's bytes, the name's address among them. */
[[maybe_unused]] void PrintTo (const Display& display, std::ostream* out) { *out << display.name; }

constexpr Display displays[] { { 0, 0, "SpectrumCurves" }, { 1, 0, "Spectrogram" }, { 2, 1, "Correlation" }, { 3, 2, "Levels" },
                               { 4, 3, "Scope" } };

constexpr int runs = 20;

/** The wait between the first blocks and exit in run i: spread over the first second and a half
    of the instance's life, while the plans are measured and after. */
int waitBeforeExitMs (int run) { return run * 75 + (run * 37) % 50; }

/** How the process ended: "status N" or "signal N". */
std::string runHost (const Display& display, int waitMs)
{
    return wek::test::runChildProcess ({ WEK_EXIT_HOST_PATH, std::to_string (display.index), std::to_string (display.page),
                                         std::to_string (waitMs) });
}

class HostedExit : public testing::TestWithParam<Display>
{
};
} // namespace

TEST_P (HostedExit, ExitFromTheMainThreadWhileBlocksRunEndsTheProcessCleanly)
{
    for (int run = 0; run < runs; ++run)
    {
        const auto wait = waitBeforeExitMs (run);
        EXPECT_EQ (runHost (GetParam(), wait), "status 0") << "run " << run << ": exit after " << wait << " ms of blocks";
    }
}

INSTANTIATE_TEST_SUITE_P (Displays, HostedExit, testing::ValuesIn (displays),
                          [] (const testing::TestParamInfo<Display>& info) { return std::string (info.param.name); });
