#include "engines/FftwPlans.h"
#include "engines/StereoFftStream.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace
{
using wek::fft::FftwPlans;
using wek::fft::SharedFftwPlans;
using wek::fft::StereoFftStream;

/** Whether the plans transform an impulse at sample 0 of every size into a flat spectrum (every
    bin 1 + 0i), the size's transform being the one thing that can be checked without an oracle. */
void expectImpulsesTransformFlat (const FftwPlans& plans)
{
    for (int sizeIndex = 0; sizeIndex < FftwPlans::numSizes; ++sizeIndex)
    {
        SCOPED_TRACE (testing::Message() << "size index " << sizeIndex);
        const auto n = (std::size_t) StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];
        auto input = wek::fft::allocateAlignedFloats (n);
        auto output = wek::fft::allocateAlignedFloats (n + 2);
        input[0] = 1.0f;
        ASSERT_TRUE (plans.forward (sizeIndex, input.get(), output.get()));
        for (std::size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_FLOAT_EQ (output[2 * k], 1.0f) << k;
            ASSERT_FLOAT_EQ (output[2 * k + 1], 0.0f) << k;
        }
    }
}

/** Turns background measuring on for a scope, and back off with the measured plans forgotten: FFTW
    keeps what it measured as wisdom, and estimated plans made later in this process would take it,
    while the other tests compare repeated analyses bit for bit on estimated plans. */
struct ScopedMeasuring
{
    ScopedMeasuring() { FftwPlans::setMeasuringInBackground (true); }
    ~ScopedMeasuring()
    {
        FftwPlans::setMeasuringInBackground (false);
        fftwf_forget_wisdom();
    }
};

/** Number of threads of this process named as the plans' measuring thread that have not begun to
    exit, read from the system's thread list: a thread that was just joined may linger in the list
    for a moment while it exits, with the kernel's exiting flag set. */
int liveMeasuringThreads()
{
    constexpr unsigned long exitingFlag = 0x4; // PF_EXITING in the flags field of the thread's stat
    int found = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream file (task.path() / "stat");
        std::string stat;
        if (! std::getline (file, stat))
            continue; // the thread ended while the list was read
        // "tid (name) state ppid pgrp session tty tpgid flags ...": the name may hold spaces.
        const auto open = stat.find ('(');
        const auto close = stat.rfind (')');
        if (open == std::string::npos || close == std::string::npos
            || stat.substr (open + 1, close - open - 1) != FftwPlans::measuringThreadName)
            continue;
        std::istringstream fields (stat.substr (close + 1));
        std::string state;
        long ppid = 0, group = 0, session = 0, terminal = 0, terminalGroup = 0;
        unsigned long flags = exitingFlag;
        fields >> state >> ppid >> group >> session >> terminal >> terminalGroup >> flags;
        if ((flags & exitingFlag) == 0)
            ++found;
    }
    EXPECT_FALSE (error) << "cannot read this process's thread list: " << error.message();
    return found;
}

