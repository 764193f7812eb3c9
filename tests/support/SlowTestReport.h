#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace wek::test
{
/** Names, on stderr, a test that has run for longer than the limit, once per test. A suite run
    with --gtest_brief prints only failures, so without it a run ended by the test runner's timeout
    shows no test name; this report stays silent for every test that ends in time and ends nothing
    itself: the runner's timeout still ends the run. */
class SlowTestReport final : public ::testing::EmptyTestEventListener
{
public:
    /** Reports a line such as "[ SLOW     ] Suite.Test is still running after 300000 ms". */
    using Sink = std::function<void (const std::string& line)>;

    static void printToStderr (const std::string& line)
    {
        std::fprintf (stderr, "%s\n", line.c_str());
        std::fflush (stderr);
    }

    explicit SlowTestReport (std::chrono::milliseconds limitToUse, Sink sinkToUse = printToStderr)
        : limit (limitToUse), sink (std::move (sinkToUse)), watcher ([this] { watch(); })
    {
    }

    ~SlowTestReport() override
    {
        {
            const std::lock_guard<std::mutex> scope (lock);
            stopping = true;
        }
        changed.notify_all();
        watcher.join();
    }

    void OnTestStart (const ::testing::TestInfo& test) override { setRunning (std::string (test.test_suite_name()) + "." + test.name()); }
    void OnTestEnd (const ::testing::TestInfo&) override { setRunning ({}); }

    SlowTestReport (const SlowTestReport&) = delete;
    SlowTestReport& operator= (const SlowTestReport&) = delete;

private:
    void setRunning (std::string name)
    {
        {
            const std::lock_guard<std::mutex> scope (lock);
            running = std::move (name);
            ++serial;
        }
        changed.notify_all();
    }

    void watch()
    {
        std::unique_lock<std::mutex> scope (lock);
        while (! stopping)
        {
            const auto seen = serial;
            const auto moved = [&] { return stopping || serial != seen; };
            if (running.empty() || changed.wait_for (scope, limit, moved))
            {
                changed.wait (scope, [&] { return stopping || serial != seen || ! running.empty(); });
                continue;
            }
            sink ("[ SLOW     ] " + running + " is still running after " + std::to_string (limit.count()) + " ms");
            changed.wait (scope, moved);
        }
    }

    const std::chrono::milliseconds limit;
    const Sink sink;
    std::mutex lock;
    std::condition_variable changed;
    std::string running;
    unsigned long serial = 0;
    bool stopping = false;
    std::thread watcher;
};
} // namespace wek::test