/** Waits up to 20 s for a condition, polling every millisecond. */
template <typename Condition>
bool waitFor (Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Waits up to 20 s for the measuring threads alive to reach a number (a new thread names itself
    when it starts). */
bool waitForLiveMeasuringThreads (int expected)
{
    return waitFor ([expected] { return liveMeasuringThreads() == expected; });
}

TEST (FftwPlansLifetime, StreamsHoldOnePlanSetThatGoesWithTheLastOfThem)
{
    if (SharedFftwPlans::count() != 0)
        GTEST_SKIP() << "plans made by another test are still held";

    std::optional<StereoFftStream> first;
    first.emplace();
    EXPECT_EQ (SharedFftwPlans::count(), 1u);
    const auto* const firstPlans = SharedFftwPlans().get();
    {
        const StereoFftStream second;
        const SharedFftwPlans third;
        EXPECT_EQ (SharedFftwPlans::count(), 3u);
        const SharedFftwPlans copy (third);
        EXPECT_EQ (copy.get(), third.get()) << "every share refers to the one plan set";
        EXPECT_EQ (copy.get(), firstPlans);
        EXPECT_EQ (FftwPlans::numAlive(), 1);
    }
    EXPECT_EQ (SharedFftwPlans::count(), 1u);
    EXPECT_EQ (FftwPlans::numAlive(), 1) << "the plans stay while a stream holds them";
    first.reset();
    EXPECT_EQ (SharedFftwPlans::count(), 0u);
    EXPECT_EQ (FftwPlans::numAlive(), 0) << "the last share destroys the plans";

    // A host that releases its last instance and makes another gets new, working plans.
    {
        const SharedFftwPlans again;
        EXPECT_EQ (FftwPlans::numAlive(), 1);
        expectImpulsesTransformFlat (*again);
    }
    EXPECT_EQ (FftwPlans::numAlive(), 0);
}

/** Waits up to 20 s until the module's measuring thread measures the size index. */
bool waitUntilMeasuring (int sizeIndex)
{
    return waitFor ([sizeIndex] { return FftwPlans::sizeBeingMeasured() == sizeIndex; });
}

constexpr int largestSize = FftwPlans::numSizes - 1;

/** Waits up to 20 s for every measuring thread of the module to end, and checks that the plans went
    with the last of the shares and threads. */
void expectMeasuringEndedWithThePlans()
{
    EXPECT_TRUE (waitFor ([] { return FftwPlans::numMeasuringThreads() == 0; })) << "a measuring thread never ended";
    EXPECT_EQ (FftwPlans::numPlanStores(), 0) << "plans outlived every share and measuring thread";
    EXPECT_TRUE (waitForLiveMeasuringThreads (0));
}

TEST (FftwPlansLifetime, DroppingTheLastShareWhileASizeIsMeasuredLeavesThePlansToTheMeasuringThread)
{
    if (SharedFftwPlans::count() != 0)
        GTEST_SKIP() << "plans made by another test are still held";
    ASSERT_EQ (liveMeasuringThreads(), 0);

    const ScopedMeasuring measuring;
    {
        // A host scanning the plug-in makes an instance and releases it at once: FFTW cannot stop a
        // measurement part way, so the release must not wait for the size being measured.
        const SharedFftwPlans shortLived;
        EXPECT_FALSE (shortLived->isMeasured());
        EXPECT_TRUE (waitForLiveMeasuringThreads (1)) << "the first share starts one measuring thread";
        ASSERT_TRUE (waitUntilMeasuring (largestSize - 1));
    }
    EXPECT_EQ (SharedFftwPlans::count(), 0u);
    EXPECT_EQ (FftwPlans::numAlive(), 0) << "the last share destroys its plan set";
    // Measuring the size takes a tenth of a second or more: the drop returned before it ended.
    EXPECT_EQ (FftwPlans::numMeasuringThreads(), 1) << "the drop waited for the measurement";
    EXPECT_EQ (FftwPlans::numPlanStores(), 1) << "the plans stay with the thread that measures";

    // The thread stops after its size, without starting the next, and takes the plans with it.
    bool measuredAfterTheDrop = false;
    EXPECT_TRUE (waitFor ([&] {
        measuredAfterTheDrop = measuredAfterTheDrop || FftwPlans::sizeBeingMeasured() == largestSize;
        return FftwPlans::numMeasuringThreads() == 0;
    })) << "the left thread never ended";
    EXPECT_FALSE (measuredAfterTheDrop) << "the left thread measured on after its size";
    expectMeasuringEndedWithThePlans();

    {
        const SharedFftwPlans plans;
        EXPECT_EQ (FftwPlans::numAlive(), 1) << "the next share makes new plans";
        EXPECT_TRUE (waitForLiveMeasuringThreads (1)) << "the next share measures them again";
        plans->waitUntilMeasured();
        EXPECT_TRUE (plans->isMeasured());
        expectImpulsesTransformFlat (*plans);
    }
    EXPECT_EQ (FftwPlans::numAlive(), 0);
    expectMeasuringEndedWithThePlans();
}

TEST (FftwPlansLifetime, AShareMadeWhileTheLeftThreadMeasuresTakesItsPlansOver)
{
    if (SharedFftwPlans::count() != 0)
        GTEST_SKIP() << "plans made by another test are still held";
    ASSERT_EQ (liveMeasuringThreads(), 0);

    const ScopedMeasuring measuring;
    {
        const SharedFftwPlans first;
        ASSERT_TRUE (waitUntilMeasuring (largestSize - 1));
    }
    {
        // A host that removes the plug-in and adds it again: planning anew would wait for FFTW's
        // planner lock, which the left thread holds until its size ends.
        const SharedFftwPlans second;
        // The size takes a tenth of a second or more: a share that planned again would have waited
        // for its end, and FFTW's wisdom would have given the new thread that size at once.
        EXPECT_EQ (FftwPlans::sizeBeingMeasured(), largestSize - 1) << "the second share waited for the planner";
        EXPECT_EQ (FftwPlans::numPlanStores(), 1) << "the second share planned again";
        EXPECT_EQ (FftwPlans::numMeasuringThreads(), 1) << "the second share started another thread";
        second->waitUntilMeasured();
        EXPECT_TRUE (second->isMeasured());
        EXPECT_TRUE (waitForLiveMeasuringThreads (0)) << "the thread ends once every size is measured";
        expectImpulsesTransformFlat (*second);
    }
    expectMeasuringEndedWithThePlans();
}

/** Shares come and go at every point of a measurement while another thread transforms through the
    share it holds: every transform comes out whole, and every thread and plan ends with the last
    share. */
TEST (FftwPlansConcurrency, SharesComingAndGoingWhileSizesAreMeasuredKeepEveryTransformWhole)
{
    if (SharedFftwPlans::count() != 0)
        GTEST_SKIP() << "plans made by another test are still held";

    const ScopedMeasuring measuring;
    std::atomic<int> wrongBins { 0 };
    for (int round = 0; round < 24; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        std::optional<SharedFftwPlans> plans;
        plans.emplace();
        std::atomic<bool> transforming { true };
        std::thread transformer ([&, held = &**plans] {
            const auto sizeIndex = round % FftwPlans::numSizes;
            const auto n = (std::size_t) StereoFftStream::supportedFftSizes[(std::size_t) sizeIndex];
            auto input = wek::fft::allocateAlignedFloats (n);
            auto output = wek::fft::allocateAlignedFloats (n + 2);
            input[0] = 1.0f;
            while (transforming.load())
            {
                held->forward (sizeIndex, input.get(), output.get());
                for (std::size_t k = 0; k <= n / 2; ++k)
                    if (std::abs (output[2 * k] - 1.0f) > 1.0e-5f || std::abs (output[2 * k + 1]) > 1.0e-5f)
                        ++wrongBins;
            }
        });
        // Drops at spread points of the measurement, with sizes left to a thread or taken over.
        std::this_thread::sleep_for (std::chrono::milliseconds ((round * 37) % 90));
        transforming = false;
        transformer.join();
        plans.reset();
    }
    EXPECT_EQ (wrongBins.load(), 0);
    EXPECT_EQ (FftwPlans::numAlive(), 0);
    expectMeasuringEndedWithThePlans();
}
} // namespace
